// A test fixture that opens the process's store on a fresh SQLite file for each test and removes
// it afterwards, and reads that file back through a connection of the test's own.
#pragma once

#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/DataStore.h"

namespace QuellarSpace {

class TempStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        path_ = std::filesystem::temp_directory_path() /
                ("grevik-" + std::string(test->test_suite_name()) + "-" + std::to_string(getpid()) +
                 "-" + test->name() + ".db");
        std::filesystem::remove(path_);
        ResultMsg opened = DataStore::open(path_.string());
        ASSERT_EQ(opened.code, 0) << opened.message;
    }
    void TearDown() override {
        DataStore::close();
        std::filesystem::remove(path_);
    }

    // The rows of `sql` on the file, each value as SQLite's text of it.
    std::vector<std::vector<std::string>> rows(const std::string& sql) {
        sqlite3* db = nullptr;
        std::vector<std::vector<std::string>> result;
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

    // Runs `sql` on the file through a connection of the test's own, as another program would.
    void execute(const std::string& sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path_.string().c_str(), &db), SQLITE_OK);
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
            << (error ? error : "") << " in " << sql;
        sqlite3_free(error);
        sqlite3_close(db);
    }

    std::filesystem::path path_;
};

}  // namespace QuellarSpace
