// The rules of the stand-in's store that hold for both engines (see TableRules.h).
#include "platform/standin/TableRules.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <set>

#include "platform/standin/Store.h"

namespace QuellarSpace::standin {

namespace {

// Callers use this when resolveName returns -2. It blames the table and not the record, so the
// code is kTableRefused.
ResultMsg ambiguousColumn(const std::string& table, const std::string& name) {
    return refusedTable(table, "more than one of its columns' names differ from '" + name +
                                   "' only in case, so which one it means is unclear");
}

ResultMsg refusedRecord(const std::string& what) {
    return failure("refused " + what, DataStore::kRecordRefused);
}

}  // namespace

// The names keep the order of `columns`, so an index that resolveName finds in this list is also
// an index into `columns`.
std::vector<std::string> StoredTable::columnNames() const {
    std::vector<std::string> names;
    names.reserve(columns.size());
    for (const StoredColumn& column : columns) names.push_back(column.name);
    return names;
}

ResultMsg refusedTable(const std::string& table, const std::string& reason) {
    return failure("refused table " + table + ": " + reason, DataStore::kTableRefused);
}

// An exact match wins at once, even after several names that differ only in case. Otherwise the
// result is the index of the single case-insensitive match, -1 for none, or -2 for more than one.
// With the names "Mass" and "MASS", "MASS" gives 1 but "mass" gives -2. Callers must test for both
// negative results before using it as an index.
int resolveName(const std::vector<std::string>& names, const std::string& wanted) {
    int found = -1;
    const std::string folded = foldedName(wanted);
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] == wanted) return int(i);
        // Once -2, `found` stays -2, so a third match cannot turn it back into an index.
        if (foldedName(names[i]) == folded) found = found == -1 ? int(i) : -2;
    }
    return found;
}

// When no table matches, the result is ok with `chosen` null, so callers must check the pointer
// too. `chosen` points into `tables` and is valid only while that vector is left unchanged.
ResultMsg chooseTable(const std::string& wanted, const std::vector<StoredTable>& tables,
                      const StoredTable*& chosen) {
    chosen = nullptr;
    // The same name, in the first rank that has it, as the database itself finds a quoted name.
    for (const StoredTable& table : tables) {
        if (table.name == wanted && (!chosen || table.searchRank < chosen->searchRank)) {
            chosen = &table;
        }
    }
    if (chosen) return ok();
    // With no exact name, only the lowest rank holding a case-insensitive match counts. Two
    // spellings in different ranks are therefore not ambiguous, while two in the same rank are
    // refused.
    int rank = std::numeric_limits<int>::max();
    for (const StoredTable& table : tables) {
        if (foldedName(table.name) == foldedName(wanted)) rank = std::min(rank, table.searchRank);
    }
    for (const StoredTable& table : tables) {
        if (table.searchRank != rank || foldedName(table.name) != foldedName(wanted)) continue;
        if (chosen) {
            // Cleared so that a refusal never hands out the first of the ambiguous tables.
            chosen = nullptr;
            return refusedTable(wanted,
                                "more than one table's name differs from it only in case, so "
                                "which one it means is unclear");
        }
        chosen = &table;
    }
    return ok();
}

// `idColumn` is set even on failure, to -1 or -2, and is an index only when the result is ok.
ResultMsg checkIdColumn(const StoredTable& table, int& idColumn) {
    idColumn = resolveName(table.columnNames(), "id");
    if (idColumn == -2) return ambiguousColumn(table.name, "id");
    if (idColumn == -1) return refusedTable(table.name, "it has no id column");
    const StoredColumn& id = table.columns[size_t(idColumn)];
    if (!id.soleKey || id.typeCode != RowRecord::kInteger) {
        return refusedTable(table.name, "its id column is not an integer primary key (declared '" +
                                            id.declared +
                                            "'), so its rows cannot be told apart by id");
    }
    return ok();
}

// The two ends are enough, since every other id lies between them. An empty table has neither and
// passes. Ids must fit the int32_t used for them elsewhere, and writeRow takes an id of 0 or less
// to mean a new row, so a stored 0 could not be addressed.
ResultMsg checkIdRange(const StoredTable& table, std::optional<int64_t> least,
                       std::optional<int64_t> greatest) {
    for (const std::optional<int64_t>& id : {least, greatest}) {
        if (id && (*id < 1 || *id > std::numeric_limits<int32_t>::max())) {
            return refusedTable(table.name, "it holds a row with id " + std::to_string(*id) +
                                                ", outside 1 to 2147483647");
        }
    }
    return ok();
}

