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
#include "platform/standin/TableRules.h"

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
// The target as messages show it: the value of every password in a connection string masked, as
// libpq finds them, also in a dbname that is itself a connection string. Of a string that libpq
// cannot read, nothing is shown from its first password key (or unknown key) on.
std::string shownTarget(const std::string& target);
// `message` with the target shown masked and every password of the target masked wherever it
// appears, also in the forms that the connection string decodes to, and each of its words; of a
// string that libpq cannot read, every word from its first password key on.
std::string withoutSecrets(std::string message, const std::string& target);

// libpq's own reading of a connection string: each keyword that it sets and the value it reads,
// or nothing when libpq refuses the string or this build has no libpq (PostgresEngine.cpp and
// NoPostgresEngine.cpp define it).
struct ConnectionOption {
    std::string keyword;
    std::string value;
};
std::optional<std::vector<ConnectionOption>> connectionOptions(const std::string& target);

// ---- Store (on the open engine, see Engine.h) ----

// The columns that a class's mapper writes for a new object: the ones a save writes back, which a
// read names as the mapper spells them. `serial` tells shapes apart for the store's plans.
struct Shape {
    RowRecord record;
    uint64_t serial = 0;
};

// Stores the first `record.colCount` slots as one row of `record.tableName`, in a transaction of
// its own, or inside the host's open Transaction, whose commit then makes it permanent.
// `id` > 0 names the row; otherwise a new identifier is assigned and written to `id`.
// With `insertOnly`, an existing row with that identifier is an error instead of being replaced.
ResultMsg storeRow(const RowRecord& record, int32_t& id, bool insertOnly);
// Appends the rows of `table` in ascending id, or the row with `id` only; a missing table has
// none. `shape` holds the columns that the class's mapper writes (null when it is not known);
// `inexact`, when not null, receives the cells of those columns that the record cannot hold
// exactly. Inside the host's Transaction, the rows of a table read once are given again without
// reading, until the transaction writes.
ResultMsg readRows(const std::string& table, const Shape* shape, std::optional<int32_t> id,
                   RowBuffer& rows, std::vector<DataStore::InexactCell>* inexact = nullptr);
// Deletes the row with `id`, or every row when `id` is empty.
ResultMsg deleteRows(const std::string& table, std::optional<int32_t> id);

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

// What the store knows of the class named by a class key: its factory, its mapper and table, and
// the shape of its records. Kept per class key until registerFactory changes the key.
struct ClassTable {
    DataStore::Factory factory = nullptr;
    MapperEntry entry;
    std::unique_ptr<Shape> shape;  // null when the mapper fills no record from a new object
};
// The class table of `classKey`. An entry stays valid while the caller holds it, even when a
// registration replaces it meanwhile.
ResultMsg classTable(const std::string& classKey, std::shared_ptr<const ClassTable>& table);

}  // namespace QuellarSpace::standin
