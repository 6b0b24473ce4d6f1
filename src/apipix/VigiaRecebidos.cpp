/*
 * Runs rounds of queries on a timer and reports each round's end by signal. FRodada goes up before
 * the request and comes down in its callback, so calls in between return at once. Paid invoices
 * are relayed from the service's own signal.
 */
#include "apipix/VigiaRecebidos.h"

#include "apipix/ServicoApiPix.h"
#include "db/Error.h"
#include "storage/ApiPix.h"

#include <QPointer>

namespace apipix {

VigiaRecebidos::VigiaRecebidos(ServicoApiPix &servico, db::Connection &banco, QObject *parent)
    : QObject(parent), FServico(servico), FBanco(banco) {
    FTimer.setInterval(5 * 60000);
    connect(&FTimer, &QTimer::timeout, this, &VigiaRecebidos::consultarAgora);
    connect(&FServico, &ServicoApiPix::faturaPaga, this, &VigiaRecebidos::faturaPaga);
}

void VigiaRecebidos::setIntervalo(int minutos) {
    // Kept between one minute and a day: 0 becomes 1, 2000 becomes 1440.
    FTimer.setInterval(qBound(1, minutos, 24 * 60) * 60000);
}

void VigiaRecebidos::iniciar() {
    FTimer.start();
    consultarAgora();
}

void VigiaRecebidos::parar() {
    FTimer.stop();
}

void VigiaRecebidos::consultarAgora() {
    if (FRodada)
        return;
    try {
        // Reads only: without a connection the database stays exactly as it was.
        if (!storage::RepositorioApiPix(FBanco).temConexoes())
            return;
    } catch (const db::Error &) {
        return;
    }
    FRodada = true;
    // The answer may arrive after this object is destroyed; the pointer is then null and nothing
    // is touched.
    QPointer<VigiaRecebidos> eu(this);
    FServico.consultarRecebidos(std::nullopt, [eu](const Recebidos &r) {
        if (!eu)
            return;
        eu->FRodada = false;
        int marcadas = 0;
        for (const PixAplicado &a : r.aplicados)
            marcadas += a.situacao == PixAplicado::Situacao::Paga;
        emit eu->rodadaTerminada(marcadas, r.erros);
    });
}

} // namespace apipix