// Builds the list of columns to select. `stored` is the index in the table, `name` is what the
// record will call the column, and a `shapeType` other than 0 marks a column that the mapper
// writes.
ResultMsg planRead(const StoredTable& table, int idColumn, const RowRecord* shape, ReadPlan& plan) {
    plan.columns.clear();
    for (size_t i = 0; i < table.columns.size(); ++i) {
        const StoredColumn& column = table.columns[i];
        // The id column is called exactly "id" even if the table spells it "ID", because rowIdOf
        // compares without folding case.
        plan.columns.push_back(
            {int(i), int(i) == idColumn ? "id" : column.name, column.typeCode, 0});
    }
    const std::vector<std::string> names = table.columnNames();
    for (int i = 0; shape != nullptr && i < shape->colCount; ++i) {
        const int at = resolveName(names, shape->colName[i]);
        if (at == -2) return ambiguousColumn(table.name, shape->colName[i]);
        // A mapper column that the table lacks is left out of the read, and the id keeps the name
        // given above.
        if (at < 0 || at == idColumn) continue;
        // `at` is an index into the table. It also fits plan.columns here, because nothing has
        // been erased from the plan yet.
        plan.columns[size_t(at)].name = shape->colName[i];
        plan.columns[size_t(at)].shapeType = shape->colType[i];
    }
    if (plan.columns.size() > size_t(RowRecord::kCapacity)) {
        // Too many for a record: only what the mapper reads and writes back.
        std::erase_if(plan.columns, [&](const ReadColumn& c) {
            return c.stored != idColumn && c.shapeType == 0;
        });
        if (plan.columns.size() > size_t(RowRecord::kCapacity)) {
            return refusedTable(table.name, "its " + std::to_string(plan.columns.size()) +
                                                " columns of the record do not fit the 80 of a "
                                                "row record");
        }
    }
    // Found by `stored`, since erasing shifts positions: if the id is table column 5 and three
    // columns before it were dropped, its plan index is 2.
    for (size_t i = 0; i < plan.columns.size(); ++i) {
        if (plan.columns[i].stored == idColumn) plan.idColumn = int(i);
    }
    return ok();
}

// Records past size_ stay allocated and still hold an earlier row's content, so whoever fills one
// must overwrite or clear every slot. Each is held by pointer, so its address stays the same when
// the vector grows.
RowBuffer::Kept& RowBuffer::appendKept() {
    if (size_ == records_.size()) records_.push_back(std::make_unique<Kept>());
    return *records_[size_++];
}

// The sizes at the start are remembered so that discard() removes only what this sink added. Each
// row is given as beginRow(), its cells in plan order, then endRow().
RowSink::RowSink(const StoredTable& table, const ReadPlan& plan, RowBuffer& rows,
                 std::vector<DataStore::InexactCell>* inexact)
    : table_(table),
      plan_(plan),
      rows_(rows),
      inexact_(inexact),
      first_(rows.size()),
      firstInexact_(inexact ? inexact->size() : 0) {}

void RowSink::beginRow() {
    row_ = &rows_.appendKept();
    row_->record.tableName = table_.name;
    rowInexact_ = inexact_ ? inexact_->size() : 0;
    rowId_ = 0;
    slot_ = 0;
}

void RowSink::cell(size_t column, std::string_view text) {
    row_->record.colValue[slot_].assign(text);
    filled(column, text);
}

void RowSink::cell(size_t column, const std::string& text) {
    row_->record.colValue[slot_] = text;  // the plain copy: its memory is reused
    filled(column, text);
}

// Completes the slot whose value cell() has just set, then moves to the next. Slots are packed: a
// NULL gives no cell, so with columns id, a and b and a NULL in a, b lands in slot 1. `column`
// indexes the plan and slot_ the record, and the two must not be mixed.
void RowSink::filled(size_t column, std::string_view text) {
    const ReadColumn& c = plan_.columns[column];
    RowRecord& record = row_->record;
    record.colName[slot_] = c.name;
    record.colType[slot_] = c.storedType;
    row_->formatted[slot_] = false;
    if (inexact_ != nullptr && c.shapeType != 0) {
        std::string reason = inexactReason(c.shapeType, text);
        // The id 0 is a placeholder that endRow() replaces, because the id's cell may come after
        // this one.
        if (!reason.empty()) inexact_->push_back({0, c.name, std::string(text), std::move(reason)});
    }
    if (int(column) == plan_.idColumn) {
        std::from_chars(text.data(), text.data() + text.size(), rowId_);
    }
    ++slot_;
}

void RowSink::integer(size_t column, int64_t value) {
    // The longest 64-bit integer text, -9223372036854775808, has 20 characters, and to_chars adds
    // no terminator.
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value);
    cell(column, std::string_view(buffer, size_t(end.ptr - buffer)));
}

