// libofx alone on one OFX file, as ofxdump reads it: the file handed to libofx_proc_file, every
// transaction taken in a callback. The statements benchmark runs it beside the program's own
// reader and measures both processes the same way; it prints the transactions it read and its
// peak memory in KiB.
#include <libofx/libofx.h>

#include <cstdio>
#include <initializer_list>

namespace {

int aoLer(const struct OfxTransactionData d, void *dados) {
    auto *soma = static_cast<double *>(dados);
    if (d.amount_valid)
        *soma += d.amount;
    ++soma[1];
    return 0;
}

// This process's peak resident memory in KiB (Linux's VmHWM).
long picoKib() {
    long kib = 0;
    if (std::FILE *f = std::fopen("/proc/self/status", "r")) {
        char linha[256];
        while (std::fgets(linha, sizeof linha, f))
            if (std::sscanf(linha, "VmHWM: %ld", &kib) == 1)
                break;
        std::fclose(f);
    }
    return kib;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <file.ofx>\n", argv[0]);
        return 2;
    }
    for (int *nivel : {&ofx_PARSER_msg, &ofx_DEBUG_msg, &ofx_DEBUG1_msg, &ofx_DEBUG2_msg,
                       &ofx_DEBUG3_msg, &ofx_DEBUG4_msg, &ofx_DEBUG5_msg, &ofx_STATUS_msg,
                       &ofx_INFO_msg, &ofx_WARNING_msg, &ofx_ERROR_msg, &ofx_show_position})
        *nivel = 0;
    double soma[2] = {0, 0};
    LibofxContextPtr contexto = libofx_get_new_context();
    ofx_set_transaction_cb(contexto, aoLer, soma);
    const int rc = libofx_proc_file(contexto, argv[1], OFX);
    libofx_free_context(contexto);
    std::printf("%.0f %ld\n", soma[1], picoKib());
    return rc < 0 ? 1 : 0;
}
