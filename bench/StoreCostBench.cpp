// The store's per-call cost on SQLite: BasicDataDAO::save and FindByID through the common data
// library, against the same row written and read with raw SQLite statements, on an in-memory
// database and on a file. Both sides store the same 44 values under the same id in the same table
// layout, and the raw reads fill a BasicDataDAO, as FindByID does.
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "basicdata/BasicDataColumns.h"
#include "basicdata/BasicDataDAO.h"
#include "bench/Bench.h"
#include "bench/FullRecord.h"
#include "platform/DataStore.h"

using namespace QuellarSpace;
using grevik_bench::contender;

namespace {

using grevik_bench::fullySet;

// Every save changes a value: SQLite writes nothing, and syncs nothing, for a row updated with
// the very values it holds.
double nextLength(double length) { return length == 182.5 ? 182.25 : 182.5; }

// Wraps an SQL identifier in double quotes. Quotes inside the name aren't doubled, so it must
// contain none.
std::string quoted(std::string_view name) {
    std::string result;
    result.reserve(name.size() + 2);
    result += '"';
    result += name;
    result += '"';
    return result;
}

// A database file of this process's own, removed with its journal when done.
class TempFile {
public:
    explicit TempFile(const char* tag)
        : path_(std::filesystem::temp_directory_path() /
                ("grevik_bench_" + std::string(tag) + "_" + std::to_string(getpid()) + ".db")) {
        // Clears what an earlier process with the same id may have left, so the store starts
        // without old tables.
        remove();
    }
    ~TempFile() { remove(); }
    std::string path() const { return path_.string(); }

private:
    void remove() {
        // The error_code overloads report a missing file or a failure without throwing, which
        // matters because the destructor calls this too.
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
        std::filesystem::remove(path_.string() + "-journal", ignored);
    }
    std::filesystem::path path_;
};

// ---- The library ----

// Opens the store at `path` for one benchmark and stores the record once, so that every timed
// save replaces it and every find finds it.
class LibraryStore {
public:
    // The first save runs before the timed loop, so find has a record even in the benchmark that
    // never saves.
    explicit LibraryStore(const std::string& path) {
        if (DataStore::open(path).code != 0) throw std::runtime_error("cannot open " + path);
        if (data_.save(0).code != 0) throw std::runtime_error("cannot save");
    }
    // open and close act on DataStore itself and not on an object held here, so keep one
    // LibraryStore alive at a time.
    ~LibraryStore() { DataStore::close(); }

    void save() {
        // LPP alternates between 182.5 and 182.25. Both are exact in binary, so nextLength can
        // compare with ==.
        data_.LPP = nextLength(data_.LPP);
        if (data_.save(0).code != 0) throw std::runtime_error("cannot save");
    }
    void find() {
        BasicDataDAO* found = nullptr;
        BasicDataDAO::FindByID(data_.ID, found);
        if (found == nullptr) throw std::runtime_error("record not found");
        benchmark::DoNotOptimize(found->LPP);
        // The caller owns the record that FindByID hands back, so its deletion is part of each
        // timed find.
        delete found;
    }

private:
    BasicDataDAO data_ = fullySet();
};

// ---- Raw SQLite ----

class RawStore {
public:
    // Expects an empty database, since CREATE TABLE fails if the table exists. The order matters:
    // the table must exist before the statements are prepared, and they must be ready before the
    // first save.
    explicit RawStore(const std::string& path) {
        if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) throw std::runtime_error("open");
        std::string create =
            "CREATE TABLE " + quoted(kBasicDataTable) + " (\"id\" INTEGER PRIMARY KEY";
        std::string columns = "\"id\"", values = "?1";
        int index = 1;
        for (const BasicDataColumn& column : kBasicDataColumns) {
            create += ", " + quoted(column.name) + (column.real ? " REAL" : " INTEGER");
            columns += ", " + quoted(column.name);
            values += ", ?";
            // The id has ?1, and the index grows before use, so the first column gets ?2.
            values += std::to_string(++index);
        }
        exec(create + ")");
        insertSql_ = "INSERT OR REPLACE INTO " + quoted(kBasicDataTable) + " (" + columns +
                     ") VALUES (" + values + ")";
        // The star returns columns in the order the table was created with: id, then the column
        // table's order. The find helper reads by position and relies on that.
        selectSql_ = "SELECT * FROM " + quoted(kBasicDataTable) + " WHERE \"id\" = ?1";
        insert_ = prepare(insertSql_);
        select_ = prepare(selectSql_);
        // Stores the row once, so a benchmark that only finds has something to read.
        save(insert_);
    }
    ~RawStore() {
        // Both statements must be finalized before the connection can close.
        sqlite3_finalize(insert_);
        sqlite3_finalize(select_);
        sqlite3_close(db_);
    }

