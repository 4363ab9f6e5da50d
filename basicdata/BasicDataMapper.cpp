#include "basicdata/BasicDataMapper.h"

#include <memory>

#include "basicdata/BasicDataColumns.h"
#include "basicdata/BasicDataDAO.h"
#include "stringhelper/StringHelper.h"

namespace QuellarSpace {

int32_t BasicDataMapper::toRecord(RowRecord& record, DAO* object) {
    const auto* data = dynamic_cast<const BasicDataDAO*>(object);
    if (data == nullptr) return 1;
    record.tableName = tableName;
    record.colCount = int32_t(kBasicDataColumns.size());
    for (size_t i = 0; i < kBasicDataColumns.size(); ++i) {
        const BasicDataColumn& column = kBasicDataColumns[i];
        record.colName[i] = column.name;
        record.colType[i] = column.typeCode;
        record.colValue[i] = column.real ? StringHelper::doubleTostring(data->*column.real)
                                         : StringHelper::int2String(data->*column.integer);
    }
    return 0;
}

DAO* BasicDataMapper::fromRecord(RowRecord& record) {
    auto data = std::make_unique<BasicDataDAO>();
    data->ID = StringHelper::string2int(findValue(record, "id"));
    for (const BasicDataColumn& column : kBasicDataColumns) {
        std::string text = findValue(record, std::string(column.name));
        if (column.real) {
            (*data).*column.real = StringHelper::stringTodouble(std::move(text));
        } else {
            (*data).*column.integer = StringHelper::string2int(std::move(text));
        }
    }
    return data.release();
}

std::string BasicDataMapper::findValue(const RowRecord& record, std::string name) {
    for (int i = 0; i < RowRecord::kCapacity; ++i) {
        if (record.colName[i] == name) return record.colValue[i];
    }
    return std::string();
}

}  // namespace QuellarSpace
