// The store behind the stand-in common data library: the process's one open engine, the checks
// that every row passes before it reaches an engine, and the transactions: the host's store-wide
// one, or one around each save made outside it.
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/standin/Engine.h"
#include "platform/standin/Store.h"

namespace QuellarSpace::standin {

namespace {

struct Connection {
    // Recursive: an open Transaction holds the lock from its start to its end, and the data
    // operations of its thread take it again inside.
    std::recursive_mutex mutex;
    std::unique_ptr<Engine> engine;
    uint64_t transaction = 0;  // the serial of the open Transaction, 0 when none is open
    uint64_t serials = 0;
    bool spoiled = false;  // a data operation inside the open Transaction failed
};

Connection& connection() {
    static Connection* instance = new Connection;
    return *instance;
}

ResultMsg notOpen() {
    return failure("the data store is not open: call QuellarSpace::DataStore::open first",
                   DataStore::kNotOpen);
}

ResultMsg refusedTable(const std::string& table) {
    return failure("refused table name '" + table + "': not a plain identifier",
                   DataStore::kRecordRefused);
}

ResultMsg checkColumnsAnew(const RowRecord& record);

// The table and columns of the last record that passed the checks on this thread. A mapper
// writes the same columns on every save, and checking them again costs more than comparing.
struct CheckedColumns {
    std::string table;
    int32_t count = -1;
    std::vector<std::string> names;
    std::vector<int32_t> types;

    bool matches(const RowRecord& record) const {
        if (record.colCount != count || record.tableName != table) return false;
        for (int i = 0; i < count; ++i) {
            if (record.colType[i] != types[size_t(i)] || record.colName[i] != names[size_t(i)])
                return false;
        }
        return true;
    }
    void remember(const RowRecord& record) {
        table = record.tableName;
        count = record.colCount;
        names.assign(record.colName, record.colName + count);
        types.assign(record.colType, record.colType + count);
    }
};

ResultMsg checkColumns(const RowRecord& record) {
    thread_local CheckedColumns checked;
    if (checked.matches(record)) return ok();
    ResultMsg result = checkColumnsAnew(record);
    if (result.code == 0) checked.remember(record);
    return result;
}

ResultMsg checkColumnsAnew(const RowRecord& record) {
    if (!isPlainIdentifier(record.tableName)) return refusedTable(record.tableName);
    if (record.colCount < 0 || record.colCount > RowRecord::kCapacity) {
        return failure("refused row of " + record.tableName + ": column count " +
                           std::to_string(record.colCount) + " is outside 0 to 80",
                       DataStore::kRecordRefused);
    }
    // Names that differ only in ASCII case are one column to SQLite, and so to every engine.
    std::set<std::string> seen{"id"};
    for (int i = 0; i < record.colCount; ++i) {
        const std::string& name = record.colName[i];
        if (!isPlainIdentifier(name)) {
            return failure("refused column name '" + name + "' of " + record.tableName +
                               ": not a plain identifier",
                           DataStore::kRecordRefused);
        }
        if (record.colType[i] != RowRecord::kInteger && record.colType[i] != RowRecord::kReal) {
            return failure("refused column " + name + " of " + record.tableName + ": type code " +
                               std::to_string(record.colType[i]) + " is neither 1 nor 3",
                           DataStore::kRecordRefused);
        }
        if (!seen.insert(foldedName(name)).second) {
            return failure("refused column name '" + name + "' of " + record.tableName +
                               ": it is \"id\" or given twice",
                           DataStore::kRecordRefused);
        }
    }
    return ok();
}

// Runs `work` on the open engine, under the store's lock, for a table named by a plain identifier.
template <typename Work>
ResultMsg onTable(const std::string& table, Work work) {
    if (!isPlainIdentifier(table)) return refusedTable(table);
    Connection& c = connection();
    std::lock_guard lock(c.mutex);
    if (!c.engine) return notOpen();
    return work(*c.engine);
}

// Ends the open Transaction on the engine, if there is one; the caller holds the lock.
void abandonTransaction(Connection& c) {
    if (c.transaction != 0 && c.engine) c.engine->rollback();
    c.transaction = 0;
    c.spoiled = false;
}

}  // namespace

std::string inexactReason(int32_t typeCode, const std::string& text) {
    const char* first = text.data();
    const char* last = first + text.size();
    if (typeCode == RowRecord::kInteger) {
        int64_t value = 0;
        const auto [end, ec] = std::from_chars(first, last, value);
        if (ec == std::errc() && end == last) {
            if (value < std::numeric_limits<int32_t>::min() ||
                value > std::numeric_limits<int32_t>::max()) {
                return "out of the range of a 32-bit integer";
            }
            return {};
        }
        if (ec == std::errc::result_out_of_range) return "out of the range of a 32-bit integer";
        double real = 0;
        if (const auto parsed = std::from_chars(first, last, real);
            parsed.ec == std::errc() && parsed.ptr == last) {
            return "a real value in an integer column";
        }
        return "not a number";
    }
    if (typeCode != RowRecord::kReal) return {};
    double value = 0;
    const auto [end, ec] = std::from_chars(first, last, value);
    if (ec == std::errc::result_out_of_range) return "out of the range of a real";
    if (ec != std::errc() || end != last) return "not a number";
    // A whole number beyond 2^53 may not be a double: it must come back as the same integer.
    int64_t whole = 0;
    if (const auto integer = std::from_chars(first, last, whole);
        integer.ptr == last && (integer.ec != std::errc() ||
                                !(value >= -0x1p63 && value < 0x1p63) || int64_t(value) != whole)) {
        return "an integer that a real cannot hold exactly";
    }
    return {};
}

ResultMsg storeRow(const RowRecord& record, int32_t& id, bool insertOnly) {
    ResultMsg checked = checkColumns(record);
    if (checked.code != 0) return checked;
    Connection& c = connection();
    std::lock_guard lock(c.mutex);
    if (!c.engine) return notOpen();
    if (c.transaction != 0) {
        // Inside the host's transaction: the row is written now and committed with it.
        ResultMsg result = c.engine->storeRow(record, id, insertOnly);
        if (result.code != 0) {
            c.spoiled = true;
            return result;
        }
        return ok("stored row " + std::to_string(id) + " of " + record.tableName);
    }
    ResultMsg result = c.engine->begin();
    if (result.code != 0) return result;
    // The caller's identifier changes only once the row is committed.
    int32_t assigned = id;
    result = c.engine->storeRow(record, assigned, insertOnly);
    if (result.code == 0) result = c.engine->commit();
    if (result.code != 0) {
        c.engine->rollback();
        return result;
    }
    id = assigned;
    return ok("stored row " + std::to_string(id) + " of " + record.tableName);
}

ResultMsg readRows(const std::string& table, const RowRecord* shape, std::optional<int32_t> id,
                   std::vector<RowRecord>& rows, std::vector<DataStore::InexactCell>* inexact) {
    return onTable(
        table, [&](Engine& engine) { return engine.readRows(table, shape, id, rows, inexact); });
}

ResultMsg deleteRows(const std::string& table, std::optional<int32_t> id) {
    return onTable(table, [&](Engine& engine) {
        ResultMsg result = engine.deleteRows(table, id);
        if (result.code != 0) connection().spoiled = connection().transaction != 0;
        return result;
    });
}

}  // namespace QuellarSpace::standin

