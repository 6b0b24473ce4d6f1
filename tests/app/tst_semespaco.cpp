// Saving on a full disk or on a read-only one, for real: the data folder is a small tmpfs the
// test mounts, fills up or remounts read-only. Every save of the program (a key, an invoice,
// the invoice's picture and PDF, a QR picture, the settings, a statement confirmation, a copy
// of the database) then says in Portuguese what failed and on which file, leaves no file
// behind, keeps what was typed so the user can try again, and loses no row already stored;
// once the disk takes writes again the same save goes through. A database on a read-only
// medium opens for reading, with a bar in the main window saying so.
//
// Mounting needs root and a mount namespace of the test's own (so that whatever it mounts goes
// away with it); without them the cases skip with the reason. Linux only.

#include "app/unFrmPrincipal.h"
#include "db/Connection.h"
#include "db/DataSet.h"
#include "invoices/classFatura.h"
#include "invoices/unFrmFaturas.h"
#include "keys/unFrmChaves.h"
#include "platform/AppData.h"
#include "qrimage/unFrmGerarQR.h"
#include "shell/CopiaDeSeguranca.h"
#include "shell/CopiaDiaria.h"
#include "shell/classConfig.h"
#include "shell/unDtmPrincipal.h"
#include "shell/unFrmMsg.h"
#include "statements/classImportacaoExtrato.h"
#include "support/ScriptedMessages.h"

#include <QApplication>
#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Why no disk can be mounted here; empty when it can.
QString gSemMontagem;

QString prepararMontagens() {
    if (::geteuid() != 0)
        return u"montar um disco de teste exige root"_s;
    if (::unshare(CLONE_NEWNS) != 0)
        return u"sem um espaço de montagens próprio: "_s + QString::fromLocal8Bit(strerror(errno));
    // Nothing mounted here reaches the rest of the machine.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return u"as montagens não puderam ficar privadas: "_s +
               QString::fromLocal8Bit(strerror(errno));
    return {};
}

// A small tmpfs mounted on a temporary folder while the object lives.
class Disco {
public:
    Disco() {
        const QByteArray ponto = QFile::encodeName(FPonto.path());
        if (::mount("tmpfs", ponto.constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    "size=4m,mode=0700") != 0)
            FErro = u"mount tmpfs: "_s + QString::fromLocal8Bit(strerror(errno));
    }
    ~Disco() {
        esvaziar();
        if (FErro.isEmpty())
            ::umount2(QFile::encodeName(FPonto.path()).constData(), MNT_DETACH);
    }
    Disco(const Disco &) = delete;
    Disco &operator=(const Disco &) = delete;

    QString erro() const { return FErro; }
    QString path() const { return FPonto.path(); }
    QString filePath(const QString &nome) const { return FPonto.filePath(nome); }

    // Fills every free byte with a file of its own.
    bool encher() {
        const QByteArray nome = QFile::encodeName(filePath(kEnchimento));
        const int fd = ::open(nome.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const QByteArray bloco(64 * 1024, 'x');
        for (qsizetype tamanho = bloco.size(); tamanho > 0; tamanho /= 16)
            while (::write(fd, bloco.constData(), size_t(tamanho)) == tamanho) {
            }
        while (::write(fd, "x", 1) == 1) {
        }
        ::close(fd);
        return true;
    }
    void esvaziar() { QFile::remove(filePath(kEnchimento)); }

    bool somenteLeitura(bool sim) {
        const QByteArray ponto = QFile::encodeName(FPonto.path());
        return ::mount(nullptr, ponto.constData(), nullptr,
                       MS_REMOUNT | MS_NOSUID | MS_NODEV | (sim ? MS_RDONLY : 0),
                       "size=4m,mode=0700") == 0;
    }

    // Every file on the disk but the filler, with its size.
    QStringList arquivos() const {
        QStringList r;
        QDirIterator it(path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            if (!f.endsWith(kEnchimento))
                r << f.mid(path().size() + 1) + u' ' + QString::number(QFileInfo(f).size());
        }
        r.sort();
        return r;
    }

private:
    static constexpr QLatin1StringView kEnchimento{"enchimento"};
    QTemporaryDir FPonto;
    QString FErro;
};

QByteArray conteudo(const QString &arquivo) {
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Types into a field the way a user does, so the data-aware link sees it.
void digitar(QLineEdit *e, const QString &texto) {
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, texto);
}

} // namespace

