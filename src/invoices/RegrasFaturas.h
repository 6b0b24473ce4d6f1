#pragma once

#include <QColor>
#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

// The rules of the invoices list that need no window: its filter, the colours and words of
// its cells and the forms of its dates and amounts. The invoices window keeps same-named
// members that forward here.
namespace listaFaturas {

// The filter for a search text (client name, e-mail, telephone or identifier containing it,
// accents and case aside, or an amount equal to it) and the status codes ticked, "Vencido"
// (2) also taking pending invoices due before `hoje` and "Pendente" (0) leaving them out;
// empty when neither narrows the list.
QString expressaoFiltro(const QString &busca, const QList<int> &status, const QDate &hoje);

// How a cell of the list is drawn: background, text colour and text.
struct Celula {
    QColor fundo;
    QColor texto;
    QString conteudo;
};
// The colours and words of the status and due-date columns; other columns keep the plain
// colours and the display text given.
Celula pintarCelula(const QString &campo, const QVariant &status, const QVariant &vencimento,
                    const QString &exibido, const QColor &fundoJanela, const QColor &textoJanela,
                    const QDate &hoje);

// The list's forms: dd/MM/yyyy and "R$ 1.234,50", whatever the system's settings.
QString textoData(const QVariant &valor);
QString textoMoeda(const QVariant &valor);
// The word the list shows for a status code.
QString palavraStatus(const QVariant &status);
// The word for a row: a pending invoice due before `hoje` reads "vencido".
QString palavraStatus(const QVariant &status, const QVariant &vencimento, const QDate &hoje);
// Pending and due before `hoje`.
bool pendenteVencida(const QVariant &status, const QVariant &vencimento, const QDate &hoje);

} // namespace listaFaturas
