/*
 * Talks to a bank's Pix API over HTTPS: turns each operation into a request, adds a cached access
 * token, sends it without blocking and gives the outcome to a callback. The operations pass a path
 * and body through pedir to enviar, which waits for comToken, sends with mandar and leaves the
 * finished reply to terminou. There the request is either sent again through enviar or ended by
 * its callback. The token, its expiry and the queue waiting for it belong to the whole client, so
 * concurrent requests share one token request.
 */
#include "apipix/ClienteApiPix.h"

#include "apipix/Problema.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslError>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

namespace apipix {

// One request with the state that must outlive a single send: tentativa counts the repeats already
// made, renovouToken allows just one token renewal, and token marks the request for the token
// itself, which must not wait for a token. The pending lambdas keep it alive through shared_ptr.
struct ClienteApiPix::Pedido {
    QByteArray metodo;
    QUrl url;
    QByteArray corpo, tipo;
    bool token = false;
    int tentativa = 0;
    bool renovouToken = false;
    AoTerminar fim;
};

namespace {

const char kErrosTls[] = "talvo_erros_tls";
const char kGrande[] = "talvo_grande";

// Chooses the message for a reply without an HTTP status and sets repetir when another try may
// help. Certificate errors leave it false, because the same certificate would fail again.
QString erroDeRede(QNetworkReply *r, const QList<QSslError> &tls, bool &repetir) {
    repetir = false;
    for (const QSslError &e : tls) {
        if (e.error() == QSslError::HostNameMismatch)
            return u"O nome do servidor do banco não confere com o certificado que ele apresentou "
                   "(TLS): confira o endereço da conexão."_s;
    }
    if (!tls.isEmpty())
        return u"O certificado do servidor do banco não é confiável (%1). Se o banco usa uma "
               "autoridade própria, informe o certificado dela na conexão."_s.arg(
                   textoSeguro(tls.first().errorString(), 200));
    switch (r->error()) {
    case QNetworkReply::SslHandshakeFailedError:
        return u"A conexão segura com o banco falhou: o banco recusou o certificado do cliente "
               "ou o protocolo (%1)."_s.arg(textoSeguro(r->errorString(), 200));
    case QNetworkReply::RemoteHostClosedError:
        repetir = true;
        return u"O banco encerrou a conexão sem responder; se persistir, o certificado do "
               "cliente pode ter sido recusado."_s;
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TimeoutError:
        repetir = true;
        return u"O banco não respondeu a tempo."_s;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::UnknownNetworkError:
        repetir = true;
        return u"O servidor do banco está inacessível (%1)."_s.arg(
            textoSeguro(r->errorString(), 200));
    default:
        repetir = true;
        return u"A comunicação com o banco falhou (%1)."_s.arg(textoSeguro(r->errorString(), 200));
    }
}

} // namespace

ClienteApiPix::ClienteApiPix(const QUrl &base, const QUrl &urlToken, const Credenciais &credenciais,
                             const Ajustes &ajustes, QObject *parent)
    : QObject(parent), FBase(base), FUrlToken(urlToken), FCred(credenciais), FAjustes(ajustes),
      FRede(new QNetworkAccessManager(this)) {
    // Each request says itself where it goes; nothing from the environment redirects it.
    FRede->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    FRede->setStrictTransportSecurityEnabled(false);
}

ClienteApiPix::~ClienteApiPix() = default;

// Converting to UTC first is what makes the literal Z true: 09:30 at UTC-3 becomes 12:30:00.000Z.
QString ClienteApiPix::instante(const QDateTime &quando) {
    return quando.toUTC().toString(u"yyyy-MM-ddTHH:mm:ss.zzzZ"_s);
}

void ClienteApiPix::esquecerToken() {
    FToken.clear();
    FExpira = QDateTime();
}

QNetworkReply *ClienteApiPix::mandar(const QByteArray &metodo, const QUrl &url,
                                     const QByteArray &corpo, const QByteArray &tipo,
                                     const QByteArray &autorizacao) {
    QNetworkRequest req(url);
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
    conf.setProtocol(QSsl::TlsV1_2OrLater);
    if (!FCred.certificado.isNull()) {
        QList<QSslCertificate> cadeia{FCred.certificado};
        cadeia += FCred.cadeia;
        conf.setLocalCertificateChain(cadeia);
        conf.setPrivateKey(FCred.chave);
    }
    // The extra authorities join the default ones instead of replacing them, so a bank with a
    // publicly issued certificate still verifies.
    if (!FCred.cas.isEmpty()) {
        QList<QSslCertificate> cas = conf.caCertificates();
        cas += FCred.cas;
        conf.setCaCertificates(cas);
    }
    req.setSslConfiguration(conf);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     QNetworkRequest::ManualRedirectPolicy);
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    req.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    req.setTransferTimeout(FAjustes.tempoLimiteMs);
    req.setRawHeader("Accept", "application/json");
    if (!autorizacao.isEmpty())
        req.setRawHeader("Authorization", autorizacao);
    if (!tipo.isEmpty())
        req.setHeader(QNetworkRequest::ContentTypeHeader, tipo);
    QNetworkReply *r = FRede->sendCustomRequest(req, metodo, corpo);
    r->setProperty(kGrande, false);
    const qint64 limite = FAjustes.limiteCorpo;
    QPointer<QNetworkReply> rp(r);
    // total is -1 while the length is unknown, and then only the bytes received count. The mark is
    // set before abort(), because abort() emits finished and terminou reads the mark there.
    auto conferir = [rp, limite](qint64 recebido, qint64 total) {
        if (rp && (recebido > limite || total > limite)) {
            rp->setProperty(kGrande, true);
            rp->abort();
        }
    };
    connect(r, &QNetworkReply::downloadProgress, this, conferir);
    connect(r, &QNetworkReply::metaDataChanged, this, [rp, conferir] {
        if (rp)
            conferir(0, rp->header(QNetworkRequest::ContentLengthHeader).toLongLong());
    });
    // A provider that sends a byte now and then never trips the transfer time-out; the whole
    // exchange has its limit too.
    QTimer::singleShot(FAjustes.tempoLimiteMs * 3, r, [rp] {
        if (rp && rp->isRunning())
            rp->abort();
    });
    connect(r, &QNetworkReply::sslErrors, this, [rp](const QList<QSslError> &erros) {
        // Recorded to say what failed; never ignored.
        if (rp)
            rp->setProperty(kErrosTls, QVariant::fromValue(erros));
    });
    return r;
}

