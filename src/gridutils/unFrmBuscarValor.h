#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

#include "ui_unFrmBuscarValor.h"

namespace db {
class Connection;
class DataSet;
class DataSetModel;
} // namespace db

class QEvent;
class QKeyEvent;

// An ordered list of name=value text pairs; names are looked up without regard to case.
class TListaPares {
public:
    void add(const QString &nome, const QString &valor);
    // The value of the first pair with that name, or an empty text.
    QString value(const QString &nome) const;
    bool contains(const QString &nome) const;
    QStringList names() const;
    int count() const { return int(m_pares.size()); }
    bool isEmpty() const { return m_pares.isEmpty(); }
    void clear() { m_pares.clear(); }

private:
    QList<std::pair<QString, QString>> m_pares;
};

// The value picker: lists the values stored in some columns of a table, newest rows first,
// narrows them by a begins-with search and hands the chosen row back in gValores.
// Use: fill gListaCampos, gConexao, gTabela, gDistinct; ativarBusca(); exec(); read gValores.
class TfrmBuscarValor : public QDialog, public Ui::TfrmBuscarValor {
    Q_OBJECT
public:
    explicit TfrmBuscarValor(QWidget *parent = nullptr);
    ~TfrmBuscarValor() override;

    // column=title pairs in display order; an empty title shows the column name.
    TListaPares gListaCampos;
    // field=value (as text) of the current row; empty while there is none.
    TListaPares gValores;
    db::Connection *gConexao = nullptr;
    // Table and column names come from the program's own callers, never from the user.
    QString gTabela;
    // Any non-blank text asks for distinct rows.
    QString gDistinct;

    db::DataSet *qryBusca = nullptr;
    db::DataSetModel *dsBusca = nullptr;

    // Builds and opens the query and sets up the grid. Database errors reach the caller.
    void ativarBusca();
    // The statement ativarBusca runs.
    QString textoConsulta() const;
    QString listarCampos() const;
    void configurarColunas();
    // 150 pixels a column while they all fit the grid; evenly narrower when they would not.
    void ajustarColunas();
    void aplicarFiltro();
    // The filter expression for a search text (empty text: none).
    QString expressaoFiltro(const QString &busca) const;
    void guardarValores();

public slots:
    void FormKeyDown(QKeyEvent *event);
    void dbgBuscaDblClick();
    void btnOkClick();
    void btnCancelarClick();
    // The title bar's close box, like Esc, closes with Cancel (2).
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
