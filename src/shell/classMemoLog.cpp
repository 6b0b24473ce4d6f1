#include "classMemoLog.h"

#include "classIdiomaCaptions.h"

#include <QCoreApplication>
#include <QLocale>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>
#include <QTime>

#include <stdexcept>

using namespace Qt::StringLiterals;

QColor TMemoLog::corDe(TLogColor Cor) {
    switch (Cor) {
    case lcPreto:
        return QColor(0, 0, 0);
    case lcCinza:
        return QColor(128, 128, 128);
    case lcErro:
        return QColor(255, 0, 0);
    case lcSucesso:
        return QColor(0, 128, 0);
    case lcImportante:
        return QColor(0, 102, 204);
    case lcRoxo:
        return QColor(128, 0, 128);
    case lcAlerta:
        return QColor(204, 102, 0);
    case lcInfo:
        return QColor(0, 0, 255);
    case lcAviso:
        return QColor(255, 165, 0);
    case lcDebug:
    case lcMaroon:
        return QColor(128, 0, 0);
    case lcDestaque:
        return QColor(255, 0, 255);
    case lcTeal:
        return QColor(0, 128, 128);
    }
    return QColor(0, 0, 0);
}

QString TMemoLog::marcaDe(TLogColor Cor) {
    switch (Cor) {
    case lcErro:
        // U+274C is missing from the faces the program ships and from most systems' (it would
        // show as an empty box): the multiplication sign, in red, every face draws.
        return u"\u00D7 "_s;
    case lcSucesso:
        return u"\u2714 "_s;
    case lcImportante:
        return u"\u2139\uFE0F"_s;
    case lcAlerta:
        return u"\u26A0\uFE0F"_s;
    default:
        return u"\u25AA\uFE0F "_s;
    }
}

QString TMemoLog::horaAtual() {
    // Qt has no direct accessor for the time separator: take the first non-letter that
    // follows the hour field of the locale's short time format.
    const QString formato = QLocale().timeFormat(QLocale::ShortFormat);
    QString sep = u":"_s;
    const qsizetype h = formato.indexOf(QRegularExpression(u"[hH]"_s));
    if (h >= 0) {
        qsizetype i = h;
        while (i < formato.size() && (formato[i] == u'h' || formato[i] == u'H'))
            ++i;
        if (i < formato.size() && !formato[i].isLetter() && formato[i] != u'\'')
            sep = formato[i];
    }
    const QTime agora = QTime::currentTime();
    return u"%1%2%3"_s.arg(agora.hour(), 2, 10, QChar(u'0'))
        .arg(sep)
        .arg(agora.minute(), 2, 10, QChar(u'0'));
}

void TMemoLog::LogAdd(TLogColor Cor, const QString &Texto, bool showTime) {
    if (!gMemo)
        throw std::runtime_error(
            TIdiomaCaptions::traduzir(u"Erro ao acessar o painel de Log"_s).toStdString());

    QTextCursor cur(gMemo->document());
    cur.movePosition(QTextCursor::End);
    if (!gMemo->document()->isEmpty())
        cur.insertBlock();

    QTextCharFormat fmt;
    fmt.setForeground(corDe(Cor));
    const QString linha = showTime ? u"%1 %2 %3"_s.arg(horaAtual(), marcaDe(Cor), Texto) : Texto;
    cur.insertText(linha, fmt);

    gMemo->moveCursor(QTextCursor::End);
    gMemo->ensureCursorVisible();
    if (QScrollBar *sb = gMemo->verticalScrollBar())
        sb->setValue(sb->maximum());
    // The panel does not wrap: showing the cursor at the end of a long line would scroll the
    // start of every line out of view.
    if (QScrollBar *lado = gMemo->horizontalScrollBar())
        lado->setValue(lado->minimum());
    // The line must appear at once even while a long operation goes on.
    QCoreApplication::processEvents();
}
