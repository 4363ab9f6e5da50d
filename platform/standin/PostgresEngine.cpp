// The PostgreSQL engine of the stand-in common data library: one libpq connection to one
// database. Doubles travel as binary parameters and results, so every double (NaN, the
// infinities and the sign of zero included) comes back bit for bit. Tables made by other programs
// follow the rules of Engine.h, with names matched as PostgreSQL matches them (see resolve).
#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <chrono>
#include <cstring>
#include <limits>

#include "platform/standin/Engine.h"
#include "platform/standin/Store.h"

namespace QuellarSpace::standin {

namespace {

// Type identifiers of PostgreSQL's built-in types (pg_type.oid), fixed since its first releases.
constexpr Oid kInt2 = 21, kInt4 = 23, kInt8 = 20, kFloat4 = 700, kFloat8 = 701, kText = 25;

// Every writer of the store takes this transaction-level advisory lock first, so that writers
// are serialised as they are on an SQLite file. The number is this store's own.
constexpr const char* kBeginSql = "BEGIN; SELECT pg_advisory_xact_lock(7307215120563081741)";

// The columns of the tables, in the schema where tables are made, whose name the condition that
// follows matches: each column's name, type, type as SQL spells it, and whether the table's primary
// key is that column alone. Both forms are prepared once per connection (see connect), since
// planning these catalog joins costs more than running them.
const std::string kTablesSql =
    "SELECT c.relname, a.attname, a.atttypid::int8, format_type(a.atttypid, a.atttypmod), "
    "COALESCE(i.indkey::text = a.attnum::text, false) FROM pg_catalog.pg_class c "
    "JOIN pg_catalog.pg_attribute a ON a.attrelid = c.oid "
    "LEFT JOIN pg_catalog.pg_index i ON i.indrelid = c.oid AND i.indisprimary "
    "WHERE c.relnamespace = (SELECT oid FROM pg_catalog.pg_namespace WHERE nspname = "
    "current_schema()) AND c.relkind IN ('r', 'p') "
    "AND a.attnum > 0 AND NOT a.attisdropped AND ";
constexpr const char* kExactTable = "grevik_table";
constexpr const char* kFoldedTables = "grevik_tables_folded";

// Time-outs that apply unless the connection string, the role or the database set their own.
constexpr const char* kConnectTimeoutSeconds = "10";
constexpr const char* kStatementTimeout = "30s";
constexpr const char* kLockTimeout = "5s";
// A reply that has not come this long after the server's own statement time-out will not come:
// the connection is given up, so that a cut network never leaves the caller waiting.
constexpr int kReplyGraceMs = 5000;

std::string trimmed(std::string message) {
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) {
        message.pop_back();
    }
    return message;
}

struct ResultDeleter {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// Parameters of one statement: numbers in binary form, texts as texts of no declared type, so
// that the server reads each as its target column's type does.
class Params {
public:
    void addInt4(int32_t value) { add(kInt4, std::bit_cast<uint32_t>(value)); }
    void addFloat8(double value) { add(kFloat8, std::bit_cast<uint64_t>(value)); }
    void addText(const std::string& text, Oid type = 0) {
        data_.push_back(text);
        types_.push_back(type);
        formats_.push_back(0);
    }
    int count() const { return int(data_.size()); }
    const Oid* types() const { return types_.data(); }
    const int* formats() const { return formats_.data(); }
    // Valid until the next add.
    void arrays(std::vector<const char*>& values, std::vector<int>& lengths) const {
        for (const std::string& d : data_) {
            values.push_back(d.c_str());
            lengths.push_back(int(d.size()));
        }
    }

private:
    template <typename Bits>
    void add(Oid type, Bits bits) {
        std::string bytes(sizeof bits, '\0');
        for (size_t i = 0; i < sizeof bits; ++i) {
            bytes[i] = char((bits >> (8 * (sizeof bits - 1 - i))) & 0xff);  // network order
        }
        data_.push_back(std::move(bytes));
        types_.push_back(type);
        formats_.push_back(1);
    }

