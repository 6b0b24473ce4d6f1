#include "shell/unDtmPrincipal.h"

#include "platform/AppData.h"
#include "platform/Arquivos.h"
#include "shell/CopiaDeSeguranca.h"
#include "shell/CopiaDiaria.h"
#include "shell/GuardaHandler.h"
#include "shell/Servicos.h"
#include "shell/classAtualizacao.h"
#include "storage/Esquema.h"
#include "storage/Migracoes.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

TdtmPrincipal *dtmPrincipal = nullptr;

const QString TdtmPrincipal::kAvisoSomenteLeitura =
    QStringLiteral("Banco de dados somente leitura: o disco ou a pasta onde ele está não aceita "
                   "gravação. Você pode consultar os dados, mas as alterações não serão gravadas.");

const QString TdtmPrincipal::kAvisoVersaoMaisNova =
    QStringLiteral("Banco de dados somente leitura: ele foi gravado por uma versão mais nova do "
                   "Talvo. Você pode consultar os dados, mas as alterações não serão gravadas; "
                   "atualize o programa para voltar a alterá-los.");

const QString &TdtmPrincipal::avisoSomenteLeitura() const {
    return gVersaoMaisNova ? kAvisoVersaoMaisNova : kAvisoSomenteLeitura;
}

namespace {

constexpr int kTextSize = 32767;

} // namespace

TdtmPrincipal::TdtmPrincipal(QObject *parent)
    : QObject(parent), fdConnection(new db::Connection(this)),
      qryGeral(new db::DataSet(fdConnection, this)), qryChaves(new db::DataSet(fdConnection, this)),
      qryFaturas(new db::DataSet(fdConnection, this)),
      dsChaves(new db::DataSetModel(qryChaves, this)),
      dsFaturas(new db::DataSetModel(qryFaturas, this)), tmInicio(new QTimer(this)) {
    dtmPrincipal = this;
    fdConnection->setObjectName(QStringLiteral("fdConnection"));
    qryGeral->setObjectName(QStringLiteral("qryGeral"));
    qryChaves->setObjectName(QStringLiteral("qryChaves"));
    qryFaturas->setObjectName(QStringLiteral("qryFaturas"));
    dsChaves->setObjectName(QStringLiteral("dsChaves"));
    dsFaturas->setObjectName(QStringLiteral("dsFaturas"));
    tmInicio->setObjectName(QStringLiteral("tmInicio"));

    qryChaves->setSql(storage::sqlListaChaves());

    qryFaturas->setSql(storage::sqlListaFaturas());
    using K = db::FieldKind;
    qryFaturas->addField(QStringLiteral("id_fatura"), K::AutoInc);
    qryFaturas->addField(QStringLiteral("id_unico"), K::Text, kTextSize);
    qryFaturas->addField(QStringLiteral("id_chave"), K::Integer);
    qryFaturas->addField(QStringLiteral("nome_cliente"), K::Text, kTextSize);
    qryFaturas->addField(QStringLiteral("email"), K::Text, kTextSize);
    qryFaturas->addField(QStringLiteral("telefone"), K::Text, kTextSize);
    qryFaturas->addField(QStringLiteral("descricao_fatura"), K::Text, kTextSize);
    qryFaturas->addField(QStringLiteral("detalhes"), K::Text, kTextSize);
    qryFaturas->addField(QStringLiteral("identificador"), K::Text, kTextSize);
    qryFaturas->addField(QStringLiteral("data_emissao"), K::DateTime);
    qryFaturas->addField(QStringLiteral("data_vencimento"), K::DateTime);
    qryFaturas->addField(QStringLiteral("status"), K::Integer);
    qryFaturas->addField(QStringLiteral("valor"), K::Currency);
    qryFaturas->setUpdateTable(storage::tabelaFaturas(), QStringLiteral("id_fatura"));

    tmInicio->setInterval(1000);
    tmInicio->setSingleShot(true);
    connect(tmInicio, &QTimer::timeout, this, &TdtmPrincipal::tmInicioTimer);

    DataModuleCreate();
}

TdtmPrincipal::~TdtmPrincipal() {
    if (dtmPrincipal == this)
        dtmPrincipal = nullptr;
}

void TdtmPrincipal::DataModuleCreate() {
    tmInicio->start();
}

QString TdtmPrincipal::GetAppDataPath() {
    const platform::AppDataInfo info = platform::appData();
    gMicrosoftStore = info.packaged;
    return info.path;
}

void TdtmPrincipal::OpenExplorer(const QString &Path) {
    platform::openFolder(Path);
}

