// The store behind the stand-in common data library: the process's one open engine, the checks
// that every row passes before it reaches an engine, and the transactions: the host's store-wide
// one, or one around each save made outside it.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/standin/Engine.h"
#include "platform/standin/Store.h"

namespace QuellarSpace::standin {

namespace {

// What the store knows of one stored table (see "Knowing a table" in Engine.h).
struct KnownTable {
    bool exists = false;
    StoredTable table;
    int idColumn = 0;
    std::unordered_map<uint64_t, ReadPlan> plans;  // by shape serial, 0 for no shape
    // The stored columns of the record written last, by its column names and types.
    std::vector<std::string> writtenNames;
    std::vector<int32_t> writtenTypes;
    WritePlan write;

    bool wroteLast(const RowRecord& record) const {
        if (size_t(record.colCount) != writtenNames.size()) return false;
        for (int i = 0; i < record.colCount; ++i) {
            if (record.colType[i] != writtenTypes[size_t(i)] ||
                record.colName[i] != writtenNames[size_t(i)]) {
                return false;
            }
        }
        return true;
    }
};

// The rows of one table read inside the open Transaction, given again until it writes.
struct TransactionRows {
    bool valid = false;
    std::string table;
    uint64_t shape = 0;
    RowBuffer rows;
    std::vector<DataStore::InexactCell> inexact;
};

struct Connection {
    // Recursive: an open Transaction holds the lock from its start to its end, and the data
    // operations of its thread take it again inside.
    std::recursive_mutex mutex;
    std::unique_ptr<Engine> engine;
    uint64_t transaction = 0;  // the serial of the open Transaction, 0 when none is open
    uint64_t serials = 0;
    bool spoiled = false;  // a data operation inside the open Transaction failed
    std::unordered_map<std::string, KnownTable> known;
    TransactionRows read;
};

Connection& connection() {
    static Connection* instance = new Connection;
    return *instance;
}

ResultMsg notOpen() {
    return failure("the data store is not open: call QuellarSpace::DataStore::open first",
                   DataStore::kNotOpen);
}

// Ends the open Transaction on the engine, if there is one; the caller holds the lock.
void abandonTransaction(Connection& c) {
    if (c.transaction != 0 && c.engine) {
        c.engine->rollback();
        c.known.clear();
    }
    c.transaction = 0;
    c.spoiled = false;
    c.read.valid = false;
}

// What the store knows of `name`, described now when it knows nothing. A table that does not
// exist, or that the rules refuse, is described again at every call.
ResultMsg know(Connection& c, const std::string& name, KnownTable*& known) {
    if (auto found = c.known.find(name); found != c.known.end()) {
        known = &found->second;
        return ok();
    }
    std::vector<StoredTable> tables;
    ResultMsg result = c.engine->describe(name, tables);
    if (result.code != 0) return result;
    const StoredTable* chosen = nullptr;
    result = chooseTable(name, tables, chosen);
    if (result.code != 0) return result;
    KnownTable fresh;
    if (chosen != nullptr) {
        fresh.exists = true;
        fresh.table = *chosen;
        result = checkIdColumn(fresh.table, fresh.idColumn);
        if (result.code != 0) return result;
    }
    known = &(c.known[name] = std::move(fresh));
    if (!known->exists) {
        // Another program may make it at any time.
        static KnownTable missing;
        c.known.erase(name);
        known = &missing;
    }
    return ok();
}

ResultMsg refusedTableName(const std::string& table) {
    return failure("refused table name '" + table + "': not a plain identifier",
                   DataStore::kRecordRefused);
}

ResultMsg tableChanging(const std::string& name) {
    return failure("cannot use table " + name + ": another program changed it while it was used");
}

// Reads from the engine, describing the table again when a statement finds it changed.
ResultMsg readFromEngine(Connection& c, const std::string& name, const Shape* shape,
                         std::optional<int32_t> id, RowBuffer& rows,
                         std::vector<DataStore::InexactCell>* inexact) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        KnownTable* known = nullptr;
        ResultMsg result = know(c, name, known);
        if (result.code != 0) return result;
        if (!known->exists) return ok("found 0 rows");
        const uint64_t serial = shape ? shape->serial : 0;
        auto plan = known->plans.find(serial);
        if (plan == known->plans.end()) {
            ReadPlan fresh;
            result =
                planRead(known->table, known->idColumn, shape ? &shape->record : nullptr, fresh);
            if (result.code != 0) return result;
            plan = known->plans.emplace(serial, std::move(fresh)).first;
        }
        const size_t before = rows.size();
        RowSink sink(known->table, plan->second, rows, inexact);
        std::optional<int64_t> least, greatest;
        bool stale = false;
        result = c.engine->readRows(known->table, plan->second, id, sink, least, greatest, stale);
        if (stale) {
            sink.discard();
            c.known.erase(name);
            continue;
        }
        if (result.code == 0) result = checkIdRange(known->table, least, greatest);
        if (result.code != 0) {
            sink.discard();
            return result;
        }
        return ok("found " + std::to_string(rows.size() - before) + " rows");
    }
    return tableChanging(name);
}

