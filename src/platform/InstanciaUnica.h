#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

namespace platform {

// One running copy of the program per data folder. Two copies on the same folder would each
// keep their own data sets over the same database and overwrite each other's work, so the
// first copy holds a lock file in the folder and listens on a local channel named after the
// folder; a later start finds the lock held, asks the running copy through the channel to come
// forward, and ends.
//
// The lock of a copy that was killed is taken over: the lock file names the process that holds
// it, and a lock whose process no longer runs is stale, however recent. So is a lock of this
// machine whose owner does not answer on the channel and that no process holds open (its
// process id reused since, even by the caller itself).
class InstanciaUnica : public QObject {
    Q_OBJECT
public:
    enum class Resultado {
        Primeira,    // this copy holds the lock (and listens, when the channel could be opened)
        Entregue,    // another copy holds it and answered that it came forward: end this one
        SemResposta, // another copy holds it but did not answer in time
        SemTrava,    // the lock file could not be written (a read-only folder): no guard
    };

    // The request a later start sends: bring the window forward.
    static constexpr const char *kPedidoMostrar = "mostrar";

    // `pasta` is the data folder (it must exist).
    explicit InstanciaUnica(const QString &pasta, QObject *parent = nullptr);
    ~InstanciaUnica() override;

    // Takes the folder's lock and starts listening, or, while another copy holds the lock,
    // asks it to come forward, trying for up to `esperaMs` (a copy that is starting may hold the
    // lock before it listens, or end meanwhile, and then this copy takes the lock).
    Resultado iniciar(int esperaMs = 8000);

    bool ouvindo() const;

    QString nomeDoCanal() const { return FNomeDoCanal; }

    // The lock file and the channel of a data folder. The channel's name comes from a hash of
    // the folder's canonical path, so the same folder reached by another spelling gives the same
    // name and two folders never share one.
    static QString arquivoDaTravaPara(const QString &pasta);
    static QString nomeDoCanalPara(const QString &pasta);

signals:
    // A later start on the same folder asked this copy to come forward. The answer goes back
    // once the connected slots have returned.
    void pedidoRecebido(const QString &pedido);

private:
    void novaConexao();
    void lerPedido(QLocalSocket *conexao);
    bool escutar();
    bool pedirParaMostrar(int esperaMs);

    QString FNomeDoCanal;
    QLockFile FTrava;
    QLocalServer *FServidor = nullptr;
};

} // namespace platform
