// DAO, subDBDAO and subDBMapper of the stand-in common data library.
#include "platform/DAO.h"

#include <algorithm>
#include <memory>

#include "platform/Mapper.h"
#include "platform/RowRecord.h"
#include "platform/standin/ReusePool.h"
#include "platform/standin/Store.h"
#include "platform/subDBDAO.h"
#include "platform/subDBMapper.h"

namespace QuellarSpace {

// Opaque to data classes; the database's one instance manager.
class InstanceDataManager {};

DAO::DAO() : ID(0) {}
DAO::~DAO() = default;

Mapper* DAO::createMapper() { return nullptr; }
InstanceDataManager* DAO::getIDM() { return nullptr; }
std::string DAO::GetDAOClassName() { return standin::classKeyOf(*this); }

namespace {

// Fills `record` from `object` through the mapper of its class.
ResultMsg recordOf(DAO& object, RowRecord& record) {
    // The status of the mapper lookup comes back unchanged, so `save` and `toMapData` both stop
    // before using a half-filled record.
    standin::MapperEntry entry;
    ResultMsg result = standin::mapperOf(object, entry);
    if (result.code != 0) return result;
    if (entry.mapper->toRecord(record, &object) != 0) {
        return standin::failure(
            "the mapper of class '" + object.GetDAOClassName() + "' refused the object",
            DataStore::kRecordRefused);
    }
    return result;
}

// The table of `object`'s class.
ResultMsg tableOf(DAO& object, std::string& table) {
    standin::MapperEntry entry;
    ResultMsg result = standin::mapperOf(object, entry);
    // Assigned even when the lookup failed, so callers test the code before they use `table`.
    table = entry.tableName;
    return result;
}

}  // namespace

namespace {

// The records of saves, kept so that their strings keep their memory; emptied before each use,
// so that a mapper finds it as fresh.
standin::ReusePool<RowRecord> saveRecords;

}  // namespace

ResultMsg DAO::save(int flag) {
    const auto lease = saveRecords.take();
    RowRecord& record = *lease;
    record.tableName.clear();
    // Clears all 80 slots, not just those the last save filled: after a 12-column record, a
    // 5-column one would otherwise leave seven old names for a reader that scans every slot.
    for (int i = 0; i < RowRecord::kCapacity; ++i) {
        record.colName[i].clear();
        record.colType[i] = 0;
        record.colValue[i].clear();
    }
    record.colCount = 0;
    ResultMsg result = recordOf(*this, record);
    if (result.code != 0) return result;
    // `ID` goes by reference: the store writes the assigned identifier into it only once the row
    // is stored, and a failed save leaves it as it was. A non-zero `flag` permits an insert only.
    return standin::storeRow(record, ID, flag != 0);
}

ResultMsg DAO::delself(int /*flag*/) {
    std::string table;
    ResultMsg result = tableOf(*this, table);
    return result.code != 0 ? result : standin::deleteRows(table, ID);
}

ResultMsg DAO::delAll(int /*flag*/) {
    std::string table;
    ResultMsg result = tableOf(*this, table);
    // `std::nullopt` selects every row, whatever this object's `ID`; `delself` passes a value even
    // when `ID` is 0. A missing table counts as success.
    return result.code != 0 ? result : standin::deleteRows(table, std::nullopt);
}

ResultMsg DAO::toMapData(std::map<std::string, std::string>& data) {
    auto record = std::make_unique<RowRecord>();
    ResultMsg result = recordOf(*this, *record);
    if (result.code != 0) return result;
    // Bounds a count set by the mapper to the arrays: -1 gives 0 and 95 gives 80.
    const int count = std::min(std::max(record->colCount, 0), RowRecord::kCapacity);
    for (int i = 0; i < count; ++i) data[record->colName[i]] = record->colValue[i];
    // Set after the columns, so the object's own `ID` replaces a column named "id". Other keys
    // already in `data` stay.
    data["id"] = std::to_string(ID);
    return standin::ok();
}

ResultMsg DAO::transfromMapData(std::map<std::string, std::string>& data, DAO*& target) {
    // Checked first because the loop below fills slots without a bound: 80 entries end at slot 79,
    // an 81st would overrun. An "id" entry counts too.
    if (data.size() > size_t(RowRecord::kCapacity)) {
        return standin::failure("cannot convert " + std::to_string(data.size()) +
                                    " values: a row holds at most 80 columns",
                                DataStore::kRecordRefused);
    }
    standin::MapperEntry entry;
    ResultMsg result = standin::mapperOf(*this, entry);
    if (result.code != 0) return result;
    auto record = std::make_unique<RowRecord>();
    record->tableName = entry.tableName;
    // Slots follow the map's key order, not the mapper's column order, and type codes stay 0, so
    // the mapper has to find values by name.
    for (const auto& [name, value] : data) {
        record->colName[record->colCount] = name;
        record->colValue[record->colCount] = value;
        ++record->colCount;
    }
    // The caller owns the new object; the earlier failure returns leave `target` untouched.
    target = entry.mapper->fromRecord(*record);
    return standin::ok();
}

subDBDAO::subDBDAO() = default;
subDBDAO::~subDBDAO() = default;

InstanceDataManager* subDBDAO::getIDM() {
    // One instance shared by all `subDBDAO` objects, made on the first call; callers must not
    // delete it.
    static InstanceDataManager manager;
    return &manager;
}

subDBMapper::subDBMapper() = default;
subDBMapper::~subDBMapper() = default;

}  // namespace QuellarSpace
