// The PostgreSQL engine of the stand-in common data library: one libpq connection to one
// database. Values always travel as binary parameters and results, so every double (NaN, the
// infinities and the sign of zero included) comes back bit for bit.
#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <chrono>
#include <cstring>
#include <limits>
#include <set>

#include "platform/standin/Engine.h"
#include "platform/standin/Store.h"

namespace QuellarSpace::standin {

namespace {

// Type identifiers of PostgreSQL's built-in types (pg_type.oid), fixed since its first releases.
constexpr Oid kInt2 = 21, kInt4 = 23, kInt8 = 20, kFloat4 = 700, kFloat8 = 701, kText = 25;

// Every writer of the store takes this transaction-level advisory lock first, so that writers
// are serialised as they are on an SQLite file. The number is this store's own.
constexpr const char* kBeginSql = "BEGIN; SELECT pg_advisory_xact_lock(7307215120563081741)";

// Time-outs that apply unless the connection string, the role or the database set their own.
constexpr const char* kConnectTimeoutSeconds = "10";
constexpr const char* kStatementTimeout = "30s";
constexpr const char* kLockTimeout = "5s";
// A reply that has not come this long after the server's own statement time-out will not come:
// the connection is given up, so that a cut network never leaves the caller waiting.
constexpr int kReplyGraceMs = 5000;

std::string quoted(const std::string& identifier) { return "\"" + identifier + "\""; }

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

// Parameters of one statement, each in binary form.
class Params {
public:
    void addInt4(int32_t value) { add(kInt4, std::bit_cast<uint32_t>(value)); }
    void addFloat8(double value) { add(kFloat8, std::bit_cast<uint64_t>(value)); }
    void addText(const std::string& text) {
        data_.push_back(text);
        types_.push_back(kText);
    }
    int count() const { return int(data_.size()); }
    const Oid* types() const { return types_.data(); }
    // Valid until the next add.
    void arrays(std::vector<const char*>& values, std::vector<int>& lengths,
                std::vector<int>& formats) const {
        for (const std::string& d : data_) {
            values.push_back(d.data());
            lengths.push_back(int(d.size()));
            formats.push_back(1);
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
    }

    std::vector<std::string> data_;
    std::vector<Oid> types_;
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

struct Column {
    std::string name;
    Oid type;
};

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
                withoutSecrets(trimmed(conn_ ? PQerrorMessage(conn_) : "out of memory"), target_));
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
            replyTimeoutMs_ = std::atoi(PQgetvalue(result.get(), 0, 0)) + kReplyGraceMs;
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
        if (std::strcmp(PQcmdStatus(result.get()), "COMMIT") != 0) {
            return failure("cannot commit: the transaction was rolled back");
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
        std::vector<Column> columns;
        ResultMsg result = columnsOf(record.tableName, columns);
        if (result.code == 0) result = prepareTable(record, columns);
        if (result.code == 0) result = writeRow(record, id, insertOnly);
        return result;
    }

    ResultMsg readRows(const std::string& table, std::optional<int32_t> id,
                       std::vector<RowRecord>& rows) override {
        if (ResultMsg usable = reconnected(); usable.code != 0) return usable;
        std::vector<Column> columns;
        ResultMsg failed = columnsOf(table, columns);
        if (failed.code != 0) return failed;
        if (columns.empty()) return ok("found 0 rows");
        columns.resize(std::min(columns.size(), size_t(RowRecord::kCapacity)));
        std::string sql = "SELECT ";
        for (size_t i = 0; i < columns.size(); ++i) {
            if (i) sql += ", ";
            sql += quoted(columns[i].name);
            if (!isNumberType(columns[i].type)) sql += "::text";
        }
        sql += " FROM " + quoted(table);
        Params params;
        if (id) {
            sql += " WHERE \"id\" = $1";
            params.addInt4(*id);
        }
        sql += " ORDER BY \"id\"";
        Result result;
        failed = run(sql, &params, result, 1);
        if (failed.code != 0) return prefixed(failed, "cannot read " + table);
        PGresult* r = result.get();
        for (int row = 0; row < PQntuples(r); ++row) {
            RowRecord& record = rows.emplace_back();
            record.tableName = table;
            int slot = 0;
            for (int i = 0; i < int(columns.size()); ++i) {
                if (PQgetisnull(r, row, i)) continue;
                const Oid type = isNumberType(columns[i].type) ? columns[i].type : kText;
                record.colName[slot] = columns[i].name;
                record.colType[slot] = typeCodeOf(columns[i].type);
                record.colValue[slot] =
                    valueText(type, PQgetvalue(r, row, i), PQgetlength(r, row, i));
                ++slot;
            }
            record.colCount = slot;
        }
        return ok("found " + std::to_string(rows.size()) + " rows");
    }

