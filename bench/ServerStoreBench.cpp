// A save of the basic-data record followed by a find of it on a PostgreSQL server over a Unix
// socket: BasicDataDAO::save and FindByID through the store, beside one prepared upsert of the 44
// values bound in binary and one prepared select by id whose values fill a record, as a host
// would write them with libpq alone. Every save changes a value.
//
// The server: GREVIK_BENCH_PG, else GREVIK_TEST_PG (scripts/bench.sh starts one of its own), a
// libpq key-value string without dbname; the benchmark makes the database grevik_bench_<pid> there
// and drops it at the end.
#include <libpq-fe.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "basicdata/BasicDataColumns.h"
#include "basicdata/BasicDataDAO.h"
#include "bench/Bench.h"
#include "bench/FullRecord.h"
#include "bench/RawPostgres.h"
#include "platform/DataStore.h"

namespace {

using namespace QuellarSpace;

std::string server() {
    for (const char* name : {"GREVIK_BENCH_PG", "GREVIK_TEST_PG"}) {
        if (const char* value = std::getenv(name); value != nullptr && *value != '\0') return value;
    }
    return "";
}

std::string database() { return "grevik_bench_" + std::to_string(getpid()); }

void admin(const std::string& sql) {
    PGconn* conn = PQconnectdb(
        (server() + " dbname=postgres options='-c client_min_messages=warning'").c_str());
    PQclear(PQexec(conn, sql.c_str()));
    PQfinish(conn);
}

// A fresh database for one benchmark, dropped when it ends.
class FreshDatabase {
public:
    FreshDatabase() {
        admin("DROP DATABASE IF EXISTS " + database() + " WITH (FORCE)");
        admin("CREATE DATABASE " + database());
    }
    ~FreshDatabase() { admin("DROP DATABASE IF EXISTS " + database() + " WITH (FORCE)"); }
    std::string target() const { return server() + " dbname=" + database(); }
};

double nextLength(double length) { return length == 182.5 ? 182.25 : 182.5; }

void library(benchmark::State& state) {
    FreshDatabase db;
    if (DataStore::open(db.target()).code != 0) throw std::runtime_error("cannot open");
    BasicDataDAO data = grevik_bench::fullySet();
    if (data.save(0).code != 0) throw std::runtime_error("cannot save");
    for (auto _ : state) {
        data.LPP = nextLength(data.LPP);
        if (data.save(0).code != 0) throw std::runtime_error("cannot save");
        BasicDataDAO* found = nullptr;
        BasicDataDAO::FindByID(data.ID, found);
        if (found == nullptr) throw std::runtime_error("record not found");
        benchmark::DoNotOptimize(found->LPP);
        delete found;
    }
    DataStore::close();
}

void raw(benchmark::State& state) {
    FreshDatabase db;
    PGconn* conn = PQconnectdb(db.target().c_str());
    if (PQstatus(conn) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(conn));
    grevik_bench::RawBasicDataStatements statements(conn);
    BasicDataDAO data = grevik_bench::fullySet();
    if (!statements.write(data)) throw std::runtime_error("upsert");
    for (auto _ : state) {
        data.LPP = nextLength(data.LPP);
        if (!statements.write(data)) throw std::runtime_error("upsert");
        auto found = statements.read();
        if (found == nullptr) throw std::runtime_error("record not found");
        benchmark::DoNotOptimize(found->LPP);
    }
    PQfinish(conn);
}

const int kRegistered = [] {
    if (server().empty()) return 0;  // bench.sh always names one; a bare run leaves the work out
    const std::string work = "save then find, PostgreSQL over a Unix socket";
    grevik_bench::contender(work, grevik_bench::kLibrary, library)->UseRealTime();
    grevik_bench::contender(work, "raw prepared statements", raw)->UseRealTime();
    return 0;
}();

}  // namespace
