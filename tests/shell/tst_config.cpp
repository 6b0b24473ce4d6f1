/*
 * Checks how a window's fields are saved to a JSON file in the data folder and restored from it.
 * SaveControl() puts one control at a time into FConfigValues under its object name, Commit()
 * writes that store to disk, and LoadConfig() reads a file into the store and then fills the
 * window's controls from it. Failures arrive as std::runtime_error, with messages that pass
 * through the active caption table. Before each test init() sets up a fresh data folder, and
 * cleanup() removes the active caption instance so that no translation leaks into the next test.
 */
#include "PastaDeDados.h"
#include "shell/classConfig.h"
#include "shell/classIdiomaCaptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// A small window like the QR window: fields in a nested group, as a .ui form nests them.
struct Janela {
    // Owns every control below through the parent chain form, group, control, so the raw pointers
    // stay valid as long as this object does.
    QWidget form;
    QLineEdit *edtNome;
    QLineEdit *edtCidade;
    QCheckBox *ckbNomeMostrar;
    QCheckBox *ckbChaveMostrar;
    QComboBox *cmbTipo;
    QPlainTextEdit *mmoPayload;
    QDateEdit *dtEmissao;

    Janela() {
        form.setObjectName(u"frmTeste"_s);
        auto *grupo = new QGroupBox(&form);
        grupo->setObjectName(u"pnCampos"_s);
        auto *lay = new QVBoxLayout(grupo);
        // Sets the object name, which is what ties a control to its member in the file, and
        // returns the pointer with its own type so that it can be assigned directly.
        auto mk = [&](auto *w, const QString &nome) {
            w->setObjectName(nome);
            lay->addWidget(w);
            return w;
        };
        edtNome = mk(new QLineEdit(grupo), u"edtNome"_s);
        edtCidade = mk(new QLineEdit(grupo), u"edtCidade"_s);
        ckbNomeMostrar = mk(new QCheckBox(grupo), u"ckbNomeMostrar"_s);
        ckbChaveMostrar = mk(new QCheckBox(grupo), u"ckbChaveMostrar"_s);
        cmbTipo = mk(new QComboBox(grupo), u"cmbTipo"_s);
        // The order matters to tests that select by index: 1 is EMAIL and 2 is CPF.
        cmbTipo->addItems({u"TELEFONE"_s, u"EMAIL"_s, u"CPF"_s, u"CNPJ"_s, u"ALEATORIA"_s});
        mmoPayload = mk(new QPlainTextEdit(grupo), u"mmoPayload"_s);
        dtEmissao = mk(new QDateEdit(QDate(2024, 1, 2), grupo), u"dtEmissao"_s);
    }
};

} // namespace

