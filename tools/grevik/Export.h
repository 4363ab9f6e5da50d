// The basic-data record written out: export's JSON and CSV, keyed by member name in column-table
// order, as import reads them back.
//
// Values are written as the library's own texts (15 significant digits for reals), which read
// back to the stored value, so export, import into an empty store and export again give the same
// bytes. The functions keep no state.
#pragma once

#include <string>

#include "Fields.h"

namespace grevik {

std::string exportJson(const BasicDataDAO& data);
std::string exportCsv(const BasicDataDAO& data);

// A value text of the library as a JSON value: "-0" as -0.0, so that a reader keeps its sign, and
// an infinity or NaN (which only a host program can store) as a string, which import refuses.
std::string jsonValue(const std::string& text);

}  // namespace grevik
