// The SQLite engine of the stand-in common data library: one connection to one database file.
#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <set>
#include <unordered_map>
#include <unordered_set>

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
    struct StoredColumn {
        std::string name;
        std::string type;
        int pk = 0;
    };

    // Each stored column as the reader names it: the mapper's spelling where SQLite would take
    // the mapper's name for it, its own spelling otherwise.
    struct Selected {
        std::string stored;
        std::string name;
        int32_t storedType = 0;  // the type code of its declared type, 0 for any other
        int32_t shapeType = 0;   // the mapper's type code, 0 for a column it does not write
    };

    struct ReadPlan {
        std::string shapeKey;
        std::vector<Selected> selected;
        std::string selectAll, selectOne;
    };

    // What the connection knows of one table, for one version of the schema.
    struct KnownTable {
        int64_t schemaVersion = 0;
        bool exists = false;
        std::vector<StoredColumn> columns;
        std::unordered_set<std::string> present;  // the columns' names, folded
        std::string coveredKey;                   // a record whose columns all exist
        std::unique_ptr<ReadPlan> plan;
    };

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
        // to be upgraded (and fail as busy) later.
        if (!run("BEGIN IMMEDIATE")) return dbError(db_, "cannot begin a transaction");
        return ok();
    }
    ResultMsg commit() override {
        if (!run("COMMIT")) return dbError(db_, "cannot commit");
        return ok();
    }
    void rollback() override {
        run("ROLLBACK");
        // A rolled-back change of schema gives its version number back, to be used again by
        // another schema; nothing learnt since may be kept.
        known_.clear();
    }

    ResultMsg storeRow(const RowRecord& record, int32_t& id, bool insertOnly) override {
        const std::string key = columnsKey(record);
        ResultMsg result = prepareTable(record, key);
        if (result.code != 0) return result;
        return writeRow(record, key, id, insertOnly);
    }

    ResultMsg readRows(const std::string& table, const RowRecord* shape, std::optional<int32_t> id,
                       std::vector<RowRecord>& rows,
                       std::vector<DataStore::InexactCell>* inexact) override {
        KnownTable* known = nullptr;
        ResultMsg result = inspectTable(table, known);
        if (result.code != 0) return result;
        if (!known->exists) return ok("found 0 rows");
        result = checkIds(table);
        if (result.code != 0) return result;

        // What to select, and under which names, depends only on the table's columns and the
        // shape: it is worked out once for both.
        const std::string key = shape != nullptr ? columnsKey(*shape) : std::string();
        if (!known->plan || known->plan->shapeKey != key) {
            auto plan = std::make_unique<ReadPlan>();
            plan->shapeKey = key;
            result = planRead(table, shape, known->columns, *plan);
            if (result.code != 0) return result;
            known->plan = std::move(plan);
        }
        const ReadPlan& plan = *known->plan;
        const std::vector<Selected>& selected = plan.selected;
        Use s(*cache_, id ? plan.selectOne : plan.selectAll);
        if (!s.prepared()) return dbError(db_, "cannot read " + table);
        if (id) sqlite3_bind_int(s.get(), 1, *id);
        int rc;
        while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
            RowRecord& record = rows.emplace_back();
            record.tableName = table;
            int32_t rowId = 0;
            int slot = 0;
            for (size_t i = 0; i < selected.size(); ++i) {
                const int column = int(i);
                if (sqlite3_column_type(s.get(), column) == SQLITE_NULL) continue;
                record.colName[slot] = selected[i].name;
                record.colType[slot] = selected[i].storedType;
                record.colValue[slot] = valueText(s.get(), column);
                if (selected[i].name == "id") rowId = sqlite3_column_int(s.get(), column);
                ++slot;
            }
            record.colCount = slot;
            if (inexact == nullptr) continue;
            appendInexact(record, rowId, selected, *inexact);
        }
        if (rc != SQLITE_DONE) return dbError(db_, "cannot read " + table);
        return ok("found " + std::to_string(rows.size()) + " rows");
    }

    ResultMsg deleteRows(const std::string& table, std::optional<int32_t> id) override {
        bool exists = false;
        if (!tableExists(table, exists)) return dbError(db_, "cannot read the schema");
        if (!exists) return ok("deleted 0 rows");
        std::string sql = "DELETE FROM " + quotedIdentifier(table);
        if (id) sql += " WHERE \"id\" = ?1";
        Use s(*cache_, sql);
        if (!s.prepared()) return dbError(db_, "cannot delete from " + table);
        if (id) sqlite3_bind_int(s.get(), 1, *id);
        if (sqlite3_step(s.get()) != SQLITE_DONE) {
            return dbError(db_, "cannot delete from " + table);
        }
        return ok("deleted " + std::to_string(sqlite3_changes(db_)) + " rows");
    }