class TstConfig : public QObject {
    Q_OBJECT
    std::unique_ptr<PastaDeDados> m_dir;
    QString pasta() const { return m_dir->path() + u'/'; }
    void gravar(const QString &nome, const QByteArray &conteudo) {
        QFile f(pasta() + nome);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(conteudo);
    }
    // A file that cannot be opened gives the same empty result as an empty file.
    QByteArray ler(const QString &nome) {
        QFile f(pasta() + nome);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Returns the message of the std::runtime_error that f throws, or an empty string if it throws
    // nothing. An exception of another type passes through and fails the test.
    static QString mensagem(const std::function<void()> &f) {
        try {
            f();
        } catch (const std::runtime_error &e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }

private slots:
    void init() { m_dir = std::make_unique<PastaDeDados>(); }
    void cleanup() { TIdiomaCaptions::setAtivo(nullptr); }

    void idaEVoltaComAcentoEOrdem();
    void membroRegravadoVaiParaOFim();
    void arquivoInvalido_data();
    void arquivoInvalido();
    void nomeVazio();
    void errosPassamPelaTraducao();
    void caixaDeMarcar_data();
    void caixaDeMarcar();
    void caixaAusenteFicaDesmarcada();
    void listaSemItemIgualNaoMuda();
    void nomeDoControleSemCaixaPrimeiroVence();
    void semArquivoNadaMuda();
    void caminhoComAPastaDeDados();
    void valoresPorClasse();
    void pastaSemEscrita();
    void semJanelaUsaAJanelaPrincipal();
    void bomDecideACodificacao();
};

void TstConfig::idaEVoltaComAcentoEOrdem() {
    Janela a;
    a.edtNome->setText(u"José Ávila"_s);
    a.edtCidade->setText(u"São Paulo"_s);
    a.ckbNomeMostrar->setChecked(true);
    a.cmbTipo->setCurrentIndex(2);
    a.mmoPayload->setPlainText(u"linha 1\nlinha \"2\"\ttab"_s);

    TFormConfig cfg;
    // The casts are needed because a braced list in a range-for must have a single element type.
    for (QWidget *w : {static_cast<QWidget *>(a.edtNome), static_cast<QWidget *>(a.edtCidade),
                       static_cast<QWidget *>(a.ckbNomeMostrar), static_cast<QWidget *>(a.cmbTipo),
                       static_cast<QWidget *>(a.mmoPayload)})
        cfg.SaveControl(w);
    cfg.Commit(u"frmgerarqr.txt"_s);

    const QByteArray bytes = ler(u"frmgerarqr.txt"_s);
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    const QByteArray corpo = bytes.mid(3);
    for (char ch : corpo)
        QVERIFY2(static_cast<unsigned char>(ch) >= 32 && static_cast<unsigned char>(ch) < 128,
                 corpo.constData());
    // Members stand in the order they were saved, not alphabetically. A check box is stored as the
    // string "True" and a list as the text of its current item, here CPF for index 2, so
    // reordering the items does not change what is restored.
    QCOMPARE(corpo, QByteArray(R"({"edtNome":"Jos\u00e9 \u00c1vila","edtCidade":"S\u00e3o Paulo",)"
                               R"("ckbNomeMostrar":"True","cmbTipo":"CPF",)"
                               R"("mmoPayload":"linha 1\nlinha \"2\"\ttab"})"));

    Janela b;
    // Checked beforehand because the file has no member for this box, and loading must then clear
    // it.
    b.ckbChaveMostrar->setChecked(true);
    TFormConfig cfg2;
    cfg2.LoadConfig(u"frmgerarqr.txt"_s, &b.form);
    QCOMPARE(b.edtNome->text(), u"José Ávila"_s);
    QCOMPARE(b.edtCidade->text(), u"São Paulo"_s);
    QVERIFY(b.ckbNomeMostrar->isChecked());
    QVERIFY(!b.ckbChaveMostrar->isChecked());
    QCOMPARE(b.cmbTipo->currentText(), u"CPF"_s);
    QCOMPARE(b.mmoPayload->toPlainText(), u"linha 1\nlinha \"2\"\ttab"_s);
    // Only the five members of the file: clearing the absent check box does not add it to the
    // store.
    QCOMPARE(cfg2.FConfigValues.size(), size_t(5));
}

// Saving an existing member removes it and appends it again. From zeta, edtNome, alfa the file
// becomes zeta, alfa, edtNome, followed by the new edtCidade. zeta and alfa have no control in the
// window and still survive the round trip.
void TstConfig::membroRegravadoVaiParaOFim() {
    gravar(u"f.txt"_s, "\xEF\xBB\xBF{\"zeta\":\"1\",\"edtNome\":\"antigo\",\"alfa\":\"2\"}");
    Janela j;
    TFormConfig cfg;
    cfg.LoadConfig(u"f.txt"_s, &j.form);
    QCOMPARE(j.edtNome->text(), u"antigo"_s);
    j.edtNome->setText(u"novo"_s);
    j.edtCidade->setText(u"Recife"_s);
    cfg.SaveControl(j.edtNome);
    cfg.SaveControl(j.edtCidade);
    cfg.Commit(u"f.txt"_s);
    QCOMPARE(ler(u"f.txt"_s),
             QByteArray("\xEF\xBB\xBF{\"zeta\":\"1\",\"alfa\":\"2\",\"edtNome\":\"novo\","
                        "\"edtCidade\":\"Recife\"}"));
}

void TstConfig::arquivoInvalido_data() {
    QTest::addColumn<QByteArray>("conteudo");
    QTest::addColumn<QString>("erro"); // empty: any message
    const QString invalido = u"Erro ao carregar o arquivo de configuração. O JSON é inválido."_s;
    // This row and the next are valid JSON but not an object, so they fail later than the syntax
    // errors below, and only the presence of a message is required.
    QTest::newRow("[1]") << QByteArray("[1]") << QString();
    QTest::newRow("texto") << QByteArray("\"abc\"") << QString();
    QTest::newRow("não é JSON") << QByteArray("{edtNome: x") << invalido;
    // An empty file is an error, unlike a missing one, which semArquivoNadaMuda() shows to be
    // accepted silently.
    QTest::newRow("vazio") << QByteArray("") << invalido;
    QTest::newRow("só BOM") << QByteArray("\xEF\xBB\xBF") << invalido;
    // Valid syntax, but a number no double holds: the library refuses it as out of range.
    QTest::newRow("número grande demais") << QByteArray("1e400") << invalido;
    QTest::newRow("membro grande demais") << QByteArray("{\"edtValor\":1e400}") << invalido;
}

void TstConfig::arquivoInvalido() {
    QFETCH(QByteArray, conteudo);
    QFETCH(QString, erro);
    gravar(u"frmgerarqr.txt"_s, conteudo);
    Janela j;
    j.edtNome->setText(u"projetado"_s);
    j.ckbNomeMostrar->setChecked(true);
    TFormConfig cfg;
    // A leftover value that the failed load has to throw away; otherwise it would be written back
    // by the Commit() below.
    cfg.FConfigValues["velho"] = "x";
    const QString msg = mensagem([&] { cfg.LoadConfig(u"frmgerarqr.txt"_s, &j.form); });
    QVERIFY(!msg.isEmpty());
    if (!erro.isEmpty())
        QCOMPARE(msg, erro);
    // The window keeps its designed values and the store is empty...
    QCOMPARE(j.edtNome->text(), u"projetado"_s);
    QVERIFY(j.ckbNomeMostrar->isChecked());
    QVERIFY(cfg.FConfigValues.is_object() && cfg.FConfigValues.empty());
    // ...so closing the window writes a valid object again.
    cfg.SaveControl(j.edtNome);
    cfg.Commit(u"frmgerarqr.txt"_s);
    QCOMPARE(ler(u"frmgerarqr.txt"_s), QByteArray("\xEF\xBB\xBF{\"edtNome\":\"projetado\"}"));
}

void TstConfig::nomeVazio() {
    TFormConfig cfg;
    const QString esperado = u"O nome do arquivo não pode ser vazio."_s;
    QCOMPARE(mensagem([&] { cfg.Commit(QString()); }), esperado);
    // The window is null as well, so the name has to be checked before any window is looked for.
    QCOMPARE(mensagem([&] { cfg.LoadConfig(QString(), nullptr); }), esperado);
}

void TstConfig::errosPassamPelaTraducao() {
    QTemporaryDir lang;
    QVERIFY(QDir().mkpath(lang.path() + u"/lang/pt-br"_s));
    QFile f(lang.path() + u"/lang/pt-br/captions.txt"_s);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("O nome do arquivo não pode ser vazio.=Empty file name.\n"
            "Erro ao carregar o arquivo de configuração. O JSON é inválido.=Bad JSON.\n");
    // Closing flushes the buffered text to disk; TIdiomaCaptions could otherwise read an
    // incomplete table.
    f.close();
    TIdiomaCaptions c(nullptr, lang.path());
    TIdiomaCaptions::setAtivo(&c);
    TFormConfig cfg;
    QCOMPARE(mensagem([&] { cfg.Commit(QString()); }), u"Empty file name."_s);
    // An opening brace alone is broken JSON, which leads to the second translated message. The
    // null window does not matter, since parsing fails first.
    gravar(u"x.txt"_s, "{");
    QCOMPARE(mensagem([&] { cfg.LoadConfig(u"x.txt"_s, nullptr); }), u"Bad JSON."_s);
}

// In each row the starting state is the opposite of the expected one, so a load that leaves the
// box alone cannot pass.
void TstConfig::caixaDeMarcar_data() {
    QTest::addColumn<QByteArray>("valor");
    QTest::addColumn<bool>("inicial");
    QTest::addColumn<bool>("marcada");
    QTest::newRow("True") << QByteArray("\"True\"") << false << true;
    QTest::newRow("tRUE") << QByteArray("\"tRUE\"") << false << true;
    QTest::newRow("False") << QByteArray("\"False\"") << true << false;
    QTest::newRow("1") << QByteArray("\"1\"") << false << true;
    // Any number other than zero checks the box, including negative and fractional ones.
    QTest::newRow("-2.5") << QByteArray("\"-2.5\"") << false << true;
    QTest::newRow("0") << QByteArray("\"0\"") << true << false;
    // Text that is neither true nor a number clears the box instead of leaving it as it was.
    QTest::newRow("lixo") << QByteArray("\"sim\"") << true << false;
    QTest::newRow("vazio") << QByteArray("\"\"") << true << false;
    // The program writes strings, but plain JSON numbers and booleans, as in a file edited by
    // hand, must be understood too.
    QTest::newRow("número JSON") << QByteArray("1") << false << true;
    QTest::newRow("booleano JSON") << QByteArray("true") << false << true;
}

void TstConfig::caixaDeMarcar() {
    QFETCH(QByteArray, valor);
    QFETCH(bool, inicial);
    QFETCH(bool, marcada);
    gravar(u"c.txt"_s, "{\"ckbNomeMostrar\":" + valor + "}");
    Janela j;
    j.ckbNomeMostrar->setChecked(inicial);
    TFormConfig cfg;
    cfg.LoadConfig(u"c.txt"_s, &j.form);
    QCOMPARE(j.ckbNomeMostrar->isChecked(), marcada);
}

void TstConfig::caixaAusenteFicaDesmarcada() {
    gravar(u"c.txt"_s, "{\"edtNome\":\"Ana\",\"CKBNOMEMOSTRAR\":\"True\"}");
    Janela j;
    j.ckbNomeMostrar->setChecked(false);
    // Starts checked with no member in the file, so it has to end unchecked, unlike a text field,
    // which keeps its content when its member is absent.
    j.ckbChaveMostrar->setChecked(true);
    TFormConfig cfg;
    cfg.LoadConfig(u"c.txt"_s, &j.form);
    QVERIFY(!j.ckbChaveMostrar->isChecked());
    // A member naming a box in other letter case restores it and keeps it.
    QVERIFY(j.ckbNomeMostrar->isChecked());
}

void TstConfig::listaSemItemIgualNaoMuda() {
    Janela j;
    // EMAIL. A saved text that is not in the list must leave this selection alone, not clear it.
    j.cmbTipo->setCurrentIndex(1);
    gravar(u"c.txt"_s, "{\"cmbTipo\":\"PASSAPORTE\"}");
    TFormConfig cfg;
    cfg.LoadConfig(u"c.txt"_s, &j.form);
    QCOMPARE(j.cmbTipo->currentIndex(), 1);

    // Items are matched without regard to letter case, so cnpj selects CNPJ.
    gravar(u"c.txt"_s, "{\"cmbTipo\":\"cnpj\"}");
    cfg.LoadConfig(u"c.txt"_s, &j.form);
    QCOMPARE(j.cmbTipo->currentText(), u"CNPJ"_s);
}

void TstConfig::nomeDoControleSemCaixaPrimeiroVence() {
    Janela j;
    // A second control of the same name, later in the window, is not touched.
    auto *outro = new QLineEdit(&j.form);
    outro->setObjectName(u"edtnome"_s);
    // pnCampos names the group box, a control that takes no value; such a member must not disturb
    // the load.
    gravar(u"c.txt"_s, "{\"EDTNOME\":\"Bia\",\"semControle\":\"x\",\"pnCampos\":\"y\"}");
    TFormConfig cfg;
    cfg.LoadConfig(u"c.txt"_s, &j.form);
    QCOMPARE(j.edtNome->text(), u"Bia"_s);
    QCOMPARE(outro->text(), QString());
    // Members without a control stay in the store.
    QVERIFY(cfg.FConfigValues.contains("semControle"));
}

// A missing file is the normal state of a first run: nothing is thrown, the store keeps its
// content, and check boxes are not cleared. This differs from an unreadable file, which empties
// the store, and from a file that lacks the box, which unchecks it.
void TstConfig::semArquivoNadaMuda() {
    Janela j;
    j.ckbNomeMostrar->setChecked(true);
    TFormConfig cfg;
    cfg.FConfigValues["edtNome"] = "guardado";
    cfg.LoadConfig(u"naoexiste.txt"_s, &j.form);
    QVERIFY(j.ckbNomeMostrar->isChecked());
    QCOMPARE(cfg.FConfigValues.dump(), std::string(R"({"edtNome":"guardado"})"));
}

void TstConfig::caminhoComAPastaDeDados() {
    gravar(u"c.txt"_s, "{\"edtNome\":\"Caio\"}");
    Janela j;
    TFormConfig cfg;
    // The name already carries the data folder, which must not be put in front of it a second
    // time.
    cfg.LoadConfig(pasta() + u"c.txt"_s, &j.form);
    QCOMPARE(j.edtNome->text(), u"Caio"_s);
}

void TstConfig::valoresPorClasse() {
    Janela j;
    QCOMPARE(TFormConfig::valorDoControle(j.ckbChaveMostrar), u"False"_s);
    QCOMPARE(TFormConfig::valorDoControle(j.dtEmissao),
             QLocale().toString(QDateTime(QDate(2024, 1, 2), QTime(0, 0)), QLocale::ShortFormat));
    // A control of a class that holds no value gives an empty string.
    QCOMPARE(TFormConfig::valorDoControle(&j.form), QString());

    // A date picker is saved but not restored; nil and unnamed controls are ignored.
    TFormConfig cfg;
    cfg.SaveControl(nullptr);
    QLineEdit semNome;
    cfg.SaveControl(&semNome);
    QVERIFY(cfg.FConfigValues.empty());
    cfg.SaveControl(j.dtEmissao);
    cfg.Commit(u"d.txt"_s);
    // A date different from the saved one, so that a restore, if it happened, would be noticed.
    j.dtEmissao->setDate(QDate(2030, 5, 6));
    cfg.LoadConfig(u"d.txt"_s, &j.form);
    QCOMPARE(j.dtEmissao->date(), QDate(2030, 5, 6));
}

void TstConfig::pastaSemEscrita() {
    // A data folder below a plain file can be neither created nor written, even by root.
    gravar(u"arquivo"_s, "x");
    // Set after init() has prepared the folder, so the location must be looked up when Commit()
    // and LoadConfig() are called.
    qputenv("TALVO_DATA_DIR", (pasta() + u"arquivo/sub"_s).toUtf8());
    TFormConfig cfg;
    Janela j;
    cfg.SaveControl(j.edtNome);
    // The failure to write has to reach the caller as an exception with a message, not be
    // swallowed.
    QVERIFY(!mensagem([&] { cfg.Commit(u"frmgerarqr.txt"_s); }).isEmpty());
    // Reading from a folder that does not exist is just a missing file.
    cfg.LoadConfig(u"frmgerarqr.txt"_s, &j.form);
}

void TstConfig::semJanelaUsaAJanelaPrincipal() {
    gravar(u"c.txt"_s, "{\"edtNome\":\"Duda\"}");
    // Never shown: with a null window LoadConfig() has to find the main window even while it is
    // hidden.
    QMainWindow principal;
    auto *edt = new QLineEdit(&principal);
    edt->setObjectName(u"edtNome"_s);
    principal.setCentralWidget(edt);
    TFormConfig cfg;
    cfg.LoadConfig(u"c.txt"_s, nullptr);
    QCOMPARE(edt->text(), u"Duda"_s);
}

void TstConfig::bomDecideACodificacao() {
    // A file saved by an editor as UTF-16 with its byte-order mark still reads correctly.
    const QString json = u"{\"edtNome\":\"Jo\u00e3o\",\"edtCidade\":\"Bel\u00e9m\"}"_s;
    // The bytes FF FE mark little-endian UTF-16. QString holds its text in the byte order of the
    // machine, so the bytes appended below agree with this mark on a little-endian one.
    QByteArray utf16("\xFF\xFE");
    // size() counts 16-bit units, so the length in bytes is twice that.
    utf16.append(reinterpret_cast<const char *>(json.utf16()), json.size() * 2);
    gravar(u"c.txt"_s, utf16);
    Janela j;
    TFormConfig cfg;
    cfg.LoadConfig(u"c.txt"_s, &j.form);
    QCOMPARE(j.edtNome->text(), u"João"_s);
    QCOMPARE(j.edtCidade->text(), u"Belém"_s);
}

QTEST_MAIN(TstConfig)
#include "tst_config.moc"
