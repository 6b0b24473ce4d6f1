#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

namespace apipix {

// What a connection presents: the client secret and the client certificate with its key (the
// bank's mutual TLS), plus CA certificates trusted beside the system's.
struct Credenciais {
    QString clientId;
    QByteArray clientSecret;
    QSslCertificate certificado;
    QSslKey chave;
    QList<QSslCertificate> cadeia; // intermediate certificates that came with the client's
    QList<QSslCertificate> cas;
};

struct Ajustes {
    int tentativas = 3;                   // tries of a request failing by network or 5xx
    int esperaInicialMs = 1000;           // before the second try; doubles each time
    int tempoLimiteMs = 30000;            // without a byte of answer
    qint64 limiteCorpo = 2 * 1024 * 1024; // the largest answer read
};

struct Resposta {
    bool ok = false;
    int status = 0;    // HTTP status, 0 when none came
    QJsonObject json;  // the answer's object when ok
    QString erro;      // in Portuguese, when !ok
    bool rede = false; // failed by network or TLS (no HTTP answer)
};

// A client of the standard API Pix for one connection. Every call is asynchronous and ends
// with its callback, on this object's thread, exactly once (unless the client is destroyed
// first). A token is asked for with the client credentials over the same mutual TLS, kept in
// memory until it expires and asked for again on a 401. TLS is always verified; redirects are
// not followed. Failures by network or 5xx are retried with a growing wait.
class ClienteApiPix : public QObject {
    Q_OBJECT

public:
    using AoTerminar = std::function<void(const Resposta &)>;

    ClienteApiPix(const QUrl &base, const QUrl &urlToken, const Credenciais &credenciais,
                  const Ajustes &ajustes = {}, QObject *parent = nullptr);
    ~ClienteApiPix() override;

    // One request to `caminho` under the base address (path segments already encoded).
    void pedir(const QByteArray &metodo, const QString &caminho, const QUrlQuery &consulta,
               const QJsonObject *corpo, AoTerminar aoTerminar);

    void criarCobranca(const QString &tipo, const QString &txid, const QJsonObject &corpo,
                       AoTerminar aoTerminar);
    void consultarCobranca(const QString &tipo, const QString &txid, AoTerminar aoTerminar);
    // PATCH /cob|cobv/{txid}: a revision (amount, due date) or the removal.
    void revisarCobranca(const QString &tipo, const QString &txid, const QJsonObject &corpo,
                         AoTerminar aoTerminar);
    // GET /cob with a time window: the charges created in it (first page).
    void listarCobrancas(const QDateTime &inicio, const QDateTime &fim, AoTerminar aoTerminar);
    // Every page of GET /pix between `inicio` and `fim`; the Pix in `pix`, in order.
    void listarPix(const QDateTime &inicio, const QDateTime &fim,
                   std::function<void(const Resposta &, const QList<QJsonObject> &pix)> aoTerminar);
    void devolver(const QString &endToEndId, const QString &id, const QString &valor,
                  const QString &descricao, AoTerminar aoTerminar);

    // Forgets the token, as if it had expired.
    void esquecerToken();
    static QString instante(const QDateTime &quando); // RFC 3339, UTC

private:
    struct Pedido;
    void comToken(std::function<void(const QString &erro, bool rede)> seguir);
    void enviar(std::shared_ptr<Pedido> p);
    void terminou(std::shared_ptr<Pedido> p, QNetworkReply *r);
    QNetworkReply *mandar(const QByteArray &metodo, const QUrl &url, const QByteArray &corpo,
                          const QByteArray &tipo, const QByteArray &autorizacao);
    void paginaDePix(const QDateTime &inicio, const QDateTime &fim, int pagina,
                     std::shared_ptr<QList<QJsonObject>> juntos,
                     std::function<void(const Resposta &, const QList<QJsonObject> &)> aoTerminar);

    QUrl FBase, FUrlToken;
    Credenciais FCred;
    Ajustes FAjustes;
    QNetworkAccessManager *FRede;
    QString FToken;
    QDateTime FExpira;
    QList<std::function<void(const QString &, bool)>> FEsperandoToken;
    bool FPedindoToken = false;
};

} // namespace apipix
