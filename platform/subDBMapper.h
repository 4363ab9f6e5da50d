// subDBMapper: the base of mappers for rows of one database table.
//
// `tableName` names the table; the derived mapper sets it. Like Mapper it has no virtual
// destructor: whoever obtained a mapper from createMapper (the platform) keeps or releases it
// through its own class. Threads as for Mapper.
#pragma once

#include <string>

#include "platform/Mapper.h"

namespace QuellarSpace {

class TEVRA_COMMON_API subDBMapper : public Mapper {
public:
    subDBMapper();
    ~subDBMapper();
    subDBMapper(const subDBMapper&) = default;
    subDBMapper& operator=(const subDBMapper&) = default;

    std::string tableName;
};

}  // namespace QuellarSpace