class TstSemEspaco : public QObject {
    Q_OBJECT

    std::unique_ptr<Disco> FDisco;
    std::unique_ptr<ScriptedMessages> FMsgs;
    std::unique_ptr<TdtmPrincipal> FDtm;
    QByteArray FPastaAnterior;
    qlonglong FIdFatura = 0;

    db::Connection *conexao() const { return FDtm->fdConnection; }
    qlonglong contar(const QString &tabela, const QString &where = u"1"_s) const {
        return conexao()
            ->scalar(u"SELECT count(*) FROM "_s + tabela + u" WHERE "_s + where)
            .toLongLong();
    }
    QString talvoDb() const { return FDisco->filePath(u"talvo.db"_s); }

    // The data folder on a fresh disk: the database with one key and one open invoice, and
    // the main window over it.
    bool montarPastaDeDados() {
        FDisco = std::make_unique<Disco>();
        if (!FDisco->erro().isEmpty())
            return false;
        qputenv("TALVO_DATA_DIR", FDisco->path().toUtf8());
        FDtm = std::make_unique<TdtmPrincipal>();
        FDtm->tmInicio->stop();
        return true;
    }
    void semear() {
        conexao()->scalar(u"INSERT INTO tbchaves (chave, tipo, nome, cidade) VALUES "
                          u"('+5511987654321', 'TELEFONE', 'Loja do João', 'São Paulo')"_s);
        conexao()->scalar(u"INSERT INTO tbfaturas (id_chave, identificador, nome_cliente, "
                          u"data_emissao, data_vencimento, status, valor) VALUES (?1, '7ps', "
                          u"'Maria Souza', '2026-07-14 10:30:00', '2026-07-15 00:00:00', 0, "
                          u"12.5)"_s,
                          {conexao()->lastInsertRowId()});
        FIdFatura = conexao()->lastInsertRowId();
        for (db::DataSet *q : {FDtm->qryChaves, FDtm->qryFaturas}) {
            q->close();
            q->open();
        }
    }

private slots:
    void initTestCase() { FPastaAnterior = qgetenv("TALVO_DATA_DIR"); }

    void init() {
        if (!gSemMontagem.isEmpty())
            QSKIP(qPrintable(gSemMontagem));
        FMsgs = std::make_unique<ScriptedMessages>();
    }

    void cleanup() {
        delete frmChaves.data();
        delete frmFaturas.data();
        delete frmPrincipal.data();
        FDtm.reset();
        FMsgs.reset();
        FDisco.reset();
        qputenv("TALVO_DATA_DIR", FPastaAnterior);
    }

    void gravacaoRecusadaNaoPerdeNada_data() {
        QTest::addColumn<bool>("cheio"); // a full disk; else a read-only one
        QTest::addColumn<QString>("gravacao");
        const QStringList gravacoes{u"chave"_s,         u"fatura"_s,    u"imagem da fatura"_s,
                                    u"PDF da fatura"_s, u"imagem QR"_s, u"configurações"_s,
                                    u"extrato"_s,       u"cópia"_s,     u"cópia do dia"_s};
        for (const bool cheio : {true, false})
            for (const QString &g : gravacoes)
                QTest::addRow("%s, %s", cheio ? "disco cheio" : "somente leitura", qPrintable(g))
                    << cheio << g;
    }

