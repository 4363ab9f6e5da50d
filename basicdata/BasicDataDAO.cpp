#include "basicdata/BasicDataDAO.h"

namespace QuellarSpace {

BasicDataDAO::BasicDataDAO() = default;
BasicDataDAO::~BasicDataDAO() = default;

DAO* BasicDataDAO::createObject() { return new BasicDataDAO(); }

}  // namespace QuellarSpace
