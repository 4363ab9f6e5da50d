// DataStore: the host's handle on the store behind the common data library.
//
// The store is one database per process: an SQLite file, or a database on a PostgreSQL server,
// which several workstations can share. A host opens it once before any data operation; every
// data operation on a closed store fails with a message that says so. Each mapper table is one SQL
// table, an integer primary key `id` followed by one column per column name, integer for type
// code 1 and real (REAL, double precision) for type code 3; tables are made and widened on save.
// Both engines give back every value exactly as it was saved. A save writes only the columns its
// mapper names, so columns that other programs added keep their values.
//
// Tables made by other programs are read as the database itself matches names: SQLite without
// regard to ASCII case; PostgreSQL by the exact name when there is one, else by the one name that
// differs only in ASCII case (what an unquoted name in psql makes), and a table or column that
// two such names could mean is refused. PostgreSQL finds an unqualified table name as it does
// itself, in the first schema of the search path that holds it, and makes a new table in the
// first schema of the path. A table whose "id" is not its integer primary key, or that holds an
// id outside 1 to 2^31-1, is refused with a message that names it and the reason. Generated
// columns are read like any other; a save that would write one is refused. Both engines store a
// value only when its text is exactly a number of its column's kind (a 32-bit integer, a real
// within a double's range): any other text, such as a real that would overflow to infinity, is
// refused with a message that names the column, and nothing is stored. The texts that the
// library writes for NaN, the infinities, -0 and subnormal reals read back as those values.
//
// Threads: every function here and every data operation may be called from any thread; the store
// serialises them. While a Transaction is open, the data operations of the thread that opened it
// join it, and those of every other thread wait until it ends.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/CommonExport.h"
#include "platform/ResultMsg.h"

namespace QuellarSpace {

class DAO;

class TEVRA_COMMON_API DataStore {
public:
    using Factory = DAO* (*)();

    // Result codes: 0 is success; every failure carries one of these, with the same meaning on
    // both engines, and a message in words that says more. Enumerators rather than static data
    // members, so that a host may bind them to a reference (as test macros do) without importing
    // a symbol from the DLL on Windows. The values are fixed: stored and compared by callers.
    enum : int32_t {
        // Any failure that no other code names: the database refused a statement, an I/O
        // error, a row the store could not write. The message says what.
        kFailed = 1,
        // A data operation, or a Transaction, while no store is open.
        kNotOpen = 2,
        // A table of the database that the store will not read or write as it stands: its "id"
        // is not its integer primary key, it holds an id outside 1 to 2^31-1, its columns do not
        // fit a row record, or a name could mean two of its tables or columns.
        kTableRefused = 3,
        // A record or value that the store will not write: a name that is not a plain identifier,
        // a column given twice or named "id", a type code other than 1 and 3, a column count
        // outside 0 to 80, a value text out of the range of its column, a write over a generated
        // column, an existing row where a save may only insert.
        kRecordRefused = 4,
        // An operation waited for another writer of the database longer than the store's busy
        // timeout (5 s; on PostgreSQL its lock time-out) and gave up; nothing was changed.
        kBusy = 5,
        // The database may be read but not written here: a file opened read-only or that this
        // process may not write, a server or role that refuses writes.
        kReadOnly = 6,
        // open could not open the store: no such file or directory, not a database, a server
        // that cannot be reached or refuses the login, a connection string that does not parse.
        kCannotOpen = 7,
        // The connection to the database server was lost, or the server did not answer in time;
        // an open Transaction was rolled back by it.
        kConnectionLost = 8,
        // commit() kept nothing: an operation inside the transaction failed, the store was closed
        // meanwhile, or the database rolled the transaction back.
        kRolledBack = 9,
        // The class key names no data class that the store can use: no factory, no mapper, or a
        // mapper whose table name is not a plain identifier.
        kUnknownClass = 10,
        // A Transaction opened on a thread that has one open, or ended when none is open.
        kTransactionMisuse = 11,
        // Open found the file left mid-write by a process that stopped, and the store may not
        // write it (it was opened read-only) to put it back as it was.
        kNeedsRecovery = 776,
    };