void TdtmPrincipal::abrirBD() {
    qryChaves->close();
    qryFaturas->close();
    fdConnection->close();
    QCoreApplication::processEvents();

    gAbriuBD = false;
    gSomenteLeitura = false;
    gVersaoMaisNova = false;
    gFalhaMigracao.clear();
    const QString pasta = GetAppDataPath();
    const QString path = pasta + QStringLiteral("talvo.db");
    fdConnection->setDatabase(path);
    fdConnection->open(db::Connection::OpenMode::CreateUTF16);
    if (somenteLeitura(pasta)) {
        // Opened again so that SQLite never tries to write (not even a journal) and every
        // change is refused at once with a clear reason.
        fdConnection->open(db::Connection::OpenMode::ReadOnly);
        gSomenteLeitura = true;
    }

    try {
        // A database a newer release has changed is read but never changed here: this build
        // knows nothing of what that release added, and would write past it.
        if (storage::versaoDe(*fdConnection) > storage::kVersaoEsquema) {
            gVersaoMaisNova = true;
            if (!gSomenteLeitura) {
                fdConnection->open(db::Connection::OpenMode::ReadOnly);
                gSomenteLeitura = true;
            }
        }
        // A rollback journal in its own file, and every commit on disk before it returns: a row
        // the user saw saved survives the program being killed (or the power failing) right
        // after, and a transaction cut in half is rolled back when the file is next opened.
        // Set here rather than left to the library's build defaults, which differ between
        // builds. Not WAL: the data folder may be the program's own folder on a network share,
        // where WAL's shared memory does not work, and with a rollback journal talvo.db alone
        // is always the whole database, as users copy it.
        if (!gSomenteLeitura)
            fdConnection->exec(
                QStringLiteral("PRAGMA journal_mode = DELETE; PRAGMA synchronous = FULL"));
        qryGeral->setSql(storage::sqlCriarChaves());
        qryGeral->execSql();
        qryGeral->setSql(storage::sqlCriarFaturas());
        qryGeral->execSql();
        qryChaves->open();
        qryFaturas->open();
        // Only once the invoices table is known to be the program's own. Without the later
        // steps the program still works (received amounts counted by due date, no monthly
        // invoices, ...): a step refused leaves the database as it was, told in the log, and
        // is tried again on the next opening. A database that takes no writes opens as it is.
        if (!gSomenteLeitura)
            gFalhaMigracao = storage::migrar(*fdConnection).falha;
    } catch (const db::Error &e) {
        qryChaves->close();
        qryFaturas->close();
        fdConnection->close();
        gSomenteLeitura = false;
        gVersaoMaisNova = false;
        throw db::Error(QStringLiteral("Não foi possível preparar o banco de dados \"%1\": %2")
                            .arg(path, e.motivo()),
                        e.sqliteCode(),
                        QStringLiteral("Não foi possível preparar o banco de dados \"%1\": %2")
                            .arg(path, e.detalhe()));
    }
    gAbriuBD = true;
}

bool TdtmPrincipal::somenteLeitura(const QString &pasta) const {
    if (fdConnection->isReadOnly())
        return true;
    // A full disk still takes an empty file; only a folder that refuses one is read-only.
    QTemporaryFile sonda(pasta + QStringLiteral("talvo-sonda-XXXXXX.tmp"));
    return !sonda.open();
}

void TdtmPrincipal::operacoesIniciais() {
    abrirBD();
    emit bdAberto();
    if (!gFalhaMigracao.isEmpty())
        servicos::logAdd(lcErro, QStringLiteral("O banco de dados não pôde ser atualizado para "
                                                "esta versão do programa: ") +
                                     gFalhaMigracao);
    if (gSomenteLeitura) {
        // Nothing changes in a database that takes no writes, and its folder takes no copy.
        servicos::logAdd(lcErro, avisoSomenteLeitura());
        return;
    }
    copiaDoDia(QDate::currentDate());
}

void TdtmPrincipal::copiaDoDia(const QDate &hoje) {
    try {
        const copiadiaria::Resultado r =
            copiadiaria::fazerCopiaDoDia(*fdConnection, GetAppDataPath(), hoje);
        if (r.estado == copiadiaria::Resultado::Estado::Falhou)
            servicos::logAdd(
                lcErro,
                QStringLiteral("Não foi possível fazer a cópia de segurança do dia: ") + r.erro);
        else if (r.estado == copiadiaria::Resultado::Estado::Feita)
            servicos::logAdd(lcCinza, QStringLiteral("Cópia de segurança do dia gravada em ") +
                                          QDir::toNativeSeparators(r.arquivo));
    } catch (...) {
    }
}

void TdtmPrincipal::tmInicioTimer() {
    tmInicio->stop();
    // A database that cannot be opened is reported, and then there is nothing to check for.
    if (comRelatorioDeErro([this] { operacoesIniciais(); }))
        checkUpdates();
}

