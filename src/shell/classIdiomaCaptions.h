#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// Translates the program's fixed Portuguese texts through the language table
// `lang/<Idioma>/captions.txt`, read once at creation; a text without entry stays as it is.
class TIdiomaCaptions : public QObject {
    Q_OBJECT
public:
    // pastaBase: the folder holding `lang/`; empty means pastaBasePadrao() of the executable's
    // folder.
    explicit TIdiomaCaptions(QObject *AOwner = nullptr, const QString &pastaBase = QString());
    ~TIdiomaCaptions() override;

    QString Idioma;
    QString FLangFolder; // with a trailing '/'
    QStringList FLista;  // lines of captions.txt

    QString t(const QString &texto) const;

    // Where the table lies for a program in `pastaExecutavel`: `lang/` beside the executable
    // (a build or a portable copy), else the shared data folder of an installation that puts
    // programs in bin/ and data in share/talvo/; the executable's folder when neither has one.
    static QString pastaBasePadrao(const QString &pastaExecutavel);

    // Key and text escapes of the table, so that one entry fits on one line.
    static QString escapar(const QString &texto);
    static QString desescapar(const QString &texto);

    // The instance whose table translates texts outside the main window (log, settings store).
    static void setAtivo(TIdiomaCaptions *c);
    static TIdiomaCaptions *ativo();
    static QString traduzir(const QString &texto);

private:
    void carregar();
};