    void gravacaoRecusadaNaoPerdeNada() {
        QFETCH(bool, cheio);
        QFETCH(QString, gravacao);
        if (!montarPastaDeDados())
            QSKIP(qPrintable(FDisco->erro()));
        FDtm->abrirBD();
        QVERIFY(!FDtm->gSomenteLeitura);
        semear();
        TImportacaoExtrato::criarTabela(conexao());

        // The file the message must name, and an earlier version of it saved before the disk
        // turned bad, which must stay whole.
        QString arquivo = talvoDb();
        TFormConfig config;
        QLineEdit controle;
        controle.setObjectName(u"edtCidade"_s);
        const QImage qr = [] {
            QImage i(330, 330, QImage::Format_RGB32);
            i.fill(Qt::white);
            for (int y = 0; y < i.height(); y += 10)
                for (int x = (y / 10) % 2 * 10; x < i.width(); x += 20)
                    i.setPixel(x, y, qRgb(0, 0, 0));
            return i;
        }();
        if (gravacao == u"imagem da fatura"_s) {
            arquivo = TFatura::SalvarFaturaComoImagem(int(FIdFatura), 50, false);
        } else if (gravacao == u"PDF da fatura"_s) {
            arquivo = TFatura::SalvarFaturaComoPdf(int(FIdFatura));
        } else if (gravacao == u"imagem QR"_s) {
            arquivo = FDisco->filePath(u"qr.png"_s);
        } else if (gravacao == u"configurações"_s) {
            arquivo = platform::appData().path + u"config.json"_s;
            controle.setText(u"Recife"_s);
            config.SaveControl(&controle);
            config.Commit(u"config.json"_s);
            controle.setText(u"Natal"_s);
            config.SaveControl(&controle);
        } else if (gravacao == u"cópia"_s) {
            arquivo = FDisco->filePath(u"minha cópia.db"_s);
        } else if (gravacao == u"cópia do dia"_s) {
            arquivo =
                FDisco->filePath(u"backups/"_s + copiadiaria::nomeDaCopia(QDate::currentDate()));
            QVERIFY(QDir().mkpath(QFileInfo(arquivo).path()));
        }
        const QByteArray antes = conteudo(arquivo);

        // A disk refuses to turn read-only while a file on it is open for writing, so the
        // program meets this one read-only from the start: the database opens for reading.
        const bool noBanco =
            gravacao == u"chave"_s || gravacao == u"fatura"_s || gravacao == u"extrato"_s;
        if (!cheio) {
            FDtm->qryChaves->close();
            FDtm->qryFaturas->close();
            conexao()->close();
            QVERIFY(FDisco->somenteLeitura(true));
            FDtm->abrirBD();
            QVERIFY(FDtm->gSomenteLeitura);
        }
        new TfrmPrincipal;
        emit FDtm->bdAberto();

        // What the user typed before saving.
        TfrmChaves *chaves = nullptr;
        TfrmFaturas *faturas = nullptr;
        if (gravacao == u"chave"_s) {
            chaves = frmPrincipal->novaJanelaChaves(frmPrincipal);
            chaves->btnInserirClick();
            digitar(chaves->edtChavePix, u"nova@exemplo.com"_s);
            chaves->cmbTipo->setCurrentIndex(chaves->cmbTipo->findText(u"EMAIL"_s));
            digitar(chaves->edtNome, u"Nova Loja"_s);
        } else if (gravacao == u"fatura"_s) {
            faturas = new TfrmFaturas(nullptr);
            faturas->btnInserirClick();
            digitar(faturas->edtNomeCliente, u"Cliente Novo"_s);
            faturas->edtValor->clear();
            digitar(faturas->edtValor, u"33,50"_s);
        }
        const QStringList arquivosAntes = FDisco->arquivos();
        const qlonglong chavesAntes = contar(u"tbchaves"_s), faturasAntes = contar(u"tbfaturas"_s);

        // The save itself; what it told the user, or empty.
        const auto salvar = [&]() -> QString {
            FMsgs->clear();
            try {
                if (chaves) {
                    chaves->btnSalvar->click();
                } else if (faturas) {
                    faturas->btnSalvar->click();
                } else if (gravacao == u"imagem da fatura"_s) {
                    TFatura::SalvarFaturaComoImagem(int(FIdFatura), 50, false);
                } else if (gravacao == u"PDF da fatura"_s) {
                    TFatura::SalvarFaturaComoPdf(int(FIdFatura));
                } else if (gravacao == u"imagem QR"_s) {
                    TfrmGerarQR::gravarImagem(qr, arquivo);
                } else if (gravacao == u"configurações"_s) {
                    config.Commit(u"config.json"_s);
                } else if (gravacao == u"extrato"_s) {
                    TImportacaoExtrato::registrar(
                        conexao(), u"extrato.ofx"_s,
                        {TBaixa{u"banco-1"_s, FIdFatura, u"7ps"_s, 12, QDate(2026, 7, 15)}});
                } else if (gravacao == u"cópia"_s) {
                    copiaseguranca::gravarCopia(*conexao(), arquivo);
                } else {
                    const copiadiaria::Resultado r = copiadiaria::fazerCopiaDoDia(
                        *conexao(), FDisco->path(), QDate::currentDate());
                    if (r.estado != copiadiaria::Resultado::Estado::Feita)
                        return r.erro;
                }
            } catch (const std::exception &e) {
                return QString::fromUtf8(e.what());
            }
            QStringList textos;
            for (const MsgRequest &m : FMsgs->requests())
                textos << m.texto;
            return textos.join(u'\n');
        };

        if (cheio)
            QVERIFY(FDisco->encher());
        const QString texto = salvar();

        // Said in Portuguese, naming the file and why.
        QVERIFY2(texto.contains(arquivo), qPrintable(texto));
        const QRegularExpression motivo(cheio ? u"não há espaço livre no disco"_s
                                              : u"somente (para )?leitura"_s);
        QVERIFY2(motivo.match(texto).hasMatch(), qPrintable(texto));
        // The system's and SQLite's English stay out of what the user reads.
        static const QRegularExpression ingles(
            u"Read-only|No space|readonly|disk is full|database or disk|tbchaves|tbfaturas"_s,
            QRegularExpression::CaseInsensitiveOption);
        QVERIFY2(!ingles.match(texto).hasMatch(), qPrintable(texto));
        if (chaves || faturas) {
            QCOMPARE(FMsgs->requests().size(), 1);
            QCOMPARE(FMsgs->requests().first().kind, 2);
        }

        // Nothing left behind, an earlier file whole, every stored row still there.
        QCOMPARE(FDisco->arquivos(), arquivosAntes);
        QCOMPARE(conteudo(arquivo), antes);
        QCOMPARE(conexao()->scalar(u"PRAGMA integrity_check"_s).toString(), u"ok"_s);
        QCOMPARE(contar(u"tbchaves"_s), chavesAntes);
        QCOMPARE(contar(u"tbfaturas"_s), faturasAntes);
        QCOMPARE(contar(u"tbfaturas"_s, u"status = 1"_s), 0);
        QCOMPARE(contar(u"extrato_importado"_s), 0);

        // What was typed is still on screen.
        if (chaves) {
            QCOMPARE(FDtm->qryChaves->state(), db::DataSet::State::Insert);
            QCOMPARE(chaves->CardPanel1->currentWidget(), chaves->cardDados);
            QCOMPARE(chaves->edtChavePix->text(), u"nova@exemplo.com"_s);
            QCOMPARE(chaves->edtNome->text(), u"Nova Loja"_s);
        } else if (faturas) {
            QCOMPARE(FDtm->qryFaturas->state(), db::DataSet::State::Insert);
            QCOMPARE(faturas->CardPanel1->currentWidget(), faturas->cardEdicao);
            QCOMPARE(faturas->edtNomeCliente->text(), u"Cliente Novo"_s);
            QCOMPARE(faturas->edtValor->text(), u"33,50"_s);
        }

        // The disk takes writes again: the same save goes through. A database opened for
        // reading stays so until it is opened again, at the next start.
        if (cheio)
            FDisco->esvaziar();
        else
            QVERIFY(FDisco->somenteLeitura(false));
        if (!cheio && noBanco)
            return;
        const QString depois = salvar();
        QVERIFY2(depois.isEmpty(), qPrintable(depois));
        if (chaves)
            QCOMPARE(contar(u"tbchaves"_s, u"chave = 'nova@exemplo.com'"_s), 1);
        else if (faturas)
            QCOMPARE(contar(u"tbfaturas"_s, u"nome_cliente = 'Cliente Novo'"_s), 1);
        else if (gravacao == u"extrato"_s)
            QCOMPARE(contar(u"extrato_importado"_s), 1);
        else if (gravacao == u"configurações"_s)
            QVERIFY(conteudo(arquivo).contains("Natal"));
        else if (gravacao.startsWith(u"cópia"_s))
            QCOMPARE(copiaseguranca::problemaDeIntegridade(arquivo), QString());
        else
            QVERIFY(QFile::exists(arquivo));
    }