namespace QuellarSpace {

ResultMsg DataStore::open(const std::string& path) {
    auto& c = standin::connection();
    std::lock_guard lock(c.mutex);
    standin::abandonTransaction(c);
    c.engine.reset();
    ResultMsg result;
    c.engine = standin::isServerTarget(path) ? standin::openPostgresEngine(path, result)
                                             : standin::openSqliteEngine(path, result);
    return result;
}

void DataStore::close() {
    auto& c = standin::connection();
    std::lock_guard lock(c.mutex);
    standin::abandonTransaction(c);
    c.engine.reset();
}

bool DataStore::isServer(const std::string& target) { return standin::isServerTarget(target); }

std::string DataStore::shownName(const std::string& target) { return standin::shownTarget(target); }

bool DataStore::isOpen() {
    auto& c = standin::connection();
    std::lock_guard lock(c.mutex);
    return c.engine != nullptr;
}

ResultMsg DataStore::inexactCells(const std::string& classKey, int32_t id,
                                  std::vector<InexactCell>& cells) {
    standin::ClassTable table;
    ResultMsg result = standin::classTable(classKey, table);
    if (result.code != 0) return result;
    if (!table.shape) {
        return standin::failure("the mapper of class '" + classKey + "' names no columns",
                                DataStore::kUnknownClass);
    }
    std::vector<RowRecord> rows;
    std::optional<int32_t> row;
    if (id != 0) row = id;
    return standin::readRows(table.entry.tableName, table.shape.get(), row, rows, &cells);
}

DataStore::Transaction::Transaction() {
    auto& c = standin::connection();
    c.mutex.lock();
    if (!c.engine) {
        result_ = standin::notOpen();
    } else if (c.transaction != 0) {
        result_ =
            standin::failure("a transaction is already open on this thread", kTransactionMisuse);
    } else {
        result_ = c.engine->begin();
        if (result_.code == 0) {
            serial_ = c.transaction = ++c.serials;
            c.spoiled = false;
            return;  // the lock stays held until the transaction ends
        }
    }
    c.mutex.unlock();
}

DataStore::Transaction::~Transaction() {
    if (isOpen()) finish(false);
}

ResultMsg DataStore::Transaction::commit() { return finish(true); }

void DataStore::Transaction::rollback() {
    if (isOpen()) finish(false);
}

ResultMsg DataStore::Transaction::finish(bool keep) {
    if (!isOpen()) return standin::failure("no transaction is open", kTransactionMisuse);
    auto& c = standin::connection();
    ResultMsg result = standin::ok(keep ? "committed" : "rolled back");
    if (c.transaction != serial_ || !c.engine) {
        // The store was closed or opened again meanwhile, which rolled this transaction back.
        result = standin::failure("the transaction was rolled back when the store was closed",
                                  kRolledBack);
    } else if (keep && c.spoiled) {
        result = standin::failure("the transaction was rolled back: an operation inside it failed",
                                  kRolledBack);
        c.engine->rollback();
    } else if (keep) {
        result = c.engine->commit();
        if (result.code != 0) c.engine->rollback();
    } else {
        c.engine->rollback();
    }
    if (c.transaction == serial_) {
        c.transaction = 0;
        c.spoiled = false;
    }
    serial_ = 0;
    c.mutex.unlock();
    return result;
}

}  // namespace QuellarSpace
