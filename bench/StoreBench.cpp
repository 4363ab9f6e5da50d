// A save of the basic-data record followed by a find of it, on each engine, side by side with the
// same work done with the engine's own client calls: one prepared upsert of the 44 values bound as
// numbers, then one prepared select by id whose values fill a record.
//
// The SQLite runs use a file in the temporary folder. The PostgreSQL runs need a server:
// GREVIK_BENCH_PG (else GREVIK_TEST_PG, as scripts/test.sh sets it) is a libpq key-value string
// without dbname; the benchmark makes the database grevik_bench there and drops it at the end.
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "basicdata/BasicDataColumns.h"
#include "basicdata/BasicDataDAO.h"
#include "bench/RawPostgres.h"
#include "platform/DataStore.h"

namespace {

using namespace QuellarSpace;

BasicDataDAO fullySet(double base) {
    BasicDataDAO data;
    int n = 0;
    for (const BasicDataColumn& column : kBasicDataColumns) {
        ++n;
        // `real` and `integer` are member pointers; a null `real` marks an integer column.
        if (column.real) {
            data.*column.real = base / (n * 7.0 + 0.123);
        } else {
            data.*column.integer = int32_t(base) * n;
        }
    }
    return data;
}

// The process id keeps runs in parallel apart. Within one process the path is the same on every
// call, which is how dropTarget finds the file that freshTarget named.
std::string sqlitePath() {
    return (std::filesystem::temp_directory_path() /
            ("grevik-bench-" + std::to_string(getpid()) + ".db"))
        .string();
}

// The server's connection string without dbname, or empty.
std::string server() {
    // The first variable that is set and not empty wins; an empty one counts as unset.
    for (const char* name : {"GREVIK_BENCH_PG", "GREVIK_TEST_PG"}) {
        if (const char* value = std::getenv(name); value != nullptr && *value != '\0') return value;
    }
    return "";
}

// Connects to the postgres database because PostgreSQL can't drop the database a session is
// connected to. The result is discarded, so a failed statement shows only when the benchmark later
// uses its database.
void adminExec(const std::string& sql) {
    PGconn* conn = PQconnectdb(
        (server() + " dbname=postgres options='-c client_min_messages=warning'").c_str());
    PQclear(PQexec(conn, sql.c_str()));
    PQfinish(conn);
}

// A fresh store for one benchmark: an SQLite file or the server's bench database.
std::string freshTarget(bool onServer) {
    if (!onServer) {
        const std::string path = sqlitePath();
        // A leftover file would already hold the table and make the raw run's CREATE TABLE fail.
        // Removing a file that doesn't exist is no error.
        std::filesystem::remove(path);
        return path;
    }
    // FORCE ends sessions still connected to the database, which would otherwise make the drop
    // fail.
    adminExec("DROP DATABASE IF EXISTS grevik_bench WITH (FORCE)");
    adminExec("CREATE DATABASE grevik_bench");
    return server() + " dbname=grevik_bench";
}

// Call this only after the benchmark has closed its connection or store, since it deletes what
// lies beneath.
void dropTarget(bool onServer) {
    if (onServer) {
        adminExec("DROP DATABASE IF EXISTS grevik_bench WITH (FORCE)");
    } else {
        std::filesystem::remove(sqlitePath());
    }
}

void BM_LibrarySaveFind(benchmark::State& state, bool onServer) {
    // Checked before freshTarget, which would otherwise send its statements to whatever server
    // libpq picks by default.
    if (onServer && server().empty()) {
        state.SkipWithError("no PostgreSQL server: set GREVIK_BENCH_PG");
        return;
    }
    ResultMsg opened = DataStore::open(freshTarget(onServer));
    if (opened.code != 0) {
        state.SkipWithError(opened.message.c_str());
        return;
    }
    double base = 1000.0;
    for (auto _ : state) {
        // The base grows before use, so the first pass saves the values for 1001 and each later
        // pass saves different ones. Building the record is part of the timed work here and in
        // both raw runs.
        BasicDataDAO data = fullySet(base += 1);
        // SkipWithError doesn't leave the loop body: the rest of this pass still runs, and the
        // loop ends after it.
        if (data.save(0).code != 0) state.SkipWithError("save failed");
        BasicDataDAO* found = nullptr;
        BasicDataDAO::FindAll(found);
        std::unique_ptr<BasicDataDAO> owned(found);
        benchmark::DoNotOptimize(found);
    }
    DataStore::close();
    dropTarget(onServer);
}
BENCHMARK_CAPTURE(BM_LibrarySaveFind, sqlite, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LibrarySaveFind, postgresql, true)->Unit(benchmark::kMicrosecond);

// The column list `, "CAWL_49", ...` in column-table order.
std::string columnList() {
    std::string list;
    for (const BasicDataColumn& column : kBasicDataColumns) {
        // Each name brings its own leading comma, so the list can follow "id" directly in both the
        // INSERT and the SELECT.
        list += ", \"" + std::string(column.name) + "\"";
    }
    return list;
}

void BM_RawSqliteSaveFind(benchmark::State& state) {
    const std::string path = freshTarget(false);
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    std::string create = "CREATE TABLE T_BasicData_1 (\"id\" INTEGER PRIMARY KEY";
    // Parameter 1 is the id, so the column at index i takes parameter i + 2: index 0 is ?2 and
    // index 43 is ?45. The binding loop below counts the same way.
    std::string placeholders = "?1";
    for (size_t i = 0; i < kBasicDataColumns.size(); ++i) {
        const BasicDataColumn& column = kBasicDataColumns[i];
        create += ", \"" + std::string(column.name) + "\"" + (column.real ? " REAL" : " INTEGER");
        placeholders += ", ?" + std::to_string(i + 2);
    }
    sqlite3_exec(db, (create + ")").c_str(), nullptr, nullptr, nullptr);
    const std::string upsert = "INSERT OR REPLACE INTO T_BasicData_1 (\"id\"" + columnList() +
                               ") VALUES (" + placeholders + ")";
    const std::string select = "SELECT \"id\"" + columnList() + " FROM T_BasicData_1 WHERE id = ?1";
    sqlite3_stmt *begin, *commit, *write, *read;
    // All four statements are compiled once, outside the timing, and after CREATE TABLE, since
    // SQLite resolves table and column names while preparing.
    sqlite3_prepare_v2(db, "BEGIN IMMEDIATE", -1, &begin, nullptr);
    sqlite3_prepare_v2(db, "COMMIT", -1, &commit, nullptr);
    sqlite3_prepare_v2(db, upsert.c_str(), -1, &write, nullptr);
    sqlite3_prepare_v2(db, select.c_str(), -1, &read, nullptr);
    double base = 1000.0;
    for (auto _ : state) {
        const BasicDataDAO data = fullySet(base += 1);
        // IMMEDIATE takes the write lock at the start of the transaction instead of at the first
        // write.
        sqlite3_step(begin);
        sqlite3_reset(begin);
        // The id is always 1, so each upsert replaces the same row and the table never grows.
        sqlite3_bind_int(write, 1, 1);
        for (size_t i = 0; i < kBasicDataColumns.size(); ++i) {
            const BasicDataColumn& column = kBasicDataColumns[i];
            if (column.real) {
                sqlite3_bind_double(write, int(i + 2), data.*column.real);
            } else {
                sqlite3_bind_int(write, int(i + 2), data.*column.integer);
            }
        }
        if (sqlite3_step(write) != SQLITE_DONE) state.SkipWithError("upsert failed");
        // SQLite refuses new bindings on a statement that was stepped and not reset, so the next
        // pass depends on this.
        sqlite3_reset(write);
        sqlite3_step(commit);
        sqlite3_reset(commit);

        auto found = std::make_unique<BasicDataDAO>();
        sqlite3_bind_int(read, 1, 1);
        if (sqlite3_step(read) == SQLITE_ROW) {
            found->ID = sqlite3_column_int(read, 0);
            // Result columns count from 0 and parameters from 1, so index i is read from column i
            // + 1 though it was bound as i + 2.
            for (size_t i = 0; i < kBasicDataColumns.size(); ++i) {
                const BasicDataColumn& column = kBasicDataColumns[i];
                if (column.real) {
                    found.get()->*column.real = sqlite3_column_double(read, int(i + 1));
                } else {
                    found.get()->*column.integer = sqlite3_column_int(read, int(i + 1));
                }
            }
        }
        // The select stopped on its row and is still active; the reset ends the read and lets the
        // id be bound again.
        sqlite3_reset(read);
        benchmark::DoNotOptimize(found.get());
    }
    // Statements go first: sqlite3_close refuses to close a connection that still has any.
    for (sqlite3_stmt* s : {begin, commit, write, read}) sqlite3_finalize(s);
    sqlite3_close(db);
    dropTarget(false);
}
BENCHMARK(BM_RawSqliteSaveFind)->Unit(benchmark::kMicrosecond);

void BM_RawPostgresSaveFind(benchmark::State& state) {
    if (server().empty()) {
        state.SkipWithError("no PostgreSQL server: set GREVIK_BENCH_PG");
        return;
    }
    PGconn* conn = PQconnectdb(freshTarget(true).c_str());
    // Needs the freshly made database, because the constructor creates the table. The object has
    // no destructor work on the connection, so PQfinish may come before it goes out of scope.
    grevik_bench::RawBasicDataStatements statements(conn);
    double base = 1000.0;
    for (auto _ : state) {
        // No BEGIN or COMMIT is sent, so the server commits each upsert by itself. The write must
        // come before the read, which reuses the id parameter that write sets.
        if (!statements.write(fullySet(base += 1))) state.SkipWithError("upsert failed");
        auto found = statements.read();
        benchmark::DoNotOptimize(found.get());
    }
    PQfinish(conn);
    dropTarget(true);
}
BENCHMARK(BM_RawPostgresSaveFind)->Unit(benchmark::kMicrosecond);

}  // namespace
