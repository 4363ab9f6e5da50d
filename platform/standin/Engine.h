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
// database shell, a script), so the store takes nothing about it for granted: an engine describes
// what it finds (describe), and the store decides with the rules of TableRules.h, which are the
// same for every engine: which table and columns a name means, whether "id" names the rows and
// every id fits DAO::ID, what a read selects (the 80-column rule), where a save writes, which
// values it may store, and how a stored row becomes a RowRecord. An engine keeps only its dialect:
// how to describe a table, read rows, upsert one, delete, and take its locks.
//
// Knowing a table. The store keeps what describe said of a table until the engine says that it
// may have changed: a statement that ran against another version of the schema sets `stale`
// (SQLite: the statement was prepared again; PostgreSQL: a prepared statement's result type or
// the table it names changed). The store then describes the table again and, for a read, reads
// again; a write that ran is checked against the new description and fails when the table no
// longer takes it (its transaction is then rolled back). A rollback may undo a change of schema,
// so the store forgets every table after one.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/DataStore.h"
#include "platform/ResultMsg.h"
#include "platform/RowRecord.h"
#include "platform/standin/TableRules.h"

namespace QuellarSpace::standin {

class Engine {
public:
    virtual ~Engine() = default;

    virtual ResultMsg begin() = 0;
    virtual ResultMsg commit() = 0;
    // Ends the open transaction without its changes; never fails in a way a caller could mend.
    virtual void rollback() = 0;

    // Whether a statement that fails ends the open transaction (PostgreSQL), so that a statement
    // found stale inside one cannot be tried again: the store then describes every table anew
    // when a transaction begins.
    virtual bool failureEndsTransaction() const { return false; }

    // Appends every table whose name differs from `wanted` at most in ASCII case, each with its
    // columns in the table's order and its rank in the database's search for a name.
    virtual ResultMsg describe(const std::string& wanted, std::vector<StoredTable>& tables) = 0;
    // Makes the table of `record`, where the database puts a new table of an unqualified name:
    // "id" its integer primary key, then one column per column of the record.
    virtual ResultMsg createTable(const RowRecord& record) = 0;
    // Adds the column `name` of type code `typeCode` to `table`.
    virtual ResultMsg addColumn(const StoredTable& table, const std::string& name,
                                int32_t typeCode) = 0;

    // Reads the rows of `table` in ascending id (the row with `id` only, when given) into `sink`,
    // each with the plan's columns in the plan's order, and the least and greatest id of the whole
    // table (empty when it has no row). The id range costs two index lookups, not a scan.
    virtual ResultMsg readRows(const StoredTable& table, const ReadPlan& plan,
                               std::optional<int32_t> id, RowSink& sink,
                               std::optional<int64_t>& least, std::optional<int64_t>& greatest,
                               bool& stale) = 0;
    // Stores the first `record.colCount` slots as one row, slot i into stored column
    // `plan.targets[i]`. `id` > 0 names the row; otherwise a new identifier, one more than the
    // greatest in use, is assigned and written to `id`. With `insertOnly`, an existing row with
    // that identifier is an error instead of being replaced. Values pass valueOf first.
    virtual ResultMsg writeRow(const StoredTable& table, const WritePlan& plan,
                               const RowRecord& record, int32_t& id, bool insertOnly,
                               bool& stale) = 0;
    // Deletes the row with `id`, or every row when `id` is empty.
    virtual ResultMsg deleteRows(const StoredTable& table, std::optional<int32_t> id,
                                 bool& stale) = 0;

    // writeRow in a transaction of its own: begin, writeRow and commit, or one statement where
    // the engine can make it one atomic change. Changes nothing when it fails; a write that ran
    // is kept, and `stale` then only says that what the store knows of the table is old.
    virtual ResultMsg writeRowAlone(const StoredTable& table, const WritePlan& plan,
                                    const RowRecord& record, int32_t& id, bool insertOnly,
                                    bool& stale);
};

inline ResultMsg Engine::writeRowAlone(const StoredTable& table, const WritePlan& plan,
                                       const RowRecord& record, int32_t& id, bool insertOnly,
                                       bool& stale) {
    ResultMsg result = begin();
    if (result.code != 0) return result;
    result = writeRow(table, plan, record, id, insertOnly, stale);
    if (result.code == 0) result = commit();
    if (result.code != 0) rollback();
    return result;
}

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
