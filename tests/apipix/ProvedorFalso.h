/*
 * Parses HTTP requests by hand from TLS sockets and answers them from containers that a test can
 * read and change directly. Each connection goes to atender, which cuts the incoming bytes into
 * requests and gives them to responder. That one serves the token route, records the other
 * requests, checks their bearer token and takes one scripted failure; what passes goes on to
 * responderDeFato, which works on cobrancas, pix and devolucoes. A test fills falhas before a
 * request, calls pagar or receber to make money arrive, and looks at pedidos afterwards.
 */
#pragma once

// A provider of the standard API Pix inside the test: a real HTTPS server on 127.0.0.1 that
// asks for the client's certificate (mutual TLS) and keeps charges, received Pix and refunds in
// memory, answering in the API's shapes and status codes. It runs on the test's thread; the
// client's own waiting serves it. Failures are scripted one request at a time.

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QRandomGenerator>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <memory>

// One API request as it arrived, with the path and the decoded query apart and the body as raw
// bytes. A header the client did not send is left empty.
struct PedidoGravado {
    QByteArray metodo;
    QString caminho;
    QString consulta;
    QByteArray autorizacao;
    QByteArray tipo;
    QByteArray corpo;
};

class ProvedorFalso {
public:
    // What happens to one API request. Token requests and requests refused for their token use
    // none up, because responder takes from the list only after both checks. Nenhuma lets one
    // request through: with Nenhuma, Indisponivel in the list, the second request fails.
    enum class Falha {
        Nenhuma,
        Recusar401,     // the next API request: 401, as for an expired token
        Indisponivel,   // 503 with a problem document
        Lenta,          // answers after `esperaMs`
        Problema,       // 400 with a problem document with violations
        Malformada,     // 200/201 with a body that is not JSON
        Enorme,         // a body far larger than the client reads
        PerderResposta, // does the work, then drops the connection without answering
        SemEscopo,      // 403: the credentials lack the operation's scope
    };

