// DAOFinder of the stand-in common data library.
#include "platform/DAOFinder.h"

#include <memory>
#include <optional>
#include <vector>

#include "platform/standin/ReusePool.h"
#include "platform/standin/Store.h"

namespace QuellarSpace {

namespace {

// The row records of finds, kept so that their strings keep their memory.
standin::ReusePool<standin::RowBuffer> findRows;

// Reads the rows of the keyed class and builds one object per row through the class's mapper.
ResultMsg findObjects(const std::string& classKey, std::optional<int32_t> id,
                      std::vector<std::unique_ptr<DAO>>& found) {
    std::shared_ptr<const standin::ClassTable> table;
    ResultMsg result = standin::classTable(classKey, table);
    if (result.code != 0) return result;
    const auto lease = findRows.take();
    standin::RowBuffer& rows = *lease;
    rows.clear();
    result = standin::readRows(table->entry.tableName, table->shape.get(), id, rows);
    for (size_t i = 0; result.code == 0 && i < rows.size(); ++i) {
        std::unique_ptr<DAO> object(table->entry.mapper->fromRecord(rows[i]));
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
