// DAO, subDBDAO and subDBMapper of the stand-in common data library.
#include "platform/DAO.h"

#include <memory>

#include "platform/Mapper.h"
#include "platform/RowRecord.h"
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

ResultMsg DAO::save(int flag) {
    standin::MapperEntry entry;
    ResultMsg result = standin::mapperOf(*this, entry);
    if (result.code != 0) return result;
    auto record = std::make_unique<RowRecord>();
    if (entry.mapper->toRecord(*record, this) != 0) {
        return standin::failure("the mapper of class '" + GetDAOClassName() +
                                "' refused the object");
    }
    return standin::storeRow(*record, ID, flag != 0);
}

ResultMsg DAO::delself(int /*flag*/) {
    standin::MapperEntry entry;
    ResultMsg result = standin::mapperOf(*this, entry);
    if (result.code != 0) return result;
    return standin::deleteRows(entry.tableName, ID);
}

ResultMsg DAO::delAll(int /*flag*/) {
    standin::MapperEntry entry;
    ResultMsg result = standin::mapperOf(*this, entry);
    if (result.code != 0) return result;
    return standin::deleteRows(entry.tableName, std::nullopt);
}

ResultMsg DAO::toMapData(std::map<std::string, std::string>& data) {
    standin::MapperEntry entry;
    ResultMsg result = standin::mapperOf(*this, entry);
    if (result.code != 0) return result;
    auto record = std::make_unique<RowRecord>();
    if (entry.mapper->toRecord(*record, this) != 0) {
        return standin::failure("the mapper of class '" + GetDAOClassName() +
                                "' refused the object");
    }
    const int count = std::min(std::max(record->colCount, 0), RowRecord::kCapacity);
    for (int i = 0; i < count; ++i) data[record->colName[i]] = record->colValue[i];
    data["id"] = std::to_string(ID);
    return standin::ok();
}

ResultMsg DAO::transfromMapData(std::map<std::string, std::string>& data, DAO*& target) {
    if (data.size() > size_t(RowRecord::kCapacity)) {
        return standin::failure("cannot convert " + std::to_string(data.size()) +
                                " values: a row holds at most 80 columns");
    }
    standin::MapperEntry entry;
    ResultMsg result = standin::mapperOf(*this, entry);
    if (result.code != 0) return result;
    auto record = std::make_unique<RowRecord>();
    record->tableName = entry.tableName;
    for (const auto& [name, value] : data) {
        record->colName[record->colCount] = name;
        record->colValue[record->colCount] = value;
        ++record->colCount;
    }
    target = entry.mapper->fromRecord(*record);
    return standin::ok();
}

subDBDAO::subDBDAO() = default;
subDBDAO::~subDBDAO() = default;

InstanceDataManager* subDBDAO::getIDM() {
    static InstanceDataManager manager;
    return &manager;
}

subDBMapper::subDBMapper() = default;
subDBMapper::~subDBMapper() = default;

}  // namespace QuellarSpace
