#include "invoices/EnvioFatura.h"

#include "platform/AppData.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

using namespace Qt::StringLiterals;

const QString TEnvioFatura::kContinua = u"(continua)"_s;

namespace {

bool algarismo(QChar c) {
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// Lines as a text box shows them: CR LF, CR or LF end a line; a break at the very end starts
// no further line.
QStringList linhasDe(const QString &texto) {
    static const QRegularExpression quebra(u"\r\n|\r|\n"_s);
    QStringList linhas = texto.split(quebra);
    if (!linhas.isEmpty() && linhas.constLast().isEmpty())
        linhas.removeLast();
    return linhas;
}

qsizetype tamanhoCodificado(const QString &texto) {
    return QUrl::toPercentEncoding(texto).size();
}

} // namespace

QString TEnvioFatura::TelefoneWhatsapp(const QString &telefone) {
    const QString escrito = telefone.trimmed();
    QString d;
    for (QChar c : escrito) {
        if (algarismo(c))
            d += c;
    }
    if (d.isEmpty())
        return {};
    const bool comMais = escrito.startsWith(u'+');
    const bool com00 = !comMais && d.startsWith(u"00"_s);
    if (comMais || com00) {
        if (com00)
            d.remove(0, 2);
        return d.size() >= 8 && d.size() <= 15 ? d : QString();
    }
    if (d.startsWith(u"55"_s) && (d.size() == 12 || d.size() == 13))
        return d;
    // The trunk 0 of a long-distance call: 0 11 98765-4321.
    if (d.startsWith(u'0'))
        d.remove(0, 1);
    // DDD (11 to 99) and the number: 8 digits, or 9 for a mobile, which begins with 9.
    if (d.startsWith(u'0') || (d.size() != 10 && d.size() != 11))
        return {};
    if (d.size() == 11 && d.at(2) != u'9')
        return {};
    return u"55"_s + d;
}

QString TEnvioFatura::EmailSeguro(const QString &email) {
    // A plain address: no blanks, commas, "?", "&", "%" or quotes, one "@", a domain with a dot.
    static const QRegularExpression endereco(
        u"^[A-Za-z0-9._+-]+@[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?"
        u"(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?)+$"_s);
    const QString limpo = email.trimmed();
    return endereco.match(limpo).hasMatch() ? limpo : QString();
}

QString TEnvioFatura::Codificar(const QString &texto) {
    return QString::fromLatin1(QUrl::toPercentEncoding(texto));
}

QString TEnvioFatura::CortarParaLink(const QString &texto, qsizetype espaco,
                                     const QString &quebra) {
    const QStringList linhas = linhasDe(texto);
    const qsizetype custoQuebra = tamanhoCodificado(quebra);
    QList<qsizetype> custos;
    qsizetype total = 0;
    for (const QString &l : linhas) {
        custos << tamanhoCodificado(l);
        total += custos.constLast();
    }
    if (!linhas.isEmpty())
        total += custoQuebra * (linhas.size() - 1);
    if (total <= espaco)
        return linhas.join(quebra);

    // Whole lines while they and the closing mark fit.
    QStringList cabem;
    qsizetype usado = tamanhoCodificado(kContinua);
    for (qsizetype i = 0; i < linhas.size(); ++i) {
        if (usado + custos.at(i) + custoQuebra > espaco)
            break;
        cabem << linhas.at(i);
        usado += custos.at(i) + custoQuebra;
    }
    if (cabem.isEmpty() && !linhas.isEmpty()) {
        // A first line longer than a link can be: its beginning, cut between characters.
        const QString &primeira = linhas.constFirst();
        QString pedaco;
        for (qsizetype i = 0; i < primeira.size();) {
            const qsizetype n = primeira.at(i).isHighSurrogate() && i + 1 < primeira.size() ? 2 : 1;
            const qsizetype custo = tamanhoCodificado(primeira.mid(i, n));
            if (usado + custo + custoQuebra > espaco)
                break;
            pedaco += primeira.mid(i, n);
            usado += custo;
            i += n;
        }
        if (!pedaco.isEmpty())
            cabem << pedaco;
    }
    cabem << kContinua;
    return cabem.join(quebra);
}

QString TEnvioFatura::LinkWhatsapp(const QString &telefone, const QString &texto) {
    const QString base = u"https://wa.me/"_s + TelefoneWhatsapp(telefone) + u"?text="_s;
    return base + Codificar(CortarParaLink(texto, kLimiteLink - base.size(), u"\n"_s));
}

QString TEnvioFatura::LinkEmail(const QString &email, const QString &assunto,
                                const QString &corpo) {
    // The address holds only characters a mailto: address may carry as they are.
    const QString base =
        u"mailto:"_s + EmailSeguro(email) + u"?subject="_s + Codificar(assunto) + u"&body="_s;
    // Mail wants CR LF between the lines of a body.
    return base + Codificar(CortarParaLink(corpo, kLimiteLink - base.size(), u"\r\n"_s));
}

bool TEnvioFatura::Vencida(const QVariant &status, const QDate &vencimento, const QDate &hoje) {
    bool ok = false;
    const qlonglong codigo = status.isValid() && !status.isNull() ? status.toLongLong(&ok) : -1;
    if (!ok)
        return false;
    return codigo == 2 || (codigo == 0 && vencimento.isValid() && vencimento < hoje);
}

QString TEnvioFatura::TextoLembrete(const DadosLembrete &d) {
    const QString nome = d.cliente.simplified();
    QString fatura = u"a fatura"_s;
    if (!d.identificador.trimmed().isEmpty())
        fatura += u' ' + d.identificador.trimmed();
    const QString descricao = d.descricao.simplified();
    if (!descricao.isEmpty())
        fatura += u" ("_s + descricao + u')';
    const QString prazo = d.vencimento.isValid()
                              ? u"venceu em "_s + d.vencimento.toString(u"dd/MM/yyyy"_s)
                              : u"está vencida"_s;

    QStringList l;
    l << (nome.isEmpty() ? u"Olá! Tudo bem?"_s : u"Olá, "_s + nome + u"! Tudo bem?"_s) << QString()
      << u"Passando para lembrar que "_s + fatura + u", no valor de "_s + d.valor + u", "_s +
             prazo + u" e ainda não consta como paga."_s
      << QString()
      << u"Para pagar, é só copiar o código Pix abaixo e colar no aplicativo do seu banco, na "
         u"opção Pix Copia e Cola:"_s
      << QString() << d.payload << QString()
      << u"Se você já fez o pagamento, por favor desconsidere esta mensagem. Obrigado!"_s;
    if (!d.recebedor.trimmed().isEmpty())
        l << d.recebedor.trimmed();
    return l.join(u'\n') + u'\n';
}

bool TEnvioFatura::AbrirLink(const QString &link) {
    // Strict: the link is already encoded, and must reach the opener as it is.
    return platform::abrirEndereco(QUrl::fromEncoded(link.toLatin1(), QUrl::StrictMode));
}
