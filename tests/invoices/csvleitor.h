#pragma once

// Reads back the spreadsheets the program exports, as a spreadsheet would: CSV fields split
// at ";" outside quotes, "" inside quotes as one quote; .xlsx cells from the sheet's XML
// (taken out of the file with unzip), shared strings resolved.

#include <QByteArray>
#include <QMap>
#include <QProcess>
#ifdef Q_OS_WIN
#include <QtGui/private/qzipreader_p.h>
#endif
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

// The rows of a CSV text without its BOM; lines end in CR LF.
inline QList<QStringList> lerCsv(QString texto) {
    if (texto.startsWith(QChar(0xFEFF)))
        texto.remove(0, 1);
    QList<QStringList> linhas;
    QStringList linha;
    QString campo;
    bool aspas = false;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto.at(i);
        if (aspas) {
            if (c == u'"' && i + 1 < texto.size() && texto.at(i + 1) == u'"') {
                campo += u'"';
                ++i;
            } else if (c == u'"') {
                aspas = false;
            } else {
                campo += c;
            }
        } else if (c == u'"') {
            aspas = true;
        } else if (c == u';') {
            linha << campo;
            campo.clear();
        } else if (c == u'\r' && i + 1 < texto.size() && texto.at(i + 1) == u'\n') {
            linha << campo;
            campo.clear();
            linhas << linha;
            linha.clear();
            ++i;
        } else {
            campo += c;
        }
    }
    if (!campo.isEmpty() || !linha.isEmpty())
        linhas << (linha << campo);
    return linhas;
}

// One member of a zip file, through the unzip program; on Windows, which has none, through Qt's
// own zip reader (neither shares code with the library that wrote the file).
inline QByteArray membroZip(const QString &arquivo, const QString &membro) {
#ifdef Q_OS_WIN
    QZipReader zip(arquivo);
    if (zip.status() != QZipReader::NoError)
        return {};
    return zip.fileData(membro);
#else
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), arquivo, membro});
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput();
#endif
}

struct CelulaXlsx {
    QString valor;      // the number as written, or the text of a string cell
    bool texto = false; // a string cell
    bool formula = false;
    QString estilo;
};

// The cells of the first sheet by reference ("A1", "D2").
inline QMap<QString, CelulaXlsx> lerXlsx(const QString &arquivo) {
    QStringList compartilhadas;
    {
        QXmlStreamReader x(membroZip(arquivo, QStringLiteral("xl/sharedStrings.xml")));
        QString atual;
        bool dentro = false;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == u"si") {
                atual.clear();
                dentro = true;
            } else if (x.isStartElement() && x.name() == u"t" && dentro) {
                atual += x.readElementText();
            } else if (x.isEndElement() && x.name() == u"si") {
                compartilhadas << atual;
                dentro = false;
            }
        }
    }
    QMap<QString, CelulaXlsx> celulas;
    QXmlStreamReader x(membroZip(arquivo, QStringLiteral("xl/worksheets/sheet1.xml")));
    QString ref;
    CelulaXlsx c;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == u"c") {
            ref = x.attributes().value(QStringLiteral("r")).toString();
            c = CelulaXlsx{};
            c.texto = x.attributes().value(QStringLiteral("t")) == u"s";
            c.estilo = x.attributes().value(QStringLiteral("s")).toString();
        } else if (x.isStartElement() && x.name() == u"f") {
            c.formula = true;
        } else if (x.isStartElement() && x.name() == u"v") {
            const QString v = x.readElementText();
            c.valor = c.texto ? compartilhadas.value(v.toInt()) : v;
        } else if (x.isEndElement() && x.name() == u"c") {
            celulas.insert(ref, c);
        }
    }
    return celulas;
}
