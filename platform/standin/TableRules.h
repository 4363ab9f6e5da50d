// TableRules: the rules of the stand-in's store that hold whatever the SQL dialect, written once
// for both engines. Internal to platform/standin.
//
// An engine (Engine.h) describes a stored table, reads rows and writes them in its own dialect;
// everything it decides from what it found goes through these functions:
//  - which stored table and which stored column a name means (resolveName, chooseTable);
//  - whether a table's "id" can name its rows, and whether every id lies in 1 to 2^31-1
//    (checkIdColumn, checkIdRange), with the messages that say why not;
//  - which columns a read selects, under which names, and the 80-column rule (planRead);
//  - which stored columns a save writes, and which it must add or may not write (planWrite);
//  - the values a record may store (valueOf) and the checks of a record's shape (checkRecord);
//  - how a stored row becomes a RowRecord (RowSink), and which stored cells a record cannot hold
//    exactly (inexactReason).
// Nothing here talks to a database. Every function keeps no state and may run on any thread; a
// RowBuffer belongs to one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DataStore.h"
#include "platform/ResultMsg.h"
#include "platform/RowRecord.h"

namespace QuellarSpace::standin {

// ---- What an engine found ----

struct StoredColumn {
    std::string name;        // as stored
    int32_t typeCode = 0;    // RowRecord::kInteger or kReal by its declared type, 0 for any other
    std::string declared;    // the type as the database spells it, for messages
    bool soleKey = false;    // the table's primary key is this column alone, and names each row
    bool generated = false;  // computed or hidden by the database: read, never written
    int number = 0;          // the database's number of the column, where the engine needs it
};

struct StoredTable {
    std::string name;     // as stored
    std::string sqlName;  // as the engine's statements name it (quoted, qualified when it must be)
    int searchRank = 0;   // the database looks for a name in rank 0's tables first, then 1's...
    std::string handle;   // what the engine knows the table by besides its name (PostgreSQL: oid)
    std::vector<StoredColumn> columns;

    std::vector<std::string> columnNames() const;
};

// ---- Names ----

// The one of `names` that the name `wanted` means: the same name, else the one name that differs
// from it only in ASCII case (SQLite matches names so; an unquoted name in PostgreSQL folds to
// lower case, so a table made by hand often spells the store's names so). -1 when none does; -2
// when two could and the name is ambiguous.
int resolveName(const std::vector<std::string>& names, const std::string& wanted);

// The table that `wanted` names among `tables` (in any order): the database searches its ranks in
// order, and the first rank that holds the name, exactly or else in another case, decides. Sets
// `chosen` to null when there is none.
ResultMsg chooseTable(const std::string& wanted, const std::vector<StoredTable>& tables,
                      const StoredTable*& chosen);

// ---- Ids ----

// The index of `table`'s "id" column, after checking that it is the integer key that names each
// row: a table without one is refused, since its rows could not be told apart and a save would
// append instead of replacing.
ResultMsg checkIdColumn(const StoredTable& table, int& idColumn);

// Refuses a table that holds an id outside 1 to 2^31-1, the range of DAO::ID: a finder would skip
// the row it cannot name, and the next save would duplicate it. `least` and `greatest` are the
// table's extreme ids, empty when it has no row.
ResultMsg checkIdRange(const StoredTable& table, std::optional<int64_t> least,
                       std::optional<int64_t> greatest);

// ---- Reading ----

struct ReadColumn {
    int stored = 0;    // index in StoredTable::columns
    std::string name;  // as the row record names it: the mapper's spelling, "id", or as stored
    int32_t storedType = 0;  // the type code of the stored column
    int32_t shapeType = 0;   // the mapper's type code; 0 for a column the mapper does not write
};

struct ReadPlan {
    std::vector<ReadColumn> columns;  // in the table's order
    int idColumn = 0;                 // index in `columns`
    // The engine's statements of this plan (all rows, one row), made at their first use and
    // dropped with the plan.
    mutable std::string sql[2];
};

// What a read selects from `table` for a class whose mapper writes `shape` (null when not known):
// every stored column, each under the mapper's spelling where the mapper's name means it; when
// that is more than a RowRecord holds (80, "id" included), "id" and the shape's columns only, so
// that every value the mapper will write back was read first; when even those do not fit, the
// table is refused.
ResultMsg planRead(const StoredTable& table, int idColumn, const RowRecord* shape, ReadPlan& plan);

// Row records that keep their strings' memory from one read to the next. A record handed out
// again has the slots that an earlier row filled beyond its own count cleared, since readers scan
// all 80. Each record also keeps, per slot, the text it last wrote for a real and that real's
// bits, so that a real read again unchanged is not formatted again.
class RowBuffer {
public:
    struct Kept {
        RowRecord record;
        uint64_t bits[RowRecord::kCapacity] = {};
        bool formatted[RowRecord::kCapacity] = {};
        std::string texts[RowRecord::kCapacity];
    };