    std::vector<std::string> data_;
    std::vector<Oid> types_;
    std::vector<int> formats_;
};

uint64_t bigEndian(const char* bytes, int length) {
    uint64_t value = 0;
    for (int i = 0; i < length; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    return value;
}

// The text of a binary result value, written as the SQLite engine writes the same value.
std::string valueText(Oid type, const char* bytes, int length) {
    char buffer[32];
    auto text = [&](auto value) {
        auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        return std::string(buffer, result.ptr);
    };
    if (type == kInt2 && length == 2) return text(int16_t(bigEndian(bytes, 2)));
    if (type == kInt4 && length == 4) return text(int32_t(bigEndian(bytes, 4)));
    if (type == kInt8 && length == 8) return text(int64_t(bigEndian(bytes, 8)));
    if (type == kFloat4 && length == 4) {
        return text(double(std::bit_cast<float>(uint32_t(bigEndian(bytes, 4)))));
    }
    if (type == kFloat8 && length == 8) return text(std::bit_cast<double>(bigEndian(bytes, 8)));
    return std::string(bytes, size_t(length));  // every other type is read as its text
}

bool isNumberType(Oid type) {
    return type == kInt2 || type == kInt4 || type == kInt8 || type == kFloat4 || type == kFloat8;
}

int32_t typeCodeOf(Oid type) {
    if (type == kInt2 || type == kInt4 || type == kInt8) return RowRecord::kInteger;
    if (type == kFloat4 || type == kFloat8) return RowRecord::kReal;
    return 0;
}

// A column of a stored table, as the catalog describes it.
struct StoredColumn {
    std::string name;
    Oid type = 0;
    std::string declared;  // the type as SQL spells it
    bool key = false;      // the table's primary key is this column alone
};

// The one of `names` that the name `wanted` means: the same name, else the one name that differs
// from it only in ASCII case (an unquoted name in SQL folds to lower case, so a table made by
// hand often spells the store's names so). -1 when none does; -2 when two could.
int resolve(const std::vector<std::string>& names, const std::string& wanted) {
    int found = -1;
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] == wanted) return int(i);
        if (foldedName(names[i]) == foldedName(wanted)) found = found == -1 ? int(i) : -2;
    }
    return found;
}

class PostgresEngine final : public Engine {
public:
    explicit PostgresEngine(std::string target) : target_(std::move(target)) {}
    ~PostgresEngine() override { PQfinish(conn_); }
    PostgresEngine(const PostgresEngine&) = delete;
    PostgresEngine& operator=(const PostgresEngine&) = delete;

    // Connects, sets the time-outs and learns how long a reply may take.
    ResultMsg connect() {
        PQfinish(conn_);
        // Defaults first: whatever the connection string sets overrides them.
        const char* keywords[] = {"connect_timeout",
                                  "keepalives_idle",
                                  "keepalives_interval",
                                  "keepalives_count",
                                  "tcp_user_timeout",
                                  "fallback_application_name",
                                  "dbname",
                                  nullptr};
        const char* values[] = {kConnectTimeoutSeconds, "10",   "5", "3", "30000", "Tevra_Common",
                                target_.c_str(),        nullptr};
        conn_ = PQconnectdbParams(keywords, values, 1);
        if (conn_ == nullptr || PQstatus(conn_) != CONNECTION_OK) {
            ResultMsg failed = failure(
                withoutSecrets(trimmed(conn_ ? PQerrorMessage(conn_) : "out of memory"), target_),
                DataStore::kCannotOpen);
            PQfinish(conn_);
            conn_ = nullptr;
            return failed;
        }
        PQsetNoticeProcessor(
            conn_, [](void*, const char*) {}, nullptr);
        if (PQsetnonblocking(conn_, 1) != 0) return error("cannot set up the connection");
        std::string set = "SET client_min_messages = warning";
        for (auto [name, value] : {std::pair{"statement_timeout", kStatementTimeout},
                                   std::pair{"lock_timeout", kLockTimeout}}) {
            set += std::string("; SELECT set_config('") + name + "', '" + value +
                   "', false) WHERE current_setting('" + name + "') = '0'";
        }
        set += "; SELECT setting::int8 FROM pg_settings WHERE name = 'statement_timeout'";
        // The first reply comes before any deadline is known.
        replyTimeoutMs_ = 10000;
        Result result;
        ResultMsg failed = run(set, nullptr, result, 0);
        if (failed.code != 0) return failed;
        if (PQntuples(result.get()) == 1) {
            // The server allows up to INT_MAX ms, to which the grace must not overflow.
            replyTimeoutMs_ =
                int(std::min<long long>(std::atoll(PQgetvalue(result.get(), 0, 0)) + kReplyGraceMs,
                                        std::numeric_limits<int>::max()));
        }
        for (auto [name, match] : {std::pair{kExactTable, "c.relname = $1::name"},
                                   std::pair{kFoldedTables, "lower(c.relname) = lower($1)"}}) {
            failed =
                prepareStatement(name, kTablesSql + match + " ORDER BY c.relname, a.attnum", 1);
            if (failed.code != 0) return failed;
        }
        return ok();
    }

