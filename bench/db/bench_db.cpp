// The data-access layer over an invoice table of 100 000 rows and 1 000 keys, each operation
// beside the single SQL statement that does the same work directly on the SQLite C API.
#include "db/Connection.h"
#include "db/DataSet.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <memory>
#include <random>

using namespace Qt::StringLiterals;

namespace {

constexpr int kInvoices = 100000;
constexpr int kKeys = 1000;

const char *kCreateChaves =
    "CREATE TABLE IF NOT EXISTS tbchaves ( id_chave INTEGER PRIMARY KEY AUTOINCREMENT,  chave "
    "VARCHAR UNIQUE,  tipo VARCHAR,  nome VARCHAR,  descricao VARCHAR,  cidade VARCHAR )";
const char *kCreateFaturas =
    "CREATE TABLE IF NOT EXISTS tbfaturas ( id_fatura INTEGER PRIMARY KEY AUTOINCREMENT,  "
    "id_unico VARCHAR,  id_chave INTEGER,  nome_cliente VARCHAR,  email VARCHAR,  telefone "
    "VARCHAR,  descricao_fatura VARCHAR,  detalhes VARCHAR,  identificador VARCHAR,  "
    "data_emissao DATETIME,  data_vencimento DATETIME,  status INTEGER DEFAULT 0,  valor REAL )";

const QString kSelect = u"select * from tbfaturas order by id_fatura desc"_s;
const QString kFilter = u"(nome_cliente LIKE '%ana%' OR email LIKE '%ana%' OR telefone LIKE "
                        "'%ana%') AND (status = 0 OR status = 2)"_s;
const QString kFilter2 = u"(nome_cliente LIKE '%silva%' OR email LIKE '%silva%' OR telefone "
                         "LIKE '%silva%') AND (status = 0 OR status = 2)"_s;

struct World {
    QTemporaryDir dir;
    QString path;
    db::Connection conn;
    std::unique_ptr<db::DataSet> faturas;
    sqlite3 *raw = nullptr; // a plain connection: SQLite's own functions only

    World() {
        path = dir.filePath(u"talvo.db"_s);
        conn.setDatabase(path);
        conn.open(db::Connection::OpenMode::CreateUTF16);
        sqlite3 *h = conn.handle();
        sqlite3_exec(h, kCreateChaves, nullptr, nullptr, nullptr);
        sqlite3_exec(h, kCreateFaturas, nullptr, nullptr, nullptr);
        fill(h);
        faturas = std::make_unique<db::DataSet>(&conn);
        faturas->setSql(kSelect);
        using K = db::FieldKind;
        for (const auto &[name, kind] : {std::pair{"id_fatura", K::AutoInc},
                                         {"id_unico", K::Text},
                                         {"id_chave", K::Integer},
                                         {"nome_cliente", K::Text},
                                         {"email", K::Text},
                                         {"telefone", K::Text},
                                         {"descricao_fatura", K::Text},
                                         {"detalhes", K::Text},
                                         {"identificador", K::Text},
                                         {"data_emissao", K::DateTime},
                                         {"data_vencimento", K::DateTime},
                                         {"status", K::Integer},
                                         {"valor", K::Currency}})
            faturas->addField(QString::fromLatin1(name), kind, 32767);
        faturas->open();
        sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    }
    ~World() { sqlite3_close(raw); }