    // Opens a store, closing any store open before.
    // - A "postgresql://" or "postgres://" URI, or a libpq key-value string that starts with one
    //   of libpq's keywords ("host=/run/postgresql dbname=ship"), connects to that PostgreSQL
    //   database (it must exist; tables are made in it). Connecting gives up after 5 s, and
    //   waiting for any reply of the server after 10 s, which closes the connection (a cut
    //   network, a stopped server); the server ends a statement after 30 s. A statement time-out
    //   that the string (options='-c statement_timeout=...') or the server sets replaces both
    //   limits: the client then waits that long and 5 s more.
    // - Anything else is the SQLite file at that path (created when missing). ":memory:" gives a
    //   private in-memory store; a "file:" URI is accepted, so that "file:ship.db?mode=ro" opens a
    //   file read-only. A file whose name starts like a libpq keyword ("host=1") needs a "./".
    // No message of the store ever holds a password of the connection string. Closing rolls back
    // an open Transaction.
    static ResultMsg open(const std::string& path);
    // Whether `target` names a PostgreSQL database rather than an SQLite file.
    static bool isServer(const std::string& target);
    // `target` as messages show it: a connection string with its passwords masked, a path as is.
    static std::string shownName(const std::string& target);
    static void close();
    static bool isOpen();

    // Makes `factory` the factory of the class key `classKey`, ahead of any exported factory;
    // a null `factory` removes the registration. The store keeps what it learns of a class key
    // (its factory, its mapper, the columns it writes) until the key's registration changes. A
    // factory found as an export, and every class's mapper, keep their module loaded until the
    // process ends, so that nothing the store keeps can point into a module that is gone; a host
    // removes the registration of a factory before it unloads that factory's module.
    static ResultMsg registerFactory(const std::string& classKey, Factory factory);

    // Sets `count` to the number of records that the table of the class named by `classKey`
    // holds, as FindAll would hand them out (0 for a missing table). A tool that shows one record
    // says so when there are more.
    static ResultMsg countRecords(const std::string& classKey, int32_t& count);

    // A stored value that the record of a class cannot hold exactly, so that reading and saving
    // the record would change it: a text in a numeric column, a real in an integer column, a
    // number out of the member's range.
    struct InexactCell {
        int32_t id = 0;      // the row
        std::string column;  // as the class's mapper names it
        std::string stored;  // the stored value, as text
        std::string reason;  // why the record cannot hold it
    };
    // Appends to `cells` every such value in the table of the class named by `classKey` (the row
    // `id` only, when it is not 0). Warn before showing such a record; refuse, or ask, before
    // saving over it.
    static ResultMsg inexactCells(const std::string& classKey, int32_t id,
                                  std::vector<InexactCell>& cells);

    // A store-wide write transaction: several data operations as one change, which other
    // processes and threads see whole or not at all. A find, a change and a save inside one
    // cannot lose a concurrent writer's update:
    //
    //     DataStore::Transaction transaction;
    //     if (!transaction.isOpen()) return transaction.result();  // kBusy: try again later
    //     BasicDataDAO* stored = nullptr;
    //     ResultMsg found = BasicDataDAO::FindAll(stored);
    //     ... change *stored (or a new object) and save it ...
    //     return transaction.commit();
    //
    // The constructor takes the database's write lock (SQLite's BEGIN IMMEDIATE; on PostgreSQL an
    // advisory lock that every writer of the store takes), waiting up to the busy timeout for
    // other writers; result() says why when it could not. The transaction
    // ends with commit() or rollback(), or is rolled back by the destructor. A save or delete
    // that fails inside it spoils it: commit() then rolls everything back and says so. A save
    // inside it writes a newly assigned ID into its object at once; after a rollback that ID
    // names no stored row.
    //
    // Threads: a transaction belongs to the thread that opened it, which must also end it. Data
    // operations of that thread join it; those of other threads wait until it ends, so keep it
    // short. Nesting: a second Transaction on a thread that has one open does not open and
    // reports why; an operation that opens its own (a save) joins the open one instead.
    class TEVRA_COMMON_API Transaction {
    public:
        Transaction();
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;

        bool isOpen() const { return serial_ != 0; }
        // Why the transaction did not open; code 0 when it did.
        const ResultMsg& result() const { return result_; }
        // Makes every change of the transaction permanent, or none of them when it fails.
        ResultMsg commit();
        void rollback();

    private:
        ResultMsg finish(bool keep);

        ResultMsg result_;
        uint64_t serial_ = 0;  // which transaction of the store this is; 0 when not open
    };
};

}  // namespace QuellarSpace
