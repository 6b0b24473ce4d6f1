/*
 * Turns a typed or stored Pix key into the single form a payload carries, or into a Portuguese
 * message saying what to correct. The text is trimmed once, then goes to the reader of the chosen
 * type, or to detection, which tries the shapes from the most distinctive to the vaguest and ends
 * in the same readers. Each reader gets both the original text, handed back on refusal, and the
 * trimmed one, which it parses and quotes. Check digits are left to TPayload, whose validators do
 * not call back into this code, so the two units can use each other without recursion.
 */
#include "pix/RegraChave.h"

#include "pix/classPayload.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace pix {

namespace {

// These texts are compared exactly, case included, and returned in ChaveLida::tipo. TPayload
// compares that result with its own copies, so a changed spelling has to change there too.
constexpr QStringView kTelefone = u"TELEFONE";
constexpr QStringView kEmail = u"EMAIL";
constexpr QStringView kCpf = u"CPF";
constexpr QStringView kCnpj = u"CNPJ";
constexpr QStringView kAleatoria = u"ALEATORIA";

// Spaces and control characters at either end, as users leave them when they paste.
QString semBrancos(const QString &s) {
    // The half-open range [inicio, fim) shrinks from both ends. On all-blank text the first loop
    // reaches fim, the second does not run, and the result is empty. isSpace() adds Unicode blanks
    // such as the no-break space, which lies above 0x20.
    qsizetype inicio = 0;
    qsizetype fim = s.size();
    while (inicio < fim && (s.at(inicio).unicode() <= 0x20 || s.at(inicio).isSpace()))
        ++inicio;
    while (fim > inicio && (s.at(fim - 1).unicode() <= 0x20 || s.at(fim - 1).isSpace()))
        --fim;
    return s.mid(inicio, fim - inicio);
}

// ASCII only: QChar::isDigit() would also take digits of other scripts, which the check-digit
// arithmetic and the payload cannot use.
bool algarismo(QChar c) {
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

bool hexadecimal(QChar c) {
    const char16_t u = c.unicode();
    return algarismo(c) || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

QString digitos(const QString &s) {
    QString d;
    for (QChar c : s) {
        if (algarismo(c))
            d.append(c);
    }
    return d;
}

// Together with recusa this keeps the rule that ok() relies on: an accepted key has a type and no
// error, a refused one has an error and no type.
ChaveLida aceita(const QString &chave, QStringView tipo) {
    return {chave, tipo.toString(), QString()};
}

ChaveLida recusa(const QString &texto, const QString &erro) {
    return {texto, QString(), erro};
}

// --- random keys -------------------------------------------------------------------------

// The 32 hexadecimal digits of a random key written 8-4-4-4-12 or without hyphens; empty
// when the text is neither.
QString hexDaAleatoria(const QString &t) {
    if (t.size() == 36) {
        QString hex;
        for (qsizetype i = 0; i < t.size(); ++i) {
            // Hyphens stand after 8, 12, 16 and 20 digits; counting the hyphens already passed,
            // that gives indexes 8, 13, 18 and 23.
            const bool lugarDoHifen = i == 8 || i == 13 || i == 18 || i == 23;
            if (lugarDoHifen ? t.at(i) != u'-' : !hexadecimal(t.at(i)))
                return QString();
            if (!lugarDoHifen)
                hex.append(t.at(i));
        }
        return hex;
    }
    if (t.size() == 32) {
        for (QChar c : t) {
            if (!hexadecimal(c))
                return QString();
        }
        return t;
    }
    return QString();
}

ChaveLida lerAleatoria(const QString &texto, const QString &t) {
    const QString hex = TPayload::minusculasAscii(hexDaAleatoria(t));
    if (hex.isEmpty())
        return recusa(texto, u"A chave aleatória \"%1\" não é válida: ela tem 32 letras e "
                             u"algarismos hexadecimais (0 a 9, a a f), como "
                             u"123e4567-e89b-12d3-a456-426614174000."_s.arg(t));
    // hex has exactly 32 digits here, so the cuts at 8, 12, 16 and 20 leave 12 for the last group.
    return aceita(hex.left(8) + u'-' + hex.mid(8, 4) + u'-' + hex.mid(12, 4) + u'-' +
                      hex.mid(16, 4) + u'-' + hex.mid(20),
                  kAleatoria);
}

// --- e-mail ------------------------------------------------------------------------------

ChaveLida lerEmail(const QString &texto, const QString &t) {
    // One "@", a name before it, and a domain after it with a dot that is neither its first
    // nor its last character: "ana@" and "ana@gmail" reach nobody.
    const qsizetype arroba = t.indexOf(u'@');
    const QString nome = arroba < 0 ? QString() : t.left(arroba);
    const QString dominio = arroba < 0 ? QString() : t.mid(arroba + 1);
    // The last dot decides: "ana@exemplo." has it at the end and "ana@.com" at index 0, so both
    // are refused. With no dot the index is -1, which fails the same test.
    const qsizetype ponto = dominio.lastIndexOf(u'.');
    const bool valido = arroba > 0 && !dominio.contains(u'@') && ponto > 0 &&
                        ponto < dominio.size() - 1 && !t.contains(u' ');
    if (!valido)
        return recusa(
            texto, u"O e-mail \"%1\" não é uma chave Pix válida: falta o nome antes do "
                   u"\"@\" ou um domínio com ponto depois dele (como ana@exemplo.com)."_s.arg(t));
    return aceita(TPayload::minusculasAscii(t), kEmail);
}

// --- CPF and CNPJ ------------------------------------------------------------------------

// Digits with the punctuation a document is written with, and nothing else.
bool soDocumento(const QString &t) {
    // Needed beside the digit count because digitos() silently drops everything else:
    // "123x45678909" would otherwise pass as eleven digits.
    for (QChar c : t) {
        if (!algarismo(c) && c != u'.' && c != u'-' && c != u'/' && !c.isSpace())
            return false;
    }
    return true;
}

QString erroCpf(const QString &t) {
    return u"O CPF %1 não é válido: confira os dígitos (os dois últimos não conferem com os "
           u"outros)."_s.arg(t);
}

QString erroCnpj(const QString &t) {
    return u"O CNPJ %1 não é válido: confira os dígitos (os dois últimos não conferem com os "
           u"outros)."_s.arg(t);
}

ChaveLida lerCpf(const QString &texto, const QString &t) {
    const QString d = digitos(t);
    if (!soDocumento(t) || d.size() != 11)
        return recusa(texto,
                      u"\"%1\" não é um CPF: o CPF tem 11 dígitos, como 123.456.789-09."_s.arg(t));
    // For 123.456.789-09 the weighted sums are 210 and 255; their remainders mod 11 are 1 and 2,
    // giving the check digits 0 and 9.
    if (!TPayload().ValidarCPF(d))
        return recusa(texto, erroCpf(t));
    return aceita(d, kCpf);
}

ChaveLida lerCnpj(const QString &texto, const QString &t) {
    const QString d = digitos(t);
    if (!soDocumento(t) || d.size() != 14)
        return recusa(texto, u"\"%1\" não é um CNPJ: o CNPJ tem 14 dígitos, como "
                             u"12.345.678/0001-95."_s.arg(t));
    if (!TPayload().ValidarCNPJ(d))
        return recusa(texto, erroCnpj(t));
    return aceita(d, kCnpj);
}

// --- mobile numbers ----------------------------------------------------------------------

ChaveLida lerTelefone(const QString &texto, const QString &t) {
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        const bool sinal = c == u'+' && i == 0;
        if (!sinal && !algarismo(c) && !c.isSpace() && c != u'.' && c != u'-' && c != u'(' &&
            c != u')')
            return recusa(texto, u"O telefone \"%1\" tem caracteres que um número de telefone não "
                                 u"tem: use só algarismos, como +55 11 98765-4321."_s.arg(t));
    }
    QString d = digitos(t);
    if (t.startsWith(u'+')) {
        if (!d.startsWith(u"55"_s))
            return recusa(texto,
                          u"O telefone \"%1\" é de outro país: a chave Pix de telefone é um "
                          u"celular do Brasil, com +55 e o DDD, como +55 11 98765-4321."_s.arg(t));
        d.remove(0, 2);
    } else if (d.startsWith(u"0055"_s)) {
        // Tested before the plain "00" prefix below, which would refuse 0055 as a foreign number.
        d.remove(0, 4);
    } else if (d.startsWith(u"55"_s) && (d.size() == 13 || (d.size() == 14 && d.at(2) == u'0'))) {
        // The length matters because 55 is also an area code: "55987654321" has 11 digits and
        // keeps its 55, while "5511987654321" has 13 and loses it. Fourteen digits are a country
        // code followed by the trunk 0.
        d.remove(0, 2);
    } else if (d.startsWith(u"00"_s)) {
        return recusa(texto,
                      u"O telefone \"%1\" é de outro país: a chave Pix de telefone é um "
                      u"celular do Brasil, com +55 e o DDD, como +55 11 98765-4321."_s.arg(t));
    }
    // The trunk 0 dialled before the area code inside Brazil.
    if (d.size() == 12 && d.startsWith(u'0'))
        d.remove(0, 1);

    // Length is settled from here on before any digit is picked out, so left(2) and at(2) below
    // stay within the text.
    if (d.size() == 8 || d.size() == 9)
        return recusa(texto, u"Falta o DDD no telefone \"%1\": escreva o celular com o DDD, como "
                             u"(11) 98765-4321."_s.arg(t));
    if (d.size() != 10 && d.size() != 11)
        return recusa(texto, u"O telefone \"%1\" não tem os dígitos de um celular: 2 do DDD e 9 do "
                             u"número, como (11) 98765-4321."_s.arg(t));
    const QString ddd = d.left(2);
    if (!dddExiste(ddd.toInt()))
        return recusa(texto, u"O DDD %1 do telefone \"%2\" não existe: confira o código de área "
                             u"(como 11 em São Paulo ou 21 no Rio de Janeiro)."_s.arg(ddd, t));
    if (d.size() == 10)
        return recusa(texto, u"O telefone \"%1\" tem 8 dígitos depois do DDD: a chave Pix de "
                             u"telefone é um celular, com 9 dígitos começando por 9 (telefone "
                             u"fixo não pode ser chave Pix)."_s.arg(t));
    if (d.at(2) != u'9')
        return recusa(texto, u"O telefone \"%1\" não é um celular: depois do DDD, o celular começa "
                             u"por 9 (telefone fixo não pode ser chave Pix)."_s.arg(t));
    return aceita(u"+55"_s + d, kTelefone);
}

// --- no type given -----------------------------------------------------------------------

ChaveLida detectar(const QString &texto, const QString &t) {
    if (t.contains(u'@'))
        return lerEmail(texto, t);
    if (!hexDaAleatoria(t).isEmpty())
        return lerAleatoria(texto, t);

    // Written with CPF or CNPJ punctuation, the text is meant as one: with wrong check digits
    // it is a mistyped document, not a telephone number.
    static const QRegularExpression formaCpf(uR"(^\d{3}\.\d{3}\.\d{3}-\d{2}$)"_s);
    static const QRegularExpression formaCnpj(uR"(^\d{2}\.\d{3}\.\d{3}/\d{4}-\d{2}$)"_s);
    // The punctuation settles the type: "119.876.543-21" is refused as a CPF, though its bare
    // digits would read as a mobile number.
    if (formaCpf.match(t).hasMatch())
        return lerCpf(texto, t);
    if (formaCnpj.match(t).hasMatch())
        return lerCnpj(texto, t);

    bool letras = false;
    for (QChar c : t)
        letras = letras || c.isLetter();
    if (letras)
        return recusa(texto, u"A chave \"%1\" não é telefone, e-mail, CPF, CNPJ nem chave "
                             u"aleatória. Confira o que foi digitado."_s.arg(t));

    // A leading "+" or a pair of parentheses skips the document test, so a telephone whose digits
    // happen to satisfy the CPF check stays a telephone.
    const bool jeitoDeTelefone = t.startsWith(u'+') || (t.contains(u'(') && t.contains(u')'));
    const QString d = digitos(t);
    if (!jeitoDeTelefone && soDocumento(t) && (d.size() == 11 || d.size() == 14)) {
        const TPayload p;
        // Bare digits are tried as a document first. "11987654321" should have 7 as its first
        // check digit but has 2, so it falls through and becomes +5511987654321.
        if (d.size() == 11 ? p.ValidarCPF(d) : p.ValidarCNPJ(d))
            return aceita(d, d.size() == 11 ? kCpf : kCnpj);
        const ChaveLida telefone = lerTelefone(texto, t);
        if (telefone.ok())
            return telefone;
        // Fourteen digits can still be a mobile number (55, trunk 0, area code, nine digits); when
        // that fails too, the message speaks of a CNPJ.
        if (d.size() == 14)
            return recusa(texto, erroCnpj(t));
        return recusa(texto, u"A chave %1 não é um CPF válido (os dois últimos dígitos não "
                             u"conferem com os outros) nem um celular (DDD e 9 dígitos começando "
                             u"por 9)."_s.arg(t));
    }
    // Reached with telephone marks, another digit count or other symbols, so the telephone
    // messages explain what is wrong.
    return lerTelefone(texto, t);
}

} // namespace

bool dddExiste(int ddd) {
    // The area codes ANATEL assigns.
    static constexpr int kDdds[] = {
        11, 12, 13, 14, 15, 16, 17, 18, 19, 21, 22, 24, 27, 28, 31, 32, 33, 34, 35, 37, 38, 41, 42,
        43, 44, 45, 46, 47, 48, 49, 51, 53, 54, 55, 61, 62, 63, 64, 65, 66, 67, 68, 69, 71, 73, 74,
        75, 77, 79, 81, 82, 83, 84, 85, 86, 87, 88, 89, 91, 92, 93, 94, 95, 96, 97, 98, 99};
    for (int d : kDdds) {
        if (d == ddd)
            return true;
    }
    return false;
}

// A chosen type is binding: "11987654321" is refused as "CPF" but accepted as a telephone when no
// type is given.
ChaveLida lerChave(const QString &texto, const QString &tipo) {
    const QString t = semBrancos(texto);
    if (t.isEmpty())
        return recusa(texto, u"Digite a chave Pix"_s);
    if (tipo == kTelefone)
        return lerTelefone(texto, t);
    if (tipo == kEmail)
        return lerEmail(texto, t);
    if (tipo == kCpf)
        return lerCpf(texto, t);
    if (tipo == kCnpj)
        return lerCnpj(texto, t);
    if (tipo == kAleatoria)
        return lerAleatoria(texto, t);
    return detectar(texto, t);
}

// Only readability is judged, not the stored spelling: a CPF kept with its dots reports no
// problem.
QString problemaChaveGuardada(const QString &chave, const QString &tipo) {
    return lerChave(chave, tipo).erro;
}

} // namespace pix