    static void fill(sqlite3 *h) {
        const char *first[] = {"Ana",     "João",   "Mariana",   "José",  "Luíza",   "Carlos",
                               "Juliana", "Pedro",  "Fátima",    "Bruno", "Adriana", "Marcos",
                               "Tatiana", "Rafael", "Conceição", "Diego"};
        const char *last[] = {"Silva", "Santos", "Oliveira", "Souza",  "Pereira", "Lima",
                              "Costa", "Gomes",  "Ribeiro",  "Araújo", "D'Ávila", "Barbosa"};
        std::mt19937 rng(20261215);
        sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt *k = nullptr;
        sqlite3_prepare_v2(h,
                           "INSERT INTO tbchaves (chave, tipo, nome, descricao, cidade) "
                           "VALUES (?1, 'EMAIL', ?2, 'chave de teste', 'São Paulo')",
                           -1, &k, nullptr);
        for (int i = 0; i < kKeys; ++i) {
            const std::string chave = "chave" + std::to_string(i) + "@exemplo.com.br";
            const std::string nome = std::string(first[i % 16]) + " " + last[i % 12];
            sqlite3_bind_text(k, 1, chave.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(k, 2, nome.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(k);
            sqlite3_reset(k);
        }
        sqlite3_finalize(k);
        sqlite3_stmt *f = nullptr;
        sqlite3_prepare_v2(
            h,
            "INSERT INTO tbfaturas (id_chave, nome_cliente, email, telefone, descricao_fatura, "
            "detalhes, identificador, data_emissao, data_vencimento, status, valor) VALUES "
            "(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)",
            -1, &f, nullptr);
        for (int i = 0; i < kInvoices; ++i) {
            const std::string nome = std::string(first[rng() % 16]) + " " + last[rng() % 12];
            const std::string email = "cliente" + std::to_string(rng() % 50000) + "@mail.com";
            const std::string tel = "+55119" + std::to_string(10000000 + rng() % 89999999);
            const std::string desc = "Serviço prestado número " + std::to_string(i % 300);
            char ident[16];
            std::snprintf(ident, sizeof ident, "f%06x", i + 10000);
            char emissao[32], venc[32];
            std::snprintf(emissao, sizeof emissao, "2026-%02d-%02d 10:%02d:00", 1 + i % 12,
                          1 + i % 28, i % 60);
            std::snprintf(venc, sizeof venc, "2026-%02d-%02d 00:00:00", 1 + (i + 1) % 12,
                          1 + i % 28);
            sqlite3_bind_int(f, 1, 1 + int(rng() % kKeys));
            sqlite3_bind_text(f, 2, nome.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(f, 3, email.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(f, 4, tel.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(f, 5, desc.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(f, 6, "", -1, SQLITE_STATIC);
            sqlite3_bind_text(f, 7, ident, -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(f, 8, emissao, -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(f, 9, venc, -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(f, 10, int(rng() % 4));
            sqlite3_bind_double(f, 11, double(rng() % 1000000) / 100.0);
            sqlite3_step(f);
            sqlite3_reset(f);
        }
        sqlite3_finalize(f);
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    }
};

World &world() {
    static World w;
    return w;
}

void reportPeak(benchmark::State &state) {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    state.counters["peak_MB"] = double(u.ru_maxrss) / 1024.0;
}

// Steps a statement to the end reading every column as the data set would (text as UTF-16).
size_t runDirect(sqlite3 *db, const char *sql, const char *bindText = nullptr) {
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    if (bindText)
        sqlite3_bind_text(s, 1, bindText, -1, SQLITE_STATIC);
    size_t rows = 0, bytes = 0;
    const int n = sqlite3_column_count(s);
    while (sqlite3_step(s) == SQLITE_ROW) {
        ++rows;
        for (int c = 0; c < n; ++c) {
            switch (sqlite3_column_type(s, c)) {
            case SQLITE_INTEGER:
                bytes += size_t(sqlite3_column_int64(s, c) & 1);
                break;
            case SQLITE_FLOAT:
                bytes += sqlite3_column_double(s, c) > 0 ? 1 : 0;
                break;
            case SQLITE_TEXT:
                benchmark::DoNotOptimize(sqlite3_column_text16(s, c));
                bytes += size_t(sqlite3_column_bytes16(s, c));
                break;
            default:
                break;
            }
        }
    }
    sqlite3_finalize(s);
    benchmark::DoNotOptimize(bytes);
    return rows;
}

void resetDataSet(db::DataSet &ds) {
    ds.setFiltered(false);
    ds.setFilter(QString());
    ds.setFilterCaseInsensitive(false);
    ds.setIndexFieldNames(QString());
}

// --- open -------------------------------------------------------------------------------------

void BM_Open_DataSet(benchmark::State &state) {
    db::DataSet &ds = *world().faturas;
    resetDataSet(ds);
    for (auto _ : state) {
        state.PauseTiming();
        ds.close();
        state.ResumeTiming();
        ds.open();
        benchmark::DoNotOptimize(ds.recordCount());
    }
    state.counters["rows"] = ds.recordCount();
    reportPeak(state);
}

void BM_Open_Direct(benchmark::State &state) {
    size_t rows = 0;
    for (auto _ : state)
        rows = runDirect(world().raw, "select * from tbfaturas order by id_fatura desc");
    state.counters["rows"] = double(rows);
    reportPeak(state);
}

// --- filter: the invoice list's search plus status ------------------------------------------

void BM_Filter_DataSet(benchmark::State &state) {
    db::DataSet &ds = *world().faturas;
    resetDataSet(ds);
    ds.setFilterCaseInsensitive(true);
    ds.setFilter(kFilter2);
    ds.setFiltered(true);
    for (auto _ : state) {
        ds.setFilter(kFilter);
        state.PauseTiming();
        ds.setFilter(kFilter2);
        state.ResumeTiming();
    }
    ds.setFilter(kFilter);
    state.counters["rows"] = ds.recordCount();
    resetDataSet(ds);
    reportPeak(state);
}

void BM_Filter_Direct(benchmark::State &state) {
    size_t rows = 0;
    for (auto _ : state)
        rows = runDirect(world().raw,
                         "select * from tbfaturas where (nome_cliente LIKE '%ana%' OR email LIKE "
                         "'%ana%' OR telefone LIKE '%ana%') AND (status = 0 OR status = 2) "
                         "order by id_fatura desc");
    state.counters["rows"] = double(rows);
    reportPeak(state);
}

// --- sort ------------------------------------------------------------------------------------

void sortDataSet(benchmark::State &state, const QString &field) {
    db::DataSet &ds = *world().faturas;
    resetDataSet(ds);
    for (auto _ : state) {
        ds.setIndexFieldNames(field);
        state.PauseTiming();
        ds.setIndexFieldNames(QString());
        state.ResumeTiming();
    }
    resetDataSet(ds);
    reportPeak(state);
}

void BM_SortValor_DataSet(benchmark::State &state) {
    sortDataSet(state, u"valor"_s);
}
void BM_SortNome_DataSet(benchmark::State &state) {
    sortDataSet(state, u"nome_cliente"_s);
}

void BM_SortValor_Direct(benchmark::State &state) {
    for (auto _ : state)
        runDirect(world().raw, "select * from tbfaturas order by valor");
    reportPeak(state);
}

void BM_SortNome_Direct(benchmark::State &state) {
    for (auto _ : state)
        runDirect(world().raw, "select * from tbfaturas order by nome_cliente");
    reportPeak(state);
}

// --- locate (the oldest invoice: the last of the list, the worst case) -----------------------

void BM_Locate_DataSet(benchmark::State &state) {
    db::DataSet &ds = *world().faturas;
    resetDataSet(ds);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ds.locate(u"identificador"_s, u"f002710"_s));
        state.PauseTiming();
        ds.first();
        state.ResumeTiming();
    }
    reportPeak(state);
}

void BM_Locate_Direct(benchmark::State &state) {
    for (auto _ : state)
        runDirect(world().raw, "select * from tbfaturas where identificador = ?1", "f002710");
    reportPeak(state);
}

} // namespace

BENCHMARK(BM_Open_DataSet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Open_Direct)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Filter_DataSet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Filter_Direct)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortValor_DataSet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortValor_Direct)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortNome_DataSet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortNome_Direct)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Locate_DataSet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Locate_Direct)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    world();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