// Calls seguir with an empty error once FToken can be used, or with the error and whether the
// network caused it. With a fresh token it runs at once, inside this call; otherwise it is queued,
// and only the first caller starts a token request.
void ClienteApiPix::comToken(std::function<void(const QString &, bool)> seguir) {
    // The margin keeps a token from expiring on its way to the bank: with 10 seconds or fewer
    // left, a new one is requested.
    if (!FToken.isEmpty() && FExpira.isValid() &&
        QDateTime::currentDateTimeUtc().secsTo(FExpira) > 10) {
        seguir(QString(), false);
        return;
    }
    FEsperandoToken << std::move(seguir);
    if (FPedindoToken)
        return;
    FPedindoToken = true;
    auto p = std::make_shared<Pedido>();
    p->metodo = "POST";
    p->url = FUrlToken;
    p->corpo = "grant_type=client_credentials";
    p->tipo = "application/x-www-form-urlencoded";
    p->token = true;
    p->fim = [this](const Resposta &r) {
        FPedindoToken = false;
        QString erro;
        if (!r.ok) {
            erro = r.erro;
        } else {
            const QString token = r.json.value(u"access_token"_s).toString();
            // The token goes into a header line, so only visible ASCII is accepted; a space or
            // line break would corrupt it. This also makes toLatin1 in enviar lossless.
            const bool imprimivel = std::all_of(token.begin(), token.end(), [](QChar c) {
                return c.unicode() > 32 && c.unicode() < 127;
            });
            if (token.isEmpty() || token.size() > 8192 || !imprimivel) {
                erro = u"O banco não mandou um token de acesso válido."_s;
            } else {
                FToken = token;
                // toVariant also lets a number sent as text through. A missing or non-positive
                // lifetime counts as 60 seconds, and one longer than a day is cut to 86400.
                qint64 validade = r.json.value(u"expires_in"_s).toVariant().toLongLong();
                if (validade <= 0)
                    validade = 60;
                FExpira = QDateTime::currentDateTimeUtc().addSecs(qMin<qint64>(validade, 86400));
            }
        }
        // The queue is emptied before the callbacks run, since one of them may reach comToken
        // again and add to FEsperandoToken during the loop.
        const auto esperando = std::exchange(FEsperandoToken, {});
        for (const auto &s : esperando)
            s(erro, r.rede);
    };
    enviar(p);
}