private:
    // The columns of `table`, when it exists, after checking that its "id" is the integer primary
    // key that names each row (the rowid alias: declared INTEGER PRIMARY KEY in a rowid table;
    // any other primary key has an index of its own, which pragma index_list shows as "pk").
    // What it learns is kept for the table until the schema changes, by this connection or any
    // other, or a rollback undoes a change.
    ResultMsg inspectTable(const std::string& table, KnownTable*& known) {
        int64_t version = 0;
        {
            Use s(*cache_, "PRAGMA schema_version");
            if (!s.prepared() || sqlite3_step(s.get()) != SQLITE_ROW) {
                return dbError(db_, "cannot read the schema");
            }
            version = sqlite3_column_int64(s.get(), 0);
        }
        if (auto found = known_.find(table);
            found != known_.end() && found->second.schemaVersion == version) {
            known = &found->second;
            return ok();
        }
        KnownTable fresh;
        fresh.schemaVersion = version;
        ResultMsg result = inspectSchema(table, fresh.columns, fresh.exists);
        if (result.code != 0) {
            known_.erase(table);
            return result;
        }
        for (const StoredColumn& column : fresh.columns)
            fresh.present.insert(foldedName(column.name));
        known = &(known_[table] = std::move(fresh));
        return ok();
    }

    ResultMsg inspectSchema(const std::string& table, std::vector<StoredColumn>& columns,
                            bool& exists) {
        if (!tableExists(table, exists)) return dbError(db_, "cannot read the schema");
        if (!exists) return ok();
        {
            Use s(*cache_, "SELECT name, type, pk FROM pragma_table_info(?1)");
            if (!s.prepared()) return dbError(db_, "cannot read the schema");
            sqlite3_bind_text(s.get(), 1, table.data(), int(table.size()), SQLITE_TRANSIENT);
            while (sqlite3_step(s.get()) == SQLITE_ROW) {
                auto text = [&](int i) {
                    const auto* t = sqlite3_column_text(s.get(), i);
                    return std::string(t ? reinterpret_cast<const char*>(t) : "");
                };
                columns.push_back({text(0), text(1), sqlite3_column_int(s.get(), 2)});
            }
        }
        const auto id = std::find_if(columns.begin(), columns.end(), [](const StoredColumn& c) {
            return foldedName(c.name) == "id";
        });
        if (id == columns.end())
            return failure("refused table " + table + ": it has no id column",
                           DataStore::kTableRefused);
        const bool onlyKey = std::count_if(columns.begin(), columns.end(),
                                           [](const StoredColumn& c) { return c.pk != 0; }) == 1;
        bool ownIndex = true;
        {
            Use s(*cache_, "SELECT count(*) FROM pragma_index_list(?1) WHERE origin = 'pk'");
            if (!s.prepared()) return dbError(db_, "cannot read the schema");
            sqlite3_bind_text(s.get(), 1, table.data(), int(table.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(s.get()) != SQLITE_ROW) return dbError(db_, "cannot read the schema");
            ownIndex = sqlite3_column_int(s.get(), 0) != 0;
        }
        if (id->pk != 1 || !onlyKey || foldedName(id->type) != "integer" || ownIndex) {
            return failure("refused table " + table +
                               ": its id column is not an INTEGER PRIMARY "
                               "KEY (declared '" +
                               id->type + "'" + (id->pk ? "" : ", not a primary key") +
                               "), so its rows cannot be told apart by id",
                           DataStore::kTableRefused);
        }
        return ok();
    }

    // Every id of `table` must be one that DAO::ID can hold and name.
    ResultMsg checkIds(const std::string& table) {
        Use s(*cache_, "SELECT \"id\" FROM " + quotedIdentifier(table) +
                           " WHERE \"id\" NOT BETWEEN 1 AND 2147483647 LIMIT 1");
        if (!s.prepared()) return dbError(db_, "cannot read " + table);
        const int rc = sqlite3_step(s.get());
        if (rc == SQLITE_ROW) {
            return failure("refused table " + table + ": it holds a row with id " +
                               std::to_string(sqlite3_column_int64(s.get(), 0)) +
                               ", outside 1 to 2147483647",
                           DataStore::kTableRefused);
        }
        if (rc != SQLITE_DONE) return dbError(db_, "cannot read " + table);
        return ok();
    }

    // Makes the table, or widens it by the columns that it lacks.
    ResultMsg prepareTable(const RowRecord& record, const std::string& key) {
        const std::string table = quotedIdentifier(record.tableName);
        auto declared = [&](int i) {
            return quotedIdentifier(record.colName[i]) +
                   (record.colType[i] == RowRecord::kInteger ? " INTEGER" : " REAL");
        };
        KnownTable* known = nullptr;
        ResultMsg inspected = inspectTable(record.tableName, known);
        if (inspected.code != 0) return inspected;
        if (!known->exists) {
            std::string sql = "CREATE TABLE " + table + " (\"id\" INTEGER PRIMARY KEY";
            for (int i = 0; i < record.colCount; ++i) sql += ", " + declared(i);
            sql += ")";
            if (!exec(db_, sql)) return dbError(db_, "cannot create table " + record.tableName);
            return ok();
        }
        // Columns found present for these names stay present until the schema changes.
        if (known->coveredKey == key) return ok();
        bool widened = false;
        for (int i = 0; i < record.colCount; ++i) {
            // SQLite compares identifiers without regard to ASCII case.
            if (known->present.count(foldedName(record.colName[i]))) continue;
            if (!exec(db_, "ALTER TABLE " + table + " ADD COLUMN " + declared(i))) {
                return dbError(db_, "cannot add column " + record.colName[i]);
            }
            widened = true;
        }
        if (!widened) known->coveredKey = key;
        return ok();
    }

    ResultMsg writeRow(const RowRecord& record, const std::string& key, int32_t& id,
                       bool insertOnly) {
        const bool newRow = id <= 0;
        // The statement's text depends on the table, the columns and the kind of write only.
        if (writeSql_.size() >= StatementCache::kLimit) writeSql_.clear();
        std::string& cached = writeSql_[(newRow ? 'n' : insertOnly ? 'i' : 'u') + key];
        if (cached.empty()) cached = writeSqlOf(record, newRow, insertOnly);
        Use s(*cache_, cached);
        if (!s.prepared()) {
            writeSql_.erase((newRow ? 'n' : insertOnly ? 'i' : 'u') + key);
            return dbError(db_, "cannot store row in " + record.tableName);
        }
        return bindAndStep(s.get(), record, id, newRow);
    }

    static std::string writeSqlOf(const RowRecord& record, bool newRow, bool insertOnly) {
        std::string columns = newRow ? "" : "\"id\"";
        std::string values = newRow ? "" : "?1";
        for (int i = 0; i < record.colCount; ++i) {
            if (!columns.empty()) columns += ", ";
            if (!values.empty()) values += ", ";
            columns += quotedIdentifier(record.colName[i]);
            values += '?';
            values += std::to_string(i + 2);
        }
        std::string sql = "INSERT INTO " + quotedIdentifier(record.tableName);
        sql += columns.empty() ? " DEFAULT VALUES" : " (" + columns + ") VALUES (" + values + ")";
        if (!newRow && !insertOnly) {
            // Only the mapper's columns change; the columns that others added keep their values.
            std::string updates;
            for (int i = 0; i < record.colCount; ++i) {
                updates += updates.empty() ? "" : ", ";
                updates += quotedIdentifier(record.colName[i]) + " = excluded." +
                           quotedIdentifier(record.colName[i]);
            }
            sql += updates.empty() ? " ON CONFLICT (\"id\") DO NOTHING"
                                   : " ON CONFLICT (\"id\") DO UPDATE SET " + updates;
        }
        return sql;
    }

    ResultMsg bindAndStep(sqlite3_stmt* stmt, const RowRecord& record, int32_t& id, bool newRow) {
        if (!newRow) sqlite3_bind_int(stmt, 1, id);
        for (int i = 0; i < record.colCount; ++i) {
            bindValue(stmt, i + 2, record.colType[i], record.colValue[i]);
        }
        if (sqlite3_step(stmt) != SQLITE_DONE) {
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

    // Runs one kept statement that returns no rows.
    bool run(const std::string& sql) {
        Use s(*cache_, sql);
        return s.prepared() && sqlite3_step(s.get()) == SQLITE_DONE;
    }

    bool tableExists(const std::string& table, bool& exists) {
        Use s(*cache_, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1");
        if (!s.prepared()) return false;
        sqlite3_bind_text(s.get(), 1, table.data(), int(table.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(s.get());
        exists = rc == SQLITE_ROW;
        return rc == SQLITE_ROW || rc == SQLITE_DONE;
    }

    ResultMsg planRead(const std::string& table, const RowRecord* shape,
                       const std::vector<StoredColumn>& stored, ReadPlan& plan) {
        std::unordered_map<std::string, int> shapeSlot;  // folded name -> first slot
        if (shape != nullptr) {
            for (int i = 0; i < shape->colCount; ++i)
                shapeSlot.emplace(foldedName(shape->colName[i]), i);
        }
        std::vector<Selected>& selected = plan.selected;
        selected.reserve(stored.size());
        for (const StoredColumn& column : stored) {
            Selected s{column.name, column.name, typeCodeOf(column.type.c_str()), 0};
            const std::string name = foldedName(column.name);
            if (name == "id") {
                s.name = "id";
            } else if (auto slot = shapeSlot.find(name); slot != shapeSlot.end()) {
                s.name = shape->colName[slot->second];
                s.shapeType = shape->colType[slot->second];
            }
            selected.push_back(std::move(s));
        }
        if (selected.size() > size_t(RowRecord::kCapacity)) {
            // Too many for a record: only what the mapper reads and writes back.
            std::erase_if(selected,
                          [](const Selected& s) { return s.name != "id" && s.shapeType == 0; });
            if (selected.size() > size_t(RowRecord::kCapacity)) {
                return failure("refused table " + table + ": its " +
                                   std::to_string(selected.size()) +
                                   " columns of the record do not fit the 80 of a row record",
                               DataStore::kTableRefused);
            }
        }
        std::string sql;
        for (const Selected& column : selected) {
            sql += sql.empty() ? "SELECT " : ", ";
            sql += quotedIdentifier(column.stored);
        }
        sql += " FROM " + quotedIdentifier(table);
        plan.selectAll = sql + " ORDER BY \"id\"";
        plan.selectOne = sql + " WHERE \"id\" = ?1 ORDER BY \"id\"";
        return ok();
    }

    // The table and column names and types of a record, as one text that tells records apart.
    static std::string columnsKey(const RowRecord& record) {
        std::string key = record.tableName;
        for (int i = 0; i < record.colCount; ++i) {
            key += '\0';
            key += record.colName[i];
            key += char('0' + record.colType[i]);
        }
        return key;
    }

    sqlite3* db_;
    std::unique_ptr<StatementCache> cache_;
    std::unordered_map<std::string, KnownTable> known_;
    std::unordered_map<std::string, std::string> writeSql_;
};

}  // namespace

std::unique_ptr<Engine> openSqliteEngine(const std::string& path, ResultMsg& result) {
    sqlite3* db = nullptr;
    const int flags =
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_FULLMUTEX;
    const int rc = sqlite3_open_v2(host::sqlitePath(path).c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        result = ResultMsg{DataStore::kCannotOpen,
                           "cannot open data store '" + path +
                               "': " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc))};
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
