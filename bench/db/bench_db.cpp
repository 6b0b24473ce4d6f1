// The data-access layer over an invoice table of 100 000 rows and 1 000 keys, each operation
// beside the single SQL statement that does the same work directly on the SQLite C API.
#include "db/Connection.h"
#include "db/DataSet.h"
#include "massa_faturas.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <memory>
#include <random>

using namespace Qt::StringLiterals;

namespace {

using massa::kInvoices;
using massa::kKeys;

// BM_Open_Direct repeats this statement as a literal; change both together or the pair no longer
// compares like with like.
const QString kSelect = u"select * from tbfaturas order by id_fatura desc"_s;
// The same condition as the WHERE clause of BM_Filter_Direct. In the generated rows "ana" occurs
// in 5 of the 16 first names and two of the four statuses pass, so about 5/32 of the table, some
// 15 600 rows, is kept.
const QString kFilter = u"(nome_cliente LIKE '%ana%' OR email LIKE '%ana%' OR telefone LIKE "
                        "'%ana%') AND (status = 0 OR status = 2)"_s;
// Alternates with kFilter, so that each timed setFilter gets a text different from the one in
// force.
const QString kFilter2 = u"(nome_cliente LIKE '%silva%' OR email LIKE '%silva%' OR telefone "
                         "LIKE '%silva%') AND (status = 0 OR status = 2)"_s;

// Holds the filled database and two ways into it: the data set over conn, and raw. Member order
// matters: destruction runs backwards, so faturas goes before the connection it points to, and the
// folder goes last.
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
        // Tables and rows are in place before the data set or the second connection opens, so both
        // see the whole table from the start.
        massa::criarTabelas(h);
        massa::preencher(h);
        faturas = std::make_unique<db::DataSet>(&conn);
        faturas->setSql(kSelect);
        using K = db::FieldKind;
        // The 13 fields follow the column order of tbfaturas and are declared before the data set
        // is opened.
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
        // Opened without SQLITE_OPEN_CREATE, so a wrong path gives an error and not a new, empty
        // database.
        sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    }
    // raw is closed here, before the members' destructors remove the folder. runDirect finalizes
    // its statements, so none is left to keep the connection busy.
    ~World() { sqlite3_close(raw); }
};

// Built on the first call and then shared by every benchmark, so what one does to the data set is
// seen by the next.
World &world() {
    static World w;
    return w;
}

// Linux gives ru_maxrss in kilobytes, so 204 800 becomes 200 MB. It is the high-water mark of the
// whole process and never falls: a benchmark's figure includes the peaks of those run before it.
// Run one alone with --benchmark_filter to compare peaks.
void reportPeak(benchmark::State &state) {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    state.counters["peak_MB"] = double(u.ru_maxrss) / 1024.0;
}

// Steps a statement to the end reading every column as the data set would (text as UTF-16).
size_t runDirect(sqlite3 *db, const char *sql, const char *bindText = nullptr) {
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    // SQLITE_STATIC makes no copy, so bindText must stay valid until the statement is finalized;
    // the caller passes a literal.
    if (bindText)
        sqlite3_bind_text(s, 1, bindText, -1, SQLITE_STATIC);
    // bytes only gives the values read a use, so that the compiler can't drop the reads; it isn't
    // a true size, since a number adds at most 1.
    size_t rows = 0, bytes = 0;
    const int n = sqlite3_column_count(s);
    while (sqlite3_step(s) == SQLITE_ROW) {
        ++rows;
        for (int c = 0; c < n; ++c) {
            // The type is asked before any read, because a converting read makes a later
            // sqlite3_column_type undefined. NULL columns fall to the default and add nothing.
            switch (sqlite3_column_type(s, c)) {
            case SQLITE_INTEGER:
                bytes += size_t(sqlite3_column_int64(s, c) & 1);
                break;
            case SQLITE_FLOAT:
                bytes += sqlite3_column_double(s, c) > 0 ? 1 : 0;
                break;
            case SQLITE_TEXT:
                benchmark::DoNotOptimize(sqlite3_column_text16(s, c));
                // Asked after column_text16, so the text is already UTF-16 and the length needs no
                // second conversion.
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

// Every data set benchmark starts from here, since they share one object; those that filter or
// sort also call it at the end. It leaves the data set open or closed as it was.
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
        // Closing is kept out of the time, so the figure covers only the open and the record
        // count.
        state.PauseTiming();
        ds.close();
        state.ResumeTiming();
        ds.open();
        benchmark::DoNotOptimize(ds.recordCount());
    }
    // Both halves of the pair report their rows, so a difference in the work done shows at once.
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
    // SQLite's LIKE ignores the case of ASCII letters by default; this asks the same of the data
    // set, so that "Ana" matches '%ana%'.
    ds.setFilterCaseInsensitive(true);
    // The other filter is in force before the loop, so the first timed change is like all the
    // later ones.
    ds.setFilter(kFilter2);
    ds.setFiltered(true);
    for (auto _ : state) {
        ds.setFilter(kFilter);
        state.PauseTiming();
        ds.setFilter(kFilter2);
        state.ResumeTiming();
    }
    // The loop ends with kFilter2 in force, so the timed filter is set once more to count its own
    // rows.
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
    // Times setting the sort field on the open data set. The order is cleared again with the clock
    // stopped, so each iteration sorts from the same starting order.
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

// The direct side runs the whole query again and reads every row in sorted order, so its time
// includes reading the table as well as the sort.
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
        // "f002710" is hexadecimal for 10 000, the identifier of the first row inserted; with the
        // newest first, it comes last.
        benchmark::DoNotOptimize(ds.locate(u"identificador"_s, u"f002710"_s));
        state.PauseTiming();
        // Puts the cursor back at the top, untimed, so that every search begins from the same
        // record.
        ds.first();
        state.ResumeTiming();
    }
    reportPeak(state);
}

// The tables made here have no index on identificador, so SQLite scans all 100 000 rows to return
// the single match.
void BM_Locate_Direct(benchmark::State &state) {
    for (auto _ : state)
        runDirect(world().raw, "select * from tbfaturas where identificador = ?1", "f002710");
    reportPeak(state);
}

} // namespace

// Each data set benchmark is registered just before its direct twin, so the two figures stand
// together in the report.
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
    // Builds the database now, so that filling it doesn't fall within the first benchmark that
    // asks for it.
    world();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
