// The PostgreSQL engine of the stand-in common data library: one libpq connection to one
// database. Doubles travel as binary parameters and results, so every double (NaN, the
// infinities and the sign of zero included) comes back bit for bit. Tables made by other programs
// follow the rules of TableRules.h; this engine describes them from the catalog, along the
// search path. Data statements are prepared once per connection; each read also says whether its
// table is still the one described, so that what the store knows of it can be kept.
#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <chrono>
#include <cstring>
#include <limits>
#include <string_view>
#include <unordered_map>

#include "platform/standin/Engine.h"
#include "platform/standin/Store.h"

namespace QuellarSpace::standin {

namespace {

// Type identifiers of PostgreSQL's built-in types (pg_type.oid), fixed since its first releases.
constexpr Oid kInt2 = 21, kInt4 = 23, kInt8 = 20, kFloat4 = 700, kFloat8 = 701, kText = 25,
              kOid = 26;

// Every writer of the store takes this transaction-level advisory lock first, so that writers
// are serialised as they are on an SQLite file. The number is this store's own.
#define GREVIK_STORE_LOCK "pg_catalog.pg_advisory_xact_lock(7307215120563081741)"
constexpr const char* kLockCall = GREVIK_STORE_LOCK;
constexpr const char* kBeginSql = "BEGIN; SELECT " GREVIK_STORE_LOCK;
#undef GREVIK_STORE_LOCK

// The columns of the tables whose name the condition that follows matches, in the schemas of the
// search path in their order (the rank): each table's schema, name and oid, each column's name,
// type, type as SQL spells it, whether the table's primary key is that column alone, whether the
// database generates it, and its number. Both forms are prepared once per connection (see connect),
// since planning these catalog joins costs more than running them.
const std::string kTablesSql =
    "SELECT n.nspname, c.relname, p.rank::int8, c.oid::int8, a.attname, a.atttypid::int8, "
    "format_type(a.atttypid, a.atttypmod), COALESCE(i.indkey::text = a.attnum::text, false), "
    "a.attgenerated <> '', a.attnum FROM unnest(pg_catalog.current_schemas(false)) WITH ORDINALITY "
    "AS p(nspname, rank) JOIN pg_catalog.pg_namespace n ON n.nspname = p.nspname "
    "JOIN pg_catalog.pg_class c ON c.relnamespace = n.oid "
    "JOIN pg_catalog.pg_attribute a ON a.attrelid = c.oid "
    "LEFT JOIN pg_catalog.pg_index i ON i.indrelid = c.oid AND i.indisprimary "
    "WHERE c.relkind IN ('r', 'p') AND a.attnum > 0 AND NOT a.attisdropped AND ";
constexpr const char* kExactTable = "grevik_table";
constexpr const char* kFoldedTables = "grevik_tables_folded";

// Time-outs that apply unless the connection string, the role or the database set their own.
// Connecting and then waiting for one reply stay within 15 s together, so that a network cut
// just after a slow connection still ends a command in that time.
constexpr const char* kConnectTimeoutSeconds = "5";
constexpr const char* kStatementTimeout = "30s";
constexpr const char* kLockTimeout = "5s";
// How long the client waits for any reply before it gives the connection up, so that a cut
// network or a stopped server never leaves the caller waiting: the store's statements are small,
// and under the server's default statement time-out they answer in far less. Where the connection
// string, the role or the database set a statement time-out of their own, the client waits that
// long and kReplyGraceMs more, so that the server's own time-out is the one that reports.
constexpr int kReplyTimeoutMs = 10000;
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

// A binary integer result value of any width.
int64_t integerOf(Oid type, const char* bytes, int length) {
    if (type == kInt2 && length == 2) return int16_t(bigEndian(bytes, 2));
    if (type == kInt4 && length == 4) return int32_t(bigEndian(bytes, 4));
    return int64_t(bigEndian(bytes, length));
}

// Hands a binary result value to the sink as the number it is; every other type is read as text.
void putCell(RowSink& sink, size_t column, Oid type, const char* bytes, int length) {
    if (type == kInt2 && length == 2) return sink.integer(column, int16_t(bigEndian(bytes, 2)));
    if (type == kInt4 && length == 4) return sink.integer(column, int32_t(bigEndian(bytes, 4)));
    if (type == kInt8 && length == 8) return sink.integer(column, int64_t(bigEndian(bytes, 8)));
    if (type == kFloat4 && length == 4) {
        return sink.real(column, double(std::bit_cast<float>(uint32_t(bigEndian(bytes, 4)))));
    }
    if (type == kFloat8 && length == 8) {
        return sink.real(column, std::bit_cast<double>(bigEndian(bytes, 8)));
    }
    sink.cell(column, std::string_view(bytes, size_t(length)));
}

bool isNumberType(Oid type) {
    return type == kInt2 || type == kInt4 || type == kInt8 || type == kFloat4 || type == kFloat8;
}

int32_t typeCodeOf(Oid type) {
    if (type == kInt2 || type == kInt4 || type == kInt8) return RowRecord::kInteger;
    if (type == kFloat4 || type == kFloat8) return RowRecord::kReal;
    return 0;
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
        prepared_.clear();  // a new session has none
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
        // The first replies come before any deadline is known.
        replyTimeoutMs_ = kReplyTimeoutMs;
        Result result;
        ResultMsg failed = run(std::string("SET client_min_messages = warning; "
                                           "SELECT set_config('lock_timeout', '") +
                                   kLockTimeout +
                                   "', false) WHERE current_setting('lock_timeout') = '0'; "
                                   "SELECT setting::int8 FROM pg_settings "
                                   "WHERE name = 'statement_timeout'",
                               nullptr, result, 0);
        if (failed.code != 0) return failed;
        const long long statementTimeoutMs =
            PQntuples(result.get()) == 1 ? std::atoll(PQgetvalue(result.get(), 0, 0)) : 0;
        if (statementTimeoutMs == 0) {
            failed = run(std::string("SELECT set_config('statement_timeout', '") +
                             kStatementTimeout + "', false)",
                         nullptr, result, 0);
            if (failed.code != 0) return failed;
        } else {
            // The server allows up to INT_MAX ms, to which the grace must not overflow.
            replyTimeoutMs_ = int(std::min<long long>(statementTimeoutMs + kReplyGraceMs,
                                                      std::numeric_limits<int>::max()));
        }
        for (auto [name, match] : {std::pair{kExactTable, "c.relname = $1::name"},
                                   std::pair{kFoldedTables, "lower(c.relname) = lower($1)"}}) {
            failed = prepareStatement(
                name, kTablesSql + match + " ORDER BY p.rank, c.relname, a.attnum", 1);
            if (failed.code != 0) return failed;
        }
        return ok();
    }