    ResultMsg begin() override {
        if (ResultMsg usable = reconnected(); usable.code != 0) return usable;
        Result result;
        ResultMsg failed = run(kBeginSql, nullptr, result, 0);
        if (failed.code != 0) {
            rollback();
            return prefixed(failed, "cannot begin a transaction");
        }
        inTransaction_ = true;
        return ok();
    }

    ResultMsg commit() override {
        Result result;
        ResultMsg failed = run("COMMIT", nullptr, result, 0);
        inTransaction_ = false;
        if (failed.code != 0) return prefixed(failed, "cannot commit");
        // A COMMIT of a failed transaction is taken as a ROLLBACK and says so only in its tag.
        if (!result || std::strcmp(PQcmdStatus(result.get()), "COMMIT") != 0) {
            return failure("cannot commit: the transaction was rolled back",
                           DataStore::kRolledBack);
        }
        return ok();
    }

    void rollback() override {
        inTransaction_ = false;
        if (conn_ == nullptr || PQstatus(conn_) != CONNECTION_OK) return;
        Result result;
        run("ROLLBACK", nullptr, result, 0);
    }

    ResultMsg storeRow(const RowRecord& record, int32_t& id, bool insertOnly) override {
        if (ResultMsg usable = reconnected(); usable.code != 0) return usable;
        Table table;
        ResultMsg result = inspect(record.tableName, table);
        if (result.code != 0) return result;
        if (table.name.empty()) {
            std::string sql = "CREATE TABLE " + quotedIdentifier(record.tableName) +
                              " (\"id\" integer PRIMARY KEY";
            for (int i = 0; i < record.colCount; ++i) sql += ", " + declared(record, i);
            Result created;
            result = run(sql + ")", nullptr, created, 0);
            if (result.code != 0)
                return prefixed(result, "cannot create table " + record.tableName);
            result = inspect(record.tableName, table);
            if (result.code != 0) return result;
        }
        // The stored column of each of the record's, added where the table lacks it.
        std::vector<int> targets;
        for (int i = 0; i < record.colCount; ++i) {
            int at = resolve(table.names(), record.colName[i]);
            if (at == -2) return ambiguous(table.name, record.colName[i]);
            if (at == -1) {
                Result added;
                result = run("ALTER TABLE " + quotedIdentifier(table.name) + " ADD COLUMN " +
                                 declared(record, i),
                             nullptr, added, 0);
                if (result.code != 0) {
                    return prefixed(result, "cannot add column " + record.colName[i]);
                }
                table.columns.push_back({record.colName[i],
                                         record.colType[i] == RowRecord::kInteger ? kInt4 : kFloat8,
                                         "", false});
                at = int(table.columns.size()) - 1;
            }
            targets.push_back(at);
        }
        return writeRow(record, table, targets, id, insertOnly);
    }