void TdtmPrincipal::checkUpdates() {
    GetAppDataPath();
    if (gMicrosoftStore)
        return;
    const QString semVerificar = QStringLiteral("Não foi possível verificar se há atualizações do "
                                                "sistema. Tentaremos em outra oportunidade");
    try {
        servicos::logAdd(lcPreto, QStringLiteral("Verificando se há uma versão mais nova..."));
        const QString texto = navegarHTTP(atualizacao::enderecoBuildAtual()).trimmed();
        bool numero = false;
        const int build = texto.toInt(&numero);
        if (texto.isEmpty() || texto == QStringLiteral("erro") || !numero) {
            servicos::logAdd(lcCinza, semVerificar);
            return;
        }
        QCoreApplication::processEvents();
        if (build > atualizacao::kBuildAtual) {
            servicos::logAdd(lcImportante,
                             QStringLiteral("Há uma versão mais nova do sistema disponível!"));
            emit atualizacaoDisponivel();
            servicos::logAdd(lcInfo, QStringLiteral("Clique no link \"Tem atualização\" e siga "
                                                    "as instruções para atualizar"));
        } else {
            servicos::logAdd(lcSucesso, QStringLiteral("Você já está usando a versão mais nova"));
        }
    } catch (...) {
        try {
            servicos::logAdd(lcCinza, semVerificar);
        } catch (...) {
        }
    }
}

QStringList TdtmPrincipal::colunasEsperadas(const QString &tabela) {
    return storage::colunasEsperadas(tabela);
}

QString TdtmPrincipal::prepararRestauracao(const QString &arquivo) {
    const QString nome = QDir::toNativeSeparators(QFileInfo(arquivo).absoluteFilePath());
    const auto recusa = [&nome](const QString &motivo) {
        return db::Error(QStringLiteral("O arquivo \"%1\" não pode ser restaurado: %2. "
                                        "Nada foi alterado.")
                             .arg(nome, motivo));
    };

    QFile origem(arquivo);
    if (!origem.open(QIODevice::ReadOnly))
        throw recusa(QStringLiteral("não foi possível lê-lo (%1)")
                         .arg(platform::motivoDaFalhaAoLer(arquivo)));

    // Anything but a SQLite file is turned away before it is copied (a large one would take
    // its time and its room in the data folder for nothing).
    if (origem.size() > 0 && origem.peek(16) != QByteArray("SQLite format 3", 16))
        throw recusa(QStringLiteral("não é um banco de dados SQLite"));

    // Checked as a copy in the data folder: the file the user chose is never written to (opening
    // a database may write to it), what is checked is exactly what will be put in place, and
    // the final step is a rename within one folder.
    QTemporaryFile copia(GetAppDataPath() + QStringLiteral("talvo-restauracao-XXXXXX.tmp"));
    copia.setAutoRemove(true);
    const auto semGravar = [&copia] {
        return QStringLiteral("não foi possível gravar na pasta de dados (%1)")
            .arg(platform::motivoDaFalhaAoGravar(copia.fileTemplate(), copia.errorString()));
    };
    if (!copia.open())
        throw recusa(semGravar());
    while (!origem.atEnd()) {
        const QByteArray bloco = origem.read(1 << 20);
        if (bloco.isEmpty())
            throw recusa(QStringLiteral("não foi possível lê-lo (%1)")
                             .arg(platform::motivoDaFalhaAoLer(arquivo)));
        if (copia.write(bloco) != bloco.size())
            throw recusa(semGravar());
    }
    if (!copia.flush())
        throw recusa(semGravar());
    copia.close();

    // Why the copy cannot take the database's place, or empty.
    const auto problemaNaCopia = [&copia]() -> QString {
        QString problema;
        try {
            problema = copiaseguranca::problemaDeIntegridade(copia.fileName());
        } catch (const db::Error &) {
            return QStringLiteral("não é um banco de dados SQLite");
        }
        if (!problema.isEmpty())
            return QStringLiteral("o banco de dados está danificado (%1)").arg(problema);
        try {
            db::Connection candidato;
            candidato.setDatabase(copia.fileName());
            candidato.open(db::Connection::OpenMode::ReadWrite);
            // An earlier layout is brought up to date once it is in place; a newer release's
            // would be opened read-only, so it does not take the place of data this build edits.
            if (storage::versaoDe(candidato) > storage::kVersaoEsquema)
                return QStringLiteral("foi gravado por uma versão mais nova do Talvo (atualize "
                                      "o programa para restaurá-lo)");
            for (const QString &tabela : {storage::tabelaChaves(), storage::tabelaFaturas()}) {
                const QStringList tem = storage::colunasDe(candidato, tabela);
                // Named as the user knows them, not by their tables' names.
                const QString dados = tabela == storage::tabelaChaves()
                                          ? QStringLiteral("as chaves Pix")
                                          : QStringLiteral("as faturas");
                if (tem.isEmpty())
                    return QStringLiteral("não é um banco de dados do Talvo (não guarda %1)")
                        .arg(dados);
                QStringList faltam;
                for (const QString &coluna : colunasEsperadas(tabela))
                    if (!tem.contains(coluna, Qt::CaseInsensitive))
                        faltam << coluna;
                if (!faltam.isEmpty())
                    return QStringLiteral("não é um banco de dados do Talvo (%1 estão guardadas "
                                          "de outra forma)")
                        .arg(dados);
            }
        } catch (const db::Error &e) {
            return e.message();
        }
        return {};
    };
    if (const QString problema = problemaNaCopia(); !problema.isEmpty())
        throw recusa(problema);
    copia.setAutoRemove(false);
    return copia.fileName();
}