// Sends p for the first time or again. Each pass goes back through comToken, so a repeat uses the
// token valid at that moment, not the one of the earlier try.
void ClienteApiPix::enviar(std::shared_ptr<Pedido> p) {
    if (p->token) {
        // Both parts are percent-encoded before joining, so a colon inside the client id cannot be
        // taken for the separator.
        const QByteArray basic =
            "Basic " + (QUrl::toPercentEncoding(FCred.clientId) + ':' +
                        QUrl::toPercentEncoding(QString::fromUtf8(FCred.clientSecret)))
                           .toBase64();
        QNetworkReply *r = mandar(p->metodo, p->url, p->corpo, p->tipo, basic);
        connect(r, &QNetworkReply::finished, this, [this, p, r] { terminou(p, r); });
        return;
    }
    comToken([this, p](const QString &erro, bool rede) {
        // The token request has had its own repeats by now, so its failure ends this request
        // without further tries.
        if (!erro.isEmpty()) {
            Resposta falha;
            falha.erro = erro;
            falha.rede = rede;
            p->fim(falha);
            return;
        }
        QNetworkReply *r =
            mandar(p->metodo, p->url, p->corpo, p->tipo, "Bearer " + FToken.toLatin1());
        connect(r, &QNetworkReply::finished, this, [this, p, r] { terminou(p, r); });
    });
}