void RowSink::real(size_t column, double value) {
    // Kept because filled() advances slot_, while the lines after cell() still need this slot.
    const int slot = slot_;
    // Comparing bits instead of values keeps 0 and -0 apart, which have different texts, and lets
    // a NaN match itself.
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    if (row_->formatted[slot] && row_->bits[slot] == bits) {
        // The same real as this slot's last: its text as it was made then (the record's own
        // copy may have been changed by whoever read it).
        const std::string& text = row_->texts[slot];
        cell(column, text);
    } else {
        char buffer[32];
        // Without a precision, to_chars writes the shortest text that reads back as the same
        // double, at most 24 characters.
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value);
        std::string& text = row_->texts[slot];
        text.assign(buffer, size_t(end.ptr - buffer));
        cell(column, text);
    }
    // Must follow cell(), since filled() clears the flag for every kind of cell.
    row_->formatted[slot] = true;
    row_->bits[slot] = bits;
}

void RowSink::endRow() {
    RowRecord& record = row_->record;
    record.colCount = slot_;
    // Slots that an earlier row of this record filled are emptied: readers scan all 80.
    for (int i = slot_; i < RowRecord::kCapacity; ++i) {
        if (record.colName[i].empty() && record.colValue[i].empty() && record.colType[i] == 0) {
            continue;
        }
        record.colName[i].clear();
        record.colValue[i].clear();
        record.colType[i] = 0;
    }
    // The row's id is known only once its cell is read.
    for (size_t i = rowInexact_; inexact_ != nullptr && i < inexact_->size(); ++i) {
        (*inexact_)[i].id = rowId_;
    }
    row_ = nullptr;
}

// Takes back the rows and inexact cells added since this sink was made, for instance when an
// engine reports `stale` after some rows were already given. Entries that were there before stay.
void RowSink::discard() {
    while (rows_.size() > first_) rows_.dropLast();
    if (inexact_ != nullptr) inexact_->resize(firstInexact_);
}

// Scans every slot and not just the first colCount, so it relies on endRow() having emptied the
// leftovers. The result is 0 when there is no id slot or its text does not start with a number
// that fits 32 bits.
int32_t rowIdOf(const RowRecord& record) {
    for (int i = 0; i < RowRecord::kCapacity; ++i) {
        if (record.colName[i] != "id") continue;
        int32_t id = 0;
        const std::string& text = record.colValue[i];
        std::from_chars(text.data(), text.data() + text.size(), id);
        return id;
    }
    return 0;
}

