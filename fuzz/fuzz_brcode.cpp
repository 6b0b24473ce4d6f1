// The BR Code reader on any text, and on the payloads TPayload makes.
//
// Input: UTF-8 (bad sequences come through as U+FFFD). The whole text goes to the reader. Split at
// U+001F it also gives key, name, city, amount and identifier for TPayload::GerarPayload; a
// payload built from them that the windows would hand out must read back as valid.

#include "FuzzInput.h"

#include "pix/LeitorBRCode.h"
#include "pix/VerificarPayload.h"
#include "pix/classPayload.h"

#include <QCoreApplication>
#include <QLocale>

using namespace Qt::StringLiterals;

namespace {

// Builds the detail text passed to the checks below: the text as read, then one line per problem
// with its object, position and message. It is an ordinary argument, so it is built even when the
// check passes.
QString descrever(const pix::LeituraBRCode &l) {
    QString s = u"texto: "_s + l.texto;
    for (const pix::ProblemaBRCode &p : l.problemas)
        s += u"\n[%1] @%2 %3"_s.arg(p.objeto).arg(p.posicao).arg(p.mensagem);
    return s;
}

// Walks one level of objects with esperado as the running end, so a gap or overlap fails at once.
// For "000201" at 0 the id is "00", the length 2 and the value "01"; the next object must start at
// 6. Reaching fim is not required here; conferirLeitura asks for full coverage only of valid text.
void conferirObjetos(const pix::LeituraBRCode &l, const QList<pix::ObjetoBRCode> &objetos,
                     int inicio, int fim, bool topo) {
    int esperado = inicio;
    for (const pix::ObjetoBRCode &o : objetos) {
        fuzz::require(o.posicao == esperado, "objects do not follow one another", descrever(l));
        fuzz::require(o.posicao >= 0 && o.posicao + o.bruto.size() <= fim,
                      "object outside its text", descrever(l));
        fuzz::require(l.texto.mid(o.posicao, o.bruto.size()) == o.bruto,
                      "raw text is not the text at the position", descrever(l));
        fuzz::require(o.bruto.size() >= 4 && o.bruto.startsWith(o.id) && o.id.size() == 2,
                      "raw text does not start with the id", descrever(l));
        fuzz::require(o.valor == o.bruto.mid(4), "value is not the raw text past the length",
                      descrever(l));
        // The value may be shorter than its declared length, but never longer.
        fuzz::require(o.tamanho >= 0 && o.tamanho <= 99 && o.valor.size() <= o.tamanho,
                      "length out of range", descrever(l));
        // Only the outermost call passes topo as true, which limits the recursion to two levels.
        fuzz::require(topo || o.filhos.isEmpty(), "a child with children", descrever(l));
        // Children start 4 units in, past the two-character id and the two-digit length, and must
        // end within the parent's raw text.
        conferirObjetos(l, o.filhos, o.posicao + 4, o.posicao + int(o.bruto.size()), false);
        esperado = o.posicao + int(o.bruto.size());
    }
}

void conferirLeitura(const QString &entrada) {
    const pix::LeituraBRCode l = pix::lerBRCode(entrada);
    QString semQuebras = entrada.trimmed();
    semQuebras.remove(u'\r').remove(u'\n');
    fuzz::require(l.texto == semQuebras, "text is not the input trimmed, without line breaks",
                  descrever(l));
    conferirObjetos(l, l.objetos, 0, int(l.texto.size()), true);
    for (const pix::ProblemaBRCode &p : l.problemas) {
        // Both ends are allowed: -1, and the text's size, one past its last character.
        fuzz::require(p.posicao >= -1 && p.posicao <= l.texto.size(), "problem position outside",
                      descrever(l));
        fuzz::require(!p.mensagem.isEmpty(), "problem without a message", descrever(l));
    }
    if (l.valido()) {
        QString junto;
        for (const pix::ObjetoBRCode &o : l.objetos)
            junto += o.bruto;
        // The objects already follow one another from 0, so this can only fail on leftover text
        // after the last one.
        fuzz::require(junto == l.texto, "valid text not made of its objects", descrever(l));
        fuzz::require(l.crcEncontrado.compare(l.crcEsperado, Qt::CaseInsensitive) == 0,
                      "valid text with a CRC that does not match", descrever(l));
        fuzz::require(!l.chave.isEmpty() || !l.url.isEmpty() || !l.urlRecorrencia.isEmpty(),
                      "valid text without key or URL", descrever(l));
    }
}

// Missing fields become empty and any past the fifth are ignored. Keys of no detected type and
// payloads that VerificarPayload objects to end the check early, without a failure.
void conferirPayload(const QString &entrada) {
    QList<QString> f = entrada.split(QChar(0x1F));
    while (f.size() < 5)
        f.append(QString());
    const TPayload p;
    const QString chave = p.FormatarParaPix(f[0]);
    if (p.DetectarTipoPix(chave).isEmpty())
        return;
    const QString payload = p.GerarPayload(chave, f[1], f[2], f[3], f[4]);
    if (!VerificarPayload(chave, f[3], payload).isEmpty())
        return;
    const pix::LeituraBRCode l = pix::lerBRCode(payload);
    fuzz::require(l.valido(), "a payload TPayload makes and the windows hand out is invalid",
                  descrever(l));
    // Compared with the formatted key, which is what went into the payload, not with the raw first
    // field.
    fuzz::require(l.chave == chave, "key read differs from the key written", descrever(l));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    // Never destroyed: the targets run until the process ends, and so must the application.
    new QCoreApplication(*argc, *argv);
    // Set once before any input, so code using the default locale behaves the same on every
    // machine.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    // The explicit size keeps NUL bytes inside the text instead of ending it there.
    const QString entrada =
        QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    conferirLeitura(entrada);
    conferirPayload(entrada);
    return 0;
}