    // A database on a medium that takes no writes opens for reading: a bar in the main window
    // says so, the rows show, and a change is refused with the reason, the typed key kept.
    void bancoEmDiscoSomenteLeituraAbreParaLeitura() {
        if (!montarPastaDeDados())
            QSKIP(qPrintable(FDisco->erro()));
        FDtm->abrirBD();
        semear();
        FDtm.reset();
        QVERIFY(FDisco->somenteLeitura(true));
        const QStringList arquivosAntes = FDisco->arquivos();

        FDtm = std::make_unique<TdtmPrincipal>();
        FDtm->tmInicio->stop();
        auto *principal = new TfrmPrincipal;
        principal->show();
        QVERIFY(!principal->lbSomenteLeitura->isVisible());
        FDtm->tmInicioTimer(); // what the start-up timer runs
        QVERIFY2(FMsgs->requests().isEmpty(), qPrintable(FMsgs->requests().value(0).texto));
        QVERIFY(FDtm->gAbriuBD);
        QVERIFY(FDtm->gSomenteLeitura);
        QVERIFY(conexao()->isReadOnly());
        QVERIFY(principal->lbSomenteLeitura->isVisible());
        QVERIFY(principal->lbSomenteLeitura->text().contains(u"somente leitura"_s));
        QVERIFY(!principal->lbSomenteLeitura->accessibleName().isEmpty());
        QVERIFY(principal->mmoLog->toPlainText().contains(u"Banco de dados somente leitura"_s));
        QCOMPARE(FDtm->qryChaves->recordCount(), 1);
        QCOMPARE(FDtm->qryFaturas->recordCount(), 1);

        TfrmChaves *chaves = principal->novaJanelaChaves(principal);
        chaves->btnInserirClick();
        digitar(chaves->edtChavePix, u"nova@exemplo.com"_s);
        chaves->cmbTipo->setCurrentIndex(chaves->cmbTipo->findText(u"EMAIL"_s));
        chaves->btnSalvar->click();
        QCOMPARE(FMsgs->requests().size(), 1);
        const QString texto = FMsgs->requests().first().texto;
        QVERIFY2(texto.contains(u"somente para leitura"_s) && texto.contains(talvoDb()),
                 qPrintable(texto));
        // SQLite's English and the table's name are for the log, not for the user.
        QVERIFY2(!texto.contains(u"readonly"_s) && !texto.contains(u"tbchaves"_s),
                 qPrintable(texto));
        QVERIFY(
            principal->mmoLog->toPlainText().contains(u"attempt to write a readonly database"_s));
        QCOMPARE(FDtm->qryChaves->state(), db::DataSet::State::Insert);
        QCOMPARE(chaves->edtChavePix->text(), u"nova@exemplo.com"_s);
        QCOMPARE(FDisco->arquivos(), arquivosAntes);

        // Once the medium takes writes again, opening it again is an ordinary open.
        delete chaves;
        QVERIFY(FDisco->somenteLeitura(false));
        FDtm->abrirBD();
        emit FDtm->bdAberto();
        QVERIFY(!FDtm->gSomenteLeitura);
        QVERIFY(!principal->lbSomenteLeitura->isVisible());
    }
};

int main(int argc, char *argv[]) {
    // Before any thread exists: a mount namespace belongs to the whole process only if it is
    // made while the process has one thread.
    gSemMontagem = prepararMontagens();
    QApplication app(argc, argv);
    TstSemEspaco teste;
    return QTest::qExec(&teste, argc, argv);
}

#include "tst_semespaco.moc"
