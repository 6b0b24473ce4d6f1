#include "invoices/RegrasFaturas.h"

#include <QLocale>
#include <QStringList>

#include "db/SqlText.h"
#include "invoices/ExportarFaturas.h"
#include "pix/MontarPayload.h"
#include "pix/ValorDigitado.h"
#include "storage/StatusFatura.h"

using storage::StatusFatura;

namespace {

const QString kStatus = QStringLiteral("status");
const QString kVencimento = QStringLiteral("data_vencimento");

// The amounts and dates of the list are read by Brazilians, whatever the machine is set to.
const QLocale &brasil() {
    static const QLocale l(QLocale::Portuguese, QLocale::Brazil);
    return l;
}

} // namespace

namespace listaFaturas {

QString expressaoFiltro(const QString &busca, const QList<int> &status, const QDate &hoje) {
    QString texto;
    const QString limpo = busca.trimmed();
    if (!limpo.isEmpty()) {
        // The typed text is only ever a literal: its quotes are doubled, so it cannot change
        // the expression; % and _ keep their LIKE meaning. Accents count on neither side.
        const QString padrao = db::quoteLiteral(u'%' + db::semAcentos(limpo) + u'%');
        QStringList termos;
        for (const QString &campo : {QStringLiteral("nome_cliente"), QStringLiteral("email"),
                                     QStringLiteral("telefone"), QStringLiteral("identificador")})
            termos << QStringLiteral("sem_acentos(") + campo + QStringLiteral(") LIKE ") + padrao;
        // A search that reads as an amount finds the invoices of that amount ("350", "350,00").
        const ValorLido valor = LerValor(limpo);
        if (valor.ok() && !valor.vazio)
            termos << QStringLiteral("round(valor * 100) = ") + QString::number(valor.centavos);
        texto = u'(' + termos.join(QStringLiteral(" OR ")) + u')';
    }
    QStringList termos;
    const QString dia = db::quoteLiteral(hoje.toString(QStringLiteral("yyyy-MM-dd")));
    for (int codigo : status) {
        // The boxes split the list: "Vencido" is what the band counts as late (marked overdue,
        // or pending and past due), "Pendente" what is pending and not yet due.
        if (codigo == storage::codigo(StatusFatura::Vencido))
            termos << QStringLiteral("status = %1 OR (status = %2 AND data_vencimento < ")
                              .arg(codigo)
                              .arg(storage::codigo(StatusFatura::Pendente)) +
                          dia + u')';
        else if (codigo == storage::codigo(StatusFatura::Pendente))
            termos << QStringLiteral("(status = %1 AND (data_vencimento IS NULL OR "
                                     "data_vencimento >= ")
                              .arg(codigo) +
                          dia + QStringLiteral("))");
        else
            termos << QStringLiteral("status = ") + QString::number(codigo);
    }
    const QString situacao =
        termos.isEmpty() ? QString() : u'(' + termos.join(QStringLiteral(" OR ")) + u')';
    if (!texto.isEmpty() && !situacao.isEmpty())
        return texto + QStringLiteral(" AND ") + situacao;
    return texto.isEmpty() ? situacao : texto;
}

QString textoData(const QVariant &valor) {
    if (valor.typeId() != QMetaType::QDateTime)
        return valor.toString();
    return brasil().toString(valor.toDateTime().date(), QStringLiteral("dd/MM/yyyy"));
}

QString textoMoeda(const QVariant &valor) {
    if (!valor.isValid())
        return QString();
    bool ok = false;
    const double v = valor.toDouble(&ok);
    if (!ok)
        return valor.toString();
    return pix::formatarReais(v);
}

QString palavraStatus(const QVariant &status) {
    // The exported list writes the same words.
    return TExportarFaturas::PalavraStatus(status);
}

bool pendenteVencida(const QVariant &status, const QVariant &vencimento, const QDate &hoje) {
    const QDate vence =
        vencimento.typeId() == QMetaType::QDateTime ? vencimento.toDateTime().date() : QDate();
    return palavraStatus(status) == QStringLiteral("pendente") && vence.isValid() && vence < hoje;
}

QString palavraStatus(const QVariant &status, const QVariant &vencimento, const QDate &hoje) {
    // Late, a pending invoice reads as the "Vencido" box and the band count it; the stored
    // status stays pending.
    return pendenteVencida(status, vencimento, hoje) ? QStringLiteral("vencido")
                                                     : palavraStatus(status);
}

Celula pintarCelula(const QString &campo, const QVariant &status, const QVariant &vencimento,
                    const QString &exibido, const QColor &fundoJanela, const QColor &textoJanela,
                    const QDate &hoje) {
    static const QColor vermelho(255, 0, 0);
    static const QColor laranja(243, 92, 1);
    static const QColor verde(0, 128, 0);
    static const QColor cinza(128, 128, 128);
    static const QColor marrom(128, 0, 0);

    Celula c{fundoJanela, textoJanela, exibido};
    const QDate vence =
        vencimento.typeId() == QMetaType::QDateTime ? vencimento.toDateTime().date() : QDate();
    const QString palavra = palavraStatus(status);

    if (campo.compare(kStatus, Qt::CaseInsensitive) == 0) {
        c.conteudo = palavraStatus(status, vencimento, hoje);
        if (palavra == QStringLiteral("pendente")) {
            if (vence.isValid() && vence < hoje) {
                c.fundo = vermelho;
                c.texto = Qt::white;
            } else {
                c.texto = laranja;
            }
        } else if (palavra == QStringLiteral("pago")) {
            c.texto = verde;
        } else if (palavra == QStringLiteral("vencido")) {
            c.texto = cinza;
        } else if (palavra == QStringLiteral("cancelado")) {
            c.texto = marrom;
        }
    } else if (campo.compare(kVencimento, Qt::CaseInsensitive) == 0) {
        // Every status but paid is marked, an empty one included.
        if (vence.isValid() && palavra != QStringLiteral("pago")) {
            if (vence == hoje) {
                c.fundo = laranja;
                c.texto = Qt::white;
            } else if (vence < hoje) {
                c.fundo = vermelho;
                c.texto = Qt::white;
            }
        }
    }
    return c;
}

} // namespace listaFaturas
