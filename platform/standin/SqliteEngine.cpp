// The SQLite engine of the stand-in common data library: one connection to one database file.
#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <set>
#include <string_view>
#include <unordered_map>

#include "platform/standin/Engine.h"
#include "platform/standin/Host.h"
#include "platform/standin/Store.h"

namespace QuellarSpace::standin {

namespace {

constexpr int kBusyTimeoutMs = 5000;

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

// The statements that a connection runs again and again, each prepared once and kept until the
// connection closes. SQLite prepares a kept statement again by itself when the schema changes.
// A host whose records come in ever new shapes would have ever new statements: past kLimit kept
// ones, a new statement serves one use only.
class StatementCache {
public:
    explicit StatementCache(sqlite3* db) : db_(db) {}
    ~StatementCache() {
        for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
    }
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    static constexpr std::size_t kLimit = 256;

    // The statement of `sql`, ready to bind and step, or null when it cannot be prepared.
    // `kept` says whether the cache keeps it; if not, the caller finalises it.
    sqlite3_stmt* get(const std::string& sql, bool& kept) {
        kept = true;
        if (auto found = statements_.find(sql); found != statements_.end()) return found->second;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), int(sql.size()), &stmt, nullptr) != SQLITE_OK) {
            sqlite3_finalize(stmt);
            return nullptr;
        }
        kept = statements_.size() < kLimit;
        if (kept) statements_.emplace(sql, stmt);
        return stmt;
    }

private:
    sqlite3* db_;
    std::unordered_map<std::string, sqlite3_stmt*> statements_;
};

// One use of a statement of the cache: reset, with its parameters cleared, when the use ends, so
// that it holds no lock and no value between uses (or finalised, when the cache does not keep it).
class Use {
public:
    Use(StatementCache& cache, const std::string& sql) : stmt_(cache.get(sql, kept_)) {}
    ~Use() {
        if (stmt_ == nullptr) return;
        if (!kept_) {
            sqlite3_finalize(stmt_);
            return;
        }
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

    bool prepared() const { return stmt_ != nullptr; }
    sqlite3_stmt* get() const { return stmt_; }

private:
    bool kept_ = true;
    sqlite3_stmt* stmt_;
};

// The store's result code of an SQLite result code; SQLite's own numbering stays inside.
int32_t storeCode(int code) {
    if (code == SQLITE_READONLY_ROLLBACK) return DataStore::kNeedsRecovery;
    switch (code & 0xff) {
        // Every kind of "another connection holds the lock" is one code to callers.
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return DataStore::kBusy;
        case SQLITE_READONLY:
            return DataStore::kReadOnly;
        case SQLITE_CONSTRAINT:
        case SQLITE_TOOBIG:
        case SQLITE_MISMATCH:
            return DataStore::kRecordRefused;
        default:
            return DataStore::kFailed;
    }
}

ResultMsg dbError(sqlite3* db, const std::string& what) {
    return ResultMsg{storeCode(sqlite3_extended_errcode(db)), what + ": " + sqlite3_errmsg(db)};
}

// Runs one statement that returns no rows.
bool exec(sqlite3* db, const std::string& sql) {
    Statement s(db, sql);
    return s.prepared() && sqlite3_step(s.get()) == SQLITE_DONE;
}

// Binds the value of slot `i` of `record` (see valueOf) as the number it is. A REAL column keeps
// neither NaN (SQLite stores NULL for it) nor the sign of zero, so those values, and the
// infinities with them, are stored as the library's text of them: -0 as a blob, since column
// affinity would turn the text "-0" into that unsigned zero.
void bindValue(sqlite3_stmt* stmt, int index, const RowRecord& record, int i, const Value& value) {
    const std::string& text = record.colValue[i];
    if (!value.isReal) {
        sqlite3_bind_int64(stmt, index, value.integer);
    } else if (!value.exactText) {
        sqlite3_bind_double(stmt, index, value.real);
    } else if (value.real == 0) {
        sqlite3_bind_blob(stmt, index, text.data(), int(text.size()), SQLITE_STATIC);
    } else {
        sqlite3_bind_text(stmt, index, text.data(), int(text.size()), SQLITE_STATIC);
    }
}

// Hands the cell of result column `column` to the sink, reading it once; NULL is no cell.
void putCell(sqlite3_stmt* stmt, int column, RowSink& sink, size_t planColumn) {
    switch (sqlite3_column_type(stmt, column)) {
        case SQLITE_NULL:
            return;
        case SQLITE_INTEGER:
            sink.integer(planColumn, sqlite3_column_int64(stmt, column));
            return;
        case SQLITE_FLOAT:
            sink.real(planColumn, sqlite3_column_double(stmt, column));
            return;
        default: {
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt, column));
            const auto size = size_t(sqlite3_column_bytes(stmt, column));
            sink.cell(planColumn, bytes ? std::string_view(bytes, size) : std::string_view());
            return;
        }
    }
}

