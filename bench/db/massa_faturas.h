/*
 * Creates the two tables and fills them with repeatable rows, working on a bare SQLite handle that
 * the caller opens and closes. The tables must exist before preencher runs, because its INSERT
 * statements are prepared against them. It writes the keys first and then the invoices, which
 * refer to the keys by number, all in one transaction. Part of each invoice follows from its row
 * number and the rest from a single random generator.
 */
#pragma once

// The benchmarks' invoice database: 1 000 keys and 100 000 invoices with names, e-mails,
// telephones, dates, statuses and amounts spread as a busy small business would have them.
// The same rows every run (fixed seed), so figures compare across runs and programs.

#include <sqlite3.h>

#include <cstdio>
#include <random>
#include <string>

namespace massa {

inline constexpr int kInvoices = 100000;
// Also the upper bound of the id_chave drawn for each invoice.
inline constexpr int kKeys = 1000;

inline constexpr const char *kCreateChaves =
    "CREATE TABLE IF NOT EXISTS tbchaves ( id_chave INTEGER PRIMARY KEY AUTOINCREMENT,  chave "
    "VARCHAR UNIQUE,  tipo VARCHAR,  nome VARCHAR,  descricao VARCHAR,  cidade VARCHAR )";
inline constexpr const char *kCreateFaturas =
    "CREATE TABLE IF NOT EXISTS tbfaturas ( id_fatura INTEGER PRIMARY KEY AUTOINCREMENT,  "
    "id_unico VARCHAR,  id_chave INTEGER,  nome_cliente VARCHAR,  email VARCHAR,  telefone "
    "VARCHAR,  descricao_fatura VARCHAR,  detalhes VARCHAR,  identificador VARCHAR,  "
    "data_emissao DATETIME,  data_vencimento DATETIME,  status INTEGER DEFAULT 0,  valor REAL )";

// Creates both tables (as the program does) and fills them in one transaction.
inline void criarTabelas(sqlite3 *h) {
    // IF NOT EXISTS leaves a table that is already there, and its rows, untouched.
    sqlite3_exec(h, kCreateChaves, nullptr, nullptr, nullptr);
    sqlite3_exec(h, kCreateFaturas, nullptr, nullptr, nullptr);
}

// Expects tables that have never held rows: the invoices point to ids 1 to 1 000, which
// AUTOINCREMENT hands out only from a fresh start.
inline void preencher(sqlite3 *h) {
    // The 16 first names and 12 last names must match the moduli used below; a shorter list would
    // be read past its end.
    const char *first[] = {"Ana",     "João",   "Mariana",   "José",  "Luíza",   "Carlos",
                           "Juliana", "Pedro",  "Fátima",    "Bruno", "Adriana", "Marcos",
                           "Tatiana", "Rafael", "Conceição", "Diego"};
    const char *last[] = {"Silva", "Santos", "Oliveira", "Souza",  "Pereira", "Lima",
                          "Costa", "Gomes",  "Ribeiro",  "Araújo", "D'Ávila", "Barbosa"};
    // All random columns draw from this one sequence, so adding, removing or moving a draw changes
    // every later value.
    std::mt19937 rng(20261215);
    // Without the transaction each INSERT would be committed on its own, which is far slower for
    // 101 000 rows.
    sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *k = nullptr;
    sqlite3_prepare_v2(h,
                       "INSERT INTO tbchaves (chave, tipo, nome, descricao, cidade) "
                       "VALUES (?1, 'EMAIL', ?2, 'chave de teste', 'São Paulo')",
                       -1, &k, nullptr);
    for (int i = 0; i < kKeys; ++i) {
        const std::string chave = "chave" + std::to_string(i) + "@exemplo.com.br";
        // Key 17 takes first[1] and last[5], "João Lima"; the pairs repeat every 48 keys.
        const std::string nome = std::string(first[i % 16]) + " " + last[i % 12];
        sqlite3_bind_text(k, 1, chave.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(k, 2, nome.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(k);
        // Makes the statement ready to run again; its old bindings stay, but each pass replaces
        // them all.
        sqlite3_reset(k);
    }
    sqlite3_finalize(k);
    sqlite3_stmt *f = nullptr;
    // id_unico isn't in the list, so it stays NULL.
    sqlite3_prepare_v2(
        h,
        "INSERT INTO tbfaturas (id_chave, nome_cliente, email, telefone, descricao_fatura, "
        "detalhes, identificador, data_emissao, data_vencimento, status, valor) VALUES "
        "(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)",
        -1, &f, nullptr);
    for (int i = 0; i < kInvoices; ++i) {
        const std::string nome = std::string(first[rng() % 16]) + " " + last[rng() % 12];
        const std::string email = "cliente" + std::to_string(rng() % 50000) + "@mail.com";
        // The sum runs from 10 000 000 to 99 999 998, so there are always eight digits after the
        // prefix.
        const std::string tel = "+55119" + std::to_string(10000000 + rng() % 89999999);
        const std::string desc = "Serviço prestado número " + std::to_string(i % 300);
        char ident[16];
        // Unique for each row: i = 0 gives "f002710" and i = 99 999 gives "f01adaf". The locate
        // benchmarks search for the first, so the offset can't change alone.
        std::snprintf(ident, sizeof ident, "f%06x", i + 10000);
        char emissao[32], venc[32];
        // Days stop at 28, so the date is valid in every month. For i = 30 the issue is
        // "2026-07-03 10:30:00" and the due date below is "2026-08-03 00:00:00".
        std::snprintf(emissao, sizeof emissao, "2026-%02d-%02d 10:%02d:00", 1 + i % 12, 1 + i % 28,
                      i % 60);
        std::snprintf(venc, sizeof venc, "2026-%02d-%02d 00:00:00", 1 + (i + 1) % 12, 1 + i % 28);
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
        // Whole cents divided by 100, from 0.00 to 9 999.99.
        sqlite3_bind_double(f, 11, double(rng() % 1000000) / 100.0);
        sqlite3_step(f);
        sqlite3_reset(f);
    }
    sqlite3_finalize(f);
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
}

} // namespace massa
