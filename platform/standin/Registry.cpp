// Class keys, factories and mappers of the stand-in common data library.
#include <cctype>
#include <map>
#include <memory>
#include <mutex>
#include <typeinfo>
#include <unordered_map>

#include "platform/standin/Host.h"
#include "platform/standin/Store.h"

namespace QuellarSpace::standin {

namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::string, DataStore::Factory> factories;
    // Mappers have no virtual destructor, so they cannot be released through a Mapper pointer;
    // each class's mapper lives as long as the process.
    std::map<std::string, MapperEntry> mappers;
    // What a find needs of each class key, worked out once: resolving a factory, making a
    // prototype and asking its mapper for a record cost more than the find's own work.
    std::unordered_map<std::string, std::shared_ptr<const ClassTable>> classes;
    uint64_t shapes = 0;
    // Counts registrations, so that a class table worked out while one happened is not kept.
    uint64_t registrations = 0;
};

Registry& registry() {
    // Never destroyed: mappers stay reachable until the process ends.
    static Registry* instance = new Registry;
    return *instance;
}

// The last component of an Itanium-mangled type name such as "N12QuellarSpace12BasicDataDAOE".
std::string lastMangledComponent(const char* mangled) {
    const char* p = mangled;
    if (*p == 'N') ++p;
    std::string last;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        size_t length = 0;
        while (std::isdigit(static_cast<unsigned char>(*p)))
            length = length * 10 + size_t(*p++ - '0');
        last.assign(p, length);
        p += length;
    }
    return last;
}

}  // namespace

ResultMsg ok(std::string message) { return ResultMsg{0, std::move(message)}; }
ResultMsg failure(std::string message, int32_t code) { return ResultMsg{code, std::move(message)}; }

bool isPlainIdentifier(const std::string& name) {
    if (name.empty() || name.size() > 128) return false;
    if (std::isdigit(static_cast<unsigned char>(name[0]))) return false;
    for (unsigned char c : name) {
        if (!(std::isalnum(c) || c == '_') || c >= 0x80) return false;
    }
    return true;
}

std::string classKeyOf(const DAO& object) {
    std::string name = typeid(object).name();
    const size_t colon = name.rfind("::");
    if (colon != std::string::npos) return name.substr(colon + 2);  // "class QuellarSpace::X"
    return lastMangledComponent(name.c_str());
}

ResultMsg resolveFactory(const std::string& classKey, DataStore::Factory& factory) {
    if (!isPlainIdentifier(classKey))
        return failure("invalid class key '" + classKey + "'", DataStore::kUnknownClass);
    Registry& r = registry();
    {
        std::lock_guard lock(r.mutex);
        auto found = r.factories.find(classKey);
        if (found != r.factories.end()) {
            factory = found->second;
            return ok();
        }
    }
    const std::string symbol =
        "_ZN12QuellarSpace" + std::to_string(classKey.size()) + classKey + "12createObjectEv";
    void* address = host::findExport(symbol);
    if (address == nullptr)
        return failure("unknown class key '" + classKey + "'", DataStore::kUnknownClass);
    // The factory's module stays loaded, so that the class table kept for it never points into
    // a module that is gone.
    host::keepLoaded(address);
    factory = reinterpret_cast<DataStore::Factory>(address);
    return ok();
}

ResultMsg mapperOf(DAO& object, MapperEntry& entry) {
    const std::string key = classKeyOf(object);
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto found = r.mappers.find(key);
    if (found == r.mappers.end()) {
        MapperEntry made;
        made.mapper = object.createMapper();
        if (made.mapper == nullptr)
            return failure("class '" + key + "' has no mapper", DataStore::kUnknownClass);
        // The mapper is kept for the process; so is the module that holds its code.
        host::keepLoaded(&typeid(*made.mapper));
        // The table name is whatever the mapper writes for an object of its class.
        auto record = std::make_unique<RowRecord>();
        if (made.mapper->toRecord(*record, &object) != 0) {
            made.error = "the mapper of class '" + key + "' refused an object of its class";
        } else if (!isPlainIdentifier(record->tableName)) {
            made.error = "refused table name '" + record->tableName + "' of class '" + key +
                         "': not a plain identifier";
        } else {
            made.tableName = record->tableName;
        }
        found = r.mappers.emplace(key, std::move(made)).first;
    }
    entry = found->second;
    return entry.error.empty() ? ok() : failure(entry.error, DataStore::kUnknownClass);
}

ResultMsg classTable(const std::string& classKey, std::shared_ptr<const ClassTable>& table) {
    Registry& r = registry();
    uint64_t registrations = 0;
    {
        std::lock_guard lock(r.mutex);
        if (auto found = r.classes.find(classKey); found != r.classes.end()) {
            table = found->second;
            return ok();
        }
        registrations = r.registrations;
    }
    // Worked out without the lock: the factory and the mapper are the class's own code.
    auto made = std::make_shared<ClassTable>();
    ResultMsg result = resolveFactory(classKey, made->factory);
    if (result.code != 0) return result;
    std::unique_ptr<DAO> prototype(made->factory());
    if (!prototype) {
        return failure("the factory of '" + classKey + "' made no object",
                       DataStore::kUnknownClass);
    }
    result = mapperOf(*prototype, made->entry);
    if (result.code != 0) return result;
    // The columns the mapper writes for a new object are the ones a save writes back.
    auto shape = std::make_unique<Shape>();
    if (made->entry.mapper->toRecord(shape->record, prototype.get()) == 0 &&
        shape->record.colCount >= 0 && shape->record.colCount <= RowRecord::kCapacity) {
        made->shape = std::move(shape);
    }
    std::lock_guard lock(r.mutex);
    if (made->shape) made->shape->serial = ++r.shapes;
    if (r.registrations != registrations) {
        // A registration came meanwhile (from another thread, or from the factory itself): this
        // table may come from the factory it replaced, so it serves this call only.
        table = std::move(made);
        return result;
    }
    // An entry made meanwhile by another thread is the same; the first one stays.
    table = r.classes.emplace(classKey, std::move(made)).first->second;
    return result;
}

}  // namespace QuellarSpace::standin

namespace QuellarSpace {

ResultMsg DataStore::registerFactory(const std::string& classKey, Factory factory) {
    if (!standin::isPlainIdentifier(classKey)) {
        return standin::failure("invalid class key '" + classKey + "'", kUnknownClass);
    }
    auto& r = standin::registry();
    std::lock_guard lock(r.mutex);
    if (factory == nullptr) {
        r.factories.erase(classKey);
    } else {
        r.factories[classKey] = factory;
    }
    // What was worked out for the key goes with the registration it came from.
    r.classes.erase(classKey);
    ++r.registrations;
    return standin::ok();
}

}  // namespace QuellarSpace