// An empty result means that the column type can hold the text exactly. The whole text must parse,
// so trailing characters count against it. Type codes other than integer and real are not judged.
std::string inexactReason(int32_t typeCode, std::string_view text) {
    const char* first = text.data();
    const char* last = first + text.size();
    if (typeCode == RowRecord::kInteger) {
        int64_t value = 0;
        // Read as 64 bits so that 3000000000 parses and gets the range reason. For "3.0" the parse
        // stops at the point, and the parse as a real below then names it a real value.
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
    // Applies only when the whole text is an integer; "0.5" stops at the point and is skipped.
    // 9007199254740993 reads as the double 9007199254740992, so the comparison fails and it is
    // reported. The bounds come before the cast because 9223372036854775807 rounds up to 2^63,
    // which int64_t cannot hold, and such a conversion is undefined. Integers too long for int64_t
    // are reported without comparing.
    if (const auto integer = std::from_chars(first, last, whole);
        integer.ptr == last && (integer.ec != std::errc() ||
                                !(value >= -0x1p63 && value < 0x1p63) || int64_t(value) != whole)) {
        return "an integer that a real cannot hold exactly";
    }
    return {};
}

ResultMsg checkRecord(const RowRecord& record) {
    if (!isPlainIdentifier(record.tableName)) {
        return refusedRecord("table name '" + record.tableName + "': not a plain identifier");
    }
    // Must come before the loop, which uses colCount as its bound on the record's fixed slots.
    if (record.colCount < 0 || record.colCount > RowRecord::kCapacity) {
        return refusedRecord("row of " + record.tableName + ": column count " +
                             std::to_string(record.colCount) + " is outside 0 to 80");
    }
    // Starting with "id" makes a column named "id" or "ID" fail as a duplicate, since the id is
    // passed beside the record. Names are folded, so "Mass" and "mass" also collide.
    std::set<std::string> seen{"id"};
    for (int i = 0; i < record.colCount; ++i) {
        const std::string& name = record.colName[i];
        if (!isPlainIdentifier(name)) {
            return refusedRecord("column name '" + name + "' of " + record.tableName +
                                 ": not a plain identifier");
        }
        if (record.colType[i] != RowRecord::kInteger && record.colType[i] != RowRecord::kReal) {
            return refusedRecord("column " + name + " of " + record.tableName + ": type code " +
                                 std::to_string(record.colType[i]) + " is neither 1 nor 3");
        }
        if (!seen.insert(foldedName(name)).second) {
            return refusedRecord("column name '" + name + "' of " + record.tableName +
                                 ": it is \"id\" or given twice");
        }
    }
    return ok();
}

// targets[i] is the table index of record column i, or -1 when the table has no such column.
// writeSql uses each target as an index, so every -1 must be resolved before a statement is built.
ResultMsg planWrite(const StoredTable& table, const RowRecord& record, std::vector<int>& targets) {
    targets.clear();
    const std::vector<std::string> names = table.columnNames();
    for (int i = 0; i < record.colCount; ++i) {
        const int at = resolveName(names, record.colName[i]);
        if (at == -2) return ambiguousColumn(table.name, record.colName[i]);
        if (at >= 0 && table.columns[size_t(at)].generated) {
            return refusedRecord("column " + record.colName[i] + " of " + table.name +
                                 ": the database computes its value, so a save cannot write it");
        }
        targets.push_back(at);
    }
    return ok();
}

// `value` may be partly overwritten on failure, so it counts only when the result is ok. An
// integer leaves `real` and `exactText` untouched, so readers must look at isReal first.
ResultMsg valueOf(const RowRecord& record, int i, Value& value) {
    const std::string& text = record.colValue[i];
    const char* first = text.data();
    const char* last = first + text.size();
    auto refused = [&](const char* why) {
        return refusedRecord("value '" + text + "' of column " + record.colName[i] + " of " +
                             record.tableName + ": " + why + "; nothing was stored");
    };
    if (record.colType[i] == RowRecord::kInteger) {
        const auto [end, ec] = std::from_chars(first, last, value.integer);
        // Two ways to be out of range: too long for 64 bits, or parsed whole but outside 32 bits,
        // such as 2147483648. "12.0" is neither and is refused below, as the parse stops at the
        // point.
        if (ec == std::errc::result_out_of_range ||
            (ec == std::errc() && end == last &&
             (value.integer < std::numeric_limits<int32_t>::min() ||
              value.integer > std::numeric_limits<int32_t>::max()))) {
            return refused("out of the range of a 32-bit integer");
        }
        if (ec != std::errc() || end != last) return refused("not an integer");
        value.isReal = false;
        return ok();
    }
    const auto [end, ec] = std::from_chars(first, last, value.real);
    if (ec == std::errc::result_out_of_range) return refused("out of the range of a real");
    if (ec != std::errc() || end != last) return refused("not a number");
    value.isReal = true;
    // Marks NaN, the infinities and negative zero, for which bindValue stores the record's text
    // instead of a double. "0" is bound as a number, "-0.0" is not.
    value.exactText = !std::isfinite(value.real) || (value.real == 0 && std::signbit(value.real));
    return ok();
}

}  // namespace QuellarSpace::standin

namespace QuellarSpace::standin {

// `id` changes only on success. In writeRow the row is already inserted when this runs, so a
// failure here does not remove it; that takes a rollback.
ResultMsg assignedId(const StoredTable& table, int64_t assigned, int32_t& id) {
    if (assigned < 1 || assigned > std::numeric_limits<int32_t>::max()) {
        return failure("cannot store row in " + table.name + ": no identifier below 2^31 is free");
    }
    id = int32_t(assigned);
    return ok();
}

// Keeps the parsed values in the plan between saves and parses only the texts that changed since
// the last one. Only the text is compared, not the column type, so a plan must serve records with
// the same column types in the same order. It changes the plan although the reference is const, so
// two threads must not use one plan at once.
ResultMsg valuesOf(const RowRecord& record, const WritePlan& plan) {
    const size_t count = size_t(record.colCount);
    if (plan.texts.size() != count) {
        plan.texts.assign(count, std::string());
        plan.values.assign(count, Value());
        // An empty string would not do as the mark: it would equal an empty value, which would
        // then skip valueOf and not be refused.
        for (size_t i = 0; i < count; ++i) plan.texts[i].push_back('\0');  // matches no text
    }
    for (size_t i = 0; i < count; ++i) {
        if (plan.texts[i] == record.colValue[i]) continue;
        ResultMsg result = valueOf(record, int(i), plan.values[i]);
        if (result.code != 0) {
            // The failed parse may have changed the kept value. After "5", a refused "12x" leaves
            // 12 in it; were "5" still noted as its text, the next save of "5" would match and
            // store 12.
            plan.texts[i].assign(1, '\0');
            return result;
        }
        plan.texts[i] = record.colValue[i];
    }
    return ok();
}

}  // namespace QuellarSpace::standin
