// DAOFinder of the stand-in common data library.
#include "platform/DAOFinder.h"

#include <memory>
#include <optional>
#include <vector>

#include "platform/standin/Store.h"

namespace QuellarSpace {

namespace {

// The row records of finds on this thread, kept so that their strings keep their memory. A find
// that a mapper starts from inside fromRecord has records of its own.
struct FindRows {
    standin::RowBuffer rows;
    bool inUse = false;
};

// Reads the rows of the keyed class and builds one object per row through the class's mapper.
ResultMsg findObjects(const std::string& classKey, std::optional<int32_t> id,
                      std::vector<std::unique_ptr<DAO>>& found) {
    std::shared_ptr<const standin::ClassTable> table;
    ResultMsg result = standin::classTable(classKey, table);
    if (result.code != 0) return result;
    thread_local FindRows kept;
    std::optional<FindRows> own;
    FindRows& rows = kept.inUse ? own.emplace() : kept;
    rows.inUse = true;
    struct Release {
        FindRows& rows;
        ~Release() { rows.inUse = false; }
    } release{rows};
    rows.rows.clear();
    result = standin::readRows(table->entry.tableName, table->shape.get(), id, rows.rows);
    for (size_t i = 0; result.code == 0 && i < rows.rows.size(); ++i) {
        std::unique_ptr<DAO> object(table->entry.mapper->fromRecord(rows.rows[i]));
        if (object) found.push_back(std::move(object));
    }
    return result;
}

}  // namespace

ResultMsg DAOFinder::findByID(std::string classKey, int id, DAO*& object) {
    std::vector<std::unique_ptr<DAO>> found;
    ResultMsg result = findObjects(classKey, id, found);
    if (result.code == 0 && !found.empty()) object = found.front().release();
    return result;
}

ResultMsg DAOFinder::findAll(std::string classKey, std::list<DAO*>& objects,
                             IOrderClause* /*order: rows always come in ascending id*/) {
    std::vector<std::unique_ptr<DAO>> found;
    ResultMsg result = findObjects(classKey, std::nullopt, found);
    if (result.code != 0) return result;
    for (auto& object : found) {
        objects.push_back(object.get());
        object.release();
    }
    return result;
}

}  // namespace QuellarSpace
