#include "widgets/Mnemonicos.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace mnemonicos {

namespace {

// The key a character is typed with, for choosing: its base letter, upper case; 0 when it is
// neither an ASCII letter nor a digit.
QChar tecla(QChar c) {
    const QString base = QString(c).normalized(QString::NormalizationForm_D);
    const QChar b = base.isEmpty() ? c : base.at(0);
    if (b >= u'0' && b <= u'9')
        return b;
    const QChar maiuscula = b.toUpper();
    return maiuscula >= u'A' && maiuscula <= u'Z' ? maiuscula : QChar();
}

// Where the caption names its letter ("&F"), or -1; "&&" is a literal "&".
qsizetype letraMarcada(const QString &legenda) {
    for (qsizetype i = 0; i + 1 < legenda.size(); ++i) {
        if (legenda.at(i) != u'&')
            continue;
        if (legenda.at(i + 1) != u'&')
            return i + 1;
        ++i;
    }
    return -1;
}

void atribuirAcoes(const QList<QAction *> &acoes) {
    QString usadas;
    // Letters named by the captions themselves first, so that no other entry takes them.
    for (QAction *a : acoes) {
        const qsizetype i = letraMarcada(a->text());
        if (i >= 0 && !tecla(a->text().at(i)).isNull())
            usadas += tecla(a->text().at(i));
    }
    for (QAction *a : acoes) {
        if (a->isSeparator() || a->text().isEmpty())
            continue;
        if (letraMarcada(a->text()) < 0)
            a->setText(comLetra(a->text(), usadas));
        if (QMenu *sub = a->menu())
            atribuir(sub);
    }
}

} // namespace

QString comLetra(const QString &legenda, QString &usadas) {
    if (letraMarcada(legenda) >= 0)
        return legenda;
    qsizetype escolhida = -1;
    // Word starts of words of three or more letters, then any letter.
    for (int passo = 0; passo < 2 && escolhida < 0; ++passo) {
        for (qsizetype i = 0; i < legenda.size() && escolhida < 0; ++i) {
            const QChar t = tecla(legenda.at(i));
            if (t.isNull() || usadas.contains(t))
                continue;
            if (passo == 0) {
                const bool inicio = i == 0 || !legenda.at(i - 1).isLetterOrNumber();
                qsizetype fim = i;
                while (fim < legenda.size() && legenda.at(fim).isLetterOrNumber())
                    ++fim;
                if (!inicio || fim - i < 3)
                    continue;
            }
            escolhida = i;
        }
    }
    if (escolhida < 0)
        return legenda;
    usadas += tecla(legenda.at(escolhida));
    QString r = legenda;
    r.insert(escolhida, u'&');
    return r;
}

void atribuir(QMenuBar *barra) {
    if (barra)
        atribuirAcoes(barra->actions());
}

void atribuir(QMenu *menu) {
    if (menu)
        atribuirAcoes(menu->actions());
}

} // namespace mnemonicos
