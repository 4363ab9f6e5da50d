// A test fixture that runs each test on a fresh store of each engine: a new SQLite file, or a new
// database on the PostgreSQL server named by GREVIK_TEST_PG (a libpq key-value string without
// dbname, which scripts/test.sh sets for the server it starts). The store is removed afterwards.
// `rows` reads the store back through a connection of the test's own.
//
// Suites derived from it are instantiated for both engines with GREVIK_ON_EACH_ENGINE(Suite).
#pragma once

#include <sqlite3.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#ifdef GREVIK_TEST_POSTGRESQL
#include <libpq-fe.h>
#endif

#include "platform/DataStore.h"

namespace QuellarSpace {

enum class StoreEngine { sqlite, postgresql };

inline void PrintTo(StoreEngine engine, std::ostream* out) {
    *out << (engine == StoreEngine::sqlite ? "sqlite" : "postgresql");
}

using Rows = std::vector<std::vector<std::string>>;

// The PostgreSQL server of the tests, through libpq.
namespace testserver {

// The server's connection string without dbname; empty, with `why` set, when there is none.
inline std::string base(std::string& why) {
#ifdef GREVIK_TEST_POSTGRESQL
    const char* base = std::getenv("GREVIK_TEST_PG");
    if (base == nullptr || *base == '\0') {
        why = "GREVIK_TEST_PG names no PostgreSQL server (scripts/test.sh starts one)";
        return "";
    }
    return base;
#else
    why = "this build has no PostgreSQL engine (libpq was not found)";
    return "";
#endif
}

// The rows of `sql` on the database that `target` names, each value as the server's text.
inline Rows query(const std::string& target, const std::string& sql) {
    Rows result;
#ifdef GREVIK_TEST_POSTGRESQL
    PGconn* conn = PQconnectdb(target.c_str());
    EXPECT_EQ(PQstatus(conn), CONNECTION_OK) << PQerrorMessage(conn);
    PGresult* r = PQexec(conn, sql.c_str());
    const ExecStatusType status = PQresultStatus(r);
    EXPECT_TRUE(status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK)
        << sql << ": " << PQresultErrorMessage(r);
    for (int row = 0; row < PQntuples(r); ++row) {
        auto& values = result.emplace_back();
        for (int i = 0; i < PQnfields(r); ++i) values.emplace_back(PQgetvalue(r, row, i));
    }
    PQclear(r);
    PQfinish(conn);
#else
    ADD_FAILURE() << "no PostgreSQL in this build: " << DataStore::shownName(target) << ": " << sql;
#endif
    return result;
}

}  // namespace testserver

class TempStoreTest : public ::testing::TestWithParam<StoreEngine> {
protected:
    void SetUp() override {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = "grevik_" + std::to_string(getpid()) + "_" + test->name();
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        }
        if (GetParam() == StoreEngine::sqlite) {
            path_ = std::filesystem::temp_directory_path() / (name + ".db");
            std::filesystem::remove(path_);
            target_ = path_.string();
        } else {
            std::string why;
            server_ = testserver::base(why);
            if (server_.empty()) GTEST_SKIP() << why;
            database_ = name.substr(0, 63);
            admin("DROP DATABASE IF EXISTS \"" + database_ + "\"");
            admin("CREATE DATABASE \"" + database_ + "\"");
            target_ = server_ + " dbname=" + database_;
        }
        ResultMsg opened = DataStore::open(target_);
        ASSERT_EQ(opened.code, 0) << opened.message;
    }
    void TearDown() override {
        DataStore::close();
        if (!path_.empty()) std::filesystem::remove(path_);
        if (!database_.empty()) admin("DROP DATABASE IF EXISTS \"" + database_ + "\" WITH (FORCE)");
    }

    bool onServer() const { return GetParam() == StoreEngine::postgresql; }

    // The store opened so that it can be read but refuses every write.
    std::string readOnlyTarget() const {
        return onServer() ? target_ + " options='-c default_transaction_read_only=on'"
                          : "file:" + path_.string() + "?mode=ro";
    }

    // The rows of `sql` on the store, each value as the engine's text of it. Names in `sql` are
    // quoted ("T_Probe"), which both engines read alike.
    Rows rows(const std::string& sql) {
        if (onServer()) return testserver::query(target_, sql);
        sqlite3* db = nullptr;
        Rows result;
        EXPECT_EQ(sqlite3_open_v2(path_.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
                  SQLITE_OK);
        sqlite3_stmt* stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            auto& row = result.emplace_back();
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                const auto* text = sqlite3_column_text(stmt, i);
                row.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
            }
        }
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return result;
    }

    // The rows of `sql` with each value read as a number, since the engines spell reals apart.
    std::vector<std::vector<double>> numbers(const std::string& sql) {
        std::vector<std::vector<double>> result;
        for (const auto& row : rows(sql)) {
            auto& values = result.emplace_back();
            for (const std::string& text : row)
                values.push_back(std::strtod(text.c_str(), nullptr));
        }
        return result;
    }

    // The names of the store's tables, in name order.
    std::vector<std::string> tables() {
        std::vector<std::string> names;
        for (const auto& row :
             rows(onServer() ? "SELECT tablename FROM pg_tables WHERE schemaname = 'public' "
                               "ORDER BY 1"
                             : "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY 1")) {
            names.push_back(row[0]);
        }
        return names;
    }

    // "name|declared type" of each column of `table`, in order.
    std::vector<std::string> columns(const std::string& table) {
        std::vector<std::string> described;
        for (const auto& row :
             rows(onServer() ? "SELECT column_name, data_type FROM information_schema.columns "
                               "WHERE table_name = '" +
                                   table + "' ORDER BY ordinal_position"
                             : "SELECT name, type FROM pragma_table_info('" + table + "')")) {
            described.push_back(row[0] + "|" + row[1]);
        }
        return described;
    }

    // Runs `sql` on the store through a connection of the test's own, as another program would.
    void execute(const std::string& sql) {
        if (onServer()) {
            testserver::query(target_, sql);
            return;
        }
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path_.string().c_str(), &db), SQLITE_OK);
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
            << (error ? error : "") << " in " << sql;
        sqlite3_free(error);
        sqlite3_close(db);
    }

    std::filesystem::path path_;  // the SQLite file
    std::string server_;          // the server's connection string without dbname
    std::string database_;        // the server's database of the test
    std::string target_;          // what the store was opened with

private:
    void admin(const std::string& sql) {
        testserver::query(server_ + " dbname=postgres options='-c client_min_messages=warning'",
                          sql);
    }
};

inline std::string engineName(const ::testing::TestParamInfo<StoreEngine>& info) {
    return info.param == StoreEngine::sqlite ? "sqlite" : "postgresql";
}

#define GREVIK_ON_EACH_ENGINE(Suite)                                                          \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite,                                                  \
                             ::testing::Values(StoreEngine::sqlite, StoreEngine::postgresql), \
                             engineName)

}  // namespace QuellarSpace
