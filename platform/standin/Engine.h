// Engine: one storage engine of the stand-in common data library, behind which the store keeps
// its rows. Internal to platform/standin.
//
// The store (DataStore.cpp) owns the one open engine of the process and calls it under its own
// lock, so an engine is never called from two threads at once and needs no locking of its own.
// The store checks table names, column names, column counts and type codes before a call reaches
// an engine; an engine still never puts a value into SQL text, only into parameters.
//
// Transactions: `begin` opens a store-wide write transaction that takes the engine's write lock
// (other writers of the database wait for it or fail as busy); `commit` or `rollback` ends it.
// The data operations never open or end a transaction themselves: called between `begin` and
// `commit` they take part in it, so several of them can form one atomic change; called outside
// one they run on their own as the engine's autocommit allows. A writer that holds the database
// longer than the engine's busy timeout gives the code DataStore::kBusy.
//
// Tables made by other programs. A table may have been made or changed by another program (a
// database shell, a script), so an engine takes nothing about it for granted. Case for case:
//  1. Column names match as the database matches them: SQLite folds ASCII case, so a stored
//     "clpp_1" is the mapper's "CLPP_1". PostgreSQL keeps case in quoted names and folds unquoted
//     ones to lower case, so there a name means the same name, else the one name that differs
//     only in ASCII case; a table or column that two names could mean is refused. A row hands
//     each column that the mapper writes (its `shape`) over under the mapper's spelling, and "id"
//     as "id".
//  2. The table's "id" must be its integer primary key, one value per row that can never repeat
//     (on SQLite: the rowid alias, declared exactly INTEGER PRIMARY KEY in a rowid table; on
//     PostgreSQL: a smallint, integer or bigint column that alone is the primary key). A table
//     without one is refused, for reading and for storing, with a message naming the table and
//     the reason: rows could not be told apart, and a replacing save would append.
//  3. Every id must lie in 1 to 2^31-1, the range of DAO::ID. A table holding another id is
//     refused for reading (naming the table and the id); the row it cannot name would otherwise
//     be skipped by a finder and duplicated by the next save.
//  4. A row with more columns than a RowRecord holds (80, "id" included) is read by "id" and the
//     shape's columns only, so that every value the mapper will write back was read first; when
//     even those do not fit, the table is refused.
//  5. A save changes only the columns that the mapper writes: it inserts a new row, or updates
//     those columns of the stored one (an upsert). Columns that others added keep their values.
//  6. A stored value of a shape column that the record cannot hold exactly (see inexactReason in
//     Store.h: a text or blob that is not a number, a real in an integer column, a value out of
//     range) is reported through `inexact`, so that a tool can warn before it writes over it.
//     NULL is no value and is never reported.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/DataStore.h"
#include "platform/ResultMsg.h"
#include "platform/RowRecord.h"

namespace QuellarSpace::standin {

class Engine {
public:
    virtual ~Engine() = default;

    virtual ResultMsg begin() = 0;
    virtual ResultMsg commit() = 0;
    // Ends the open transaction without its changes; never fails in a way a caller could mend.
    virtual void rollback() = 0;

    // Makes `record.tableName` (or widens it by the columns it lacks) and stores the first
    // `record.colCount` slots as one row. `id` > 0 names the row; otherwise a new identifier is
    // assigned and written to `id`. With `insertOnly`, an existing row with that identifier is an
    // error instead of being replaced.
    virtual ResultMsg storeRow(const RowRecord& record, int32_t& id, bool insertOnly) = 0;
    // Appends the rows of `table` in ascending id, or the row with `id` only; a missing table has
    // none. `shape` holds, in its first colCount slots, the names and type codes of the columns
    // that the class's mapper writes (null when it is not known); `inexact`, when not null,
    // receives the cells of those columns that the record cannot hold exactly (rules 1 to 6).
    virtual ResultMsg readRows(const std::string& table, const RowRecord* shape,
                               std::optional<int32_t> id, std::vector<RowRecord>& rows,
                               std::vector<DataStore::InexactCell>* inexact) = 0;
    // Deletes the row with `id`, or every row when `id` is empty; a missing table has none.
    virtual ResultMsg deleteRows(const std::string& table, std::optional<int32_t> id) = 0;
};

// `name` as a quoted SQL identifier. Names that reach an engine from the mapper are plain
// identifiers, but a table that another program made may have columns of any name, which this
// keeps inside the quotes by doubling each quote in it.
inline std::string quotedIdentifier(const std::string& name) {
    std::string quoted = "\"";
    for (const char c : name) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

// Opens the SQLite database at `path` (created when missing). On failure returns null and says
// why in `result`.
std::unique_ptr<Engine> openSqliteEngine(const std::string& path, ResultMsg& result);
// Connects to the PostgreSQL database that the connection string `target` names. On failure
// returns null and says why in `result`, with no password in the message.
std::unique_ptr<Engine> openPostgresEngine(const std::string& target, ResultMsg& result);

}  // namespace QuellarSpace::standin