    bool failureEndsTransaction() const override { return true; }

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

    // Every table of the search path's schemas whose name differs from `wanted` at most in case.
    // The same name is looked up through the catalog's index; the scan for a name in another
    // case runs only when no schema has it.
    ResultMsg describe(const std::string& wanted, std::vector<StoredTable>& tables) override {
        if (ResultMsg usable = reconnected(); usable.code != 0) return usable;
        Params params;
        params.addText(wanted, kText);
        Result result;
        ResultMsg failed = run("", &params, result, 0, kExactTable);
        if (failed.code == 0 && PQntuples(result.get()) == 0) {
            failed = run("", &params, result, 0, kFoldedTables);
        }
        if (failed.code != 0) return prefixed(failed, "cannot read the schema");
        PGresult* r = result.get();
        for (int row = 0; row < PQntuples(r); ++row) {
            const std::string schema = PQgetvalue(r, row, 0), name = PQgetvalue(r, row, 1);
            if (tables.empty() || tables.back().name != name ||
                tables.back().handle != PQgetvalue(r, row, 3)) {
                StoredTable& table = tables.emplace_back();
                table.name = name;
                table.sqlName = quotedIdentifier(schema) + "." + quotedIdentifier(name);
                table.searchRank = std::atoi(PQgetvalue(r, row, 2));
                table.handle = PQgetvalue(r, row, 3);
            }
            StoredColumn& column = tables.back().columns.emplace_back();
            column.name = PQgetvalue(r, row, 4);
            column.typeCode = typeCodeOf(Oid(std::strtoul(PQgetvalue(r, row, 5), nullptr, 10)));
            column.declared = PQgetvalue(r, row, 6);
            column.soleKey = PQgetvalue(r, row, 7)[0] == 't';
            column.generated = PQgetvalue(r, row, 8)[0] == 't';
            column.number = std::atoi(PQgetvalue(r, row, 9));
        }
        return ok();
    }

