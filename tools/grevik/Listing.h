// What grevik show and grevik columns print: the aligned listing of the record, its JSON form
// (which import also reads), and the table of members and columns. The functions keep no state.
#pragma once

#include <string>

#include "Fields.h"

namespace grevik {

std::string listing(const BasicDataDAO& data);
std::string listingJson(const BasicDataDAO& data);
std::string columnTable();

}  // namespace grevik
