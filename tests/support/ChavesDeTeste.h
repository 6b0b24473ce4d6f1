#pragma once

// What the keys window's tests share: the keys they store, the message a failed save shows, and
// reading the keys table behind the window's back.
#include "db/Connection.h"
#include "db/DataSet.h"
#include "shell/unDtmPrincipal.h"

#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTest>
#include <QVariantList>
#include <QWidget>

namespace chavesdeteste {

inline const QString kErroSalvar =
    QStringLiteral("Houve um erro ao salvar. Verifique se esta chave já está cadastrada "
                   "e tente novamente");

struct Chave {
    QString chave, tipo, nome, cidade, descricao;
};

// Stores `chaves` and reopens the data module's list of keys.
inline void semear(const QList<Chave> &chaves) {
    for (const Chave &c : chaves)
        dtmPrincipal->fdConnection->scalar(
            QStringLiteral("INSERT INTO tbchaves (chave, tipo, nome, cidade, descricao) "
                           "VALUES (?1, ?2, ?3, ?4, ?5)"),
            {c.chave, c.tipo, c.nome, c.cidade, c.descricao});
    dtmPrincipal->qryChaves->close();
    dtmPrincipal->qryChaves->open();
}

// How many stored keys meet `where` (an SQL condition written by the test).
inline qlonglong contar(const QString &where = QStringLiteral("1"),
                        const QVariantList &params = {}) {
    return dtmPrincipal->fdConnection
        ->scalar(QStringLiteral("SELECT count(*) FROM tbchaves WHERE ") + where, params)
        .toLongLong();
}

// Column `campo` of the stored key `chave`.
inline QString campoNoBanco(const QString &campo, const QString &chave) {
    return dtmPrincipal->fdConnection
        ->scalar(QStringLiteral("SELECT ") + campo +
                     QStringLiteral(" FROM tbchaves WHERE chave = ?1"),
                 {chave})
        .toString();
}

// Types into a field the way a user does, so the data-aware link sees it.
inline void digitar(QLineEdit *e, const QString &texto) {
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, texto);
}

// Closes `w` and waits until it is gone.
inline void fecharEEsperar(QWidget *w) {
    QPointer<QWidget> p(w);
    w->close();
    QTRY_VERIFY(p.isNull());
}

} // namespace chavesdeteste
