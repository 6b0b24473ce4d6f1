#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

namespace db {
class Connection;
}

namespace apipix {

class ServicoApiPix;

// Asks the banks for the Pix received, at start and every few minutes while the program runs,
// one round at a time: a round that is still waiting for a bank when the next is due is not
// doubled. Does nothing while no connection is set up. The windows subscribe to its signals.
class VigiaRecebidos : public QObject {
    Q_OBJECT

public:
    VigiaRecebidos(ServicoApiPix &servico, db::Connection &banco, QObject *parent = nullptr);

    // Minutes between rounds (at least 1; the default is 5).
    void setIntervalo(int minutos);
    int intervalo() const { return FTimer.interval() / 60000; }
    void setIntervaloMs(int ms) { FTimer.setInterval(ms); } // for tests
    void iniciar();
    void parar();
    bool rodando() const { return FRodada; }

public slots:
    void consultarAgora();

signals:
    void faturaPaga(qlonglong idFatura, const QString &texto);
    void rodadaTerminada(int marcadas, const QStringList &erros);

private:
    ServicoApiPix &FServico;
    db::Connection &FBanco;
    QTimer FTimer;
    bool FRodada = false;
};

} // namespace apipix
