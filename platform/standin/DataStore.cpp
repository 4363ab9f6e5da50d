// The SQLite store behind the stand-in common data library.
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <mutex>
#include <set>

#include "platform/standin/Host.h"
#include "platform/standin/Store.h"

namespace QuellarSpace::standin {

constexpr int kBusyTimeoutMs = 5000;

namespace {

struct Connection {
    std::mutex mutex;
    sqlite3* db = nullptr;
};

Connection& connection() {
    static Connection* instance = new Connection;
    return *instance;
}

ResultMsg notOpen() {
    return failure("the data store is not open: call QuellarSpace::DataStore::open first");
}

std::string quoted(const std::string& identifier) { return "\"" + identifier + "\""; }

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

ResultMsg checkColumns(const RowRecord& record) {
    if (!isPlainIdentifier(record.tableName)) {
        return failure("refused table name '" + record.tableName + "': not a plain identifier");
    }
    if (record.colCount < 0 || record.colCount > RowRecord::kCapacity) {
        return failure("refused row of " + record.tableName + ": column count " +
                       std::to_string(record.colCount) + " is outside 0 to 80");
    }
    // SQLite compares identifiers without regard to ASCII case.
    std::set<std::string> seen{"id"};
    for (int i = 0; i < record.colCount; ++i) {
        const std::string& name = record.colName[i];
        if (!isPlainIdentifier(name)) {
            return failure("refused column name '" + name + "' of " + record.tableName +
                           ": not a plain identifier");
        }
        if (record.colType[i] != RowRecord::kInteger && record.colType[i] != RowRecord::kReal) {
            return failure("refused column " + name + " of " + record.tableName + ": type code " +
                           std::to_string(record.colType[i]) + " is neither 1 nor 3");
        }
        std::string folded = name;
        for (char& c : folded) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (!seen.insert(folded).second) {
            return failure("refused column name '" + name + "' of " + record.tableName +
                           ": it is \"id\" or given twice");
        }
    }
    return ok();
}

// Makes the table, or widens it by the columns that it lacks. Runs inside the caller's transaction.
ResultMsg prepareTable(sqlite3* db, const RowRecord& record) {
    const std::string table = quoted(record.tableName);
    auto declared = [&](int i) {
        return quoted(record.colName[i]) +
               (record.colType[i] == RowRecord::kInteger ? " INTEGER" : " REAL");
    };
    bool exists = false;
    if (!tableExists(db, record.tableName, exists)) return dbError(db, "cannot read the schema");
    if (!exists) {
        std::string sql = "CREATE TABLE " + table + " (\"id\" INTEGER PRIMARY KEY";
        for (int i = 0; i < record.colCount; ++i) sql += ", " + declared(i);
        sql += ")";
        if (!exec(db, sql)) return dbError(db, "cannot create table " + record.tableName);
        return ok();
    }
    std::set<std::string> present;
    {
        Statement s(db, "SELECT lower(name) FROM pragma_table_info(?1)");
        if (!s.prepared()) return dbError(db, "cannot read the schema");
        sqlite3_bind_text(s.get(), 1, record.tableName.data(), int(record.tableName.size()),
                          SQLITE_TRANSIENT);
        while (sqlite3_step(s.get()) == SQLITE_ROW) {
            present.insert(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0)));
        }
    }
    for (int i = 0; i < record.colCount; ++i) {
        std::string folded = record.colName[i];
        for (char& c : folded) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (present.count(folded)) continue;
        if (!exec(db, "ALTER TABLE " + table + " ADD COLUMN " + declared(i))) {
            return dbError(db, "cannot add column " + record.colName[i]);
        }
    }
    return ok();
}

ResultMsg writeRow(sqlite3* db, const RowRecord& record, int32_t& id, bool insertOnly) {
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
    Statement s(db, sql);
    if (!s.prepared()) return dbError(db, "cannot store row in " + record.tableName);
    if (!newRow) sqlite3_bind_int(s.get(), 1, id);
    for (int i = 0; i < record.colCount; ++i) {
        bindValue(s.get(), i + 2, record.colType[i], record.colValue[i]);
    }
    if (sqlite3_step(s.get()) != SQLITE_DONE) {
        return dbError(db, "cannot store row in " + record.tableName);
    }
    if (newRow) {
        const sqlite3_int64 assigned = sqlite3_last_insert_rowid(db);
        if (assigned > std::numeric_limits<int32_t>::max()) {
            return failure("cannot store row in " + record.tableName +
                           ": no identifier below 2^31 is free");
        }
        id = int32_t(assigned);
    }
    return ok();
}

}  // namespace