void TdtmPrincipal::descartarRestauracao(const QString &preparado) {
    if (!preparado.isEmpty())
        QFile::remove(preparado);
}

QString TdtmPrincipal::restaurarCopia(const QString &preparado) {
    const QString pasta = GetAppDataPath();
    const QString atual = pasta + QStringLiteral("talvo.db");
    const QDir copias(pasta + QStringLiteral("backups"));

    // The previous data kept first: without that copy nothing is replaced.
    QString guardada;
    try {
        if (!fdConnection->isOpen())
            throw db::Error(QStringLiteral("o banco de dados atual não está aberto"));
        if (!QDir().mkpath(copias.path()))
            throw db::Error(QStringLiteral("não foi possível criar a pasta \"%1\"")
                                .arg(QDir::toNativeSeparators(copias.path())));
        const QString base =
            QStringLiteral("talvo-antes-da-restauracao-") +
            QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
        // Two restorations within one second keep both earlier states.
        guardada = copias.filePath(base + QStringLiteral(".db"));
        for (int n = 2; QFile::exists(guardada); ++n)
            guardada = copias.filePath(base + QStringLiteral("-%1.db").arg(n));
        copiaseguranca::gravarCopia(*fdConnection, guardada);
    } catch (const db::Error &e) {
        descartarRestauracao(preparado);
        throw db::Error(QStringLiteral("A cópia não foi restaurada, pois não foi possível "
                                       "guardar os dados atuais: %1. Nada foi alterado.")
                            .arg(e.message()));
    }

    // No other handle on the file while it is swapped.
    qryChaves->close();
    qryFaturas->close();
    fdConnection->close();
    gAbriuBD = false;
    // A journal is closed away with the connection; one still there belongs to the previous
    // file and would be played back into the restored one.
    QFile::remove(atual + QStringLiteral("-journal"));

    const bool trocou = platform::substituirArquivo(preparado, atual);
    if (!trocou)
        descartarRestauracao(preparado);
    QString erro = trocou ? QString()
                          : QStringLiteral("Não foi possível pôr a cópia no lugar do banco de "
                                           "dados; os dados anteriores continuam em uso.");
    if (trocou) {
        try {
            abrirBD();
        } catch (const db::Error &e) {
            // The restored file will not open after all: the previous data go back.
            erro = QStringLiteral("A cópia restaurada não pôde ser aberta (%1); os dados "
                                  "anteriores foram repostos.")
                       .arg(e.message());
            QFile::remove(atual + QStringLiteral("-journal"));
            QString nomeDaVolta;
            bool ok = false;
            {
                // A QTemporaryFile holds its file open until it goes, even closed, and Windows
                // moves no file that is open.
                QTemporaryFile volta(pasta + QStringLiteral("talvo-restauracao-XXXXXX.tmp"));
                volta.setAutoRemove(false);
                QFile anterior(guardada);
                ok = volta.open() && anterior.open(QIODevice::ReadOnly);
                if (ok)
                    ok = volta.write(anterior.readAll()) == anterior.size() && volta.flush();
                nomeDaVolta = volta.fileName();
            }
            if (!ok || !platform::substituirArquivo(nomeDaVolta, atual)) {
                QFile::remove(nomeDaVolta);
                erro = QStringLiteral("A cópia restaurada não pôde ser aberta (%1), e os dados "
                                      "anteriores não puderam ser repostos: estão guardados em "
                                      "\"%2\".")
                           .arg(e.message(), QDir::toNativeSeparators(guardada));
            }
        }
    }
    if (!erro.isEmpty()) {
        if (!gAbriuBD) {
            try {
                abrirBD();
            } catch (const db::Error &e) {
                erro += QStringLiteral(" ") + e.message();
            }
        }
        emit bdAberto();
        throw db::Error(erro);
    }
    emit bdAberto();
    return guardada;
}
