// What grevik show and grevik columns print: the aligned listing of the record, its JSON form
// (which import also reads), and the table of members, columns, units and meanings. The
// functions keep no state.
#pragma once

#include <string>

#include "Fields.h"

namespace grevik {

// One line per column: member, column, type, value, and with `units` the value's unit.
std::string listing(const BasicDataDAO& data, bool units = false);
// The ID and an array of {member, column, type, unit, value}.
std::string listingJson(const BasicDataDAO& data);
// One line per column: member, column, type, unit ("-" for none) and meaning.
std::string columnTable();
// An array of {member, column, type, unit, description, certain}.
std::string columnTableJson();

}  // namespace grevik