    ResultMsg deleteRows(const std::string& table, std::optional<int32_t> id) override {
        if (ResultMsg usable = reconnected(); usable.code != 0) return usable;
        std::vector<Column> columns;
        ResultMsg failed = columnsOf(table, columns);
        if (failed.code != 0) return failed;
        if (columns.empty()) return ok("deleted 0 rows");
        std::string sql = "DELETE FROM " + quoted(table);
        Params params;
        if (id) {
            sql += " WHERE \"id\" = $1";
            params.addInt4(*id);
        }
        Result result;
        failed = run(sql, &params, result, 0);
        if (failed.code != 0) return prefixed(failed, "cannot delete from " + table);
        return ok(std::string("deleted ") + PQcmdTuples(result.get()) + " rows");
    }

private:
    ResultMsg error(const std::string& what) const {
        return failure(withoutSecrets(
            what + ": " + trimmed(conn_ ? PQerrorMessage(conn_) : "the connection was closed"),
            target_));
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
            return failure("the connection to the database server was lost in a transaction");
        }
        if (ResultMsg connected = connect(); connected.code != 0) {
            return prefixed(connected, "cannot reach the database server again");
        }
        return ok();
    }

    // Sends one statement (parameters in binary; `params` null for a simple query that may hold
    // several) and waits for every result, at most the reply time-out. Keeps the last result.
    ResultMsg run(const std::string& sql, const Params* params, Result& last, int resultFormat) {
        if (conn_ == nullptr) return failure("the connection to the database server was lost");
        int sent;
        if (params == nullptr) {
            sent = PQsendQuery(conn_, sql.c_str());
        } else {
            std::vector<const char*> values;
            std::vector<int> lengths, formats;
            params->arrays(values, lengths, formats);
            sent = PQsendQueryParams(conn_, sql.c_str(), params->count(), params->types(),
                                     values.data(), lengths.data(), formats.data(), resultFormat);
        }
        if (!sent) return error("cannot send a statement");
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(replyTimeoutMs_);
        while (true) {
            const int flushed = PQflush(conn_);
            if (flushed < 0) return error("cannot send a statement");
            if (flushed == 0 && !PQisBusy(conn_)) break;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd waiting{PQsocket(conn_), short(POLLIN | (flushed ? POLLOUT : 0)), 0};
            if (left.count() <= 0 || poll(&waiting, 1, int(left.count())) == 0) {
                // Nothing more can be said on this connection: its state is unknown.
                PQfinish(conn_);
                conn_ = nullptr;
                return failure("the database server did not answer within " +
                               std::to_string(replyTimeoutMs_ / 1000) +
                               " s; the connection was closed");
            }
            if (!PQconsumeInput(conn_)) return error("the connection to the server failed");
        }
        ResultMsg outcome = ok();
        while (PGresult* r = PQgetResult(conn_)) {
            Result result(r);
            const ExecStatusType status = PQresultStatus(r);
            if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && outcome.code == 0) {
                outcome = failureOf(r);
            }
            last = std::move(result);
        }
        return outcome;
    }

    ResultMsg failureOf(const PGresult* r) const {
        const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
        const std::string sqlstate = state ? state : "";
        const char* primary = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
        std::string message = trimmed(primary ? primary : PQresultErrorMessage(r));
        if (message.empty()) message = trimmed(PQerrorMessage(conn_));
        // Another writer held the store's lock for longer than the lock time-out.
        if (sqlstate == "55P03" || sqlstate == "40001" || sqlstate == "40P01") {
            return ResultMsg{5, withoutSecrets("database is busy (" + message + ")", target_)};
        }
        return failure(withoutSecrets(message, target_));
    }

    // The columns of `table` in their order; none when there is no such table.
    ResultMsg columnsOf(const std::string& table, std::vector<Column>& columns) {
        Params params;
        params.addText(table);
        Result result;
        ResultMsg failed =
            run("SELECT a.attname, a.atttypid::int4 FROM pg_catalog.pg_attribute a "
                "JOIN pg_catalog.pg_class c ON c.oid = a.attrelid "
                "WHERE c.oid = to_regclass(quote_ident($1)) AND c.relkind IN ('r', 'p') "
                "AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum",
                &params, result, 1);
        if (failed.code != 0) return prefixed(failed, "cannot read the schema");
        for (int row = 0; row < PQntuples(result.get()); ++row) {
            columns.push_back(Column{PQgetvalue(result.get(), row, 0),
                                     Oid(bigEndian(PQgetvalue(result.get(), row, 1), 4))});
        }
        return ok();
    }