ResultMsg storeRow(const RowRecord& record, int32_t& id, bool insertOnly) {
    ResultMsg checked = checkColumns(record);
    if (checked.code != 0) return checked;
    Connection& c = connection();
    std::lock_guard lock(c.mutex);
    if (c.db == nullptr) return notOpen();
    if (!exec(c.db, "BEGIN IMMEDIATE")) return dbError(c.db, "cannot begin a transaction");
    int32_t assigned = id;
    ResultMsg result = prepareTable(c.db, record);
    if (result.code == 0) result = writeRow(c.db, record, assigned, insertOnly);
    if (result.code == 0 && !exec(c.db, "COMMIT")) result = dbError(c.db, "cannot commit");
    if (result.code != 0) {
        exec(c.db, "ROLLBACK");
        return result;
    }
    id = assigned;
    return ok("stored row " + std::to_string(id) + " of " + record.tableName);
}

namespace {

// Runs `work` on the open connection, under its lock, for an existing table named by a plain
// identifier; a missing table gives `none` without running it.
template <typename Work>
ResultMsg onTable(const std::string& table, const char* none, Work work) {
    if (!isPlainIdentifier(table)) {
        return failure("refused table name '" + table + "': not a plain identifier");
    }
    Connection& c = connection();
    std::lock_guard lock(c.mutex);
    if (c.db == nullptr) return notOpen();
    bool exists = false;
    if (!tableExists(c.db, table, exists)) return dbError(c.db, "cannot read the schema");
    if (!exists) return ok(none);
    return work(c.db);
}

}  // namespace

ResultMsg readRows(const std::string& table, std::optional<int32_t> id,
                   std::vector<RowRecord>& rows) {
    return onTable(table, "found 0 rows", [&](sqlite3* db) {
        std::string sql = "SELECT * FROM " + quoted(table);
        if (id) sql += " WHERE \"id\" = ?1";
        sql += " ORDER BY \"id\"";
        Statement s(db, sql);
        if (!s.prepared()) return dbError(db, "cannot read " + table);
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
        if (rc != SQLITE_DONE) return dbError(db, "cannot read " + table);
        return ok("found " + std::to_string(rows.size()) + " rows");
    });
}

ResultMsg deleteRows(const std::string& table, std::optional<int32_t> id) {
    return onTable(table, "deleted 0 rows", [&](sqlite3* db) {
        std::string sql = "DELETE FROM " + quoted(table);
        if (id) sql += " WHERE \"id\" = ?1";
        Statement s(db, sql);
        if (!s.prepared()) return dbError(db, "cannot delete from " + table);
        if (id) sqlite3_bind_int(s.get(), 1, *id);
        if (sqlite3_step(s.get()) != SQLITE_DONE) {
            return dbError(db, "cannot delete from " + table);
        }
        return ok("deleted " + std::to_string(sqlite3_changes(db)) + " rows");
    });
}

}  // namespace QuellarSpace::standin

namespace QuellarSpace {

ResultMsg DataStore::open(const std::string& path) {
    auto& c = standin::connection();
    std::lock_guard lock(c.mutex);
    if (c.db != nullptr) {
        sqlite3_close_v2(c.db);
        c.db = nullptr;
    }
    sqlite3* db = nullptr;
    const int flags =
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_FULLMUTEX;
    const int rc = sqlite3_open_v2(standin::host::sqlitePath(path).c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        ResultMsg result{rc, "cannot open data store '" + path +
                                 "': " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc))};
        sqlite3_close_v2(db);
        return result;
    }
    sqlite3_busy_timeout(db, standin::kBusyTimeoutMs);
    // Reading the schema proves that the file is a database before any data operation runs.
    if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) !=
        SQLITE_OK) {
        ResultMsg result{sqlite3_extended_errcode(db),
                         "cannot open data store '" + path + "': " + sqlite3_errmsg(db)};
        sqlite3_close_v2(db);
        return result;
    }
    c.db = db;
    return standin::ok("opened data store '" + path + "'");
}

void DataStore::close() {
    auto& c = standin::connection();
    std::lock_guard lock(c.mutex);
    sqlite3_close_v2(c.db);
    c.db = nullptr;
}

bool DataStore::isOpen() {
    auto& c = standin::connection();
    std::lock_guard lock(c.mutex);
    return c.db != nullptr;
}

}  // namespace QuellarSpace
