#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// Translates the program's fixed Portuguese texts through the language table
// `lang/<Idioma>/captions.txt`, read once at creation; a text without entry stays as it is.
class TIdiomaCaptions : public QObject {
    Q_OBJECT
public:
    // pastaBase: the folder holding `lang/`; empty means the executable's folder.
    explicit TIdiomaCaptions(QObject *AOwner = nullptr, const QString &pastaBase = QString());
    ~TIdiomaCaptions() override;

    QString Idioma;
    QString FLangFolder; // with a trailing '/'
    QStringList FLista;  // lines of captions.txt

    QString t(const QString &texto) const;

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
