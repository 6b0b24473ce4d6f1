// Start-up to the main window visible, measured from outside as a user sees it: the program is
// started and one X connection is polled every 5 ms until a mapped top-level window of that
// process with the expected title is there. The empty Qt program runs in turn with Talvo, on the
// same display, and the ratio is taken of the medians. TALVO_PARTIDA_ANTES may name a second
// Talvo executable (an older build) to time beside the first in the same run.
// Run it under Xvfb: xvfb-run -a -s "-screen 0 1366x768x24" bench/partida/bench_partida
#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

using Relogio = std::chrono::steady_clock;

struct Programa {
    std::string caminho;
    std::string titulo;
};

class Tela {
public:
    Tela() : c_(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(c_))
            throw std::runtime_error("sem conexão com o X (rode sob Xvfb)");
        raiz_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        pid_ = atomo("_NET_WM_PID");
        nome_ = atomo("_NET_WM_NAME");
        utf8_ = atomo("UTF8_STRING");
    }
    ~Tela() { xcb_disconnect(c_); }

    // Whether a mapped child of the root belongs to `pid` and is titled `titulo`.
    bool temJanela(pid_t pid, const std::string &titulo) {
        auto *arvore = xcb_query_tree_reply(c_, xcb_query_tree(c_, raiz_), nullptr);
        if (!arvore)
            return false;
        const xcb_window_t *filhos = xcb_query_tree_children(arvore);
        const int n = xcb_query_tree_children_length(arvore);
        bool achou = false;
        for (int i = 0; i < n && !achou; ++i) {
            auto *attr = xcb_get_window_attributes_reply(
                c_, xcb_get_window_attributes(c_, filhos[i]), nullptr);
            const bool mapeada = attr && attr->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(attr);
            if (!mapeada)
                continue;
            auto *p = xcb_get_property_reply(
                c_, xcb_get_property(c_, 0, filhos[i], pid_, XCB_ATOM_CARDINAL, 0, 1), nullptr);
            const bool dele = p && xcb_get_property_value_length(p) == 4 &&
                              *static_cast<uint32_t *>(xcb_get_property_value(p)) == uint32_t(pid);
            std::free(p);
            if (!dele)
                continue;
            auto *t = xcb_get_property_reply(
                c_, xcb_get_property(c_, 0, filhos[i], nome_, utf8_, 0, 256), nullptr);
            if (t)
                achou = std::string(static_cast<char *>(xcb_get_property_value(t)),
                                    xcb_get_property_value_length(t)) == titulo;
            std::free(t);
        }
        std::free(arvore);
        return achou;
    }

private:
    xcb_atom_t atomo(const char *nome) {
        auto *r = xcb_intern_atom_reply(
            c_, xcb_intern_atom(c_, 0, uint16_t(std::strlen(nome)), nome), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return a;
    }
    xcb_connection_t *c_;
    xcb_window_t raiz_ = 0;
    xcb_atom_t pid_ = 0, nome_ = 0, utf8_ = 0;
};

Tela &tela() {
    static Tela t;
    return t;
}

// A data folder for each run, so that no run finds another's lock or socket.
std::string novaPasta() {
    char modelo[] = "/tmp/talvo-partida-XXXXXX";
    return mkdtemp(modelo);
}

// Seconds from starting the program to its window on screen; the program is then ended.
double cronometrar(const Programa &p) {
    const std::string pasta = novaPasta();
    setenv("TALVO_DATA_DIR", pasta.c_str(), 1);
    char *argv[] = {const_cast<char *>(p.caminho.c_str()), nullptr};
    const auto inicio = Relogio::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, p.caminho.c_str(), nullptr, nullptr, argv, environ) != 0)
        throw std::runtime_error("não iniciou " + p.caminho);
    std::optional<double> segundos;
    while (!segundos) {
        if (tela().temJanela(pid, p.titulo))
            segundos = std::chrono::duration<double>(Relogio::now() - inicio).count();
        else if (Relogio::now() - inicio > std::chrono::seconds(20))
            break;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    std::filesystem::remove_all(pasta);
    if (!segundos)
        throw std::runtime_error("a janela de " + p.caminho + " não apareceu");
    return *segundos;
}

double mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Each iteration starts the empty program and Talvo (and the older Talvo, if named) in turn.
void BM_Partida(benchmark::State &state) {
    const Programa vazio{TALVO_PARTIDA_VAZIO, "Vazio"};
    const Programa talvo{TALVO_PARTIDA_TALVO, "Talvo - Gerador de QR Code Pix"};
    const char *antes = std::getenv("TALVO_PARTIDA_ANTES");
    const std::optional<Programa> anterior =
        antes ? std::optional<Programa>(Programa{antes, talvo.titulo}) : std::nullopt;
    cronometrar(vazio); // warm the caches of the files both load
    cronometrar(talvo);
    std::vector<double> tv, tt, ta;
    for (auto _ : state) {
        tv.push_back(cronometrar(vazio));
        tt.push_back(cronometrar(talvo));
        if (anterior)
            ta.push_back(cronometrar(*anterior));
        state.SetIterationTime(tt.back());
    }
    state.counters["vazio_ms"] = mediana(tv) * 1000;
    state.counters["talvo_ms"] = mediana(tt) * 1000;
    state.counters["razao"] = mediana(tt) / mediana(tv);
    if (anterior) {
        state.counters["antes_ms"] = mediana(ta) * 1000;
        state.counters["razao_antes"] = mediana(ta) / mediana(tv);
    }
}
BENCHMARK(BM_Partida)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(21);

} // namespace

BENCHMARK_MAIN();