    ResultMsg readRows(const std::string& tableName, const RowRecord* shape,
                       std::optional<int32_t> id, std::vector<RowRecord>& rows,
                       std::vector<DataStore::InexactCell>* inexact) override {
        if (ResultMsg usable = reconnected(); usable.code != 0) return usable;
        Table table;
        ResultMsg failed = inspect(tableName, table);
        if (failed.code != 0) return failed;
        if (table.name.empty()) return ok("found 0 rows");
        failed = checkIds(table);
        if (failed.code != 0) return failed;

        // Each stored column as the reader names it: the mapper's spelling where the mapper's
        // name means it, its own spelling otherwise.
        struct Selected {
            const StoredColumn* stored;
            std::string name;
            int32_t shapeType = 0;  // the mapper's type code, 0 for a column it does not write
        };
        std::vector<Selected> selected;
        for (const StoredColumn& column : table.columns) selected.push_back({&column, column.name});
        selected[size_t(table.id)].name = "id";
        for (int i = 0; shape != nullptr && i < shape->colCount; ++i) {
            const int at = resolve(table.names(), shape->colName[i]);
            if (at == -2) return ambiguous(table.name, shape->colName[i]);
            if (at < 0 || at == table.id) continue;
            selected[size_t(at)].name = shape->colName[i];
            selected[size_t(at)].shapeType = shape->colType[i];
        }
        if (selected.size() > size_t(RowRecord::kCapacity)) {
            // Too many for a record: only what the mapper reads and writes back.
            std::erase_if(selected,
                          [](const Selected& s) { return s.name != "id" && s.shapeType == 0; });
            if (selected.size() > size_t(RowRecord::kCapacity)) {
                return failure("refused table " + table.name + ": its " +
                                   std::to_string(selected.size()) +
                                   " columns of the record do not fit the 80 of a row record",
                               DataStore::kTableRefused);
            }
        }
        std::string sql;
        for (const Selected& column : selected) {
            sql += sql.empty() ? "SELECT " : ", ";
            sql += quotedIdentifier(column.stored->name);
            if (!isNumberType(column.stored->type)) sql += "::text";
        }
        sql += " FROM " + quotedIdentifier(table.name);
        Params params;
        if (id) {
            sql += " WHERE " + quotedIdentifier(table.columns[size_t(table.id)].name) + " = $1";
            params.addInt4(*id);
        }
        sql += " ORDER BY " + quotedIdentifier(table.columns[size_t(table.id)].name);
        Result result;
        failed = run(sql, &params, result, 1);
        if (failed.code != 0) return prefixed(failed, "cannot read " + table.name);
        PGresult* r = result.get();
        for (int row = 0; row < PQntuples(r); ++row) {
            RowRecord& record = rows.emplace_back();
            record.tableName = tableName;
            int32_t rowId = 0;
            int slot = 0;
            for (int i = 0; i < int(selected.size()); ++i) {
                if (PQgetisnull(r, row, i)) continue;
                const StoredColumn& column = *selected[size_t(i)].stored;
                record.colName[slot] = selected[size_t(i)].name;
                record.colType[slot] = typeCodeOf(column.type);
                record.colValue[slot] = valueText(isNumberType(column.type) ? column.type : kText,
                                                  PQgetvalue(r, row, i), PQgetlength(r, row, i));
                if (record.colName[slot] == "id") {
                    std::from_chars(record.colValue[slot].data(),
                                    record.colValue[slot].data() + record.colValue[slot].size(),
                                    rowId);
                }
                ++slot;
            }
            record.colCount = slot;
            if (inexact == nullptr) continue;
            appendInexact(record, rowId, selected, *inexact);
        }
        return ok("found " + std::to_string(rows.size()) + " rows");
    }

    ResultMsg deleteRows(const std::string& tableName, std::optional<int32_t> id) override {
        if (ResultMsg usable = reconnected(); usable.code != 0) return usable;
        Table table;
        ResultMsg failed = inspect(tableName, table);
        if (failed.code != 0) return failed;
        if (table.name.empty()) return ok("deleted 0 rows");
        std::string sql = "DELETE FROM " + quotedIdentifier(table.name);
        Params params;
        if (id) {
            sql += " WHERE " + quotedIdentifier(table.columns[size_t(table.id)].name) + " = $1";
            params.addInt4(*id);
        }
        Result result;
        failed = run(sql, &params, result, 0);
        if (failed.code != 0) return prefixed(failed, "cannot delete from " + table.name);
        return ok(std::string("deleted ") + PQcmdTuples(result.get()) + " rows");
    }

private:
    ResultMsg error(const std::string& what) const {
        const bool lost = conn_ == nullptr || PQstatus(conn_) != CONNECTION_OK;
        return failure(
            withoutSecrets(
                what + ": " + trimmed(conn_ ? PQerrorMessage(conn_) : "the connection was closed"),
                target_),
            lost ? DataStore::kConnectionLost : DataStore::kFailed);
    }