    // Times binding and running alone, as the statement was compiled in the constructor.
    void savePrepared() {
        data_.LPP = nextLength(data_.LPP);
        save(insert_);
    }
    void findPrepared() { find(select_); }
    // Compiles and finalizes the statement on each call, so the difference from savePrepared is
    // the cost of preparing.
    void savePerCall() {
        data_.LPP = nextLength(data_.LPP);
        sqlite3_stmt* s = prepare(insertSql_);
        save(s);
        sqlite3_finalize(s);
    }
    void findPerCall() {
        sqlite3_stmt* s = prepare(selectSql_);
        find(s);
        sqlite3_finalize(s);
    }

private:
    void exec(const std::string& sql) {
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
    }
    // Returns a statement that the caller must finalize.
    sqlite3_stmt* prepare(const std::string& sql) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), int(sql.size()), &s, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
        return s;
    }
    // Runs outside any explicit transaction, so SQLite commits each call by itself. On a file,
    // every save thus pays for a whole commit.
    void save(sqlite3_stmt* s) {
        sqlite3_bind_int(s, 1, 1);
        int index = 1;
        for (const BasicDataColumn& column : kBasicDataColumns) {
            if (column.real) {
                // The index is raised before use: 1 belongs to the id, so the first column binds
                // parameter 2 and the 44th parameter 45, matching the placeholders made in the
                // constructor.
                sqlite3_bind_double(s, ++index, data_.*column.real);
            } else {
                sqlite3_bind_int(s, ++index, data_.*column.integer);
            }
        }
        if (sqlite3_step(s) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db_));
        // Makes the statement ready for the next bindings, which SQLite rejects until it is reset.
        sqlite3_reset(s);
    }
    void find(sqlite3_stmt* s) {
        sqlite3_bind_int(s, 1, 1);
        if (sqlite3_step(s) != SQLITE_ROW) throw std::runtime_error("record not found");
        auto found = std::make_unique<BasicDataDAO>();
        found->ID = sqlite3_column_int(s, 0);
        // Result column 0 is the id, so the first raise gives column 1.
        int index = 0;
        for (const BasicDataColumn& column : kBasicDataColumns) {
            if (column.real) {
                (*found).*column.real = sqlite3_column_double(s, ++index);
            } else {
                (*found).*column.integer = sqlite3_column_int(s, ++index);
            }
        }
        // Ends the read, which still stands on its row, so no read lock is held into the next
        // save.
        sqlite3_reset(s);
        benchmark::DoNotOptimize(found->LPP);
    }

    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    sqlite3_stmt* select_ = nullptr;
    // Kept for the per-call forms, which compile the same texts anew.
    std::string insertSql_, selectSql_;
    BasicDataDAO data_ = fullySet();
};

using RawStep = void (*)(RawStore&);
// One raw variant: the label it is listed under and the step that each iteration runs. The body is
// a plain function pointer, so only lambdas without captures fit.
struct RawForm {
    const char* who;
    RawStep body;
};

// Registers the library and the raw forms of one piece of work on one kind of database.
template <typename Library>
void work(const std::string& name, bool file, Library library, const std::vector<RawForm>& raw) {
    const char* tag = file ? "file" : "memory";
    auto* b = contender(name, grevik_bench::kLibrary, [=](benchmark::State& s) {
        // The file is declared before the store, so it is destroyed after it: the store closes
        // first, then the file is deleted. For an in-memory run the path goes unused. Opening and
        // closing stay outside the timed loop.
        TempFile temp(tag);
        LibraryStore store(file ? temp.path() : ":memory:");
        for (auto _ : s) library(store);
    });
    // File runs are measured by wall clock, because CPU time would leave out the waits for the
    // disk.
    if (file) b->UseRealTime();
    for (const RawForm& form : raw) {
        // The benchmark runs after this function has returned and `raw` may be gone, so the
        // closure keeps its own copy of the function pointer.
        auto* r = contender(name, form.who, [=, body = form.body](benchmark::State& s) {
            TempFile temp("raw");
            RawStore store(file ? temp.path() : ":memory:");
            for (auto _ : s) body(store);
        });
        if (file) r->UseRealTime();
    }
}

// Registration happens while this constant is initialized, before main runs; the value 0 has no
// use of its own.
const int kRegistered = [] {
    const RawForm savePrepared{"raw, prepared once", [](RawStore& r) { r.savePrepared(); }};
    const RawForm findPrepared{"raw, prepared once", [](RawStore& r) { r.findPrepared(); }};
    const RawForm bothPrepared{"raw, prepared once", [](RawStore& r) {
                                   r.savePrepared();
                                   r.findPrepared();
                               }};
    const RawForm savePerCall{"raw, prepared per call", [](RawStore& r) { r.savePerCall(); }};
    const RawForm findPerCall{"raw, prepared per call", [](RawStore& r) { r.findPerCall(); }};
    auto save = [](LibraryStore& l) { l.save(); };
    auto find = [](LibraryStore& l) { l.find(); };
    auto both = [](LibraryStore& l) {
        l.save();
        l.find();
    };
    // Each pass registers three contenders for save, three for find and two for both together, so
    // the two passes make 16.
    for (bool file : {false, true}) {
        const std::string on = file ? ", SQLite file" : ", in-memory SQLite";
        work("save" + on, file, save, std::vector<RawForm>{savePrepared, savePerCall});
        work("find by id" + on, file, find, std::vector<RawForm>{findPrepared, findPerCall});
        work("save then find" + on, file, both, std::vector<RawForm>{bothPrepared});
    }
    return 0;
}();

}  // namespace