// Decides what becomes of a finished reply: each path either sends p again and returns, or falls
// through to fim at the end, so fim runs at most once per request.
void ClienteApiPix::terminou(std::shared_ptr<Pedido> p, QNetworkReply *r) {
    r->deleteLater();
    const QList<QSslError> tls = r->property(kErrosTls).value<QList<QSslError>>();
    const bool grande = r->property(kGrande).toBool();
    const QVariant codigo = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QByteArray corpo =
        grande || !r->isOpen() ? QByteArray() : r->readAll().left(FAjustes.limiteCorpo);
    Resposta res;
    res.status = codigo.isValid() ? codigo.toInt() : 0;
    bool repetir = false;
    auto tentarDeNovo = [this, p] {
        // The wait doubles with each repeat: an esperaInicialMs of 500 gives 500, 1000, then 2000
        // ms, and the exponent stops at 10. Having this as the timer's context means that
        // destroying the client cancels the pending repeat.
        const int espera = FAjustes.esperaInicialMs * (1 << qMin(p->tentativa, 10));
        ++p->tentativa;
        QTimer::singleShot(espera, this, [this, p] { enviar(p); });
    };
    // Tested first, because an oversized reply has its body dropped above and the later branches
    // would misread the empty one.
    if (grande) {
        res.erro = u"A resposta do banco passou do tamanho aceito (%1 KiB) e foi descartada."_s.arg(
            FAjustes.limiteCorpo / 1024);
    } else if (res.status == 0) {
        res.rede = true;
        res.erro = erroDeRede(r, tls, repetir);
        // tentativas counts sends, not repeats: with 3, tentativa 0 and 1 lead to another send and
        // 2 gives up.
        if (repetir && p->tentativa + 1 < FAjustes.tentativas) {
            tentarDeNovo();
            return;
        }
    } else if (res.status >= 500) {
        // The method is not looked at, so writes are repeated too. A PUT carries its txid or
        // refund id in the path, so a second send addresses the same resource.
        if (p->tentativa + 1 < FAjustes.tentativas) {
            tentarDeNovo();
            return;
        }
        res.erro = mensagemDoProblema(res.status, corpo);
    } else if (res.status == 401 && !p->token && !p->renovouToken) {
        // The token expired before its time, or the bank revoked it: one new token, one retry.
        p->renovouToken = true;
        // Without this, comToken would hand back the refused token, whose expiry may still lie
        // ahead. This extra send has no wait and does not count in tentativa.
        esquecerToken();
        enviar(p);
        return;
    } else if (res.status >= 200 && res.status < 300) {
        QJsonParseError erro{};
        const QJsonDocument doc = QJsonDocument::fromJson(corpo, &erro);
        if (corpo.trimmed().isEmpty()) {
            res.ok = true;
        } else if (erro.error != QJsonParseError::NoError || !doc.isObject()) {
            res.erro = u"O banco mandou uma resposta que não é um objeto JSON válido; nada foi "
                       "alterado."_s;
        } else {
            res.ok = true;
            res.json = doc.object();
        }
    } else if (res.status >= 300 && res.status < 400) {
        res.erro = u"O banco respondeu com um redirecionamento (HTTP %1), que o programa não "
                   "segue: confira o endereço da conexão."_s.arg(res.status);
    } else if (p->token && (res.status == 400 || res.status == 401)) {
        res.erro = u"O banco recusou as credenciais da conexão (client_id e client_secret): "_s +
                   mensagemDoProblema(res.status, corpo);
    } else {
        res.erro = mensagemDoProblema(res.status, corpo);
    }
    p->fim(res);
}

// caminho must start with a slash, as it is appended to the base path. corpo is read only during
// this call, so a pointer to a caller's local object is enough; null means no body and no content
// type.
void ClienteApiPix::pedir(const QByteArray &metodo, const QString &caminho,
                          const QUrlQuery &consulta, const QJsonObject *corpo,
                          AoTerminar aoTerminar) {
    auto p = std::make_shared<Pedido>();
    p->metodo = metodo;
    QUrl u = FBase;
    // Trailing slashes are cut so that a base of /api/v2/ and a caminho of /cob give /api/v2/cob.
    // Reading the path fully encoded and setting it in StrictMode keeps existing percent escapes
    // from being encoded twice.
    QString base = FBase.path(QUrl::FullyEncoded);
    while (base.endsWith(u'/'))
        base.chop(1);
    u.setPath(base + caminho, QUrl::StrictMode);
    u.setQuery(consulta);
    p->url = u;
    if (corpo) {
        p->corpo = QJsonDocument(*corpo).toJson(QJsonDocument::Compact);
        p->tipo = "application/json";
    }
    p->fim = std::move(aoTerminar);
    enviar(p);
}

void ClienteApiPix::criarCobranca(const QString &tipo, const QString &txid,
                                  const QJsonObject &corpo, AoTerminar aoTerminar) {
    pedir("PUT", u"/%1/%2"_s.arg(tipo, txid), {}, &corpo, std::move(aoTerminar));
}

void ClienteApiPix::consultarCobranca(const QString &tipo, const QString &txid,
                                      AoTerminar aoTerminar) {
    pedir("GET", u"/%1/%2"_s.arg(tipo, txid), {}, nullptr, std::move(aoTerminar));
}

