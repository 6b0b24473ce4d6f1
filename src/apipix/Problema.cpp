/*
 * Builds readable Portuguese messages from the bank's error answers. A fixed sentence for the HTTP
 * status always comes first; title, detail and violations are added when the body is a JSON
 * object. Every text taken from the body is cut and stripped of control characters on the way.
 */
#include "apipix/Problema.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace apipix {

QString textoSeguro(const QString &texto, int maximo) {
    QString t = texto.left(maximo);
    for (QChar &c : t) {
        // Format characters include the invisible ones that reverse the direction of text. Line
        // breaks become spaces as well, so the result stays on one line.
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            c = QLatin1Char(' ');
    }
    t = t.simplified();
    // Tests the original length, because `t` may have shrunk for other reasons. The ellipsis comes
    // on top of `maximo`.
    if (texto.size() > maximo)
        t += QStringLiteral("…");
    return t;
}

namespace {

QString porStatus(int status) {
    switch (status) {
    case 400:
        return QStringLiteral("o pedido foi recusado como inválido");
    case 401:
        return QStringLiteral("as credenciais não foram aceitas");
    case 403:
        return QStringLiteral("a conexão não tem permissão para esta operação (escopo)");
    case 404:
        return QStringLiteral("o banco não encontrou o que foi pedido");
    case 409:
        return QStringLiteral("o pedido conflita com um já feito");
    case 429:
        return QStringLiteral("o banco pediu para esperar antes de novos pedidos");
    default:
        if (status >= 500)
            return QStringLiteral("o serviço do banco está indisponível");
        return QStringLiteral("o banco recusou o pedido");
    }
}

} // namespace

QString mensagemDoProblema(int status, const QByteArray &corpo) {
    QString m = QStringLiteral("%1 (HTTP %2)").arg(porStatus(status)).arg(status);
    QJsonParseError erro{};
    // A body over 256 KiB is cut here; if the rest no longer parses, the message keeps just the
    // status sentence.
    const QJsonDocument doc = QJsonDocument::fromJson(corpo.left(256 * 1024), &erro);
    if (erro.error != QJsonParseError::NoError || !doc.isObject())
        return m + QLatin1Char('.');
    const QJsonObject o = doc.object();
    const QString titulo = textoSeguro(o.value(QStringLiteral("title")).toString(), 200);
    const QString detalhe = textoSeguro(o.value(QStringLiteral("detail")).toString(), 500);
    if (!titulo.isEmpty())
        m += QStringLiteral(": ") + titulo;
    if (!detalhe.isEmpty())
        m += QStringLiteral(". ") + detalhe;
    QStringList violacoes;
    const QJsonArray lista = o.value(QStringLiteral("violacoes")).toArray();
    for (const QJsonValue &v : lista) {
        // Counts the violations kept, so entries without a `razao` do not use up the ten places.
        if (violacoes.size() == 10)
            break;
        const QJsonObject vo = v.toObject();
        const QString prop = textoSeguro(vo.value(QStringLiteral("propriedade")).toString(), 100);
        const QString razao = textoSeguro(vo.value(QStringLiteral("razao")).toString(), 200);
        if (razao.isEmpty())
            continue;
        violacoes << (prop.isEmpty() ? razao : prop + QStringLiteral(": ") + razao);
    }
    if (!violacoes.isEmpty())
        m += QStringLiteral(". Problemas apontados: ") + violacoes.join(QStringLiteral("; "));
    // Avoids a double full stop when the bank's text already ends in one.
    if (!m.endsWith(QLatin1Char('.')))
        m += QLatin1Char('.');
    return m;
}

} // namespace apipix