    // Ready to serve once constructed. `certServidor` is a base name: "servidor" loads
    // servidor.pem and servidor.key, so a test can have the server show another certificate.
    // Client certificates are checked against ac.pem from the same folder.
    ProvedorFalso(const QString &pastaCertificados,
                  const QString &certServidor = QStringLiteral("servidor")) {
        auto ler = [&](const QString &n) {
            QFile f(pastaCertificados + QLatin1Char('/') + n);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        };
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.setLocalCertificate(QSslCertificate(ler(certServidor + QStringLiteral(".pem"))));
        conf.setPrivateKey(QSslKey(ler(certServidor + QStringLiteral(".key")), QSsl::Rsa));
        conf.setCaCertificates(QSslCertificate::fromData(ler(QStringLiteral("ac.pem"))));
        // For a server Qt's default mode asks for the client's certificate but does not insist on
        // it; with VerifyPeer the handshake fails without a valid one.
        conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
        m_srv.setSslConfiguration(conf);
        m_srv.setHandshakeTimeout(10000);
        // Port 0 lets the system pick a free port, which is why the address methods below read
        // serverPort().
        if (!m_srv.listen(QHostAddress::LocalHost, 0))
            qFatal("o provedor de teste não abriu uma porta");
        QObject::connect(&m_srv, &QTcpServer::pendingConnectionAvailable, &m_srv, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket *s = m_srv.nextPendingConnection())
                atender(qobject_cast<QSslSocket *>(s));
        });
        // One bad handshake can raise both this signal and peerVerifyError, so falhasTls shows
        // that failures happened, not how many connections failed.
        QObject::connect(&m_srv, &QSslServer::errorOccurred, &m_srv,
                         [this](QSslSocket *, QAbstractSocket::SocketError) { ++falhasTls; });
        QObject::connect(&m_srv, &QSslServer::peerVerifyError, &m_srv,
                         [this](QSslSocket *, const QSslError &) { ++falhasTls; });
    }

    QString base() const {
        return QStringLiteral("https://127.0.0.1:%1/api/v2").arg(m_srv.serverPort());
    }
    QString urlToken() const {
        return QStringLiteral("https://127.0.0.1:%1/oauth/token").arg(m_srv.serverPort());
    }
    // The same server under a host name instead of an address, which matters when the client
    // matches the name against the server's certificate.
    QString baseLocalhost() const {
        return QStringLiteral("https://localhost:%1/api/v2").arg(m_srv.serverPort());
    }

    // The token route compares the client's Basic header with these two at each request, so
    // changing either one makes the next token request fail.
    QByteArray clientId = "loja-teste";
    QByteArray clientSecret = "segredo-do-cliente-XYZ123";
    // Read when a Lenta request arrives, in milliseconds.
    int esperaMs = 3000;
    QList<Falha> falhas; // consumed one per API request, in order
    // Also numbers the tokens: the first one given is "tok1", the second "tok2".
    int tokensDados = 0;
    int falhasTls = 0;
    QList<PedidoGravado> pedidos;
    // Stored charges carry an internal "_tipo" ("cob" or "cobv") that the routes match against the
    // path; a charge put here by hand needs it too, or GET answers 404.
    QMap<QString, QJsonObject> cobrancas; // by txid
    QList<QJsonObject> pix;
    QMap<QString, QJsonObject> devolucoes; // by e2e + "/" + id
    int itensPorPagina = 0;                // > 0 overrides the page size the client asks for

    // Test-only: the charge `txid` is paid (by `valor`, or its original amount).
    QString pagar(const QString &txid, const QString &valor = {},
                  const QDateTime &quando = QDateTime::currentDateTimeUtc()) {
        // The txid must be that of an existing charge, since operator[] would add an empty one for
        // an unknown txid. The reference stays good across receber, which touches only the pix
        // list.
        QJsonObject &c = cobrancas[txid];
        c.insert(QStringLiteral("status"), QStringLiteral("CONCLUIDA"));
        const QString e2e = receber(txid,
                                    valor.isEmpty() ? c.value(QStringLiteral("valor"))
                                                          .toObject()
                                                          .value(QStringLiteral("original"))
                                                          .toString()
                                                    : valor,
                                    quando);
        QJsonArray lista = c.value(QStringLiteral("pix")).toArray();
        // receber has just appended this payment, so last() is the right one. The copy in the
        // charge makes the payment visible when the charge is queried, as well as in the list of
        // received Pix.
        lista << pix.last();
        c.insert(QStringLiteral("pix"), lista);
        return e2e;
    }
    // Test-only: a Pix arrives with `txid` (a static code's identifier, or none).
    QString receber(const QString &txid, const QString &valor,
                    const QDateTime &quando = QDateTime::currentDateTimeUtc()) {
        QString e2e = QStringLiteral("E12345678");
        while (e2e.size() < 32)
            e2e += QLatin1Char(
                "ABCDEFGHJKLMNPQRSTUVWXYZ0123456789"[QRandomGenerator::global()->bounded(34)]);
        // The time is written in UTC with milliseconds, the form in which the GET on pix reads it
        // back to filter by period.
        QJsonObject p{{QStringLiteral("endToEndId"), e2e},
                      {QStringLiteral("valor"), valor},
                      {QStringLiteral("horario"), quando.toUTC().toString(Qt::ISODateWithMs)},
                      {QStringLiteral("chave"), QStringLiteral("loja@exemplo.com")}};
        // Without an identifier the member is absent, not an empty string.
        if (!txid.isEmpty())
            p.insert(QStringLiteral("txid"), txid);
        pix << p;
        return e2e;
    }

    // The recorded requests as JSON lines, for the schema check.
    bool gravarPedidos(const QString &arquivo) const {
        // Appending lets several providers add their requests to one file; lines from an earlier
        // run stay in it unless the file is removed first.
        QFile f(arquivo);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
            return false;
        for (const PedidoGravado &p : pedidos) {
            // The authorization header is not written out.
            QJsonObject o{{QStringLiteral("metodo"), QString::fromLatin1(p.metodo)},
                          {QStringLiteral("caminho"), p.caminho},
                          {QStringLiteral("consulta"), p.consulta},
                          {QStringLiteral("tipo"), QString::fromLatin1(p.tipo)},
                          {QStringLiteral("corpo"), QString::fromUtf8(p.corpo)}};
            f.write(QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n');
        }
        return true;
    }

private:
    // Bytes received on one connection and not yet used up by a complete request.
    struct Conexao {
        QByteArray buffer;
    };

    void atender(QSslSocket *s) {
        if (!s)
            return;
        // Shared with the readyRead handler, which keeps the buffer alive between calls, after
        // atender has returned.
        auto estado = std::make_shared<Conexao>();
        // Deleted later, not at once: an answer may abort the connection while the loop below is
        // still using the socket.
        QObject::connect(s, &QSslSocket::disconnected, s, &QObject::deleteLater);
        QObject::connect(s, &QIODevice::readyRead, s, [this, s, estado] {
            estado->buffer += s->readAll();
            // One read may bring part of a request or several of them. Each pass takes one
            // complete request; an incomplete one stays in the buffer until more bytes arrive.
            for (;;) {
                const qsizetype fimCab = estado->buffer.indexOf("\r\n\r\n");
                if (fimCab < 0)
                    return;
                const QList<QByteArray> linhas = estado->buffer.left(fimCab).split('\n');
                qsizetype tamanho = 0;
                QHash<QByteArray, QByteArray> cab;
                for (int i = 1; i < linhas.size(); ++i) {
                    const QByteArray l = linhas[i].trimmed();
                    const qsizetype dp = l.indexOf(':');
                    // Header names are not case-sensitive in HTTP, so they are stored in lower
                    // case for the lookups below. A repeated header keeps its last value.
                    if (dp > 0)
                        cab.insert(l.left(dp).trimmed().toLower(), l.mid(dp + 1).trimmed());
                }
                // A missing header gives 0, meaning no body, so a request with a body must state
                // its length.
                tamanho = cab.value("content-length").toLongLong();
                // The 4 is the blank line that ends the head: a head of 100 bytes with a body of
                // 20 needs 124 in the buffer.
                if (estado->buffer.size() < fimCab + 4 + tamanho)
                    return;
                const QList<QByteArray> primeira = linhas.value(0).trimmed().split(' ');
                PedidoGravado p;
                p.metodo = primeira.value(0);
                const QUrl url(QString::fromLatin1(primeira.value(1)));
                p.caminho = url.path();
                p.consulta = url.query(QUrl::FullyDecoded);
                p.autorizacao = cab.value("authorization");
                p.tipo = cab.value("content-type");
                p.corpo = estado->buffer.mid(fimCab + 4, tamanho);
                // Removes exactly this request, so that the next pass starts at the first byte of
                // the following one.
                estado->buffer.remove(0, fimCab + 4 + tamanho);
                responder(s, p, QUrlQuery(url));
            }
        });
    }

    // Body of an error answer. The status is repeated inside it, so callers pass the same number
    // here and to the sender; "violacoes" appears only when there are some.
    static QJsonObject problema(int status, const QString &titulo, const QString &detalhe,
                                const QJsonArray &violacoes = {}) {
        QJsonObject o{
            {QStringLiteral("type"), QStringLiteral("https://pix.bcb.gov.br/api/v2/error/Teste")},
            {QStringLiteral("title"), titulo},
            {QStringLiteral("status"), status},
            {QStringLiteral("detail"), detalhe}};
        if (!violacoes.isEmpty())
            o.insert(QStringLiteral("violacoes"), violacoes);
        return o;
    }

    // The exact Content-Length tells the client where the body ends, so the connection can stay
    // open for its next request.
    void enviar(QSslSocket *s, int status, const QByteArray &corpo,
                const QByteArray &tipo = "application/json", bool fechar = false) {
        QByteArray r = "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: " + tipo +
                       "\r\nContent-Length: " + QByteArray::number(corpo.size()) + "\r\n";
        if (fechar)
            r += "Connection: close\r\n";
        r += "\r\n" + corpo;
        s->write(r);
        // disconnectFromHost sends what is still queued before it closes, unlike abort, which
        // drops it.
        if (fechar)
            s->disconnectFromHost();
    }
    // Error answers, from 400 up, go out with the problem document's content type.
    void enviar(QSslSocket *s, int status, const QJsonObject &o) {
        enviar(s, status, QJsonDocument(o).toJson(QJsonDocument::Compact),
               status >= 400 ? "application/problem+json" : "application/json");
    }

    void responder(QSslSocket *s, const PedidoGravado &p, const QUrlQuery &q) {
        if (p.caminho == QStringLiteral("/oauth/token")) {
            const QByteArray esperado = "Basic " + (clientId + ':' + clientSecret).toBase64();
            // The body is compared byte for byte, so even an added scope parameter is refused.
            if (p.metodo != "POST" || p.autorizacao != esperado ||
                p.corpo != "grant_type=client_credentials") {
                enviar(s, 401, QByteArray(R"({"error":"invalid_client"})"));
                return;
            }
            // A new token replaces the previous one, which stops working at once. The 3600 seconds
            // are only announced: no clock runs here, and a token ends by being replaced or by
            // Recusar401.
            ++tokensDados;
            m_token = "tok" + QByteArray::number(tokensDados);
            enviar(
                s, 200,
                QJsonObject{{QStringLiteral("access_token"), QString::fromLatin1(m_token)},
                            {QStringLiteral("token_type"), QStringLiteral("Bearer")},
                            {QStringLiteral("expires_in"), 3600},
                            {QStringLiteral("scope"),
                             QStringLiteral(
                                 "cob.write cob.read cobv.write cobv.read pix.read pix.write")}});
            return;
        }
        // Recorded before the token check, so refused requests and the client's repeats show up in
        // pedidos too.
        pedidos << p;
        // m_token is empty before the first grant and after Recusar401; no header passes then.
        if (p.autorizacao != "Bearer " + m_token || m_token.isEmpty()) {
            enviar(
                s, 401,
                problema(401, QStringLiteral("Não autorizado"), QStringLiteral("Token inválido.")));
            return;
        }
        const Falha falha = falhas.isEmpty() ? Falha::Nenhuma : falhas.takeFirst();
        switch (falha) {
        case Falha::Recusar401:
            // Forgetting the token makes the refusal last: a repeat with the old token gets 401
            // again, and only a new token request ends it.
            m_token.clear();
            enviar(
                s, 401,
                problema(401, QStringLiteral("Não autorizado"), QStringLiteral("Token expirado.")));
            return;
        case Falha::Indisponivel:
            enviar(s, 503,
                   problema(503, QStringLiteral("Serviço Indisponível"),
                            QStringLiteral("Tente mais tarde.")));
            return;
        case Falha::SemEscopo:
            enviar(s, 403,
                   problema(403, QStringLiteral("Acesso Negado"),
                            QStringLiteral("Requisição de participante autenticado que viola "
                                           "alguma regra de autorização.")));
            return;
        case Falha::Problema:
            enviar(
                s, 400,
                problema(
                    400, QStringLiteral("Cobrança inválida."),
                    QStringLiteral("A requisição que busca alterar ou criar uma cobrança não "
                                   "respeita o schema."),
                    QJsonArray{QJsonObject{
                        {QStringLiteral("razao"),
                         QStringLiteral("O campo cob.valor.original não respeita o schema.")},
                        {QStringLiteral("propriedade"), QStringLiteral("cob.valor.original")}}}));
            return;
        case Falha::Malformada:
            // The JSON stops in the middle of a member, while status and headers are those of a
            // success, so only parsing the body reveals the failure.
            enviar(s, 201, QByteArray("{\"txid\": \"abc\", \"status\": "));
            return;
        case Falha::Enorme:
            // 8 MiB of spaces before "{}" are still valid JSON, so it takes a limit on size, not
            // the parser, to reject this body.
            enviar(s, 200, QByteArray(8 * 1024 * 1024, ' ') + "{}");
            return;
        case Falha::Lenta: {
            QPointer<QSslSocket> sp(s);
            // The request and query are copied, as the references end with this call. The socket
            // as context cancels the timer if it is destroyed first. The work is done when the
            // time is up, so the answer reflects the state at that moment.
            QTimer::singleShot(esperaMs, s, [this, sp, p, q] {
                if (sp)
                    responderDeFato(sp, p, q, false);
            });
            return;
        }
        case Falha::PerderResposta:
            responderDeFato(s, p, q, true);
            return;
        case Falha::Nenhuma:
            break;
        }
        responderDeFato(s, p, q, false);
    }

    // Finds the route by the number of path segments, their names and the method, and changes the
    // stored state before answering. With `perder` the change stays, but the client gets no
    // answer, so a repeated PUT of a charge then meets "txid já está em uso".
    void responderDeFato(QSslSocket *s, const PedidoGravado &p, const QUrlQuery &q, bool perder) {
        // "/api/v2/cob/abc" splits into api, v2, cob, abc; dropping the first two leaves r = cob,
        // abc.
        const QStringList partes = p.caminho.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        // /api/v2/<...>
        const QStringList r = partes.mid(2);
        // The branches below answer only through this, so that a lost answer works the same on all
        // routes.
        auto responda = [&](int status, const QJsonObject &o) {
            if (perder)
                s->abort();
            else
                enviar(s, status, o);
        };
        QJsonParseError erro{};
        const QJsonObject corpo = QJsonDocument::fromJson(p.corpo, &erro).object();
        if (r.size() == 2 && (r[0] == QStringLiteral("cob") || r[0] == QStringLiteral("cobv"))) {
            const QString txid = r[1];
            if (p.metodo == "GET") {
                // The kind must match the path as well: a charge created under cob is not found
                // under cobv.
                if (!cobrancas.contains(txid) ||
                    cobrancas[txid].value(QStringLiteral("_tipo")).toString() != r[0])
                    return responda(404,
                                    problema(404, QStringLiteral("Cobrança não encontrada."),
                                             QStringLiteral("Nenhuma cobrança com este txid.")));
                return responda(200, semInternos(cobrancas[txid]));
            }
            if (p.metodo == "PATCH") {
                if (!cobrancas.contains(txid) ||
                    cobrancas[txid].value(QStringLiteral("_tipo")).toString() != r[0])
                    return responda(404,
                                    problema(404, QStringLiteral("Cobrança não encontrada."),
                                             QStringLiteral("Nenhuma cobrança com este txid.")));
                QJsonObject &c = cobrancas[txid];
                // A charge that pagar has completed can no longer be changed.
                if (c.value(QStringLiteral("status")).toString() != QStringLiteral("ATIVA"))
                    return responda(400, problema(400, QStringLiteral("Cobrança inválida."),
                                                  QStringLiteral("A cobrança não está ativa.")));
                // Objects are merged one level deep: {"valor":{"original":"5.00"}} changes the
                // amount and keeps the other members of valor. Anything else, arrays included,
                // replaces the old value whole.
                for (auto it = corpo.begin(); it != corpo.end(); ++it) {
                    if (it.value().isObject()) {
                        QJsonObject atual = c.value(it.key()).toObject();
                        const QJsonObject novo = it.value().toObject();
                        for (auto n = novo.begin(); n != novo.end(); ++n)
                            atual.insert(n.key(), n.value());
                        c.insert(it.key(), atual);
                    } else {
                        c.insert(it.key(), it.value());
                    }
                }
                c.insert(QStringLiteral("revisao"), c.value(QStringLiteral("revisao")).toInt() + 1);
                // The text changes with each revision, so a client still showing the old one can
                // be noticed. The suffix lies beyond the first 60 characters kept, so it is
                // replaced and does not pile up: R1, then R2.
                c.insert(QStringLiteral("pixCopiaECola"),
                         c.value(QStringLiteral("pixCopiaECola")).toString().left(60) +
                             QStringLiteral("R") +
                             QString::number(c.value(QStringLiteral("revisao")).toInt()));
                return responda(200, semInternos(c));
            }
            if (p.metodo == "PUT") {
                // Both kinds share one map, so a txid used under cob is also taken for cobv.
                if (cobrancas.contains(txid))
                    return responda(400,
                                    problema(400, QStringLiteral("Cobrança inválida."),
                                             QStringLiteral("O txid informado já está em uso.")));
                // Starts from the client's body as sent and puts the server's own fields over it,
                // so a status or txid in the body does not count.
                QJsonObject c = corpo;
                c.insert(QStringLiteral("txid"), txid);
                c.insert(QStringLiteral("status"), QStringLiteral("ATIVA"));
                c.insert(QStringLiteral("revisao"), 0);
                QJsonObject cal = c.value(QStringLiteral("calendario")).toObject();
                cal.insert(QStringLiteral("criacao"),
                           QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
                c.insert(QStringLiteral("calendario"), cal);
                const QString loc = QStringLiteral("pix.exemplo.com/qr/v2/%1%2").arg(r[0], txid);
                c.insert(QStringLiteral("location"), loc);
                // The id is taken before the charge is stored: the first one gets 0 + 1 = 1.
                c.insert(QStringLiteral("loc"),
                         QJsonObject{{QStringLiteral("id"), int(cobrancas.size() + 1)},
                                     {QStringLiteral("location"), loc},
                                     {QStringLiteral("tipoCob"), r[0]}});
                c.insert(QStringLiteral("pixCopiaECola"),
                         QStringLiteral("00020101021226830014br.gov.bcb.pix2561") + loc +
                             QStringLiteral(
                                 "5204000053039865802BR5910LOJA TESTE6006RECIFE62070503***6304") +
                             txid.left(4));
                // Kept for the route checks and removed by semInternos from what the client sees.
                c.insert(QStringLiteral("_tipo"), r[0]);
                cobrancas.insert(txid, c);
                return responda(201, semInternos(c));
            }
        }
        // Lists the stored cob charges on a single page. The period asked for is echoed back but
        // does not filter.
        if (r.size() == 1 && r[0] == QStringLiteral("cob") && p.metodo == "GET") {
            QJsonArray cobs;
            for (const QJsonObject &c : cobrancas)
                if (c.value(QStringLiteral("_tipo")).toString() == QStringLiteral("cob"))
                    cobs << semInternos(c);
            return responda(
                200,
                QJsonObject{
                    {QStringLiteral("parametros"),
                     QJsonObject{
                         {QStringLiteral("inicio"), q.queryItemValue(QStringLiteral("inicio"))},
                         {QStringLiteral("fim"), q.queryItemValue(QStringLiteral("fim"))},
                         {QStringLiteral("paginacao"),
                          QJsonObject{{QStringLiteral("paginaAtual"), 0},
                                      {QStringLiteral("itensPorPagina"), 100},
                                      {QStringLiteral("quantidadeDePaginas"), 1},
                                      {QStringLiteral("quantidadeTotalDeItens"), cobs.size()}}}}},
                    {QStringLiteral("cobs"), cobs}});
        }
        if (r.size() == 1 && r[0] == QStringLiteral("pix") && p.metodo == "GET") {
            const QDateTime inicio =
                QDateTime::fromString(q.queryItemValue(QStringLiteral("inicio")), Qt::ISODate);
            const QDateTime fim =
                QDateTime::fromString(q.queryItemValue(QStringLiteral("fim")), Qt::ISODate);
            // A missing or unreadable date parses as invalid, so both limits are required here.
            if (!inicio.isValid() || !fim.isValid())
                return responda(400, problema(400, QStringLiteral("Consulta inválida."),
                                              QStringLiteral("inicio e fim são obrigatórios.")));
            QList<QJsonObject> achados;
            for (const QJsonObject &x : pix) {
                const QDateTime h = QDateTime::fromString(
                    x.value(QStringLiteral("horario")).toString(), Qt::ISODateWithMs);
                // Both ends of the period are included.
                if (h >= inicio && h <= fim)
                    achados << x;
            }
            // An absent or non-numeric size reads as 0 and becomes 100 below; a test's
            // itensPorPagina wins over what the client asked for.
            int porPagina = q.queryItemValue(QStringLiteral("paginacao.itensPorPagina")).toInt();
            if (itensPorPagina > 0)
                porPagina = itensPorPagina;
            if (porPagina <= 0)
                porPagina = 100;
            const int pagina = q.queryItemValue(QStringLiteral("paginacao.paginaAtual")).toInt();
            // Rounds up: 5 items at 2 per page give (5 + 1) / 2 = 3 pages. An empty result still
            // counts as one page.
            const int paginas = qMax(1, int((achados.size() + porPagina - 1) / porPagina));
            QJsonArray lista;
            // Pages count from 0: page 1 at 2 per page holds items 2 and 3. A page past the end
            // comes back empty, with status 200.
            for (int i = pagina * porPagina; i < achados.size() && i < (pagina + 1) * porPagina;
                 ++i)
                lista << achados[i];
            return responda(
                200,
                QJsonObject{
                    {QStringLiteral("parametros"),
                     QJsonObject{
                         {QStringLiteral("inicio"), q.queryItemValue(QStringLiteral("inicio"))},
                         {QStringLiteral("fim"), q.queryItemValue(QStringLiteral("fim"))},
                         {QStringLiteral("paginacao"),
                          QJsonObject{
                              {QStringLiteral("paginaAtual"), pagina},
                              {QStringLiteral("itensPorPagina"), porPagina},
                              {QStringLiteral("quantidadeDePaginas"), paginas},
                              {QStringLiteral("quantidadeTotalDeItens"), int(achados.size())}}}}},
                    {QStringLiteral("pix"), lista}});
        }
        // The path is pix/<endToEndId>/devolucao/<id>, so r[1] names the payment and r[3] the
        // refund.
        if (r.size() == 4 && r[0] == QStringLiteral("pix") && r[2] == QStringLiteral("devolucao") &&
            p.metodo == "PUT") {
            bool existe = false;
            for (const QJsonObject &x : pix)
                existe = existe || x.value(QStringLiteral("endToEndId")).toString() == r[1];
            if (!existe)
                return responda(404, problema(404, QStringLiteral("Pix não encontrado."),
                                              QStringLiteral("Nenhum Pix com este e2eid.")));
            QJsonObject d{
                {QStringLiteral("id"), r[3]},
                {QStringLiteral("rtrId"), QStringLiteral("D12345678202012011234abcdefghijk")},
                {QStringLiteral("valor"), corpo.value(QStringLiteral("valor"))},
                {QStringLiteral("horario"),
                 QJsonObject{{QStringLiteral("solicitacao"),
                              QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)}}},
                {QStringLiteral("status"), QStringLiteral("EM_PROCESSAMENTO")}};
            // The same id sent again for the same payment replaces the earlier refund. The status
            // stays EM_PROCESSAMENTO until a test changes the entry.
            devolucoes.insert(r[1] + QLatin1Char('/') + r[3], d);
            return responda(201, d);
        }
        // Also reached by a known path with a method that has no branch above, such as DELETE on a
        // charge.
        responda(404, problema(404, QStringLiteral("Não encontrado."),
                               QStringLiteral("Rota desconhecida.")));
    }

    // Works on its own copy, so the stored charge keeps its "_tipo".
    static QJsonObject semInternos(QJsonObject o) {
        o.remove(QStringLiteral("_tipo"));
        return o;
    }

    QSslServer m_srv;
    // The one token accepted at present; empty when there is none.
    QByteArray m_token;
};
