// RowRecord: one table row as the common data library exchanges it with mappers.
//
// A plain value with a fixed capacity of 80 columns. Slot i of the three arrays describes one
// column: its name, its type code (1 integer, 3 real) and its value as text. `colCount` says how
// many slots a writer filled; readers that look columns up by name may scan all 80 slots.
// Not synchronised: a record belongs to one thread at a time.
#pragma once

#include <cstdint>
#include <string>

namespace QuellarSpace {

struct RowRecord {
    static constexpr int kCapacity = 80;
    static constexpr int32_t kInteger = 1;
    static constexpr int32_t kReal = 3;

    std::string tableName;
    std::string colName[kCapacity];
    int32_t colType[kCapacity] = {};
    std::string colValue[kCapacity];
    int32_t colCount = 0;
};

}  // namespace QuellarSpace
