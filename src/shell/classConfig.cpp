/*
 * Moves values between a window's controls and a JSON file, using each control's object name as
 * the member name. SaveControl changes the store in memory, Commit writes the whole store, and
 * LoadConfig replaces the store and then pushes it into the controls. Values are saved as text,
 * with one conversion per control class in each direction. Names are saved with their exact case
 * but matched without regard to case on loading.
 */
#include "classConfig.h"

#include "classIdiomaCaptions.h"
#include "classTextoArquivo.h"
#include "platform/AppData.h"
#include "platform/Arquivos.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QSaveFile>

#include <stdexcept>
#include <string>

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void erroTraduzido(const QString &texto) {
    throw std::runtime_error(TIdiomaCaptions::traduzir(texto).toStdString());
}

[[noreturn]] void erroArquivo(const QString &acao, const QString &caminho, const QString &motivo) {
    throw std::runtime_error(
        u"Não foi possível %1 o arquivo %2: %3"_s.arg(acao, caminho, motivo).toStdString());
}

// A string is unwrapped because dump would keep its quotes. Other values keep their JSON spelling:
// true becomes "true", which restaurarControle accepts as ticked. The replace handler stops dump
// from throwing on bytes that are not UTF-8.
QString paraQString(const nlohmann::ordered_json &v) {
    // Members are written as strings; anything else a hand-edited file holds is taken as
    // its JSON text, as "5" for 5.
    const std::string s = v.is_string()
                              ? v.get<std::string>()
                              : v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return QString::fromStdString(s);
}

// Depth-first in child order, so the first control of that name in the window wins.
QWidget *acharControle(QObject *pai, const QString &nome) {
    for (QObject *filho : pai->children()) {
        // Layouts and other non-widgets are skipped with no loss of their widgets, which are
        // children of the widget that carries the layout.
        auto *w = qobject_cast<QWidget *>(filho);
        if (!w)
            continue;
        if (w->objectName().compare(nome, Qt::CaseInsensitive) == 0)
            return w;
        if (QWidget *achado = acharControle(w, nome))
            return achado;
    }
    return nullptr;
}

// Walks the members because the JSON library's own lookup minds case and acharControle does not.
// With an exact lookup, a box restored from "CHKX" but named "chkX" would be unticked again at the
// end of LoadConfig.
bool ehMembro(const nlohmann::ordered_json &obj, const QString &nome) {
    for (const auto &item : obj.items())
        if (QString::fromStdString(item.key()).compare(nome, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Hidden top-level windows are searched too; null when no main window exists.
QWidget *janelaPrincipal() {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow *>(w))
            return w;
    return nullptr;
}

} // namespace

// A default JSON value is null, and Commit would write it as such, giving a file that LoadConfig
// refuses.
TFormConfig::TFormConfig() : FConfigValues(nlohmann::ordered_json::object()) {}

QString TFormConfig::valorDoControle(const QWidget *aControl) {
    if (auto *e = qobject_cast<const QLineEdit *>(aControl))
        return e->text();
    // These words are fixed, not translated, so a file saved under one language is read the same
    // under another.
    if (auto *c = qobject_cast<const QCheckBox *>(aControl))
        return c->isChecked() ? u"True"_s : u"False"_s;
    if (auto *c = qobject_cast<const QComboBox *>(aControl))
        return c->currentText();
    if (auto *m = qobject_cast<const QPlainTextEdit *>(aControl))
        return m->toPlainText();
    if (auto *d = qobject_cast<const QDateTimeEdit *>(aControl))
        return QLocale().toString(d->dateTime(), QLocale::ShortFormat);
    return {};
}

// Setting a value that differs from the current one emits the control's change signals, so slots
// connected to them run during a load.
void TFormConfig::restaurarControle(QWidget *aControl, const QString &valor) {
    if (auto *e = qobject_cast<QLineEdit *>(aControl)) {
        e->setText(valor);
    } else if (auto *c = qobject_cast<QCheckBox *>(aControl)) {
        bool marcado = false;
        const QString v = valor.trimmed();
        if (v.compare(u"True"_s, Qt::CaseInsensitive) == 0) {
            marcado = true;
        } else {
            bool ok = false;
            // The C locale comes first so that the same file reads alike on every machine; the
            // user's locale is the fallback. Any number but zero ticks the box: "-1" does, "0" and
            // "abc" do not.
            double n = QLocale::c().toDouble(v, &ok);
            if (!ok)
                n = QLocale().toDouble(v, &ok);
            marcado = ok && n != 0.0;
        }
        c->setChecked(marcado);
    } else if (auto *c = qobject_cast<QComboBox *>(aControl)) {
        // The text is matched, not a position, so reordering the list does no harm. A text no
        // longer in the list leaves the current choice as it is.
        for (int i = 0; i < c->count(); ++i) {
            if (c->itemText(i).compare(valor, Qt::CaseInsensitive) == 0) {
                c->setCurrentIndex(i);
                break;
            }
        }
    } else if (auto *m = qobject_cast<QPlainTextEdit *>(aControl)) {
        m->setPlainText(valor);
    }
    // Date pickers and other classes keep their designed values.
}

void TFormConfig::SaveControl(QWidget *aControl) {
    if (!aControl || aControl->objectName().isEmpty())
        return;
    const std::string nome = aControl->objectName().toStdString();
    // Assigning to an existing member would keep its old place; erasing it first puts it last.
    FConfigValues.erase(nome);
    FConfigValues[nome] = valorDoControle(aControl).toStdString();
}

void TFormConfig::Commit(const QString &FileName) {
    if (FileName.isEmpty())
        erroTraduzido(u"O nome do arquivo não pode ser vazio."_s);
    // Plain concatenation: the folder path has to end in a separator.
    const QString caminho = platform::appData().path + FileName;

    QByteArray dados("\xEF\xBB\xBF");
    dados += QByteArray::fromStdString(
        FConfigValues.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace));

    // A failed write keeps the previous file rather than leaving a truncated one.
    QSaveFile f(caminho);
    // Unbuffered: QSaveFile::commit() misses a write that fails while it flushes its buffer (a
    // full disk) and would put a short file in place; unbuffered, every failed write is seen.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        erroArquivo(u"gravar"_s, caminho,
                    platform::motivoDaFalhaAoGravar(caminho, f.errorString()));
    // commit runs only after a full write. Throwing without it destroys `f` uncommitted, which
    // discards the temporary file.
    if (f.write(dados) != dados.size() || !f.commit())
        erroArquivo(u"gravar"_s, caminho,
                    platform::motivoDaFalhaAoGravar(caminho, f.errorString()));
}