int32_t typeCodeOf(const std::string& declared) {
    const std::string type = foldedName(declared);
    if (type == "integer") return RowRecord::kInteger;
    if (type == "real") return RowRecord::kReal;
    return 0;
}

std::string declaredType(int32_t typeCode) {
    return typeCode == RowRecord::kInteger ? " INTEGER" : " REAL";
}

class SqliteEngine final : public Engine {
public:
    explicit SqliteEngine(sqlite3* db) : db_(db), cache_(std::make_unique<StatementCache>(db)) {}
    ~SqliteEngine() override {
        cache_.reset();  // every statement is finalised before the connection closes
        sqlite3_close_v2(db_);
    }
    SqliteEngine(const SqliteEngine&) = delete;
    SqliteEngine& operator=(const SqliteEngine&) = delete;

    ResultMsg begin() override {
        // IMMEDIATE takes the write lock now, so that a read inside the transaction never has
        // to be upgraded (and fail as busy) later. Taking it reads the database, so the data
        // version then tells of every change by others before it.
        if (!run("BEGIN IMMEDIATE")) return dbError(db_, "cannot begin a transaction");
        noteVersion();
        return ok();
    }
    ResultMsg commit() override {
        if (!run("COMMIT")) return dbError(db_, "cannot commit");
        version_ = dataVersion();  // this connection's own change, made under the write lock
        return ok();
    }
    void rollback() override {
        run("ROLLBACK");
        ranges_.clear();
    }

