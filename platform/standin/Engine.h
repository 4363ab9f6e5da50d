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
// one they run on their own as the engine's autocommit allows.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
    // none.
    virtual ResultMsg readRows(const std::string& table, std::optional<int32_t> id,
                               std::vector<RowRecord>& rows) = 0;
    // Deletes the row with `id`, or every row when `id` is empty; a missing table has none.
    virtual ResultMsg deleteRows(const std::string& table, std::optional<int32_t> id) = 0;
};

// Opens the SQLite database at `path` (created when missing). On failure returns null and says
// why in `result`.
std::unique_ptr<Engine> openSqliteEngine(const std::string& path, ResultMsg& result);
// Connects to the PostgreSQL database that the connection string `target` names. On failure
// returns null and says why in `result`, with no password in the message.
std::unique_ptr<Engine> openPostgresEngine(const std::string& target, ResultMsg& result);

}  // namespace QuellarSpace::standin
