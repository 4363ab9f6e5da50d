// subDBDAO: the base of data objects that live in the platform's database.
//
// Adds nothing to DAO but membership of the database's instance data manager (getIDM), which the
// library owns; callers never delete it. Threads and ownership as for DAO.
#pragma once

#include "platform/DAO.h"

namespace QuellarSpace {

class TEVRA_COMMON_API subDBDAO : public DAO {
public:
    subDBDAO();
    ~subDBDAO() override;

    InstanceDataManager* getIDM() override;
};

}  // namespace QuellarSpace
