// The settings-file reader (TFormConfig::LoadConfig): any bytes as the file.
//
// A file either loads or is refused with std::runtime_error, the one error its callers catch;
// a file that loads is written back by Commit and reads back to the same values.

#include "FuzzAplicacao.h"
#include "FuzzInput.h"

#include "shell/classConfig.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

QTemporaryDir *pasta = nullptr;
QWidget *janela = nullptr;

// One control of every kind the store restores, named as in the seeds.
QWidget *criarJanela() {
    auto *w = new QWidget;
    auto add = [w](QWidget *c, const QString &nome) {
        c->setParent(w);
        c->setObjectName(nome);
    };
    add(new QLineEdit, u"edtNome"_s);
    add(new QLineEdit, u"edtCidade"_s);
    add(new QCheckBox, u"ckbLegenda"_s);
    auto *cmb = new QComboBox;
    cmb->addItems({u"TELEFONE"_s, u"EMAIL"_s, u"CPF"_s, u"CNPJ"_s});
    add(cmb, u"cmbTipo"_s);
    add(new QPlainTextEdit, u"mmoTexto"_s);
    add(new QDateEdit, u"dtpData"_s);
    return w;
}

bool carregar(TFormConfig &cfg, const QString &nome) {
    try {
        cfg.LoadConfig(nome, janela);
        return true;
    } catch (const std::runtime_error &) {
        fuzz::require(cfg.FConfigValues.is_object() && cfg.FConfigValues.empty(),
                      "a refused file leaves values behind");
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    pasta = fuzz::iniciarAplicacao(argc, argv);
    janela = criarJanela();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    {
        QFile f(pasta->filePath(u"entrada.txt"_s));
        fuzz::require(f.open(QIODevice::WriteOnly | QIODevice::Truncate), "cannot write input");
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    TFormConfig cfg;
    if (!carregar(cfg, u"entrada.txt"_s))
        return 0;
    fuzz::require(cfg.FConfigValues.is_object(), "loaded values are not an object");

    // What was read must survive being written and read again.
    cfg.Commit(u"saida.txt"_s);
    TFormConfig relido;
    fuzz::require(carregar(relido, u"saida.txt"_s), "a written file is refused");
    fuzz::require(relido.FConfigValues == cfg.FConfigValues, "values change when written back",
                  QString::fromStdString(cfg.FConfigValues.dump(
                      -1, ' ', true, nlohmann::json::error_handler_t::replace)));
    return 0;
}