    // SQLite matches table names without regard to ASCII case, so there is at most one. The
    // "id" names each row only as the rowid alias: declared INTEGER PRIMARY KEY in a rowid table
    // (any other primary key has an index of its own, which pragma index_list shows as "pk").
    // Generated columns are listed by table_xinfo only, with `hidden` 2 or 3.
    ResultMsg describe(const std::string& wanted, std::vector<StoredTable>& tables) override {
        std::string name;
        {
            Use s(*cache_,
                  "SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?1 "
                  "COLLATE NOCASE");
            if (!s.prepared()) return dbError(db_, "cannot read the schema");
            sqlite3_bind_text(s.get(), 1, wanted.data(), int(wanted.size()), SQLITE_STATIC);
            const int rc = sqlite3_step(s.get());
            if (rc == SQLITE_DONE) return ok();
            if (rc != SQLITE_ROW) return dbError(db_, "cannot read the schema");
            name = text(s.get(), 0);
        }
        StoredTable& table = tables.emplace_back();
        table.name = name;
        table.sqlName = quotedIdentifier(name);
        std::vector<int> keys;
        {
            Use s(*cache_, "SELECT name, type, pk, hidden FROM pragma_table_xinfo(?1)");
            if (!s.prepared()) return dbError(db_, "cannot read the schema");
            sqlite3_bind_text(s.get(), 1, name.data(), int(name.size()), SQLITE_STATIC);
            int rc;
            while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
                StoredColumn& column = table.columns.emplace_back();
                column.name = text(s.get(), 0);
                column.declared = text(s.get(), 1);
                column.typeCode = typeCodeOf(column.declared);
                column.generated = sqlite3_column_int(s.get(), 3) != 0;
                keys.push_back(sqlite3_column_int(s.get(), 2));
            }
            if (rc != SQLITE_DONE) return dbError(db_, "cannot read the schema");
        }
        bool ownIndex = true;
        {
            Use s(*cache_, "SELECT count(*) FROM pragma_index_list(?1) WHERE origin = 'pk'");
            if (!s.prepared()) return dbError(db_, "cannot read the schema");
            sqlite3_bind_text(s.get(), 1, name.data(), int(name.size()), SQLITE_STATIC);
            if (sqlite3_step(s.get()) != SQLITE_ROW) return dbError(db_, "cannot read the schema");
            ownIndex = sqlite3_column_int(s.get(), 0) != 0;
        }
        const bool onlyKey =
            std::count_if(keys.begin(), keys.end(), [](int k) { return k != 0; }) == 1;
        for (size_t i = 0; i < table.columns.size(); ++i) {
            table.columns[i].soleKey = keys[i] == 1 && onlyKey && !ownIndex &&
                                       table.columns[i].typeCode == RowRecord::kInteger;
        }
        return ok();
    }

    ResultMsg createTable(const RowRecord& record) override {
        std::string sql =
            "CREATE TABLE " + quotedIdentifier(record.tableName) + " (\"id\" INTEGER PRIMARY KEY";
        for (int i = 0; i < record.colCount; ++i) {
            sql += ", " + quotedIdentifier(record.colName[i]) + declaredType(record.colType[i]);
        }
        if (!exec(db_, sql + ")")) return dbError(db_, "cannot create table " + record.tableName);
        return ok();
    }

    ResultMsg addColumn(const StoredTable& table, const std::string& name,
                        int32_t typeCode) override {
        if (!exec(db_, "ALTER TABLE " + table.sqlName + " ADD COLUMN " + quotedIdentifier(name) +
                           declaredType(typeCode))) {
            return dbError(db_, "cannot add column " + name);
        }
        return ok();
    }

    // One statement on a warm connection: the least and greatest id (two lookups in the rowid
    // tree) are read again only when the database changed in a way this connection did not.
    ResultMsg readRows(const StoredTable& table, const ReadPlan& plan, std::optional<int32_t> id,
                       RowSink& sink, std::optional<int64_t>& least,
                       std::optional<int64_t>& greatest, bool& stale) override {
        std::string& sql = plan.sql[id ? 1 : 0];
        // A plan made just now, from what was described just now, is as new as the schema: its
        // statement may have been made for another version long ago and be made again now.
        const bool fresh = sql.empty();
        if (fresh) sql = selectSql(table, plan, id.has_value());
        {
            Use s(*cache_, sql);
            if (!s.prepared()) return changed(stale, "cannot read " + table.name);
            if (id) sqlite3_bind_int(s.get(), 1, *id);
            const int prepared = fresh ? -1 : reprepared(s.get());
            int rc;
            while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
                if (!fresh && reprepared(s.get()) != prepared) {
                    stale = true;
                    return ok();
                }
                sink.beginRow();
                for (size_t i = 0; i < plan.columns.size(); ++i) putCell(s.get(), int(i), sink, i);
                sink.endRow();
            }
            if (rc != SQLITE_DONE) return changed(stale, "cannot read " + table.name);
            if (!fresh && reprepared(s.get()) != prepared) {
                stale = true;
                return ok();
            }
        }
        // The step began a read of the database, which brought the data version up to date.
        noteVersion();
        auto range = ranges_.find(table.sqlName);
        if (range == ranges_.end()) {
            // Its text names only the table and its id, which the rows just read have shown
            // to be as described.
            Use s(*cache_, rangeSql(table, plan));
            if (!s.prepared()) return changed(stale, "cannot read " + table.name);
            if (sqlite3_step(s.get()) != SQLITE_ROW) {
                return changed(stale, "cannot read " + table.name);
            }
            IdRange fresh;
            if (sqlite3_column_type(s.get(), 0) != SQLITE_NULL) {
                fresh.least = sqlite3_column_int64(s.get(), 0);
                fresh.greatest = sqlite3_column_int64(s.get(), 1);
            }
            range = ranges_.emplace(table.sqlName, fresh).first;
        }
        least = range->second.least;
        greatest = range->second.greatest;
        return ok();
    }

    ResultMsg writeRow(const StoredTable& table, const WritePlan& plan, const RowRecord& record,
                       int32_t& id, bool insertOnly, bool& stale) override {
        const bool newRow = id <= 0;
        std::string& sql = plan.sql[newRow ? 0 : insertOnly ? 2 : 1];
        const bool fresh = sql.empty();  // as for readRows
        if (fresh) sql = writeSql(table, plan, record, newRow, insertOnly);
        Use s(*cache_, sql);
        if (!s.prepared()) return changed(stale, "cannot store row in " + table.name);
        if (!newRow) sqlite3_bind_int(s.get(), 1, id);
        ResultMsg read = valuesOf(record, plan);
        if (read.code != 0) return read;
        for (int i = 0; i < record.colCount; ++i) {
            bindValue(s.get(), i + 2, record, i, plan.values[size_t(i)]);
        }
        const int prepared = reprepared(s.get());
        if (sqlite3_step(s.get()) != SQLITE_DONE) {
            return changed(stale, "cannot store row in " + table.name);
        }
        stale = !fresh && reprepared(s.get()) != prepared;
        if (newRow) {
            return assignedId(table, sqlite3_last_insert_rowid(db_), id);
        }
        return ok();
    }

    ResultMsg deleteRows(const StoredTable& table, std::optional<int32_t> id,
                         bool& stale) override {
        std::string sql = "DELETE FROM " + table.sqlName;
        if (id) sql += " WHERE \"id\" = ?1";
        Use s(*cache_, sql);
        if (!s.prepared()) return changed(stale, "cannot delete from " + table.name);
        if (id) sqlite3_bind_int(s.get(), 1, *id);
        const int prepared = reprepared(s.get());
        if (sqlite3_step(s.get()) != SQLITE_DONE) {
            return changed(stale, "cannot delete from " + table.name);
        }
        stale = reprepared(s.get()) != prepared;
        return ok("deleted " + std::to_string(sqlite3_changes(db_)) + " rows");
    }

