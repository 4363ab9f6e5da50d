// A find by id in a table of 100,000 records beside the same find in a table of one record, both
// on SQLite files that the benchmark fills with raw statements before the store opens them.
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "basicdata/BasicDataColumns.h"
#include "basicdata/BasicDataDAO.h"
#include "bench/Bench.h"
#include "bench/FullRecord.h"
#include "platform/DataStore.h"

namespace {

using namespace QuellarSpace;

constexpr int kManyRows = 100000;

// A file of `rows` basic-data records with ids 1 to `rows`, removed at the end of the benchmark.
class FilledFile {
public:
    // The name holds the row count and the process id, so the large and the small table, and two
    // runs at the same time, get different files.
    explicit FilledFile(int rows)
        : path_(std::filesystem::temp_directory_path() /
                ("grevik_bench_rows_" + std::to_string(rows) + "_" + std::to_string(getpid()) +
                 ".db")) {
        // A file left by an ended run with the same process id would make CREATE TABLE fail and
        // its ids collide with the new ones; removing a file that does not exist is no error.
        std::filesystem::remove(path_);
        sqlite3* db = nullptr;
        if (sqlite3_open(path_.string().c_str(), &db) != SQLITE_OK)
            throw std::runtime_error("open");
        std::string create =
            "CREATE TABLE \"" + std::string(kBasicDataTable) + "\" (\"id\" INTEGER PRIMARY KEY";
        std::string columns = "\"id\"", values = "?1";
        // Parameter ?1 is the id, so the first column takes ?2. The binding loop below counts in
        // the same way, and both must walk the columns in the same order.
        int index = 1;
        for (const BasicDataColumn& column : kBasicDataColumns) {
            create += ", \"" + std::string(column.name) + (column.real ? "\" REAL" : "\" INTEGER");
            columns += ", \"" + std::string(column.name) + "\"";
            values += ", ?" + std::to_string(++index);
        }
        sqlite3_exec(db, (create + ")").c_str(), nullptr, nullptr, nullptr);
        // One transaction holds all the inserts; without it SQLite would commit each row by
        // itself, which is far slower for 100,000 rows.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        const std::string sql = "INSERT INTO \"" + std::string(kBasicDataTable) + "\" (" + columns +
                                ") VALUES (" + values + ")";
        sqlite3_prepare_v2(db, sql.c_str(), -1, &insert, nullptr);
        const BasicDataDAO data = grevik_bench::fullySet();
        for (int id = 1; id <= rows; ++id) {
            sqlite3_bind_int(insert, 1, id);
            index = 1;
            for (const BasicDataColumn& column : kBasicDataColumns) {
                if (column.real) {
                    // Adding the id makes the real values differ from row to row, while the
                    // integer values are the same in each.
                    sqlite3_bind_double(insert, ++index, data.*column.real + id);
                } else {
                    sqlite3_bind_int(insert, ++index, data.*column.integer);
                }
            }
            if (sqlite3_step(insert) != SQLITE_DONE) throw std::runtime_error("insert");
            // A stepped statement must be reset before its parameters can be bound again for the
            // next id.
            sqlite3_reset(insert);
        }
        // The statement goes before the connection, because sqlite3_close refuses to close one
        // with unfinalized statements.
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    ~FilledFile() { std::filesystem::remove(path_); }
    std::string path() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

void findIn(benchmark::State& state, int rows) {
    FilledFile file(rows);
    if (DataStore::open(file.path()).code != 0) throw std::runtime_error("cannot open");
    // The middle id: 50,000 of 100,000 rows, and 1 in the table of one row, so the record exists
    // in both.
    const int32_t id = (rows + 1) / 2;
    for (auto _ : state) {
        BasicDataDAO* found = nullptr;
        BasicDataDAO::FindByID(id, found);
        if (found == nullptr) throw std::runtime_error("record not found");
        benchmark::DoNotOptimize(found->LPP);
        // The caller owns the record, so each iteration frees it, and the time measured includes
        // that.
        delete found;
    }
    DataStore::close();
}

// Initialising this constant registers both contenders; the returned 0 only gives it a value.
const int kRegistered = [] {
    const std::string work = "find by id, 100,000 rows vs 1 row";
    grevik_bench::contender(work, grevik_bench::kLibrary,
                            [](benchmark::State& s) { findIn(s, kManyRows); });
    grevik_bench::contender(work, "library, table of one row",
                            [](benchmark::State& s) { findIn(s, 1); });
    return 0;
}();

}  // namespace
