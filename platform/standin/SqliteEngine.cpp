// The SQLite engine of the stand-in common data library: one connection to one database file.
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <set>

#include "platform/standin/Engine.h"
#include "platform/standin/Store.h"

namespace QuellarSpace::standin {

namespace {

constexpr int kBusyTimeoutMs = 5000;

std::string quoted(const std::string& identifier) { return "\"" + identifier + "\""; }

std::string folded(std::string name) {
    for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

// One prepared statement, finalised on every path.
class Statement {
public:
    Statement(sqlite3* db, const std::string& sql) {
        rc_ = sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &stmt_, nullptr);
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool prepared() const { return rc_ == SQLITE_OK; }
    sqlite3_stmt* get() const { return stmt_; }

private:
    sqlite3_stmt* stmt_ = nullptr;
    int rc_ = SQLITE_OK;
};

ResultMsg dbError(sqlite3* db, const std::string& what) {
    return ResultMsg{sqlite3_extended_errcode(db) == 0 ? 1 : sqlite3_extended_errcode(db),
                     what + ": " + sqlite3_errmsg(db)};
}

// Runs one statement that returns no rows.
bool exec(sqlite3* db, const std::string& sql) {
    Statement s(db, sql);
    return s.prepared() && sqlite3_step(s.get()) == SQLITE_DONE;
}

bool tableExists(sqlite3* db, const std::string& table, bool& exists) {
    Statement s(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1");
    if (!s.prepared()) return false;
    sqlite3_bind_text(s.get(), 1, table.data(), int(table.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(s.get());
    exists = rc == SQLITE_ROW;
    return rc == SQLITE_ROW || rc == SQLITE_DONE;
}

// Binds a value text so that a typed column holds the number it spells: a text that is exactly a
// number of the column's kind is bound as that number, anything else as the text itself.
void bindValue(sqlite3_stmt* stmt, int index, int32_t type, const std::string& text) {
    const char* first = text.data();
    const char* last = first + text.size();
    if (type == RowRecord::kInteger) {
        int64_t value = 0;
        auto [end, ec] = std::from_chars(first, last, value);
        if (ec == std::errc() && end == last && !text.empty()) {
            sqlite3_bind_int64(stmt, index, value);
            return;
        }
    } else {
        double value = 0;
        auto [end, ec] = std::from_chars(first, last, value);
        // A REAL column cannot hold the infinities or NaN; they stay texts.
        if (ec == std::errc() && end == last && std::isfinite(value)) {
            if (value == 0 && std::signbit(value)) {
                // SQLite keeps no sign of zero in a REAL column, and column affinity would turn
                // the text "-0" into that zero as well; a blob of the text is left alone.
                sqlite3_bind_blob(stmt, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
            } else {
                sqlite3_bind_double(stmt, index, value);
            }
            return;
        }
    }
    sqlite3_bind_text(stmt, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
}

// The text of a stored value; a real is written in the shortest form that reads back exactly.
std::string valueText(sqlite3_stmt* stmt, int column) {
    switch (sqlite3_column_type(stmt, column)) {
        case SQLITE_INTEGER:
            return std::to_string(sqlite3_column_int64(stmt, column));
        case SQLITE_FLOAT: {
            char buffer[32];
            auto result =
                std::to_chars(buffer, buffer + sizeof buffer, sqlite3_column_double(stmt, column));
            return std::string(buffer, result.ptr);
        }
        default: {
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt, column));
            return bytes ? std::string(bytes, size_t(sqlite3_column_bytes(stmt, column)))
                         : std::string();
        }
    }
}

int32_t typeCodeOf(const char* declared) {
    const std::string type = declared ? declared : "";
    if (type == "INTEGER") return RowRecord::kInteger;
    if (type == "REAL") return RowRecord::kReal;
    return 0;
}

class SqliteEngine final : public Engine {
public:
    explicit SqliteEngine(sqlite3* db) : db_(db) {}
    ~SqliteEngine() override { sqlite3_close_v2(db_); }
    SqliteEngine(const SqliteEngine&) = delete;
    SqliteEngine& operator=(const SqliteEngine&) = delete;

    ResultMsg begin() override {
        // IMMEDIATE takes the write lock now, so that a read inside the transaction never has
        // to be upgraded (and fail as busy) later.
        if (!exec(db_, "BEGIN IMMEDIATE")) return dbError(db_, "cannot begin a transaction");
        return ok();
    }
    ResultMsg commit() override {
        if (!exec(db_, "COMMIT")) return dbError(db_, "cannot commit");
        return ok();
    }
    void rollback() override { exec(db_, "ROLLBACK"); }

    ResultMsg storeRow(const RowRecord& record, int32_t& id, bool insertOnly) override {
        ResultMsg result = prepareTable(record);
        if (result.code != 0) return result;
        return writeRow(record, id, insertOnly);
    }

    ResultMsg readRows(const std::string& table, std::optional<int32_t> id,
                       std::vector<RowRecord>& rows) override {
        bool exists = false;
        if (!tableExists(db_, table, exists)) return dbError(db_, "cannot read the schema");
        if (!exists) return ok("found 0 rows");
        std::string sql = "SELECT * FROM " + quoted(table);
        if (id) sql += " WHERE \"id\" = ?1";
        sql += " ORDER BY \"id\"";
        Statement s(db_, sql);
        if (!s.prepared()) return dbError(db_, "cannot read " + table);
        if (id) sqlite3_bind_int(s.get(), 1, *id);
        const int columns = std::min(sqlite3_column_count(s.get()), RowRecord::kCapacity);
        int rc;
        while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
            RowRecord& record = rows.emplace_back();
            record.tableName = table;
            int slot = 0;
            for (int i = 0; i < columns; ++i) {
                if (sqlite3_column_type(s.get(), i) == SQLITE_NULL) continue;
                record.colName[slot] = sqlite3_column_name(s.get(), i);
                record.colType[slot] = typeCodeOf(sqlite3_column_decltype(s.get(), i));
                record.colValue[slot] = valueText(s.get(), i);
                ++slot;
            }
            record.colCount = slot;
        }
        if (rc != SQLITE_DONE) return dbError(db_, "cannot read " + table);
        return ok("found " + std::to_string(rows.size()) + " rows");
    }

    ResultMsg deleteRows(const std::string& table, std::optional<int32_t> id) override {
        bool exists = false;
        if (!tableExists(db_, table, exists)) return dbError(db_, "cannot read the schema");
        if (!exists) return ok("deleted 0 rows");
        std::string sql = "DELETE FROM " + quoted(table);
        if (id) sql += " WHERE \"id\" = ?1";
        Statement s(db_, sql);
        if (!s.prepared()) return dbError(db_, "cannot delete from " + table);
        if (id) sqlite3_bind_int(s.get(), 1, *id);
        if (sqlite3_step(s.get()) != SQLITE_DONE) {
            return dbError(db_, "cannot delete from " + table);
        }
        return ok("deleted " + std::to_string(sqlite3_changes(db_)) + " rows");
    }

private:
    // Makes the table, or widens it by the columns that it lacks.
    ResultMsg prepareTable(const RowRecord& record) {
        const std::string table = quoted(record.tableName);
        auto declared = [&](int i) {
            return quoted(record.colName[i]) +
                   (record.colType[i] == RowRecord::kInteger ? " INTEGER" : " REAL");
        };
        bool exists = false;
        if (!tableExists(db_, record.tableName, exists)) {
            return dbError(db_, "cannot read the schema");
        }
        if (!exists) {
            std::string sql = "CREATE TABLE " + table + " (\"id\" INTEGER PRIMARY KEY";
            for (int i = 0; i < record.colCount; ++i) sql += ", " + declared(i);
            sql += ")";
            if (!exec(db_, sql)) return dbError(db_, "cannot create table " + record.tableName);
            return ok();
        }
        std::set<std::string> present;
        {
            Statement s(db_, "SELECT lower(name) FROM pragma_table_info(?1)");
            if (!s.prepared()) return dbError(db_, "cannot read the schema");
            sqlite3_bind_text(s.get(), 1, record.tableName.data(), int(record.tableName.size()),
                              SQLITE_TRANSIENT);
            while (sqlite3_step(s.get()) == SQLITE_ROW) {
                present.insert(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0)));
            }
        }
        for (int i = 0; i < record.colCount; ++i) {
            // SQLite compares identifiers without regard to ASCII case.
            if (present.count(folded(record.colName[i]))) continue;
            if (!exec(db_, "ALTER TABLE " + table + " ADD COLUMN " + declared(i))) {
                return dbError(db_, "cannot add column " + record.colName[i]);
            }
        }
        return ok();
    }

    ResultMsg writeRow(const RowRecord& record, int32_t& id, bool insertOnly) {
        const bool newRow = id <= 0;
        std::string columns = newRow ? "" : "\"id\"";
        std::string values = newRow ? "" : "?1";
        for (int i = 0; i < record.colCount; ++i) {
            if (!columns.empty()) columns += ", ";
            if (!values.empty()) values += ", ";
            columns += quoted(record.colName[i]);
            values += '?';
            values += std::to_string(i + 2);
        }
        std::string sql = (newRow || insertOnly) ? "INSERT INTO " : "INSERT OR REPLACE INTO ";
        sql += quoted(record.tableName);
        sql += columns.empty() ? " DEFAULT VALUES" : " (" + columns + ") VALUES (" + values + ")";
        Statement s(db_, sql);
        if (!s.prepared()) return dbError(db_, "cannot store row in " + record.tableName);
        if (!newRow) sqlite3_bind_int(s.get(), 1, id);
        for (int i = 0; i < record.colCount; ++i) {
            bindValue(s.get(), i + 2, record.colType[i], record.colValue[i]);
        }
        if (sqlite3_step(s.get()) != SQLITE_DONE) {
            return dbError(db_, "cannot store row in " + record.tableName);
        }
        if (newRow) {
            const sqlite3_int64 assigned = sqlite3_last_insert_rowid(db_);
            if (assigned > std::numeric_limits<int32_t>::max()) {
                return failure("cannot store row in " + record.tableName +
                               ": no identifier below 2^31 is free");
            }
            id = int32_t(assigned);
        }
        return ok();
    }

    sqlite3* db_;
};

}  // namespace

std::unique_ptr<Engine> openSqliteEngine(const std::string& path, ResultMsg& result) {
    sqlite3* db = nullptr;
    const int flags =
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_FULLMUTEX;
    const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        result = ResultMsg{rc, "cannot open data store '" + path +
                                   "': " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc))};
        sqlite3_close_v2(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // Reading the schema proves that the file is a database before any data operation runs.
    if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) !=
        SQLITE_OK) {
        result = ResultMsg{sqlite3_extended_errcode(db),
                           "cannot open data store '" + path + "': " + sqlite3_errmsg(db)};
        sqlite3_close_v2(db);
        return nullptr;
    }
    result = ok("opened data store '" + path + "'");
    return std::make_unique<SqliteEngine>(db);
}

}  // namespace QuellarSpace::standin
