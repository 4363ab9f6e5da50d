// The store behind the stand-in common data library: the process's one open engine, the checks
// that every row passes before it reaches an engine, and the transaction around each save.
#include <cctype>
#include <memory>
#include <mutex>
#include <set>

#include "platform/standin/Engine.h"
#include "platform/standin/Store.h"

namespace QuellarSpace::standin {

namespace {

struct Connection {
    std::mutex mutex;
    std::unique_ptr<Engine> engine;
};

Connection& connection() {
    static Connection* instance = new Connection;
    return *instance;
}

ResultMsg notOpen() {
    return failure("the data store is not open: call QuellarSpace::DataStore::open first");
}

ResultMsg refusedTable(const std::string& table) {
    return failure("refused table name '" + table + "': not a plain identifier");
}

ResultMsg checkColumns(const RowRecord& record) {
    if (!isPlainIdentifier(record.tableName)) return refusedTable(record.tableName);
    if (record.colCount < 0 || record.colCount > RowRecord::kCapacity) {
        return failure("refused row of " + record.tableName + ": column count " +
                       std::to_string(record.colCount) + " is outside 0 to 80");
    }
    // Names that differ only in ASCII case are one column to SQLite, and so to every engine.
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

// Runs `work` on the open engine, under the store's lock, for a table named by a plain identifier.
template <typename Work>
ResultMsg onTable(const std::string& table, Work work) {
    if (!isPlainIdentifier(table)) return refusedTable(table);
    Connection& c = connection();
    std::lock_guard lock(c.mutex);
    if (!c.engine) return notOpen();
    return work(*c.engine);
}

}  // namespace

ResultMsg storeRow(const RowRecord& record, int32_t& id, bool insertOnly) {
    ResultMsg checked = checkColumns(record);
    if (checked.code != 0) return checked;
    Connection& c = connection();
    std::lock_guard lock(c.mutex);
    if (!c.engine) return notOpen();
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

ResultMsg readRows(const std::string& table, std::optional<int32_t> id,
                   std::vector<RowRecord>& rows) {
    return onTable(table, [&](Engine& engine) { return engine.readRows(table, id, rows); });
}

ResultMsg deleteRows(const std::string& table, std::optional<int32_t> id) {
    return onTable(table, [&](Engine& engine) { return engine.deleteRows(table, id); });
}

}  // namespace QuellarSpace::standin

namespace QuellarSpace {

ResultMsg DataStore::open(const std::string& path) {
    auto& c = standin::connection();
    std::lock_guard lock(c.mutex);
    c.engine.reset();
    ResultMsg result;
    c.engine = standin::isServerTarget(path) ? standin::openPostgresEngine(path, result)
                                             : standin::openSqliteEngine(path, result);
    return result;
}

void DataStore::close() {
    auto& c = standin::connection();
    std::lock_guard lock(c.mutex);
    c.engine.reset();
}

bool DataStore::isServer(const std::string& target) { return standin::isServerTarget(target); }

std::string DataStore::shownName(const std::string& target) { return standin::shownTarget(target); }

bool DataStore::isOpen() {
    auto& c = standin::connection();
    std::lock_guard lock(c.mutex);
    return c.engine != nullptr;
}

}  // namespace QuellarSpace
