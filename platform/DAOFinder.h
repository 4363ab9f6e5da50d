// DAOFinder: reads stored objects of a data class, named by its class key.
//
// A finder has no state; make one per call or share one freely between threads.
//
// findByID sets `object` to a new object holding the row with identifier `id`, and leaves it as it
// was when there is none. findAll appends one new object per stored row to `objects`, in ascending
// identifier order; a null `order` asks for no particular order. The caller owns every object it
// receives and destroys it through the virtual destructor.
//
// A class key is the unqualified name of a data class. It resolves to a factory registered with
// DataStore::registerFactory, else to the exported factory `QuellarSpace::<key>::createObject()`
// of a module loaded in the process. An unknown key gives a non-zero code and no objects.
#pragma once

#include <list>
#include <string>

#include "platform/CommonExport.h"
#include "platform/DAO.h"
#include "platform/ResultMsg.h"

namespace QuellarSpace {

class IOrderClause;

class TEVRA_COMMON_API DAOFinder {
public:
    ResultMsg findByID(std::string classKey, int id, DAO*& object);
    ResultMsg findAll(std::string classKey, std::list<DAO*>& objects, IOrderClause* order);
};

}  // namespace QuellarSpace