    void clear() { size_ = 0; }
    RowRecord& append() { return appendKept().record; }
    Kept& appendKept();
    void dropLast() { --size_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    RowRecord& operator[](size_t i) { return records_[i]->record; }
    const RowRecord& operator[](size_t i) const { return records_[i]->record; }

private:
    std::vector<std::unique_ptr<Kept>> records_;
    size_t size_ = 0;
};

// Turns the cells of stored rows, as an engine reads them in the plan's order, into row records:
// each cell that is not NULL fills the next slot under the plan's name, with the stored column's
// type code; NULL is no value. Cells the record cannot hold exactly go to `inexact`.
class RowSink {
public:
    RowSink(const StoredTable& table, const ReadPlan& plan, RowBuffer& rows,
            std::vector<DataStore::InexactCell>* inexact);
    void beginRow();
    // The cell of plan column `column`, which is not NULL: a text, an integer or a real. A real
    // is written in the shortest form that reads back exactly.
    void cell(size_t column, std::string_view text);
    void cell(size_t column, const std::string& text);
    void integer(size_t column, int64_t value);
    void real(size_t column, double value);
    void endRow();
    // Takes back the rows of this read, when the engine finds that it must read again.
    void discard();

private:
    // The rest of a cell whose value text is in place.
    void filled(size_t column, std::string_view text);

    const StoredTable& table_;
    const ReadPlan& plan_;
    RowBuffer& rows_;
    std::vector<DataStore::InexactCell>* inexact_;
    size_t first_;
    size_t firstInexact_;
    RowBuffer::Kept* row_ = nullptr;
    int slot_ = 0;
    int32_t rowId_ = 0;
    size_t rowInexact_ = 0;  // the first inexact cell of the current row
};

// The value of the slot named "id", read as an integer; 0 when there is none.
int32_t rowIdOf(const RowRecord& record);

// Why a record cannot hold the stored value `text` of a column of type `typeCode` exactly, or
// empty when it can: an integer column holds a whole decimal number from -2^31 to 2^31-1; a real
// column a decimal number (or the infinities and NaN the store writes as text) within the range
// of a double, an integer among them only when a double holds it exactly.
std::string inexactReason(int32_t typeCode, std::string_view text);

// ---- Writing ----

// A record's checks that need no table: a plain table name, 0 to 80 columns, each a plain
// identifier, not "id", not given twice in any case (names that differ only in ASCII case are one
// column to SQLite, and so to every engine), with type code 1 or 3.
ResultMsg checkRecord(const RowRecord& record);

// Where a save of `record` into `table` writes: the stored column of each of the record's
// columns, or -1 where the table lacks it and the save must add it. A name that could mean two
// stored columns, or a generated column, is refused.
// A value as an engine binds it. A real is `real`; `exactText` is set for the values an engine may
// not be able to keep as a number (NaN, the infinities, -0), which it may store as their text.
struct Value {
    bool isReal = false;
    int64_t integer = 0;
    double real = 0;
    bool exactText = false;
};

struct WritePlan {
    std::vector<int> targets;  // the stored column of each of the record's columns
    // The texts of the values written last and what they were read as, so that a value saved
    // again unchanged is not read again (see valuesOf).
    mutable std::vector<std::string> texts;
    mutable std::vector<Value> values;
    // The engine's statements of this plan (new row, replacing, inserting only, and those two in
    // a transaction of their own), made at their first use and dropped with the plan.
    mutable std::string sql[5];
};
ResultMsg planWrite(const StoredTable& table, const RowRecord& record, std::vector<int>& targets);

// The value of slot `i` of `record`: its text must be exactly a number of the column's kind, a
// 32-bit integer for type code 1, a real within a double's range for 3. Anything else is refused
// with a message that names the column, so that no engine stores what another would refuse (a
// text, a real that overflows to infinity).
ResultMsg valueOf(const RowRecord& record, int i, Value& value);

// The values of all of `record`'s slots, as valueOf reads them, in `plan.values`.
ResultMsg valuesOf(const RowRecord& record, const WritePlan& plan);

// The identifier that the database gave a new row, `assigned`, as DAO::ID holds it: one more
// than the greatest in use, which must lie in 1 to 2^31-1. Outside it, the save fails (and its
// transaction is rolled back), rather than store a row that no finder could name.
ResultMsg assignedId(const StoredTable& table, int64_t assigned, int32_t& id);

// ---- Messages of the rules ----

ResultMsg refusedTable(const std::string& table, const std::string& reason);

}  // namespace QuellarSpace::standin
