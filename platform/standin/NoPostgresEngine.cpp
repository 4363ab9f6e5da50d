// The PostgreSQL engine's place in a build without libpq.
#include "platform/standin/Engine.h"
#include "platform/standin/Store.h"

namespace QuellarSpace::standin {

std::unique_ptr<Engine> openPostgresEngine(const std::string& target, ResultMsg& result) {
    result = failure("cannot open data store '" + shownTarget(target) +
                         "': this build of Tevra_Common has no PostgreSQL engine (it was built "
                         "without libpq)",
                     DataStore::kCannotOpen);
    return nullptr;
}

// Without libpq no string is read as libpq reads it, so a message shows a connection string only
// up to its first password key.
std::optional<std::vector<ConnectionOption>> connectionOptions(const std::string&) {
    return std::nullopt;
}

}  // namespace QuellarSpace::standin