    static ResultMsg prefixed(ResultMsg result, const std::string& what) {
        result.message = what + ": " + result.message;
        return result;
    }

    // A connection that the server or the network dropped is made again before an operation
    // that does not belong to an open transaction (whose work the server has rolled back).
    ResultMsg reconnected() {
        if (conn_ != nullptr && PQstatus(conn_) == CONNECTION_OK) return ok();
        if (inTransaction_) {
            return failure("the connection to the database server was lost in a transaction",
                           DataStore::kConnectionLost);
        }
        if (ResultMsg connected = connect(); connected.code != 0) {
            connected.code = DataStore::kConnectionLost;
            return prefixed(connected, "cannot reach the database server again");
        }
        return ok();
    }

    // Sends one statement (parameters in binary; `params` null for a simple query that may hold
    // several) and waits for every result, at most the reply time-out. Keeps the last result.
    // `statement` names a statement prepared on the connection, which `sql` then does not give.
    ResultMsg run(const std::string& sql, const Params* params, Result& last, int resultFormat,
                  const char* statement = nullptr) {
        if (conn_ == nullptr)
            return failure("the connection to the database server was lost",
                           DataStore::kConnectionLost);
        int sent;
        if (params == nullptr) {
            sent = PQsendQuery(conn_, sql.c_str());
        } else {
            std::vector<const char*> values;
            std::vector<int> lengths;
            params->arrays(values, lengths);
            sent = statement != nullptr
                       ? PQsendQueryPrepared(conn_, statement, params->count(), values.data(),
                                             lengths.data(), params->formats(), resultFormat)
                       : PQsendQueryParams(conn_, sql.c_str(), params->count(), params->types(),
                                           values.data(), lengths.data(), params->formats(),
                                           resultFormat);
        }
        if (!sent) return error("cannot send a statement");
        return awaitResults(last);
    }

    // Prepares `sql` as the statement `name` of the connection, its parameters texts.
    ResultMsg prepareStatement(const char* name, const std::string& sql, int texts) {
        const std::vector<Oid> types(size_t(texts), kText);
        if (!PQsendPrepare(conn_, name, sql.c_str(), texts, types.data())) {
            return error("cannot prepare a statement");
        }
        Result result;
        return awaitResults(result);
    }

