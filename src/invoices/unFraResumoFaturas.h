#pragma once

#include <QDate>
#include <QFrame>
#include <QTimer>

#include "invoices/classResumoFaturas.h"

class QBarSet;
class QChart;
class QChartView;
class QLabel;
class QToolButton;
class QValueAxis;
class QBarCategoryAxis;

// The receivables band under the invoices list: what is still to be received, how much of
// it is late, what came in this month, and on request a chart of the last twelve months.
// It follows the data module's invoices data set: whenever its rows are read or stored again
// (a save, a deletion, a status from the menu, a reload) the figures are computed anew by the
// database, from the whole table whatever the list's filter.
class TfraResumoFaturas : public QFrame {
    Q_OBJECT
public:
    explicit TfraResumoFaturas(QWidget *parent = nullptr);
    ~TfraResumoFaturas() override;

    // The day the figures are computed for; an invalid date (the default) means the clock's
    // date at each computation.
    void setHoje(const QDate &hoje) { FHoje = hoje; }
    // Computes the figures now.
    void Atualizar();
    // Computes them again only if the database changed (or the day did) since the last time.
    void AtualizarSeMudou();
    // The figures shown; `valido` is false when the last computation failed.
    const TResumo &resumo() const { return FResumo; }
    bool valido() const { return FValido; }
    // The height the band would like: its figures, and the chart at full height when shown.
    int alturaDesejada() const;

    QLabel *lbAReceber = nullptr;
    QLabel *lbVencido = nullptr;
    QLabel *lbRecebidoMesTitulo = nullptr;
    QLabel *lbRecebidoMes = nullptr;
    QToolButton *btnGrafico = nullptr;
    QChartView *chtMeses = nullptr;

public slots:
    void btnGraficoClick(bool mostrar);

private:
    void agendar();
    void mostrar();
    void mostrarErro(const QString &motivo);
    void barraSobMouse(bool sobre, int indice, QBarSet *conjunto);

    // What says whether the figures may have changed: the rows this process changed so far,
    // the database's version as other programs change it, and the day.
    struct Marca {
        qlonglong alteracoes = -1;
        qlonglong versao = -1;
        QDate dia;
        bool operator==(const Marca &) const = default;
    };
    Marca marcaAtual() const;
    QDate hoje() const;
    void ajustarRotulosMeses();
    void ajustarMarcasValores();

    QDate FHoje;
    Marca FMarca;
    TResumo FResumo;
    bool FValido = false;
    QTimer FAgendado;
    int FAcrescimo = 0; // what showing the chart added to the window's height
    QChart *FGrafico = nullptr;
    QBarSet *FRecebido = nullptr;
    QBarSet *FAReceberMes = nullptr;
    QBarCategoryAxis *FEixoMeses = nullptr;
    QValueAxis *FEixoValores = nullptr;
    qreal FFonteMeses = 0;  // the month labels' own size, before any shrinking
    int FMarcasValores = 0; // the value axis' ticks as rounded, before any thinning
};