// The stored columns that `record` writes in `known`'s table, adding those it lacks.
ResultMsg targetsOf(Connection& c, const RowRecord& record, KnownTable*& known) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        ResultMsg result = know(c, record.tableName, known);
        if (result.code != 0) return result;
        if (!known->exists) {
            result = c.engine->createTable(record);
            if (result.code != 0) return result;
            continue;
        }
        if (known->wroteLast(record)) return ok();
        std::vector<int> targets;
        result = planWrite(known->table, record, targets);
        if (result.code != 0) return result;
        bool widened = false;
        for (int i = 0; i < record.colCount; ++i) {
            if (targets[size_t(i)] >= 0) continue;
            result = c.engine->addColumn(known->table, record.colName[i], record.colType[i]);
            if (result.code != 0) return result;
            widened = true;
        }
        if (widened) {
            c.known.erase(record.tableName);
            continue;
        }
        known->writtenNames.assign(record.colName, record.colName + record.colCount);
        known->writtenTypes.assign(record.colType, record.colType + record.colCount);
        known->write = WritePlan();
        known->write.targets = std::move(targets);
        return ok();
    }
    return tableChanging(record.tableName);
}

// After a write that ran against a changed table: whether the table, described again, still
// takes the record where it was written.
ResultMsg recheckWrite(Connection& c, const RowRecord& record) {
    c.known.erase(record.tableName);
    KnownTable* known = nullptr;
    ResultMsg result = know(c, record.tableName, known);
    if (result.code != 0) return result;
    std::vector<int> targets;
    if (known->exists) result = planWrite(known->table, record, targets);
    if (result.code != 0) return result;
    if (!known->exists || std::count(targets.begin(), targets.end(), -1) != 0) {
        return tableChanging(record.tableName);
    }
    return ok();
}

}  // namespace

ResultMsg storeRow(const RowRecord& record, int32_t& id, bool insertOnly) {
    Connection& c = connection();
    std::lock_guard lock(c.mutex);
    if (!c.engine) return notOpen();
    c.read.valid = false;
    const bool inside = c.transaction != 0;
    // A mapper writes the same columns on every save: a record with the columns of the last
    // one written to its table passed the checks then.
    const auto last = c.known.find(record.tableName);
    if (last == c.known.end() || !last->second.wroteLast(record)) {
        ResultMsg checked = checkRecord(record);
        if (checked.code != 0) {
            c.spoiled = inside;
            return checked;
        }
    }
    for (int attempt = 0; attempt < 3; ++attempt) {
        KnownTable* known = nullptr;
        ResultMsg result = targetsOf(c, record, known);
        if (result.code != 0) {
            c.spoiled = inside;
            return result;
        }
        bool stale = false;
        // The caller's identifier changes only once the row is stored (committed, outside the
        // host's transaction).
        int32_t assigned = id;
        if (inside) {
            result =
                c.engine->writeRow(known->table, known->write, record, assigned, insertOnly, stale);
            if (stale && result.code != 0) {
                // It did not run: described again, the table may take it (on PostgreSQL the
                // failure has ended the transaction, and the next try says so).
                c.known.erase(record.tableName);
                continue;
            }
            if (stale) result = recheckWrite(c, record);
        } else {
            result = c.engine->writeRowAlone(known->table, known->write, record, assigned,
                                             insertOnly, stale);
            if (stale) {
                c.known.erase(record.tableName);
                if (result.code != 0) continue;  // nothing was stored: described again, try again
            }
        }
        if (result.code != 0) {
            c.spoiled = inside;
            return result;
        }
        id = assigned;
        return ok("stored row " + std::to_string(id) + " of " + record.tableName);
    }
    return tableChanging(record.tableName);
}

