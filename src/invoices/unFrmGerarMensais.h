#pragma once

#include <QDate>
#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;
class QTableWidget;

// "Gerar faturas do mês": shows the monthly invoices due this month and not issued yet, and
// issues them when the person confirms. Opened from the invoices window and the main menu.
class TfrmGerarMensais : public QDialog {
    Q_OBJECT
public:
    explicit TfrmGerarMensais(const QDate &hoje, QWidget *parent = nullptr);

    // Today's date for the monthly invoices; tests put the clock where they need it.
    static std::function<QDate()> hoje;

    // Says when there is nothing to issue or an invoice is being typed; otherwise shows the
    // list and, on "Gerar", issues it and reads the invoices again. Returns how many were
    // stored. Failures are shown here.
    static int executar(QWidget *parent);

    QLabel *lbTitulo = nullptr;
    QTableWidget *tblFaturas = nullptr;
    QPushButton *btnGerar = nullptr;
    QPushButton *btnCancelar = nullptr;

    int gGeradas = 0;
    int gPrevistas = 0;

public slots:
    void btnGerarClick();

private:
    QDate FHoje;
};
