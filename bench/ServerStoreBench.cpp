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

#include <bit>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "basicdata/BasicDataColumns.h"
#include "basicdata/BasicDataDAO.h"
#include "bench/Bench.h"
#include "bench/FullRecord.h"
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

void putBigEndian(char* out, uint64_t value, int length) {
    for (int i = 0; i < length; ++i) out[i] = char(value >> (8 * (length - 1 - i)));
}

uint64_t bigEndian(const char* bytes, int length) {
    uint64_t value = 0;
    for (int i = 0; i < length; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    return value;
}

void raw(benchmark::State& state) {
    FreshDatabase db;
    PGconn* conn = PQconnectdb(db.target().c_str());
    if (PQstatus(conn) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(conn));
    std::string table = "\"";
    table += kBasicDataTable;
    table += '"';
    std::string create = "CREATE TABLE " + table + " (\"id\" integer PRIMARY KEY";
    std::string columns, placeholders = "$1", updates;
    std::vector<Oid> types{23};
    for (size_t i = 0; i < kBasicDataColumns.size(); ++i) {
        const BasicDataColumn& column = kBasicDataColumns[i];
        std::string name = "\"";
        name += column.name;
        name += '"';
        create += ", " + name + (column.real ? " double precision" : " integer");
        columns += ", " + name;
        placeholders += ", $" + std::to_string(i + 2);
        if (i != 0) updates += ", ";
        updates += name;
        updates += " = EXCLUDED.";
        updates += name;
        types.push_back(column.real ? 701 : 23);
    }
    PQclear(PQexec(conn, (create + ")").c_str()));
    const std::string upsert = "INSERT INTO " + table + " (\"id\"" + columns + ") VALUES (" +
                               placeholders + ") ON CONFLICT (\"id\") DO UPDATE SET " + updates;
    const std::string select = "SELECT \"id\"" + columns + " FROM " + table + " WHERE \"id\" = $1";
    PQclear(PQprepare(conn, "write", upsert.c_str(), int(types.size()), types.data()));
    PQclear(PQprepare(conn, "read", select.c_str(), 1, types.data()));

    BasicDataDAO data = grevik_bench::fullySet();
    std::vector<char> bytes(8 * types.size());
    std::vector<const char*> values(types.size());
    std::vector<int> lengths(types.size()), formats(types.size(), 1);
    auto write = [&] {
        putBigEndian(bytes.data(), 1, 4);
        values[0] = bytes.data();
        lengths[0] = 4;
        for (size_t i = 0; i < kBasicDataColumns.size(); ++i) {
            const BasicDataColumn& column = kBasicDataColumns[i];
            char* slot = bytes.data() + 8 * (i + 1);
            if (column.real) {
                putBigEndian(slot, std::bit_cast<uint64_t>(data.*column.real), 8);
                lengths[i + 1] = 8;
            } else {
                putBigEndian(slot, std::bit_cast<uint32_t>(data.*column.integer), 4);
                lengths[i + 1] = 4;
            }
            values[i + 1] = slot;
        }
        PGresult* written = PQexecPrepared(conn, "write", int(types.size()), values.data(),
                                           lengths.data(), formats.data(), 1);
        if (PQresultStatus(written) != PGRES_COMMAND_OK) throw std::runtime_error("upsert");
        PQclear(written);
    };
    write();
    for (auto _ : state) {
        data.LPP = nextLength(data.LPP);
        write();
        PGresult* r =
            PQexecPrepared(conn, "read", 1, values.data(), lengths.data(), formats.data(), 1);
        if (PQntuples(r) != 1) throw std::runtime_error("record not found");
        auto found = std::make_unique<BasicDataDAO>();
        found->ID = int32_t(bigEndian(PQgetvalue(r, 0, 0), 4));
        for (size_t i = 0; i < kBasicDataColumns.size(); ++i) {
            const BasicDataColumn& column = kBasicDataColumns[i];
            const char* value = PQgetvalue(r, 0, int(i + 1));
            if (column.real) {
                found.get()->*column.real = std::bit_cast<double>(bigEndian(value, 8));
            } else {
                found.get()->*column.integer = int32_t(bigEndian(value, 4));
            }
        }
        PQclear(r);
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
