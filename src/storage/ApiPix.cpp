/*
 * Reads and writes bank connections, charges, received Pix and refunds through one borrowed
 * database connection. reservarCobranca() creates the row of a charge, gravarRespostaCobranca()
 * fills it in and gravarStatusCobranca() updates it; codigoDaCobranca() and cobrancasAtivas() then
 * go by the status left there. registrarPix() writes the payments among which pixQuePagou()
 * searches. No method opens a transaction, so grouping writes is up to the caller. Methods that
 * use the tables created here need criarTabelas() first, except the three that look in
 * sqlite_master.
 */
#include "storage/ApiPix.h"

#include "db/Connection.h"
#include "db/DataSet.h"
#include "storage/Linhas.h"

#include <cmath>
#include <utility>

using namespace Qt::StringLiterals;

namespace storage {

namespace {

// IF NOT EXISTS lets the script run again on a database that already has the tables. The last
// trigger hangs on tbfaturas, which has to exist by then or SQLite refuses to create it. UNIQUE on
// id_chave keeps a key in at most one connection, and UNIQUE on txid keeps two invoices from
// sharing a charge. The triggers clear key links and documents only, not charges or received Pix.
const QString kCriar = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS tbconexoes_pix ( id_conexao INTEGER PRIMARY KEY AUTOINCREMENT,  "
    "nome VARCHAR NOT NULL UNIQUE,  url VARCHAR NOT NULL,  token_url VARCHAR NOT NULL,  "
    "client_id VARCHAR NOT NULL,  formato VARCHAR NOT NULL,  certificado VARCHAR,  ca VARCHAR,  "
    "ultima_consulta DATETIME );"
    "CREATE TABLE IF NOT EXISTS tbconexoes_pix_chaves ( id_conexao INTEGER NOT NULL,  "
    "id_chave INTEGER NOT NULL UNIQUE );"
    "CREATE TABLE IF NOT EXISTS tbfaturas_cobranca ( id_fatura INTEGER PRIMARY KEY,  "
    "id_conexao INTEGER NOT NULL,  txid VARCHAR NOT NULL UNIQUE,  tipo VARCHAR NOT NULL,  "
    "status VARCHAR,  pix_copia_e_cola VARCHAR,  location VARCHAR );"
    "CREATE TABLE IF NOT EXISTS tbfaturas_documento ( id_fatura INTEGER PRIMARY KEY,  "
    "cpf_cnpj VARCHAR NOT NULL );"
    "CREATE TABLE IF NOT EXISTS tbpix_recebidos ( end_to_end_id VARCHAR PRIMARY KEY,  "
    "id_conexao INTEGER,  txid VARCHAR,  valor_centavos INTEGER,  horario DATETIME,  "
    "id_fatura INTEGER,  situacao VARCHAR NOT NULL );"
    "CREATE TABLE IF NOT EXISTS tbpix_devolucoes ( end_to_end_id VARCHAR NOT NULL,  "
    "id_devolucao VARCHAR NOT NULL,  valor_centavos INTEGER,  status VARCHAR,  rtr_id VARCHAR,  "
    "PRIMARY KEY (end_to_end_id, id_devolucao) );"
    "CREATE TRIGGER IF NOT EXISTS trg_tbconexoes_pix_excluida AFTER DELETE ON tbconexoes_pix "
    "BEGIN DELETE FROM tbconexoes_pix_chaves WHERE id_conexao = old.id_conexao; END;"
    "CREATE TRIGGER IF NOT EXISTS trg_tbfaturas_documento_excluida AFTER DELETE ON tbfaturas "
    "BEGIN DELETE FROM tbfaturas_documento WHERE id_fatura = old.id_fatura; END");

using detail::linhas;

// conexaoDe() reads these columns by position, from 0 for id_conexao to 8 for ultima_consulta, so
// a change of order has to be made there too.
const QString kColunasConexao =
    u"id_conexao, nome, url, token_url, client_id, formato, certificado, ca, ultima_consulta"_s;

// Runs a second query for the keys of the connection. Its inner join leaves out links whose key is
// no longer in tbchaves. idChaves and chaves are filled together, so the same index in both means
// the same key.
RegistroConexao conexaoDe(db::Connection &banco, const QVariantList &l) {
    RegistroConexao c;
    c.id = l.value(0).toLongLong();
    c.nome = l.value(1).toString();
    c.url = l.value(2).toString();
    c.tokenUrl = l.value(3).toString();
    c.clientId = l.value(4).toString();
    c.formato = l.value(5).toString();
    c.certificado = l.value(6).toString().toUtf8();
    c.ca = l.value(7).toString().toUtf8();
    c.ultimaConsulta = l.value(8).toString();
    for (const QVariantList &k :
         linhas(banco,
                u"SELECT k.id_chave, c.chave FROM tbconexoes_pix_chaves k JOIN tbchaves c ON "
                "c.id_chave = k.id_chave WHERE k.id_conexao = :id ORDER BY c.chave"_s,
                {{u"id"_s, c.id}})) {
        c.idChaves << k.value(0).toLongLong();
        c.chaves << k.value(1).toString();
    }
    return c;
}

} // namespace

const QString &sqlCriarApiPix() {
    return kCriar;
}

void RepositorioApiPix::criarTabelas() {
    FBanco.exec(kCriar);
}

// The table is looked up in sqlite_master first because counting the rows of a missing table would
// be an SQL error.
bool RepositorioApiPix::temConexoes() {
    if (FBanco
            .scalar(u"SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = "
                    "'tbconexoes_pix'"_s)
            .toLongLong() == 0)
        return false;
    return FBanco.scalar(u"SELECT count(*) FROM tbconexoes_pix"_s).toLongLong() > 0;
}

// The id, chaves and ultimaConsulta of `c` are ignored; the keys come from idChaves. A key taken
// by another connection fails only after the connection row is in, so the caller needs a
// transaction if both must be stored together or not at all.
qlonglong RepositorioApiPix::inserirConexao(const RegistroConexao &c) {
    FBanco.scalar(u"INSERT INTO tbconexoes_pix (nome, url, token_url, client_id, formato, "
                  "certificado, ca) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"_s,
                  {c.nome, c.url, c.tokenUrl, c.clientId, c.formato,
                   QString::fromUtf8(c.certificado), QString::fromUtf8(c.ca)});
    // Read before the links go in, since each of those inserts changes the last row id.
    const qlonglong id = FBanco.lastInsertRowId();
    for (qlonglong k : c.idChaves)
        FBanco.scalar(u"INSERT INTO tbconexoes_pix_chaves (id_conexao, id_chave) VALUES (?1, ?2)"_s,
                      {id, k});
    return id;
}

QList<RegistroConexao> RepositorioApiPix::conexoes() {
    QList<RegistroConexao> r;
    for (const QVariantList &l :
         linhas(FBanco, u"SELECT "_s + kColunasConexao + u" FROM tbconexoes_pix ORDER BY nome"_s))
        r << conexaoDe(FBanco, l);
    return r;
}

std::optional<RegistroConexao> RepositorioApiPix::conexao(const QString &nome) {
    const QList<QVariantList> l = linhas(
        FBanco, u"SELECT "_s + kColunasConexao + u" FROM tbconexoes_pix WHERE nome = :nome"_s,
        {{u"nome"_s, nome}});
    if (l.isEmpty())
        return std::nullopt;
    return conexaoDe(FBanco, l.first());
}

std::optional<RegistroConexao> RepositorioApiPix::conexao(qlonglong id) {
    const QList<QVariantList> l = linhas(
        FBanco, u"SELECT "_s + kColunasConexao + u" FROM tbconexoes_pix WHERE id_conexao = :id"_s,
        {{u"id"_s, id}});
    if (l.isEmpty())
        return std::nullopt;
    return conexaoDe(FBanco, l.first());
}

// The trigger on tbconexoes_pix deletes the key links as well, which frees the keys for another
// connection.
void RepositorioApiPix::removerConexao(qlonglong id) {
    FBanco.scalar(u"DELETE FROM tbconexoes_pix WHERE id_conexao = ?1"_s, {id});
}

void RepositorioApiPix::gravarUltimaConsulta(qlonglong idConexao, const QString &quando) {
    FBanco.scalar(u"UPDATE tbconexoes_pix SET ultima_consulta = ?2 WHERE id_conexao = ?1"_s,
                  {idConexao, quando});
}

std::optional<qlonglong> RepositorioApiPix::idDaChave(const QString &chave) {
    const QVariant v =
        FBanco.scalar(u"SELECT id_chave FROM tbchaves WHERE lower(trim(chave)) = lower(trim(?1)) "
                      "ORDER BY id_chave LIMIT 1"_s,
                      {chave});
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return v.toLongLong();
}

// NOT IN would give no rows at all if its subquery held a NULL; the NOT NULL on id_chave in the
// link table rules that out.
QStringList RepositorioApiPix::chavesSemConexao() {
    QStringList r;
    for (const QVariantList &l :
         linhas(FBanco, u"SELECT chave FROM tbchaves WHERE id_chave NOT IN (SELECT id_chave FROM "
                        "tbconexoes_pix_chaves) AND coalesce(chave, '') <> '' ORDER BY chave"_s))
        r << l.value(0).toString();
    return r;
}

// A null idChave gives an empty result, because comparing with NULL matches no row.
std::optional<qlonglong> RepositorioApiPix::conexaoDaChave(const QVariant &idChave) {
    const QVariant v = FBanco.scalar(
        u"SELECT id_conexao FROM tbconexoes_pix_chaves WHERE id_chave = ?1"_s, {idChave});
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return v.toLongLong();
}

// The LEFT JOIN keeps an invoice whose key is missing, with chave empty. The due date is cut to
// its first ten characters, and a null status counts as 0.
std::optional<FaturaParaCobrar> RepositorioApiPix::faturaParaCobrar(qlonglong idFatura) {
    const QList<QVariantList> l =
        linhas(FBanco,
               u"SELECT f.id_fatura, f.id_unico, f.identificador, f.nome_cliente, f.email, "
               "f.descricao_fatura, c.chave, f.id_chave, substr(f.data_vencimento, 1, 10), "
               "coalesce(f.status, 0), round(f.valor * 100) FROM tbfaturas f LEFT JOIN "
               "tbchaves c ON c.id_chave = f.id_chave WHERE f.id_fatura = :id"_s,
               {{u"id"_s, idFatura}});
    if (l.isEmpty())
        return std::nullopt;
    const QVariantList &r = l.first();
    FaturaParaCobrar f;
    f.idFatura = r.value(0).toLongLong();
    f.idUnico = r.value(1).toString();
    f.identificador = r.value(2).toString();
    f.cliente = r.value(3).toString();
    f.email = r.value(4).toString();
    f.descricao = r.value(5).toString();
    f.chave = r.value(6).toString();
    f.idChave = r.value(7);
    f.vencimento = r.value(8).toString();
    f.status = r.value(9).toInt();
    // The SQL has already rounded valor * 100, which a double may hold just off the cent: 19.99 *
    // 100 gives 1998.9999999999998, which round() makes 1999.0 and llround() 1999. Truncating the
    // product would lose a cent. A null valor ends as 0.
    f.centavos = qint64(std::llround(r.value(10).toDouble()));
    return f;
}

std::optional<RegistroCobranca> RepositorioApiPix::cobranca(qlonglong idFatura) {
    const QList<QVariantList> l =
        linhas(FBanco,
               u"SELECT id_fatura, id_conexao, txid, tipo, status, pix_copia_e_cola, location "
               "FROM tbfaturas_cobranca WHERE id_fatura = :id"_s,
               {{u"id"_s, idFatura}});
    if (l.isEmpty())
        return std::nullopt;
    const QVariantList &r = l.first();
    // Filled by position, so the SELECT has to follow the order of the fields in RegistroCobranca.
    return RegistroCobranca{r.value(0).toLongLong(), r.value(1).toLongLong(), r.value(2).toString(),
                            r.value(3).toString(),   r.value(4).toString(),   r.value(5).toString(),
                            r.value(6).toString()};
}

// OR IGNORE keeps the row the invoice already has, so a retry has to read the txid back with
// cobranca() instead of using the one it passed. A txid held by another invoice is skipped just as
// silently.
void RepositorioApiPix::reservarCobranca(const RegistroCobranca &c) {
    FBanco.scalar(u"INSERT OR IGNORE INTO tbfaturas_cobranca (id_fatura, id_conexao, txid, tipo) "
                  "VALUES (?1, ?2, ?3, ?4)"_s,
                  {c.idFatura, c.idConexao, c.txid, c.tipo});
}

// An UPDATE only: without a row from reservarCobranca() nothing is stored. All three values are
// overwritten, empty ones included.
void RepositorioApiPix::gravarRespostaCobranca(qlonglong idFatura, const QString &status,
                                               const QString &copiaECola, const QString &location) {
    FBanco.scalar(u"UPDATE tbfaturas_cobranca SET status = ?2, pix_copia_e_cola = ?3, location = "
                  "?4 WHERE id_fatura = ?1"_s,
                  {idFatura, status, copiaECola, location});
}

void RepositorioApiPix::gravarStatusCobranca(qlonglong idFatura, const QString &status) {
    FBanco.scalar(u"UPDATE tbfaturas_cobranca SET status = ?2 WHERE id_fatura = ?1"_s,
                  {idFatura, status});
}

std::optional<qlonglong> RepositorioApiPix::faturaDaCobranca(const QString &txid) {
    const QVariant v =
        FBanco.scalar(u"SELECT id_fatura FROM tbfaturas_cobranca WHERE txid = ?1"_s, {txid});
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return v.toLongLong();
}

// The IN test is 0 for open invoices and 1 for status 1 or 3, so ascending order puts open ones
// first. With ids 5 and 7 in status 1 and ids 4 and 6 in status 0, the order is 6, 4, 7, 5.
QList<std::pair<qlonglong, QString>> RepositorioApiPix::identificadores() {
    QList<std::pair<qlonglong, QString>> r;
    for (const QVariantList &l :
         linhas(FBanco, u"SELECT id_fatura, identificador FROM tbfaturas WHERE "
                        "coalesce(identificador, '') <> '' ORDER BY coalesce(status, 0) IN (1, 3), "
                        "id_fatura DESC"_s))
        r.append({l.value(0).toLongLong(), l.value(1).toString()});
    return r;
}

// The charge must be 'ATIVA', which leaves out those reserved but not answered yet, and the
// invoice must not be in status 1 or 3. The status, code and location of the results stay empty.
QList<RegistroCobranca> RepositorioApiPix::cobrancasAtivas(qlonglong idConexao) {
    QList<RegistroCobranca> r;
    for (const QVariantList &l :
         linhas(FBanco,
                u"SELECT c.id_fatura, c.tipo, c.txid FROM tbfaturas_cobranca c JOIN tbfaturas f "
                "ON f.id_fatura = c.id_fatura WHERE c.id_conexao = :id AND c.status = 'ATIVA' "
                "AND coalesce(f.status, 0) NOT IN (1, 3) ORDER BY c.id_fatura"_s,
                {{u"id"_s, idConexao}})) {
        RegistroCobranca c;
        c.idFatura = l.value(0).toLongLong();
        c.idConexao = idConexao;
        c.tipo = l.value(1).toString();
        c.txid = l.value(2).toString();
        r << c;
    }
    return r;
}

QString RepositorioApiPix::documento(qlonglong idFatura) {
    return FBanco
        .scalar(u"SELECT cpf_cnpj FROM tbfaturas_documento WHERE id_fatura = ?1"_s, {idFatura})
        .toString();
}

void RepositorioApiPix::gravarDocumento(qlonglong idFatura, const QString &cpfCnpj) {
    FBanco.scalar(u"INSERT OR REPLACE INTO tbfaturas_documento (id_fatura, cpf_cnpj) VALUES "
                  "(?1, ?2)"_s,
                  {idFatura, cpfCnpj});
}

void RepositorioApiPix::removerDocumento(qlonglong idFatura) {
    FBanco.scalar(u"DELETE FROM tbfaturas_documento WHERE id_fatura = ?1"_s, {idFatura});
}

QString RepositorioApiPix::codigoDaCobranca(qlonglong idFatura) {
    if (FBanco
            .scalar(u"SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = "
                    "'tbfaturas_cobranca'"_s)
            .toLongLong() == 0)
        return QString();
    // An empty or null status means the charge was only reserved, and one starting with REMOVIDA,
    // such as REMOVIDA_PELO_PSP, means it was withdrawn; neither gives a code to pay.
    return FBanco
        .scalar(u"SELECT pix_copia_e_cola FROM tbfaturas_cobranca WHERE id_fatura = ?1 AND "
                "coalesce(status, '') <> '' AND status NOT LIKE 'REMOVIDA%'"_s,
                {idFatura})
        .toString();
}

std::optional<std::pair<QString, qint64>> RepositorioApiPix::pixQuePagou(qlonglong idFatura) {
    if (FBanco
            .scalar(u"SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = "
                    "'tbpix_recebidos'"_s)
            .toLongLong() == 0)
        return std::nullopt;
    // A Pix recorded for the invoice with a situacao other than 'paga' is not returned. The latest
    // horario wins, and between equal times rowid favours the row inserted last.
    const QList<QVariantList> l =
        linhas(FBanco,
               u"SELECT end_to_end_id, valor_centavos FROM tbpix_recebidos WHERE id_fatura = :id "
               "AND situacao = 'paga' ORDER BY horario DESC, rowid DESC LIMIT 1"_s,
               {{u"id"_s, idFatura}});
    if (l.isEmpty())
        return std::nullopt;
    return std::pair{l.first().value(0).toString(), l.first().value(1).toLongLong()};
}

bool RepositorioApiPix::pixJaRegistrado(const QString &endToEndId) {
    return FBanco
               .scalar(u"SELECT count(*) FROM tbpix_recebidos WHERE end_to_end_id = ?1"_s,
                       {endToEndId})
               .toLongLong() > 0;
}

// A plain INSERT, so the primary key makes a repeated endToEndId fail instead of recording the
// payment twice; pixJaRegistrado() tells beforehand. idFatura may be null when no invoice matches.
void RepositorioApiPix::registrarPix(const QString &endToEndId, qlonglong idConexao,
                                     const QString &txid, qint64 centavos, const QString &horario,
                                     const QVariant &idFatura, const QString &situacao) {
    FBanco.scalar(u"INSERT INTO tbpix_recebidos (end_to_end_id, id_conexao, txid, valor_centavos, "
                  "horario, id_fatura, situacao) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"_s,
                  {endToEndId, idConexao, txid, centavos, horario, idFatura, situacao});
}

QString RepositorioApiPix::situacaoDoPix(const QString &endToEndId) {
    return FBanco
        .scalar(u"SELECT situacao FROM tbpix_recebidos WHERE end_to_end_id = ?1"_s, {endToEndId})
        .toString();
}

std::optional<qlonglong> RepositorioApiPix::conexaoDoPix(const QString &endToEndId) {
    const QVariant v = FBanco.scalar(
        u"SELECT id_conexao FROM tbpix_recebidos WHERE end_to_end_id = ?1"_s, {endToEndId});
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return v.toLongLong();
}

// endToEndId and id together identify a refund. The same pair again replaces the whole row, so a
// new status has to come with the amount and rtrId too; another id adds a further refund of the
// same Pix.
void RepositorioApiPix::gravarDevolucao(const QString &endToEndId, const QString &id,
                                        qint64 centavos, const QString &status,
                                        const QString &rtrId) {
    FBanco.scalar(u"INSERT OR REPLACE INTO tbpix_devolucoes (end_to_end_id, id_devolucao, "
                  "valor_centavos, status, rtr_id) VALUES (?1, ?2, ?3, ?4, ?5)"_s,
                  {endToEndId, id, centavos, status, rtrId});
}

} // namespace storage