void TFormConfig::LoadConfig(const QString &FileName, QWidget *AForm) {
    if (FileName.isEmpty())
        erroTraduzido(u"O nome do arquivo não pode ser vazio."_s);
    const QString pasta = platform::appData().path;
    // A name that already contains the data folder is used as it stands.
    const QString caminho = FileName.contains(pasta) ? FileName : pasta + FileName;

    QFile f(caminho);
    // With no file, as on a first run, the store and the controls stay as they are, and the
    // unticking at the end does not happen.
    if (!f.exists())
        return;
    if (!f.open(QIODevice::ReadOnly))
        erroArquivo(u"ler"_s, caminho, platform::motivoDaFalhaAoLer(caminho));
    const QByteArray dados = f.readAll();
    QString texto = textoDoArquivo(dados);

    FConfigValues = nlohmann::ordered_json::object();
    nlohmann::ordered_json lido;
    try {
        // Parsed into a local value, so the store stays an object when parsing throws or the file
        // holds, say, an array.
        lido = nlohmann::ordered_json::parse(texto.toStdString());
    } catch (const nlohmann::json::exception &) {
        // Not only syntax: a number too large for a double is refused as well (out_of_range).
        erroTraduzido(u"Erro ao carregar o arquivo de configuração. O JSON é inválido."_s);
    }
    if (!lido.is_object())
        throw std::runtime_error(
            u"O arquivo de configuração %1 não contém um objeto JSON."_s.arg(caminho)
                .toStdString());
    FConfigValues = std::move(lido);

    QWidget *form = AForm ? AForm : janelaPrincipal();
    // Without a window the store is loaded all the same; only the controls are skipped.
    if (!form)
        return;

    // A member with no matching control stays in the store, so the next Commit writes it back. If
    // two members differ only in case, both go to the same control and the later one wins.
    for (const auto &item : FConfigValues.items()) {
        const QString nome = QString::fromStdString(item.key());
        if (QWidget *w = acharControle(form, nome))
            restaurarControle(w, paraQString(item.value()));
    }

    // A check box the file does not mention was unticked when the window was last closed.
    for (QCheckBox *c : form->findChildren<QCheckBox *>())
        if (!ehMembro(FConfigValues, c->objectName()))
            c->setChecked(false);
}
