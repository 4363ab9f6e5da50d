#include "basicdata/BasicDataMapper.h"

#include <algorithm>
#include <array>
#include <memory>

#include "basicdata/BasicDataColumns.h"
#include "basicdata/BasicDataDAO.h"
#include "stringhelper/ClassicNumbers.h"
#include "stringhelper/StringHelper.h"

namespace QuellarSpace {

namespace {

constexpr int kColumns = int(kBasicDataColumns.size());
constexpr int kIdColumn = kColumns;  // "id" is looked up beside the table's columns

// The table's rows in byte order of their column names, for lookups by name.
constexpr std::array<uint8_t, kBasicDataColumns.size()> kByName = [] {
    std::array<uint8_t, kBasicDataColumns.size()> order{};
    for (size_t i = 0; i < order.size(); ++i) order[i] = uint8_t(i);
    std::sort(order.begin(), order.end(), [](uint8_t a, uint8_t b) {
        return kBasicDataColumns[a].name < kBasicDataColumns[b].name;
    });
    return order;
}();

// The column that `name` names, kIdColumn for "id", or -1. A row laid out in table order, with
// or without "id" in front, is matched at the first guess.
int columnNamed(const std::string& name, int slot) {
    if (name.empty()) return -1;
    for (int guess : {slot - 1, slot}) {
        if (guess >= 0 && guess < kColumns && kBasicDataColumns[size_t(guess)].name == name) {
            return guess;
        }
    }
    if (name == "id") return kIdColumn;
    auto found = std::lower_bound(
        kByName.begin(), kByName.end(), name,
        [](uint8_t row, const std::string& key) { return kBasicDataColumns[row].name < key; });
    if (found != kByName.end() && kBasicDataColumns[*found].name == name) return *found;
    return -1;
}

}  // namespace

int32_t BasicDataMapper::toRecord(RowRecord& record, DAO* object) {
    const auto* data = dynamic_cast<const BasicDataDAO*>(object);
    if (data == nullptr) return 1;
    record.tableName = tableName;
    record.colCount = int32_t(kBasicDataColumns.size());
    for (size_t i = 0; i < kBasicDataColumns.size(); ++i) {
        const BasicDataColumn& column = kBasicDataColumns[i];
        record.colName[i] = column.name;
        record.colType[i] = column.typeCode;
        // Written over the record's own texts: a record that is filled again keeps its memory.
        if (column.real) {
            classic::assignRealText(data->*column.real, record.colValue[i]);
        } else {
            classic::assignIntText(data->*column.integer, record.colValue[i]);
        }
    }
    return 0;
}

DAO* BasicDataMapper::fromRecord(RowRecord& record) {
    // One pass over the slots finds, for every column, the value of the lowest slot bearing its
    // name byte for byte, or the empty text when none does; the count plays no part.
    std::array<int, kColumns + 1> slotOf;
    slotOf.fill(-1);
    for (int slot = 0; slot < RowRecord::kCapacity; ++slot) {
        const int column = columnNamed(record.colName[slot], slot);
        if (column >= 0 && slotOf[size_t(column)] < 0) slotOf[size_t(column)] = slot;
    }
    const std::string none;
    auto valueOf = [&](int column) -> const std::string& {
        const int slot = slotOf[size_t(column)];
        return slot < 0 ? none : record.colValue[slot];
    };

    auto data = std::make_unique<BasicDataDAO>();
    data->ID = StringHelper::string2int(valueOf(kIdColumn));
    for (int i = 0; i < kColumns; ++i) {
        const BasicDataColumn& column = kBasicDataColumns[size_t(i)];
        if (column.real) {
            (*data).*column.real = classic::readReal(valueOf(i));
        } else {
            (*data).*column.integer = StringHelper::string2int(valueOf(i));
        }
    }
    return data.release();
}

}  // namespace QuellarSpace
