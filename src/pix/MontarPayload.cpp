#include "pix/MontarPayload.h"

#include "pix/RegraChave.h"
#include "pix/ValorDigitado.h"
#include "pix/VerificarPayload.h"
#include "pix/classCamposPix.h"
#include "pix/classPayload.h"

#include <QLocale>

#include <cmath>

using namespace Qt::StringLiterals;

namespace pix {

namespace {

bool letraOuAlgarismoAscii(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}

PayloadPix construir(PayloadPix r, const CamposPix &campos) {
    // A key no bank can find pays nobody: no code is made with it.
    const ChaveLida chave = lerChave(campos.chave, campos.tipo);
    if (!chave.ok()) {
        r.recusa = chave.erro;
        return r;
    }
    const TPayload gerador;
    const QString codigo =
        gerador.GerarPayload(r.chave, campos.nome, campos.cidade, r.valor, r.identificador);
    r.recusa = VerificarPayload(r.chave, r.valor, codigo);
    if (r.recusa.isEmpty())
        r.payload = codigo;
    return r;
}

} // namespace

QString limparIdentificador(const QString &texto) {
    QString s;
    s.reserve(qMin(texto.size(), kMaxIdentificador));
    for (const QChar c : texto) {
        if (letraOuAlgarismoAscii(c))
            s += c;
        if (s.size() == kMaxIdentificador)
            break;
    }
    return s;
}

QString formatarReais(qint64 centavos) {
    static const QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
    // Whole reais with the thousands dot, then the cents: exact for any sum, unlike a double.
    const quint64 absoluto = centavos < 0 ? quint64(0) - quint64(centavos) : quint64(centavos);
    const QString texto = u"R$ "_s + brasil.toString(absoluto / 100) + u',' +
                          u"%1"_s.arg(absoluto % 100, 2, 10, QChar(u'0'));
    return centavos < 0 ? u'-' + texto : texto;
}

QString formatarReais(double valor) {
    return formatarReais(qint64(std::llround(valor * 100.0)));
}

PayloadPix limparCampos(const CamposPix &campos) {
    PayloadPix r;
    // The key is cleaned for the type the user chose, not for what detection would say.
    r.chave = normalizarChave(campos.chave, campos.tipo);
    r.identificador = limparIdentificador(campos.identificador);
    const ValorLido valor = LerValor(campos.valor);
    r.valor = valor.texto;
    r.erroValor = valor.erro;
    return r;
}

PayloadPix montarPayload(const CamposPix &campos) {
    PayloadPix r = limparCampos(campos);
    // An amount that cannot be read must not become "no amount": the payer would then type
    // whatever they like.
    if (!r.erroValor.isEmpty())
        return r;
    return construir(r, campos);
}

PayloadPix montarPayload(const CamposPix &campos, double valor) {
    PayloadPix r;
    r.chave = normalizarChave(campos.chave, campos.tipo);
    r.identificador = limparIdentificador(campos.identificador);
    r.valor = textoValor(valor);
    return construir(r, campos);
}

} // namespace pix