void ClienteApiPix::revisarCobranca(const QString &tipo, const QString &txid,
                                    const QJsonObject &corpo, AoTerminar aoTerminar) {
    pedir("PATCH", u"/%1/%2"_s.arg(tipo, txid), {}, &corpo, std::move(aoTerminar));
}

void ClienteApiPix::listarCobrancas(const QDateTime &inicio, const QDateTime &fim,
                                    AoTerminar aoTerminar) {
    QUrlQuery q;
    q.addQueryItem(u"inicio"_s, instante(inicio));
    q.addQueryItem(u"fim"_s, instante(fim));
    pedir("GET", u"/cob"_s, q, nullptr, std::move(aoTerminar));
}

// Starts at page 0 with an empty list that all the page requests share; aoTerminar gets the joined
// result after the last page, or the first failure.
void ClienteApiPix::listarPix(
    const QDateTime &inicio, const QDateTime &fim,
    std::function<void(const Resposta &, const QList<QJsonObject> &)> aoTerminar) {
    paginaDePix(inicio, fim, 0, std::make_shared<QList<QJsonObject>>(), std::move(aoTerminar));
}

// The next page is requested from the callback of the one before, so pages are joined in order.
// With 3 pages, answers 0 and 1 ask for another and answer 2 ends. The Resposta delivered then is
// the last page's.
void ClienteApiPix::paginaDePix(
    const QDateTime &inicio, const QDateTime &fim, int pagina,
    std::shared_ptr<QList<QJsonObject>> juntos,
    std::function<void(const Resposta &, const QList<QJsonObject> &)> aoTerminar) {
    QUrlQuery q;
    q.addQueryItem(u"inicio"_s, instante(inicio));
    q.addQueryItem(u"fim"_s, instante(fim));
    q.addQueryItem(u"paginacao.paginaAtual"_s, QString::number(pagina));
    q.addQueryItem(u"paginacao.itensPorPagina"_s, u"100"_s);
    pedir("GET", u"/pix"_s, q, nullptr,
          [this, inicio, fim, pagina, juntos, aoTerminar](const Resposta &r) {
              // A failed page discards the earlier ones: the caller gets the error with an empty
              // list, not a partial list it could take for complete.
              if (!r.ok) {
                  aoTerminar(r, {});
                  return;
              }
              const QJsonValue lista = r.json.value(u"pix"_s);
              // A missing list counts as an empty page and ends the listing; a value of another
              // type is an error.
              if (!lista.isArray() && !lista.isUndefined()) {
                  Resposta falha = r;
                  falha.ok = false;
                  falha.erro = u"O banco mandou uma lista de Pix fora do formato da API."_s;
                  aoTerminar(falha, {});
                  return;
              }
              for (const QJsonValue &v : lista.toArray()) {
                  if (v.isObject())
                      *juntos << v.toObject();
              }
              const QJsonObject pag =
                  r.json.value(u"parametros"_s).toObject().value(u"paginacao"_s).toObject();
              const int paginas = pag.value(u"quantidadeDePaginas"_s).toInt(1);
              // A provider that announces endless pages stops being asked after a thousand.
              if (pagina + 1 < paginas && pagina + 1 < 1000 && !lista.toArray().isEmpty()) {
                  paginaDePix(inicio, fim, pagina + 1, juntos, aoTerminar);
                  return;
              }
              aoTerminar(r, *juntos);
          });
}

void ClienteApiPix::devolver(const QString &endToEndId, const QString &id, const QString &valor,
                             const QString &descricao, AoTerminar aoTerminar) {
    // The amount is sent as the text received, not as a JSON number, so its decimals stay as the
    // caller wrote them.
    QJsonObject corpo{{u"valor"_s, valor}};
    if (!descricao.isEmpty())
        corpo.insert(u"descricao"_s, descricao.left(140));
    pedir("PUT", u"/pix/%1/devolucao/%2"_s.arg(endToEndId, id), {}, &corpo, std::move(aoTerminar));
}

} // namespace apipix