private:
    // How often SQLite has prepared `stmt` again since it was made: it does so when the schema
    // changed, by this connection or another, so a change of it tells that what the store knows
    // of a table may be out of date, without a statement of its own.
    static int reprepared(sqlite3_stmt* stmt) {
        return sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_REPREPARE, 0);
    }

    // A statement that cannot be prepared or run may name what another program changed: the
    // store describes the table again and retries; it gives up, with this message, when that
    // does not help.
    ResultMsg changed(bool& stale, const std::string& what) {
        ResultMsg result = dbError(db_, what);
        stale = (sqlite3_extended_errcode(db_) & 0xff) == SQLITE_ERROR ||
                (sqlite3_extended_errcode(db_) & 0xff) == SQLITE_SCHEMA;
        return result;
    }

    static std::string text(sqlite3_stmt* stmt, int column) {
        const auto* t = sqlite3_column_text(stmt, column);
        return t ? reinterpret_cast<const char*>(t) : "";
    }

    static std::string idOf(const StoredTable& table, const ReadPlan& plan) {
        return quotedIdentifier(
            table.columns[size_t(plan.columns[size_t(plan.idColumn)].stored)].name);
    }

    static std::string selectSql(const StoredTable& table, const ReadPlan& plan, bool one) {
        std::string sql;
        for (const ReadColumn& column : plan.columns) {
            sql += sql.empty() ? "SELECT " : ", ";
            sql += quotedIdentifier(table.columns[size_t(column.stored)].name);
        }
        const std::string id = idOf(table, plan);
        sql += " FROM " + table.sqlName;
        sql += one ? " WHERE " + id + " = ?1" : " ORDER BY " + id;
        return sql;
    }

    static std::string rangeSql(const StoredTable& table, const ReadPlan& plan) {
        const std::string id = idOf(table, plan);
        return "SELECT (SELECT min(" + id + ") FROM " + table.sqlName + "), (SELECT max(" + id +
               ") FROM " + table.sqlName + ")";
    }

    // The data version of the database: it changes with every commit, this connection's and
    // others', and this connection learns of another's when a statement begins to read. The ids
    // of a table, once checked, stay as they were while every change since was this
    // connection's own (the store writes no id outside the range); a change by another program
    // forgets every table's.
    uint32_t dataVersion() {
        unsigned version = 0;
        sqlite3_file_control(db_, "main", SQLITE_FCNTL_DATA_VERSION, &version);
        return version;
    }
    void noteVersion() {
        const uint32_t version = dataVersion();
        if (version != version_) ranges_.clear();
        version_ = version;
    }

    static std::string writeSql(const StoredTable& table, const WritePlan& plan,
                                const RowRecord& record, bool newRow, bool insertOnly) {
        std::string columns = newRow ? "" : "\"id\"";
        std::string values = newRow ? "" : "?1";
        std::string updates;
        for (int i = 0; i < record.colCount; ++i) {
            const std::string name =
                quotedIdentifier(table.columns[size_t(plan.targets[size_t(i)])].name);
            if (!columns.empty()) columns += ", ";
            if (!values.empty()) values += ", ";
            columns += name;
            values += '?';
            values += std::to_string(i + 2);
            if (!updates.empty()) updates += ", ";
            updates += name + " = excluded." + name;
        }
        std::string sql = "INSERT INTO " + table.sqlName;
        sql += columns.empty() ? " DEFAULT VALUES" : " (" + columns + ") VALUES (" + values + ")";
        if (!newRow && !insertOnly) {
            // Only the mapper's columns change; the columns that others added keep their values.
            sql += updates.empty() ? " ON CONFLICT (\"id\") DO NOTHING"
                                   : " ON CONFLICT (\"id\") DO UPDATE SET " + updates;
        }
        return sql;
    }

    // Runs one kept statement that returns no rows.
    bool run(const std::string& sql) {
        Use s(*cache_, sql);
        return s.prepared() && sqlite3_step(s.get()) == SQLITE_DONE;
    }

    struct IdRange {
        std::optional<int64_t> least, greatest;
    };

    sqlite3* db_;
    std::unique_ptr<StatementCache> cache_;
    uint32_t version_ = 0;
    std::unordered_map<std::string, IdRange> ranges_;  // by the table's SQL name
};

}  // namespace