    // An unqualified name: the server makes it in the first schema of the search path.
    ResultMsg createTable(const RowRecord& record) override {
        if (ResultMsg usable = reconnected(); usable.code != 0) return usable;
        std::string sql =
            "CREATE TABLE " + quotedIdentifier(record.tableName) + " (\"id\" integer PRIMARY KEY";
        for (int i = 0; i < record.colCount; ++i) {
            sql += ", " + quotedIdentifier(record.colName[i]) + declaredType(record.colType[i]);
        }
        Result created;
        ResultMsg result = run(sql + ")", nullptr, created, 0);
        return result.code != 0 ? prefixed(result, "cannot create table " + record.tableName)
                                : ok();
    }

    ResultMsg addColumn(const StoredTable& table, const std::string& name,
                        int32_t typeCode) override {
        if (ResultMsg usable = reconnected(); usable.code != 0) return usable;
        Result added;
        ResultMsg result = run("ALTER TABLE " + table.sqlName + " ADD COLUMN " +
                                   quotedIdentifier(name) + declaredType(typeCode),
                               nullptr, added, 0);
        return result.code != 0 ? prefixed(result, "cannot add column " + name) : ok();
    }

    // One prepared statement: the table's least and greatest id (two index lookups), whether the
    // table is still the one described (its oid under its name, its number of columns, its
    // primary key), and the rows, all in binary.
    ResultMsg readRows(const StoredTable& table, const ReadPlan& plan, std::optional<int32_t> id,
                       RowSink& sink, std::optional<int64_t>& least,
                       std::optional<int64_t>& greatest, bool& stale) override {
        if (ResultMsg usable = reconnected(); usable.code != 0) return usable;
        std::string& sql = plan.sql[id ? 1 : 0];
        if (sql.empty()) sql = selectSql(table, plan, id.has_value());
        const StoredColumn& idColumn =
            table.columns[size_t(plan.columns[size_t(plan.idColumn)].stored)];
        Params params;
        params.addText(table.handle, kOid);
        params.addText(std::to_string(table.columns.size()), kInt8);
        params.addText(std::to_string(idColumn.number), kText);
        params.addText(table.sqlName, kText);
        if (id) params.addInt4(*id);
        Result result;
        ResultMsg failed = runPrepared(sql, params, result, stale);
        if (failed.code != 0) return prefixed(failed, "cannot read " + table.name);
        PGresult* r = result.get();
        constexpr int kFirst = 3;  // least, greatest, unchanged
        if (PQntuples(r) < 1 || PQgetvalue(r, 0, 2)[0] == 0 ||
            PQnfields(r) != kFirst + int(plan.columns.size())) {
            stale = true;
            return ok();
        }
        for (size_t i = 0; i < plan.columns.size(); ++i) {
            const Oid type = PQftype(r, kFirst + int(i));
            if (plan.columns[i].storedType != (isNumberType(type) ? typeCodeOf(type) : 0)) {
                stale = true;  // another program changed the column's type
                return ok();
            }
        }
        if (!PQgetisnull(r, 0, 0)) {
            least = integerOf(PQftype(r, 0), PQgetvalue(r, 0, 0), PQgetlength(r, 0, 0));
            greatest = integerOf(PQftype(r, 1), PQgetvalue(r, 0, 1), PQgetlength(r, 0, 1));
        }
        const int idCell = kFirst + plan.idColumn;
        for (int row = 0; row < PQntuples(r); ++row) {
            if (PQgetisnull(r, row, idCell)) continue;  // no row
            sink.beginRow();
            for (size_t i = 0; i < plan.columns.size(); ++i) {
                const int column = kFirst + int(i);
                if (PQgetisnull(r, row, column)) continue;
                putCell(sink, i, PQftype(r, column), PQgetvalue(r, row, column),
                        PQgetlength(r, row, column));
            }
            sink.endRow();
        }
        return ok();
    }

    ResultMsg writeRow(const StoredTable& table, const WritePlan& plan, const RowRecord& record,
                       int32_t& id, bool insertOnly, bool& stale) override {
        return write(table, plan, record, id, insertOnly, false, stale);
    }