    // Makes the table, or widens it by the columns that it lacks.
    ResultMsg prepareTable(const RowRecord& record, const std::vector<Column>& columns) {
        auto declared = [&](int i) {
            return quoted(record.colName[i]) +
                   (record.colType[i] == RowRecord::kInteger ? " integer" : " double precision");
        };
        Result result;
        if (columns.empty()) {
            std::string sql =
                "CREATE TABLE " + quoted(record.tableName) + " (\"id\" integer PRIMARY KEY";
            for (int i = 0; i < record.colCount; ++i) sql += ", " + declared(i);
            sql += ")";
            ResultMsg failed = run(sql, nullptr, result, 0);
            return failed.code != 0 ? prefixed(failed, "cannot create table " + record.tableName)
                                    : ok();
        }
        std::set<std::string> present;
        for (const Column& column : columns) present.insert(column.name);
        for (int i = 0; i < record.colCount; ++i) {
            if (present.count(record.colName[i])) continue;
            ResultMsg failed =
                run("ALTER TABLE " + quoted(record.tableName) + " ADD COLUMN " + declared(i),
                    nullptr, result, 0);
            if (failed.code != 0) return prefixed(failed, "cannot add column " + record.colName[i]);
        }
        return ok();
    }

    // Binds the value texts as numbers of their columns' kinds; a text that is no such number
    // cannot be held by the typed column and is refused.
    ResultMsg bindValues(const RowRecord& record, Params& params) {
        for (int i = 0; i < record.colCount; ++i) {
            const std::string& text = record.colValue[i];
            const char* last = text.data() + text.size();
            bool exact;
            if (record.colType[i] == RowRecord::kInteger) {
                int32_t value = 0;
                auto [end, ec] = std::from_chars(text.data(), last, value);
                exact = ec == std::errc() && end == last && !text.empty();
                if (exact) params.addInt4(value);
            } else {
                double value = 0;
                auto [end, ec] = std::from_chars(text.data(), last, value);
                exact = ec == std::errc() && end == last && !text.empty();
                if (exact) params.addFloat8(value);
            }
            if (!exact) {
                return failure("cannot store row in " + record.tableName + ": the value '" +
                               text.substr(0, 80) + "' of column " + record.colName[i] +
                               " is not " +
                               (record.colType[i] == RowRecord::kInteger ? "a 32-bit integer"
                                                                         : "a real number"));
            }
        }
        return ok();
    }

    ResultMsg writeRow(const RowRecord& record, int32_t& id, bool insertOnly) {
        const std::string table = quoted(record.tableName);
        Result result;
        if (id <= 0) {
            // As SQLite does for an integer primary key: one more than the largest in use.
            ResultMsg failed =
                run("SELECT COALESCE(max(\"id\"), 0)::int8 + 1 FROM " + table, nullptr, result, 0);
            if (failed.code != 0)
                return prefixed(failed, "cannot store row in " + record.tableName);
            const long long next = std::atoll(PQgetvalue(result.get(), 0, 0));
            if (next > std::numeric_limits<int32_t>::max()) {
                return failure("cannot store row in " + record.tableName +
                               ": no identifier below 2^31 is free");
            }
            id = int32_t(next);
            insertOnly = true;
        }
        Params params;
        params.addInt4(id);
        if (ResultMsg bound = bindValues(record, params); bound.code != 0) return bound;
        std::string columns = "\"id\"", values = "$1", updates;
        for (int i = 0; i < record.colCount; ++i) {
            const std::string name = quoted(record.colName[i]);
            columns += ", " + name;
            values += ", $" + std::to_string(i + 2);
            updates += (i ? ", " : "") + name + " = EXCLUDED." + name;
        }
        std::string sql = "INSERT INTO " + table + " (" + columns + ") VALUES (" + values + ")";
        if (!insertOnly) {
            sql += updates.empty() ? " ON CONFLICT (\"id\") DO NOTHING"
                                   : " ON CONFLICT (\"id\") DO UPDATE SET " + updates;
        }
        ResultMsg failed = run(sql, &params, result, 0);
        return failed.code != 0 ? prefixed(failed, "cannot store row in " + record.tableName)
                                : ok();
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
                                        target));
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