std::unique_ptr<Engine> openSqliteEngine(const std::string& path, ResultMsg& result) {
    sqlite3* db = nullptr;
    // No mutex of SQLite's own: the store calls the engine only under its lock, one thread at a
    // time, and the connection and its statements are used by nothing else, so SQLite's per-call
    // locking would only cost.
    const int flags =
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(host::sqlitePath(path).c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite says only "unable to open database file"; the system says why.
        const std::string reason = db ? host::systemReason(sqlite3_system_errno(db)) : "";
        result = ResultMsg{DataStore::kCannotOpen,
                           "cannot open data store '" + path +
                               "': " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)) +
                               (reason.empty() ? "" : " (" + reason + ")")};
        sqlite3_close_v2(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // Reading the schema proves that the file is a database before any data operation runs.
    if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) !=
        SQLITE_OK) {
        result = dbError(db, "cannot open data store '" + path + "'");
        if (result.code != DataStore::kBusy && result.code != DataStore::kNeedsRecovery) {
            result.code = DataStore::kCannotOpen;  // not a database, or not one we may read
        }
        if (result.code == DataStore::kNeedsRecovery) {
            // A hot journal: a writer stopped mid-transaction, and only a connection that may
            // write can roll its changes back.
            result.message = "cannot open data store '" + path +
                             "' read-only: a writer stopped in the middle of a change, which only "
                             "opening it for writing can undo";
        }
        sqlite3_close_v2(db);
        return nullptr;
    }
    result = ok("opened data store '" + path + "'");
    return std::make_unique<SqliteEngine>(db);
}

}  // namespace QuellarSpace::standin