    // A row that names its id is one statement that takes the writers' lock and upserts, as one
    // exchange with the server; a new row needs the lock before it looks for the greatest id.
    ResultMsg writeRowAlone(const StoredTable& table, const WritePlan& plan,
                            const RowRecord& record, int32_t& id, bool insertOnly,
                            bool& stale) override {
        if (id <= 0) return Engine::writeRowAlone(table, plan, record, id, insertOnly, stale);
        return write(table, plan, record, id, insertOnly, true, stale);
    }

    ResultMsg deleteRows(const StoredTable& table, std::optional<int32_t> id,
                         bool& stale) override {
        if (ResultMsg usable = reconnected(); usable.code != 0) return usable;
        std::string sql = "DELETE FROM " + table.sqlName;
        Params params;
        if (id) {
            sql += " WHERE " + quotedIdentifier(idName(table)) + " = $1";
            params.addInt4(*id);
        }
        Result result;
        ResultMsg failed = runPrepared(sql, params, result, stale);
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
                                   " s (the store's reply time-out), so the connection was closed",
                               DataStore::kConnectionLost);
            }
            if (!PQconsumeInput(conn_)) return error("the connection to the server failed");
        }
    }

    ResultMsg failureOf(const PGresult* r) const {
        const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
        const std::string sqlstate = state ? state : "";
        lastState_ = sqlstate;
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

    static std::string declaredType(int32_t typeCode) {
        return typeCode == RowRecord::kInteger ? " integer" : " double precision";
    }

    static std::string idName(const StoredTable& table) {
        for (const StoredColumn& column : table.columns) {
            if (column.soleKey) return column.name;
        }
        return "id";
    }

    static std::string selectSql(const StoredTable& table, const ReadPlan& plan, bool one) {
        const std::string id = quotedIdentifier(
            table.columns[size_t(plan.columns[size_t(plan.idColumn)].stored)].name);
        std::string sql = "SELECT g.least, g.greatest, g.unchanged";
        for (const ReadColumn& column : plan.columns) {
            sql += ", t." + quotedIdentifier(table.columns[size_t(column.stored)].name);
            if (column.storedType == 0) sql += "::text";
        }
        sql += " FROM (SELECT (SELECT min(" + id + ") FROM " + table.sqlName +
               ") AS least, (SELECT max(" + id + ") FROM " + table.sqlName +
               ") AS greatest, pg_catalog.to_regclass($4) IS NOT DISTINCT FROM $1::oid AND "
               "(SELECT count(*) FROM pg_catalog.pg_attribute WHERE attrelid = $1::oid AND "
               "attnum > 0 AND NOT attisdropped) = $2::int8 AND EXISTS (SELECT 1 FROM "
               "pg_catalog.pg_index WHERE indrelid = $1::oid AND indisprimary AND indkey::text = "
               "$3) AS unchanged) AS g LEFT JOIN " +
               table.sqlName + " AS t ON g.unchanged";
        sql += one ? " AND t." + id + " = $5" : " ORDER BY t." + id;
        return sql;
    }

    // The upsert of `plan`, with the writers' lock taken in the same statement when `alone`.
    ResultMsg write(const StoredTable& table, const WritePlan& plan, const RowRecord& record,
                    int32_t& id, bool insertOnly, bool alone, bool& stale) {
        if (ResultMsg usable = reconnected(); usable.code != 0) return usable;
        const bool newRow = id <= 0;
        std::string& sql = plan.sql[newRow ? 0 : (insertOnly ? 2 : 1) + (alone ? 2 : 0)];
        if (sql.empty()) sql = writeSql(table, plan, record, newRow, insertOnly, alone);
        Params params;
        params.addInt4(newRow ? 0 : id);
        ResultMsg read = valuesOf(record, plan);
        if (read.code != 0) return read;
        for (int i = 0; i < record.colCount; ++i) {
            const Value& value = plan.values[size_t(i)];
            // In binary, so that every double (NaN, the infinities, -0) keeps its bits.
            if (value.isReal) {
                params.addFloat8(value.real);
            } else {
                params.addInt4(int32_t(value.integer));
            }
        }
        Result result;
        ResultMsg failed = runPrepared(sql, params, result, stale);
        if (failed.code != 0) return prefixed(failed, "cannot store row in " + table.name);
        if (newRow) {
            // The result is binary, the id as int8.
            const int64_t assigned =
                PQntuples(result.get()) == 1 && PQgetlength(result.get(), 0, 0) == 8
                    ? int64_t(bigEndian(PQgetvalue(result.get(), 0, 0), 8))
                    : 0;
            return assignedId(table, assigned, id);
        }
        return ok();
    }

    static std::string writeSql(const StoredTable& table, const WritePlan& plan,
                                const RowRecord& record, bool newRow, bool insertOnly, bool alone) {
        const std::string idColumn = quotedIdentifier(idName(table));
        std::string columns = idColumn, values, updates;
        for (int i = 0; i < record.colCount; ++i) {
            const std::string stored =
                quotedIdentifier(table.columns[size_t(plan.targets[size_t(i)])].name);
            columns += ", " + stored;
            values += ", $" + std::to_string(i + 2);
            if (!updates.empty()) updates += ", ";
            updates += stored + " = EXCLUDED." + stored;
        }
        std::string sql;
        if (alone) sql = std::string("WITH l AS (SELECT ") + kLockCall + ") ";
        sql += "INSERT INTO " + table.sqlName + " (" + columns + ") SELECT ";
        // As SQLite does for an integer primary key: one more than the largest in use.
        sql += newRow ? "COALESCE(max(" + idColumn + ")::int8, 0) + 1" : "$1";
        sql += values;
        if (newRow) {
            sql += " FROM " + table.sqlName + " RETURNING " + idColumn + "::int8";
        } else {
            if (alone) sql += " FROM l";
            if (!insertOnly) {
                // Only the mapper's columns change; the columns that others added keep theirs.
                sql += updates.empty() ? " ON CONFLICT (" + idColumn + ") DO NOTHING"
                                       : " ON CONFLICT (" + idColumn + ") DO UPDATE SET " + updates;
            }
        }
        return sql;
    }

    // Runs `sql` as a statement prepared on the connection, preparing it at its first use with
    // the types of `params`. A statement that fails because another program changed its table
    // sets `stale`; one whose plan the server cannot keep is prepared again at the next use.
    ResultMsg runPrepared(const std::string& sql, const Params& params, Result& result,
                          bool& stale) {
        auto found = prepared_.find(sql);
        if (found == prepared_.end()) {
            if (prepared_.size() >= kPreparedLimit) {
                Result dropped;
                run("DEALLOCATE ALL", nullptr, dropped, 0);
                prepared_.clear();
            }
            std::string name = "grevik_" + std::to_string(++statements_);
            if (!PQsendPrepare(conn_, name.c_str(), sql.c_str(), params.count(), params.types())) {
                return error("cannot prepare a statement");
            }
            Result prepared;
            ResultMsg failed = awaitResults(prepared);
            if (failed.code != 0) {
                stale = schemaChanged();
                return failed;
            }
            found = prepared_.emplace(sql, std::move(name)).first;
        }
        ResultMsg failed = run("", &params, result, 1, found->second.c_str());
        if (failed.code != 0) {
            stale = schemaChanged();
            if (lastState_ == "0A000") {  // cached plan must not change result type
                Result dropped;
                run("DEALLOCATE " + found->second, nullptr, dropped, 0);
                prepared_.erase(found);
            }
        }
        return failed;
    }

    // Whether the last failure came from a table that another program changed: a column or table
    // that is gone, an id that is no longer a key, a plan whose result changed.
    bool schemaChanged() const {
        return lastState_ == "42703" || lastState_ == "42P01" || lastState_ == "42P10" ||
               lastState_ == "0A000";
    }

    static constexpr size_t kPreparedLimit = 256;

    PGconn* conn_ = nullptr;
    std::string target_;
    std::unordered_map<std::string, std::string> prepared_;  // SQL -> name on the connection
    uint64_t statements_ = 0;
    mutable std::string lastState_;  // the SQLSTATE of the last failure
    int replyTimeoutMs_ = 0;
    bool inTransaction_ = false;
};

}  // namespace

std::optional<std::vector<ConnectionOption>> connectionOptions(const std::string& target) {
    char* error = nullptr;
    PQconninfoOption* parsed = PQconninfoParse(target.c_str(), &error);
    PQfreemem(error);
    if (parsed == nullptr) return std::nullopt;
    std::vector<ConnectionOption> options;
    for (const PQconninfoOption* option = parsed; option->keyword != nullptr; ++option) {
        if (option->val != nullptr) options.push_back({option->keyword, option->val});
    }
    PQconninfoFree(parsed);
    return options;
}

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
