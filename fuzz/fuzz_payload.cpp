// TPayload: every public operation on arbitrary UTF-16 text.
//
// Input: UTF-16LE, fields separated by U+FFFF: key, name, city, amount, identifier, and 8 bytes
// read as a moment (milliseconds since the epoch) for GerarCodigoUnico.

#include "FuzzInput.h"

#include "pix/ValorDigitado.h"
#include "pix/VerificarPayload.h"
#include "pix/classPayload.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QRegularExpression>

#include <cstring>

using namespace Qt::StringLiterals;

namespace {

bool allAsciiDigits(const QString &s) {
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// Reads one data object at pos; false when the text there is not one.
bool readObject(const QString &p, qsizetype &pos, QString &id, QString &value) {
    if (pos + 4 > p.size())
        return false;
    id = p.mid(pos, 2);
    const QString len = p.mid(pos + 2, 2);
    if (!allAsciiDigits(id) || !allAsciiDigits(len))
        return false;
    const qsizetype n = len.toInt();
    if (pos + 4 + n > p.size())
        return false;
    value = p.mid(pos + 4, n);
    pos += 4 + n;
    return true;
}

void checkPayload(const TPayload &pix, const QList<QString> &f) {
    const QString &chave = f[0];
    const QString &valor = f[3];
    const QString p = pix.GerarPayload(chave, f[1], f[2], valor, f[4]);
    fuzz::require(p == pix.GerarPayload(chave, f[1], f[2], valor, f[4]),
                  "payload differs between two calls", p);
    fuzz::require(p.startsWith(u"000201"_s), "payload does not start with 000201", p);
    fuzz::require(p.size() >= 8 && p.mid(p.size() - 8, 4) == u"6304"_s, "no CRC object", p);
    const QString crc = p.right(4);
    fuzz::require(crc == TPayload::CalcularCRC16(p.left(p.size() - 4)), "CRC does not match", p);
    static const QRegularExpression hex4(u"^[0-9A-F]{4}$"_s);
    fuzz::require(hex4.match(crc).hasMatch(), "CRC is not four upper-case hex digits", p);

    // With every value below 100 characters the payload must read back as data objects, the
    // key exactly as passed.
    const QString contaPix = u"0014BR.GOV.BCB.PIX01"_s + TPayload::FormatarTamanho(chave) + chave;
    if (contaPix.size() > 99)
        return;
    static const QStringList ordem = {u"00"_s, u"26"_s, u"52"_s, u"53"_s, u"54"_s,
                                      u"58"_s, u"59"_s, u"60"_s, u"62"_s, u"63"_s};
    qsizetype pos = 0;
    QString id, value;
    int k = 0;
    QString conta;
    while (pos < p.size()) {
        fuzz::require(readObject(p, pos, id, value), "payload is not a list of data objects", p);
        // The amount object is left out for a zero amount.
        while (k < ordem.size() && ordem[k] != id)
            ++k;
        fuzz::require(k < ordem.size(), "data object out of order", p);
        if (id == u"26"_s)
            conta = value;
        if (id == u"54"_s)
            fuzz::require(value == TPayload::FormatMoeda(valor), "amount object is not FormatMoeda",
                          p);
        ++k;
    }
    fuzz::require(conta == contaPix, "key object does not carry the key as passed", p);
}

void checkKeyOperations(const TPayload &pix, const QString &s) {
    const QString tipo = pix.DetectarTipoPix(s);
    fuzz::require(tipo.isEmpty() || TPayload::tiposChave().contains(tipo), "unknown key type",
                  tipo);
    if (pix.ValidarCPF(s))
        fuzz::require(s.size() == 11 && allAsciiDigits(s), "CPF accepted that is not 11 digits", s);
    if (pix.ValidarCNPJ(s))
        fuzz::require(s.size() == 14 && allAsciiDigits(s), "CNPJ accepted that is not 14 digits",
                      s);
    const QString paraPix = pix.FormatarParaPix(s);
    const QString bonito = pix.FormatarBonito(s);
    // A valid CPF or CNPJ keeps its type through both forms.
    if (tipo == u"CPF"_s || tipo == u"CNPJ"_s) {
        fuzz::require(pix.DetectarTipoPix(paraPix) == tipo, "key type lost by FormatarParaPix", s);
        fuzz::require(pix.DetectarTipoPix(bonito) == tipo, "key type lost by FormatarBonito", s);
    }
}

void checkMinusculas(const QString &s) {
    const QString m = TPayload::minusculasAscii(s);
    fuzz::require(m.size() == s.size(), "ASCII lower-casing changed the length", s);
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s.at(i).unicode();
        const bool maiuscula = c >= u'A' && c <= u'Z';
        fuzz::require(m.at(i).unicode() == (maiuscula ? c + (u'a' - u'A') : c),
                      "ASCII lower-casing touched something else than A-Z", s);
    }
}

void checkAmount(const QString &s) {
    const QString m = TPayload::FormatMoeda(s);
    static const QRegularExpression forma(u"^-?[0-9]+\\.[0-9]{2}$"_s);
    fuzz::require(forma.match(m).hasMatch(), "FormatMoeda result is not an amount",
                  s + u" -> "_s + m);
    fuzz::require(m != u"-0.00"_s, "negative zero amount", s);
}

void checkCodigoUnico(const std::uint8_t *data, std::size_t size) {
    if (size < 8)
        return;
    qint64 ms = 0;
    std::memcpy(&ms, data + size - 8, 8);
    const QDateTime quando = QDateTime::fromMSecsSinceEpoch(ms);
    const QString codigo = TPayload::GerarCodigoUnico(quando);
    static const QRegularExpression base36(u"^[0-9A-Z]*$"_s);
    fuzz::require(base36.match(codigo).hasMatch(), "identifier is not upper-case base 36", codigo);
}

// A typed amount comes back as a text that reads as itself again, or empty.
void checkValorDigitado(const QString &s) {
    const QString v = ValorDigitado(s);
    if (v.isEmpty())
        return;
    fuzz::require(ValorDigitado(v) == v, "typed amount changes when read again", s + u" -> "_s + v);
}

// A payload the check lets through is one a bank can read: a positive or zero amount of at
// most 13 characters, a key of printable ASCII within its object, and a size a QR code holds.
void checkVerificar(const TPayload &pix, const QList<QString> &f) {
    const QString p = pix.GerarPayload(f[0], f[1], f[2], f[3], f[4]);
    if (!VerificarPayload(f[0], f[3], p).isEmpty())
        return;
    const QString valor = TPayload::FormatMoeda(f[3]);
    fuzz::require(!valor.startsWith(u'-') && valor.size() <= 13, "amount let through", f[3]);
    fuzz::require(f[0].size() <= 77, "key too long let through", f[0]);
    for (QChar c : f[0])
        fuzz::require(c.unicode() >= 0x20 && c.unicode() <= 0x7E, "key character let through",
                      f[0]);
    fuzz::require(p.size() <= 2953, "payload larger than a QR code let through", p);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    // FormatMoeda reads the user's locale; fix it so that findings reproduce anywhere.
    // Never destroyed: the targets run until the process ends, and so must the application.
    new QCoreApplication(*argc, *argv);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const QString text = fuzz::utf16(data, size);
    const QList<QString> f = fuzz::fields(text, 6);
    const TPayload pix;

    checkPayload(pix, f);
    for (const QString &s : f) {
        checkKeyOperations(pix, s);
        checkMinusculas(s);
    }
    checkAmount(f[3]);
    checkValorDigitado(f[3]);
    checkVerificar(pix, f);
    fuzz::require(TPayload::FormatarTamanho(text).toLongLong() == text.size(),
                  "FormatarTamanho is not the length");
    checkCodigoUnico(data, size);
    return 0;
}