    // Waits for every result of the statement sent, at most the reply time-out; keeps the last.
    // Each result is waited for under the deadline: PQgetResult would block for one that has not
    // come, as the later statements of a simple query's several do.
    ResultMsg awaitResults(Result& last) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(replyTimeoutMs_);
        ResultMsg outcome = ok();
        while (true) {
            if (ResultMsg ready = awaitReady(deadline); ready.code != 0) return ready;
            PGresult* r = PQgetResult(conn_);
            if (r == nullptr) break;
            Result result(r);
            const ExecStatusType status = PQresultStatus(r);
            if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && outcome.code == 0) {
                outcome = failureOf(r);
            }
            last = std::move(result);
        }
        return outcome;
    }

    // Sends what is queued and reads input until the next result can be taken without blocking.
    ResultMsg awaitReady(std::chrono::steady_clock::time_point deadline) {
        while (true) {
            const int flushed = PQflush(conn_);
            if (flushed < 0) return error("cannot send a statement");
            if (flushed == 0 && !PQisBusy(conn_)) return ok();
            if (PQsocket(conn_) < 0) return error("the connection to the server failed");
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd waiting{PQsocket(conn_), short(POLLIN | (flushed ? POLLOUT : 0)), 0};
            if (left.count() <= 0 || poll(&waiting, 1, int(left.count())) == 0) {
                // Nothing more can be said on this connection: its state is unknown.
                PQfinish(conn_);
                conn_ = nullptr;
                return failure("the database server did not answer within " +
                                   std::to_string(replyTimeoutMs_ / 1000) +
                                   " s; the connection was closed",
                               DataStore::kConnectionLost);
            }
            if (!PQconsumeInput(conn_)) return error("the connection to the server failed");
        }
    }

    ResultMsg failureOf(const PGresult* r) const {
        const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
        const std::string sqlstate = state ? state : "";
        const char* primary = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
        std::string message = trimmed(primary ? primary : PQresultErrorMessage(r));
        if (message.empty()) message = trimmed(PQerrorMessage(conn_));
        // Another writer held the store's lock for longer than the lock time-out.
        if (sqlstate == "55P03" || sqlstate == "40001" || sqlstate == "40P01") {
            return ResultMsg{DataStore::kBusy,
                             withoutSecrets("database is busy (" + message + ")", target_)};
        }
        return failure(withoutSecrets(message, target_), codeOfState(sqlstate));
    }

    // The store's result code of an SQLSTATE that is not busy; PostgreSQL's classes stay inside.
    static int32_t codeOfState(const std::string& sqlstate) {
        if (sqlstate == "25006") return DataStore::kReadOnly;  // a read-only transaction or server
        const std::string cls = sqlstate.substr(0, 2);
        if (cls == "22" || cls == "23") return DataStore::kRecordRefused;   // data or constraint
        if (cls == "08" || cls == "57") return DataStore::kConnectionLost;  // link or shutdown
        return DataStore::kFailed;
    }

    // A stored table: its name as stored, its columns in order, and which of them is "id".
    struct Table {
        std::string name;  // empty when there is no such table
        std::vector<StoredColumn> columns;
        int id = -1;
        std::vector<std::string> names() const {
            std::vector<std::string> all;
            for (const StoredColumn& column : columns) all.push_back(column.name);
            return all;
        }
    };

    static ResultMsg ambiguous(const std::string& table, const std::string& name) {
        return failure("refused table " + table +
                           ": more than one of its columns' names differ "
                           "from '" +
                           name + "' only in case, so which one it means is unclear",
                       DataStore::kTableRefused);
    }

    static std::string declared(const RowRecord& record, int i) {
        return quotedIdentifier(record.colName[i]) +
               (record.colType[i] == RowRecord::kInteger ? " integer" : " double precision");
    }

    // Finds the table that `wanted` names in the schema where tables are made, with its columns,
    // and checks that its "id" is an integer primary key of its own.
    ResultMsg inspect(const std::string& wanted, Table& table) {
        Params params;
        params.addText(wanted, kText);
        // The same name is looked up through the catalog's index; the scan for a name in another
        // case runs only when there is none.
        Result result;
        ResultMsg failed = run("", &params, result, 0, kExactTable);
        if (failed.code == 0 && PQntuples(result.get()) == 0) {
            failed = run("", &params, result, 0, kFoldedTables);
        }
        if (failed.code != 0) return prefixed(failed, "cannot read the schema");
        PGresult* r = result.get();
        std::vector<std::string> tables;
        for (int row = 0; row < PQntuples(r); ++row) {
            if (tables.empty() || tables.back() != PQgetvalue(r, row, 0)) {
                tables.emplace_back(PQgetvalue(r, row, 0));
            }
        }
        const int at = resolve(tables, wanted);
        if (at == -2) {
            return failure("refused table " + wanted +
                               ": more than one table's name differs from "
                               "it only in case, so which one it means is unclear",
                           DataStore::kTableRefused);
        }
        if (at == -1) return ok();
        table.name = tables[size_t(at)];
        for (int row = 0; row < PQntuples(r); ++row) {
            if (table.name != PQgetvalue(r, row, 0)) continue;
            table.columns.push_back({PQgetvalue(r, row, 1),
                                     Oid(std::strtoul(PQgetvalue(r, row, 2), nullptr, 10)),
                                     PQgetvalue(r, row, 3), PQgetvalue(r, row, 4)[0] == 't'});
        }
        table.id = resolve(table.names(), "id");
        if (table.id == -2) return ambiguous(table.name, "id");
        if (table.id == -1)
            return failure("refused table " + table.name + ": it has no id column",
                           DataStore::kTableRefused);
        const StoredColumn& id = table.columns[size_t(table.id)];
        if (!id.key || typeCodeOf(id.type) != RowRecord::kInteger) {
            return failure("refused table " + table.name +
                               ": its id column is not an integer primary key (declared '" +
                               id.declared + "'" + (id.key ? "" : ", not the primary key") +
                               "), so its rows cannot be told apart by id",
                           DataStore::kTableRefused);
        }
        return ok();
    }

    // Every id of `table` must be one that DAO::ID can hold and name.
    ResultMsg checkIds(const Table& table) {
        const std::string id = quotedIdentifier(table.columns[size_t(table.id)].name);
        Result result;
        ResultMsg failed = run("SELECT " + id + " FROM " + quotedIdentifier(table.name) +
                                   " WHERE " + id + " NOT BETWEEN 1 AND 2147483647 LIMIT 1",
                               nullptr, result, 0);
        if (failed.code != 0) return prefixed(failed, "cannot read " + table.name);
        if (PQntuples(result.get()) == 1) {
            return failure("refused table " + table.name + ": it holds a row with id " +
                               PQgetvalue(result.get(), 0, 0) + ", outside 1 to 2147483647",
                           DataStore::kTableRefused);
        }
        return ok();
    }

    // Stores the record's values into the `targets` columns of `table`. A real bound for a double
    // precision column travels in binary, so that its bits are kept; every other value travels as
    // its text, which the server reads as its column's type does, or refuses.
    ResultMsg writeRow(const RowRecord& record, const Table& table, const std::vector<int>& targets,
                       int32_t& id, bool insertOnly) {
        const std::string name = quotedIdentifier(table.name);
        const std::string idColumn = quotedIdentifier(table.columns[size_t(table.id)].name);
        Result result;
        if (id <= 0) {
            // As SQLite does for an integer primary key: one more than the largest in use.
            ResultMsg failed =
                run("SELECT COALESCE(max(" + idColumn + "), 0)::int8 + 1 FROM " + name, nullptr,
                    result, 0);
            if (failed.code != 0) return prefixed(failed, "cannot store row in " + table.name);
            const long long next = std::atoll(PQgetvalue(result.get(), 0, 0));
            if (next > std::numeric_limits<int32_t>::max()) {
                return failure("cannot store row in " + table.name +
                               ": no identifier below 2^31 is free");
            }
            id = int32_t(next);
            insertOnly = true;
        }
        Params params;
        params.addInt4(id);
        std::string columns = idColumn, values = "$1", updates;
        for (int i = 0; i < record.colCount; ++i) {
            const StoredColumn& column = table.columns[size_t(targets[size_t(i)])];
            const std::string& text = record.colValue[i];
            double real = 0;
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), real);
            if (record.colType[i] == RowRecord::kReal && column.type == kFloat8 &&
                ec == std::errc() && end == text.data() + text.size() && !text.empty()) {
                params.addFloat8(real);
            } else {
                params.addText(text);
            }
            const std::string stored = quotedIdentifier(column.name);
            columns += ", " + stored;
            values += ", $" + std::to_string(i + 2);
            updates += (i ? ", " : "") + stored + " = EXCLUDED." + stored;
        }
        std::string sql = "INSERT INTO " + name + " (" + columns + ") VALUES (" + values + ")";
        if (!insertOnly) {
            // Only the mapper's columns change; the columns that others added keep their values.
            sql += updates.empty() ? " ON CONFLICT (" + idColumn + ") DO NOTHING"
                                   : " ON CONFLICT (" + idColumn + ") DO UPDATE SET " + updates;
        }
        ResultMsg failed = run(sql, &params, result, 0);
        return failed.code != 0 ? prefixed(failed, "cannot store row in " + table.name) : ok();
    }

    PGconn* conn_ = nullptr;
    std::string target_;
    int replyTimeoutMs_ = 0;
    bool inTransaction_ = false;
};

}  // namespace

std::unique_ptr<Engine> openPostgresEngine(const std::string& target, ResultMsg& result) {
    char* parseError = nullptr;
    PQconninfoOption* parsed = PQconninfoParse(target.c_str(), &parseError);
    if (parsed == nullptr) {
        result = failure(withoutSecrets("cannot open data store '" + shownTarget(target) +
                                            "': not a valid connection string: " +
                                            trimmed(parseError ? parseError : "out of memory"),
                                        target),
                         DataStore::kCannotOpen);
        PQfreemem(parseError);
        return nullptr;
    }
    PQconninfoFree(parsed);
    auto engine = std::make_unique<PostgresEngine>(target);
    result = engine->connect();
    if (result.code != 0) {
        result.message = "cannot open data store '" + shownTarget(target) + "': " + result.message;
        return nullptr;
    }
    result = ok("opened data store '" + shownTarget(target) + "'");
    return engine;
}

}  // namespace QuellarSpace::standin
