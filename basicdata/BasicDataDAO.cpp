#include "basicdata/BasicDataDAO.h"

#include <algorithm>
#include <functional>
#include <list>
#include <string>

#include "basicdata/BasicDataColumns.h"
#include "basicdata/BasicDataMapper.h"
#include "platform/DAOFinder.h"

namespace QuellarSpace {

namespace {

const char kClassKey[] = "BasicDataDAO";

// Asks the platform for the stored records, hands out the first as a BasicDataDAO and destroys
// every other object it was given, except `spare`, which belongs to someone else.
ResultMsg findStored(BasicDataDAO*& object, const DAO* spare) {
    std::list<DAO*> found;
    DAO* keep = nullptr;
    struct Release {
        std::list<DAO*>& found;
        DAO*& keep;
        const DAO* spare;
        ~Release() {
            found.sort(std::less<>());
            found.unique();  // the same object twice is destroyed once
            for (DAO* object : found) {
                if (object != keep && object != spare) delete object;
            }
        }
    } release{found, keep, spare};

    ResultMsg result = DAOFinder().findAll(kClassKey, found, nullptr);
    if (!found.empty()) {
        auto* first = dynamic_cast<BasicDataDAO*>(found.front());
        keep = first;
        object = first;
    }
    return result;
}

}  // namespace

BasicDataDAO::BasicDataDAO() = default;
BasicDataDAO::~BasicDataDAO() = default;

DAO* BasicDataDAO::createObject() { return new BasicDataDAO(); }

Mapper* BasicDataDAO::createMapper() {
    auto* mapper = new BasicDataMapper();
    mapper->tableName = kBasicDataTable;
    return mapper;
}

ResultMsg BasicDataDAO::FindByID(int id, BasicDataDAO*& object) {
    DAO* found = nullptr;
    ResultMsg result;
    try {
        result = DAOFinder().findByID(kClassKey, id, found);
    } catch (...) {
        delete found;
        throw;
    }
    if (found != nullptr) {
        auto* data = dynamic_cast<BasicDataDAO*>(found);
        if (data == nullptr) delete found;
        object = data;
    }
    return result;
}

ResultMsg BasicDataDAO::FindAll(BasicDataDAO*& object) { return findStored(object, nullptr); }

ResultMsg BasicDataDAO::save(int /*flag*/) {
    BasicDataDAO* stored = nullptr;
    // A lookup that failed says nothing about what is stored: saving anyway could add a second
    // record. Only "no record" (no table, or an empty one) is a success without an object.
    ResultMsg found = findStored(stored, this);
    if (found.code != 0) {
        if (stored != this) delete stored;
        return found;
    }
    if (stored != nullptr) {
        ID = stored->ID;
        if (stored != this) delete stored;
    }
    return DAO::save(0);
}

}  // namespace QuellarSpace
