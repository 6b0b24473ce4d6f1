/*
 * Turns the result of reading a BR Code into Portuguese text ready for display. `de` is the entry
 * point: it copies or words each field, sending the amount through `valorEmReais` and the kind of
 * key through `nomeDoTipo`. Most absent data becomes a phrase that says so; the URLs, the
 * Saque/Troco participant, the declared version and the kind of key stay empty instead, which lets
 * the window hide their rows.
 */
#include "reader/classCamposLidos.h"

#include <QLocale>
#include <QRegularExpression>

#include "pix/LeitorBRCode.h"
#include "pix/classPayload.h"
#include "shell/Servicos.h"

using namespace Qt::StringLiterals;

namespace {

QString ouNaoInformado(const QString &texto) {
    return texto.isEmpty() ? u"Não informado"_s : texto;
}

} // namespace

QString TCamposLidos::valorEmReais(const QString &valorPayload) {
    // Digits, at most one point and at most two decimals: anything else is no amount a bank
    // would read, and rounding it into one would show the user a figure the code lacks.
    static const QRegularExpression numero(u"^\\d+(\\.\\d{1,2})?$"_s);
    if (!numero.match(valorPayload).hasMatch())
        return valorPayload;
    const qsizetype ponto = valorPayload.indexOf(u'.');
    const QString inteiros = ponto < 0 ? valorPayload : valorPayload.left(ponto);
    QString centavos = ponto < 0 ? QString() : valorPayload.mid(ponto + 1);
    // Pads on the right, because "5" after the point means fifty cents: "1234.5" gives "50", and
    // "10", with no point, gives "00".
    centavos = centavos.leftJustified(2, u'0');

    // Grouped by hand: the whole part can be longer than any integer type holds.
    QString agrupado = inteiros;
    // Leading zeros go but the last digit stays: "007" becomes "7" and "000" becomes "0".
    agrupado.remove(QRegularExpression(u"^0+(?=\\d)"_s));
    // Works from right to left so that an inserted point shifts no position still to come:
    // "1234567" gets points at 4 and then at 1, giving "1.234.567".
    for (qsizetype i = agrupado.size() - 3; i > 0; i -= 3)
        agrupado.insert(i, u'.');
    return u"R$ "_s + agrupado + u',' + centavos;
}

QString TCamposLidos::nomeDoTipo(const QString &tipo) {
    if (tipo == u"TELEFONE")
        return u"Telefone"_s;
    if (tipo == u"EMAIL")
        return u"E-mail"_s;
    if (tipo == u"CPF" || tipo == u"CNPJ")
        return tipo;
    if (tipo == u"ALEATORIA")
        return u"Chave aleatória"_s;
    return u"Desconhecido"_s;
}

TCamposLidos TCamposLidos::de(const pix::LeituraBRCode &l) {
    TCamposLidos c;
    if (!l.chave.isEmpty()) {
        c.chave = servicos::gPayLoad().FormatarBonito(l.chave);
        c.tipoChave = nomeDoTipo(l.tipoChave);
    } else {
        // `tipoChave` stays empty on this branch. A code both dynamic and automatic is worded as
        // dynamic here.
        c.chave = l.dinamico     ? u"Nenhuma (código dinâmico)"_s
                  : l.automatico ? u"Nenhuma (Pix Automático)"_s
                                 : u"Não informada"_s;
    }
    c.nome = ouNaoInformado(l.nome);
    c.cidade = ouNaoInformado(l.cidade);
    c.valor =
        l.valor.isEmpty() ? u"Não definido (quem paga digita o valor)"_s : valorEmReais(l.valor);
    if (l.identificador.isEmpty())
        c.identificador = u"Não informado"_s;
    else if (l.identificador == u"***")
        c.identificador = u"*** (sem identificador)"_s;
    else
        c.identificador = l.identificador;
    if (l.automatico)
        c.tipoCodigo = l.dinamico ? u"Pix Automático: pagamento recorrente, com uma cobrança "
                                    u"imediata (os dados vêm das URLs)"_s
                                  : u"Pix Automático: pagamento recorrente (os dados vêm da URL "
                                    u"da recorrência)"_s;
    else
        c.tipoCodigo = l.dinamico ? u"Dinâmico (os dados da cobrança vêm da URL)"_s : u"Estático"_s;
    c.url = l.url;
    c.urlRecorrencia = l.urlRecorrencia;
    if (!l.ispbSaque.isEmpty())
        c.saque = u"Saque/Troco pelo participante ISPB "_s + l.ispbSaque;
    c.versaoBRCode = l.versaoBRCode;
    return c;
}
