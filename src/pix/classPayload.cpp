#include "pix/classPayload.h"
#include "pix/Crc16.h"
#include "pix/MontarPayload.h"
#include "pix/RegraChave.h"

#include <QDate>
#include <QLocale>
#include <QTime>

#include <array>
#include <cmath>
#include <cstdint>

using namespace Qt::StringLiterals;

namespace {

// Functions, not globals: other units may ask for key types during their own static set-up.
QString kTelefone() {
    return u"TELEFONE"_s;
}
QString kEmail() {
    return u"EMAIL"_s;
}
QString kCpf() {
    return u"CPF"_s;
}
QString kCnpj() {
    return u"CNPJ"_s;
}
QString kAleatoria() {
    return u"ALEATORIA"_s;
}

// Blanks in the sense users mean them: spaces and control characters at either end.
QString trimBlanks(const QString &s) {
    qsizetype first = 0;
    qsizetype last = s.size();
    while (first < last && s.at(first).unicode() <= 0x20)
        ++first;
    while (last > first && s.at(last - 1).unicode() <= 0x20)
        --last;
    return s.mid(first, last - first);
}

bool isAsciiDigit(QChar c) {
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

QString digitString(const QString &s) {
    QString d;
    d.reserve(s.size());
    for (QChar c : s) {
        if (isAsciiDigit(c))
            d.append(c);
    }
    return d;
}

bool allDigits(const QString &s) {
    for (QChar c : s) {
        if (!isAsciiDigit(c))
            return false;
    }
    return true;
}

bool allSameAsFirst(const QString &s) {
    for (QChar c : s) {
        if (c != s.at(0))
            return false;
    }
    return true;
}

// How a text looks, for display only: telephone numbers of customers (landlines included) and
// refused keys are laid out by their digits as they always were.
QString tipoPelaForma(const TPayload &p, const QString &Valor) {
    if (Valor.contains(u'@'))
        return kEmail();
    if (Valor.startsWith(u'+') || (Valor.contains(u'(') && Valor.contains(u')')))
        return kTelefone();
    const QString d = digitString(Valor);
    if (d.size() == 14)
        return p.ValidarCNPJ(d) ? kCnpj() : kTelefone();
    if (d.size() == 11)
        return p.ValidarCPF(d) ? kCpf() : kTelefone();
    if (d.size() >= 10)
        return kTelefone();
    return QString();
}

// Check digit of the CPF/CNPJ family: weighted sum mod 11, 0 for remainders 0 and 1.
int checkDigit(const QString &digits, const int *weights, int count) {
    int sum = 0;
    for (int i = 0; i < count; ++i)
        sum += (digits.at(i).unicode() - u'0') * weights[i];
    const int r = sum % 11;
    return r < 2 ? 0 : 11 - r;
}

// Readers disagree on how to checksum non-ASCII text (UTF-8 bytes or one byte per
// character) and the rules cap name and city, so both travel as plain printable ASCII.
QString textoPayload(const QString &texto, qsizetype limite) {
    const QString decomposto = texto.normalized(QString::NormalizationForm_KD);
    QString s;
    s.reserve(decomposto.size());
    for (QChar c : decomposto) {
        if (c.unicode() >= 0x20 && c.unicode() <= 0x7E)
            s.append(c);
    }
    s.truncate(limite);
    if (trimBlanks(s).isEmpty())
        return u"n/i"_s;
    return s;
}

// A static reference label is 1 to 25 ASCII letters and digits; "***" means "none".
QString identificadorPayload(const QString &codigo) {
    const QString s = pix::limparIdentificador(codigo);
    return s.isEmpty() ? u"***"_s : s;
}

// Rounds a plain decimal text ("-1.005", "12") to cents, halves away from zero.
QString arredondarCentavos(const QString &decimal) {
    const bool negativo = decimal.startsWith(u'-');
    const QString semSinal = negativo ? decimal.mid(1) : decimal;
    const qsizetype ponto = semSinal.indexOf(u'.');
    const QString inteira = ponto < 0 ? semSinal : semSinal.left(ponto);
    QString fracao = ponto < 0 ? QString() : semSinal.mid(ponto + 1);
    while (fracao.size() < 3)
        fracao.append(u'0');

    QString centavos = inteira + fracao.left(2);
    if (fracao.at(2).unicode() >= u'5') {
        qsizetype i = centavos.size() - 1;
        while (i >= 0 && centavos.at(i) == u'9') {
            centavos[i] = u'0';
            --i;
        }
        if (i < 0)
            centavos.prepend(u'1');
        else
            centavos[i] = QChar(char16_t(centavos.at(i).unicode() + 1));
    }
    qsizetype inicio = 0;
    while (inicio < centavos.size() - 3 && centavos.at(inicio) == u'0')
        ++inicio;
    centavos = centavos.mid(inicio);
    const bool zero = centavos.count(u'0') == centavos.size();
    const QString resultado = centavos.left(centavos.size() - 2) + u'.' + centavos.right(2);
    return (negativo && !zero) ? u'-' + resultado : resultado;
}

} // namespace

QString TPayload::GerarPayload(const QString &ChavePix, const QString &NomeBeneficiario,
                               const QString &CidadeBeneficiario, const QString &Valor,
                               const QString &CodigoTransferencia) const {
    const QString valor = FormatMoeda(Valor);
    const QString nome = textoPayload(NomeBeneficiario, 25);
    const QString cidade = textoPayload(CidadeBeneficiario, 15);
    const QString identificador = identificadorPayload(CodigoTransferencia);

    const QString contaPix = u"0014BR.GOV.BCB.PIX01"_s + FormatarTamanho(ChavePix) + ChavePix;
    const QString adicional = u"05"_s + FormatarTamanho(identificador) + identificador;

    QString p;
    p.reserve(120 + ChavePix.size());
    p += u"000201"_s;
    p += u"26"_s + FormatarTamanho(contaPix) + contaPix;
    p += u"52040000"_s;
    p += u"5303986"_s;
    // Zero means "the payer types the amount": banks reject an amount object holding zero.
    if (valor != u"0.00"_s)
        p += u"54"_s + FormatarTamanho(valor) + valor;
    p += u"5802BR"_s;
    p += u"59"_s + FormatarTamanho(nome) + nome;
    p += u"60"_s + FormatarTamanho(cidade) + cidade;
    p += u"62"_s + FormatarTamanho(adicional) + adicional;
    p += u"6304"_s;
    p += CalcularCRC16(p);
    return p;
}

QString TPayload::DetectarTipoPix(const QString &Valor) const {
    return pix::lerChave(Valor).tipo;
}

bool TPayload::ValidarCPF(const QString &CPF) const {
    // Anything but eleven digits is simply not a CPF, rather than a reading error.
    if (CPF.size() != 11 || !allDigits(CPF) || allSameAsFirst(CPF))
        return false;
    static constexpr int pesos1[] = {10, 9, 8, 7, 6, 5, 4, 3, 2};
    static constexpr int pesos2[] = {11, 10, 9, 8, 7, 6, 5, 4, 3, 2};
    return checkDigit(CPF, pesos1, 9) == CPF.at(9).unicode() - u'0' &&
           checkDigit(CPF, pesos2, 10) == CPF.at(10).unicode() - u'0';
}

bool TPayload::ValidarCNPJ(const QString &CNPJ) const {
    if (CNPJ.size() != 14 || !allDigits(CNPJ) || allSameAsFirst(CNPJ))
        return false;
    static constexpr int pesos1[] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    static constexpr int pesos2[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    return checkDigit(CNPJ, pesos1, 12) == CNPJ.at(12).unicode() - u'0' &&
           checkDigit(CNPJ, pesos2, 13) == CNPJ.at(13).unicode() - u'0';
}

QString TPayload::FormatarParaPix(const QString &Valor) const {
    // A key the rule refuses stays as typed, so that the person sees what to correct.
    const pix::ChaveLida lida = pix::lerChave(Valor);
    return lida.ok() ? lida.chave : Valor;
}

QString TPayload::FormatarBonito(const QString &Valor) const {
    const pix::ChaveLida lida = pix::lerChave(Valor);
    if (lida.tipo == kEmail() || lida.tipo == kAleatoria())
        return lida.chave;
    const QString tipo = lida.ok() ? lida.tipo : tipoPelaForma(*this, Valor);
    if (tipo == kEmail())
        return TPayload::minusculasAscii(trimBlanks(Valor));
    if (tipo.isEmpty())
        return Valor;

    QString d = digitString(lida.ok() ? lida.chave : Valor);
    if (tipo == kCpf()) {
        if (d.size() != 11)
            return d;
        return d.mid(0, 3) + u'.' + d.mid(3, 3) + u'.' + d.mid(6, 3) + u'-' + d.mid(9, 2);
    }
    if (tipo == kCnpj()) {
        if (d.size() != 14)
            return d;
        return d.mid(0, 2) + u'.' + d.mid(2, 3) + u'.' + d.mid(5, 3) + u'/' + d.mid(8, 4) + u'-' +
               d.mid(12, 2);
    }
    // Telephone: a leading 55 on a number longer than a national one is the country code.
    if (d.startsWith(u"55"_s) && d.size() > 11)
        d.remove(0, 2);
    if (d.size() == 10)
        return u'(' + d.mid(0, 2) + u") "_s + d.mid(2, 4) + u'-' + d.mid(6, 4);
    if (d.size() == 11)
        return u'(' + d.mid(0, 2) + u") "_s + d.mid(2, 5) + u'-' + d.mid(7, 4);
    return d;
}

QString TPayload::FormatMoeda(const QString &Texto) {
    QString s = Texto;
    s.remove(u'.');
    // The user's number format, except that the decimal separator is always ",".
    QLocale local;
    local.setNumberOptions(QLocale::RejectGroupSeparator);
    const QString separador = local.decimalPoint();
    if (separador != u","_s)
        s.replace(u',', separador);

    bool ok = false;
    const double v = local.toDouble(s, &ok);
    if (!ok || !std::isfinite(v))
        return u"0.00"_s;
    return arredondarCentavos(QString::number(v, 'f', QLocale::FloatingPointShortest));
}

QString TPayload::GerarCodigoUnico() {
    return GerarCodigoUnico(QDateTime::currentDateTime());
}

QString TPayload::GerarCodigoUnico(const QDateTime &agora) {
    // Wall-clock difference, as the calendar shows it: no time zone or daylight saving.
    if (!agora.isValid())
        return QString();
    const QDateTime local = agora.toLocalTime();
    // Whole seconds: in milliseconds the far dates Qt holds do not fit in 64 bits.
    const qint64 dias = QDate(2021, 1, 1).daysTo(local.date());
    const int msDoDia = local.time().msecsSinceStartOfDay();
    const qint64 s = dias * 86'400 + msDoDia / 1000;
    // Before the start the distance counts whole seconds back from it, so a fraction of a
    // second past a whole one is one second fewer.
    quint64 segundos = dias >= 0 ? quint64(s) : quint64(-s) - (msDoDia % 1000 != 0 ? 1 : 0);

    static constexpr char16_t digitos[] = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    QString r;
    while (segundos > 0) {
        r.prepend(QChar(digitos[segundos % 36]));
        segundos /= 36;
    }
    return r;
}

QString TPayload::FormatarTamanho(const QString &texto) {
    return QString::asprintf("%.2lld", static_cast<long long>(texto.size()));
}

QString TPayload::CalcularCRC16(const QString &texto) {
    std::uint16_t crc = pix::crc16::kInicio;
    for (QChar c : texto)
        crc = pix::crc16::passo(crc, std::uint8_t(c.unicode() & 0xFF));
    return QString::asprintf("%04X", unsigned(crc));
}

QStringList TPayload::tiposChave() {
    return {kTelefone(), kEmail(), kCpf(), kCnpj(), kAleatoria()};
}

QString TPayload::minusculasAscii(QString texto) {
    for (QChar &c : texto) {
        if (c.unicode() >= u'A' && c.unicode() <= u'Z')
            c = QChar(char16_t(c.unicode() + (u'a' - u'A')));
    }
    return texto;
}
