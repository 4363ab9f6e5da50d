// BasicDataMapper: converts the basic-data record between a BasicDataDAO and a RowRecord of the
// table "T_BasicData_1", walking the column table in both directions. Internal to the library:
// the platform sees it only as the Mapper that BasicDataDAO::createMapper hands it.
//
// Every value travels as text: integers through StringHelper::int2String / string2int, reals with
// 15 significant digits as StringHelper::doubleTostring / stringTodouble give them under the
// classic conventions. The value texts are data for the store, so neither side follows a C or C++
// locale that the host has set: a value saved under one locale reads back the same under any
// other. The identifier is read from the column "id" but never written: the platform stores the
// row under the object's ID.
//
// Ownership: an object from fromRecord belongs to the caller. The mapper keeps no state besides
// its table name, so several threads may use one mapper, each with its own record and object.
#pragma once

#include <cstdint>

#include "platform/RowRecord.h"
#include "platform/subDBMapper.h"

namespace QuellarSpace {

class DAO;

class BasicDataMapper final : public subDBMapper {
public:
    // Fills the table name, the column count 44 and slots 0 to 43; nothing else is touched.
    // Returns 1, leaving the record as it was, when `object` is null or not a BasicDataDAO.
    int32_t toRecord(RowRecord& record, DAO* object) override;

    // A new BasicDataDAO with "id" and every column found by name, 0 where a column is absent.
    // When a name is in several slots, the lowest one's value is read.
    DAO* fromRecord(RowRecord& record) override;
};

}  // namespace QuellarSpace
