#include "shell/unDtmPrincipal.h"

#include "platform/AppData.h"
#include "shell/CopiaDiaria.h"
#include "shell/GuardaHandler.h"
#include "shell/Servicos.h"
#include "shell/classAtualizacao.h"

#include <QCoreApplication>
#include <QDir>

TdtmPrincipal *dtmPrincipal = nullptr;

namespace {

const QString kCreateChaves = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS tbchaves ( id_chave INTEGER PRIMARY KEY AUTOINCREMENT,  chave "
    "VARCHAR UNIQUE,  tipo VARCHAR,  nome VARCHAR,  descricao VARCHAR,  cidade VARCHAR )");

const QString kCreateFaturas = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS tbfaturas ( id_fatura INTEGER PRIMARY KEY AUTOINCREMENT,  "
    "id_unico VARCHAR,  id_chave INTEGER,  nome_cliente VARCHAR,  email VARCHAR,  telefone "
    "VARCHAR,  descricao_fatura VARCHAR,  detalhes VARCHAR,  identificador VARCHAR,  "
    "data_emissao DATETIME,  data_vencimento DATETIME,  status INTEGER DEFAULT 0,  valor REAL )");

// The invoices window's receivables overview sums amounts by status and due date over the
// whole table on every change; this index holds all three columns, so those sums read it alone
// instead of every row.
const QString kCreateIndiceResumo =
    QStringLiteral("CREATE INDEX IF NOT EXISTS idx_tbfaturas_status_vencimento ON tbfaturas "
                   "(status, data_vencimento, valor)");

// When each invoice became paid, beside the invoices table rather than in it: the statement's
// date for an imported payment, the day of the change for one marked by hand. The triggers keep
// it whichever window or query changes the status; an invoice paid before this table existed
// has no row and counts by its due date.
const QString kCreatePagamentos = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS tbfaturas_pagamento ( id_fatura INTEGER PRIMARY KEY,  "
    "data_pagamento DATETIME NOT NULL );"
    "CREATE TRIGGER IF NOT EXISTS trg_tbfaturas_paga AFTER UPDATE OF status ON tbfaturas "
    "WHEN new.status = 1 AND coalesce(old.status, -1) <> 1 BEGIN "
    "INSERT OR REPLACE INTO tbfaturas_pagamento (id_fatura, data_pagamento) "
    "VALUES (new.id_fatura, datetime('now', 'localtime')); END;"
    "CREATE TRIGGER IF NOT EXISTS trg_tbfaturas_nao_paga AFTER UPDATE OF status ON tbfaturas "
    "WHEN coalesce(new.status, -1) <> 1 BEGIN "
    "DELETE FROM tbfaturas_pagamento WHERE id_fatura = old.id_fatura; END;"
    "CREATE TRIGGER IF NOT EXISTS trg_tbfaturas_excluida AFTER DELETE ON tbfaturas BEGIN "
    "DELETE FROM tbfaturas_pagamento WHERE id_fatura = old.id_fatura; END");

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

    qryChaves->setSql(QStringLiteral("select * from tbchaves order by nome"));

    qryFaturas->setSql(QStringLiteral("select * from tbfaturas order by id_fatura desc"));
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
    qryFaturas->setUpdateTable(QStringLiteral("tbfaturas"), QStringLiteral("id_fatura"));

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

    const QString path = GetAppDataPath() + QStringLiteral("talvo.db");
    fdConnection->setDatabase(path);
    fdConnection->open(db::Connection::OpenMode::CreateUTF16);

    try {
        // A rollback journal in its own file, and every commit on disk before it returns: a row
        // the user saw saved survives the program being killed (or the power failing) right
        // after, and a transaction cut in half is rolled back when the file is next opened.
        // Set here rather than left to the library's build defaults, which differ between
        // builds. Not WAL: the data folder may be the program's own folder on a network share,
        // where WAL's shared memory does not work, and with a rollback journal talvo.db alone
        // is always the whole database, as users copy it.
        fdConnection->exec(
            QStringLiteral("PRAGMA journal_mode = DELETE; PRAGMA synchronous = FULL"));
        qryGeral->setSql(kCreateChaves);
        qryGeral->execSql();
        qryGeral->setSql(kCreateFaturas);
        qryGeral->execSql();
        criarIndices();
        qryChaves->open();
        qryFaturas->open();
        // Only once the invoices table is known to be the program's own.
        criarTabelaPagamentos();
    } catch (const db::Error &e) {
        qryChaves->close();
        qryFaturas->close();
        fdConnection->close();
        throw db::Error(QStringLiteral("Não foi possível preparar o banco de dados \"%1\": %2")
                            .arg(path, e.message()),
                        e.sqliteCode());
    }
    gAbriuBD = true;
}

void TdtmPrincipal::criarIndices() {
    // Only speed depends on the index: a database that refuses it (a file opened read-only,
    // for one) opens as it did before the index existed.
    try {
        qryGeral->setSql(kCreateIndiceResumo);
        qryGeral->execSql();
    } catch (const db::Error &) {
    }
}

void TdtmPrincipal::criarTabelaPagamentos() {
    // Without it the program still works, counting received amounts by due date (a database
    // that refuses it, a file opened read-only for one, opens as before).
    try {
        fdConnection->exec(kCreatePagamentos);
    } catch (const db::Error &) {
    }
}

void TdtmPrincipal::operacoesIniciais() {
    abrirBD();
    emit bdAberto();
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
