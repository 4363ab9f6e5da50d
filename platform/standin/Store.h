// Internals of the stand-in common data library: the store and the class registry.
// Nothing outside platform/standin includes this header.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/DAO.h"
#include "platform/DataStore.h"
#include "platform/Mapper.h"
#include "platform/NameCase.h"
#include "platform/ResultMsg.h"
#include "platform/RowRecord.h"

namespace QuellarSpace::standin {

ResultMsg ok(std::string message = "ok");
// A failure with one of DataStore's result codes.
ResultMsg failure(std::string message, int32_t code = DataStore::kFailed);

// Table and column names come from mappers, which the store does not trust: only names of ASCII
// letters, digits and underscores, not starting with a digit, at most 128 bytes, reach SQL.
bool isPlainIdentifier(const std::string& name);

// Names that differ only in ASCII case are one name to SQL, as SQLite matches them: the store
// compares them through foldedName (platform/NameCase.h).

// ---- What DataStore::open is given ----

// A "postgresql://" or "postgres://" URI, or a libpq key-value string ("host=... dbname=...");
// anything else is an SQLite path.
bool isServerTarget(const std::string& target);
// The target as messages show it: the value of every password in a connection string masked.
std::string shownTarget(const std::string& target);
// `message` with the target shown masked and every password of the target masked wherever it
// appears, also in the forms that the connection string decodes to.
std::string withoutSecrets(std::string message, const std::string& target);

// ---- Store (on the open engine, see Engine.h) ----

// Stores the first `record.colCount` slots as one row of `record.tableName`, in a transaction of
// its own, or inside the host's open Transaction, whose commit then makes it permanent.
// `id` > 0 names the row; otherwise a new identifier is assigned and written to `id`.
// With `insertOnly`, an existing row with that identifier is an error instead of being replaced.
ResultMsg storeRow(const RowRecord& record, int32_t& id, bool insertOnly);
// Reads the rows of `table` in ascending id, or the row with `id` only; a missing table has none.
// `shape` and `inexact` as for Engine::readRows.
ResultMsg readRows(const std::string& table, const RowRecord* shape, std::optional<int32_t> id,
                   std::vector<RowRecord>& rows,
                   std::vector<DataStore::InexactCell>* inexact = nullptr);
// Deletes the row with `id`, or every row when `id` is empty.
ResultMsg deleteRows(const std::string& table, std::optional<int32_t> id);

// Why a record cannot hold the stored value `text` of a column of type `typeCode` exactly, or
// empty when it can: an integer column holds a whole decimal number from -2^31 to 2^31-1; a real
// column a decimal number (or the infinities and NaN the store writes as text) within the range
// of a double, an integer among them only when a double holds it exactly.
std::string inexactReason(int32_t typeCode, const std::string& text);

// Appends to `inexact` each cell of `record`, the row `id`, that the record cannot hold exactly.
// `columns` are the columns read, each with its `name` in the record and its `shapeType`: the
// mapper's type code, 0 for a column the mapper does not write.
template <typename Columns>
void appendInexact(const RowRecord& record, int32_t id, const Columns& columns,
                   std::vector<DataStore::InexactCell>& inexact) {
    for (int i = 0; i < record.colCount; ++i) {
        for (const auto& column : columns) {
            if (column.name != record.colName[i] || column.shapeType == 0) continue;
            std::string reason = inexactReason(column.shapeType, record.colValue[i]);
            if (!reason.empty()) {
                inexact.push_back({id, record.colName[i], record.colValue[i], std::move(reason)});
            }
            break;
        }
    }
}

// ---- Registry of data classes ----

// The class key of an object: the unqualified name of its dynamic class.
std::string classKeyOf(const DAO& object);

// The factory of a class key: registered first, else the exported
// `QuellarSpace::<key>::createObject`.
ResultMsg resolveFactory(const std::string& classKey, DataStore::Factory& factory);

struct MapperEntry {
    Mapper* mapper = nullptr;
    std::string tableName;
    std::string error;  // why the class cannot be stored, when it cannot
};
// The mapper of `object`'s class, obtained once from its createMapper and kept for the process.
ResultMsg mapperOf(DAO& object, MapperEntry& entry);

// The mapper, table and column shape (see Engine::readRows) of the class named by `classKey`.
struct ClassTable {
    MapperEntry entry;
    std::unique_ptr<RowRecord> shape;  // null when the mapper fills no record from a new object
};
ResultMsg classTable(const std::string& classKey, ClassTable& table);

}  // namespace QuellarSpace::standin