ResultMsg readRows(const std::string& table, const Shape* shape, std::optional<int32_t> id,
                   RowBuffer& rows, std::vector<DataStore::InexactCell>* inexact) {
    if (!isPlainIdentifier(table)) return refusedTableName(table);
    Connection& c = connection();
    std::lock_guard lock(c.mutex);
    if (!c.engine) return notOpen();
    if (c.transaction == 0) return readFromEngine(c, table, shape, id, rows, inexact);

    // Inside the host's transaction no other writer of the store can change the table, so its
    // rows, once read, are given again until this transaction writes. They are read whole, with
    // their inexact cells, since a tool that reads, warns and saves asks for all of that.
    TransactionRows& read = c.read;
    const uint64_t serial = shape ? shape->serial : 0;
    if (!read.valid || read.table != table || read.shape != serial) {
        read.valid = false;
        read.rows.clear();
        read.inexact.clear();
        ResultMsg result = readFromEngine(c, table, shape, std::nullopt, read.rows, &read.inexact);
        if (result.code != 0) return result;
        read.valid = true;
        read.table = table;
        read.shape = serial;
    }
    const size_t before = rows.size();
    for (size_t i = 0; i < read.rows.size(); ++i) {
        const RowRecord& row = read.rows[i];
        if (id && rowIdOf(row) != *id) continue;
        rows.append() = row;
    }
    if (inexact != nullptr) {
        for (const DataStore::InexactCell& cell : read.inexact) {
            if (!id || cell.id == *id) inexact->push_back(cell);
        }
    }
    return ok("found " + std::to_string(rows.size() - before) + " rows");
}

ResultMsg deleteRows(const std::string& table, std::optional<int32_t> id) {
    if (!isPlainIdentifier(table)) return refusedTableName(table);
    Connection& c = connection();
    std::lock_guard lock(c.mutex);
    if (!c.engine) return notOpen();
    c.read.valid = false;
    const bool inside = c.transaction != 0;
    ResultMsg result;
    for (int attempt = 0; attempt < 3; ++attempt) {
        KnownTable* known = nullptr;
        result = know(c, table, known);
        if (result.code != 0) break;
        if (!known->exists) return ok("deleted 0 rows");
        bool stale = false;
        result = c.engine->deleteRows(known->table, id, stale);
        if (!stale) break;
        c.known.erase(table);
        if (result.code == 0) {
            // The rows are gone; the table, described again, must still be one the store takes.
            result = know(c, table, known);
            if (result.code == 0) result = ok("deleted rows");
            break;
        }
        result = tableChanging(table);
    }
    if (result.code != 0) c.spoiled = inside;
    return result;
}

}  // namespace QuellarSpace::standin

namespace QuellarSpace {

ResultMsg DataStore::open(const std::string& path) {
    auto& c = standin::connection();
    std::lock_guard lock(c.mutex);
    standin::abandonTransaction(c);
    c.engine.reset();
    c.known.clear();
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
    c.known.clear();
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
    std::shared_ptr<const standin::ClassTable> table;
    ResultMsg result = standin::classTable(classKey, table);
    if (result.code != 0) return result;
    if (!table->shape) {
        return standin::failure("the mapper of class '" + classKey + "' names no columns",
                                DataStore::kUnknownClass);
    }
    standin::RowBuffer rows;
    std::optional<int32_t> row;
    if (id != 0) row = id;
    return standin::readRows(table->entry.tableName, table->shape.get(), row, rows, &cells);
}

ResultMsg DataStore::countRecords(const std::string& classKey, int32_t& count) {
    std::shared_ptr<const standin::ClassTable> table;
    ResultMsg result = standin::classTable(classKey, table);
    if (result.code != 0) return result;
    standin::RowBuffer rows;
    result = standin::readRows(table->entry.tableName, table->shape.get(), std::nullopt, rows);
    if (result.code == 0) count = int32_t(rows.size());
    return result;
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
            if (c.engine->failureEndsTransaction()) c.known.clear();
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
        c.known.clear();
    } else if (keep) {
        result = c.engine->commit();
        if (result.code != 0) {
            c.engine->rollback();
            c.known.clear();
        }
    } else {
        c.engine->rollback();
        c.known.clear();
    }
    if (c.transaction == serial_) {
        c.transaction = 0;
        c.spoiled = false;
        c.read.valid = false;
    }
    serial_ = 0;
    c.mutex.unlock();
    return result;
}

}  // namespace QuellarSpace
