// The basic-data record as the grevik tool writes and reads it: the aligned listing of show, and
// the JSON and CSV forms of export and import, keyed by member name in column-table order.
//
// Values are written as the library's own texts (15 significant digits for reals), which read
// back to the stored value, so export, import into an empty store and export again give the same
// bytes.
#pragma once

#include <string>
#include <string_view>

#include "Fields.h"

namespace grevik {

std::string listing(const BasicDataDAO& data);
std::string listingJson(const BasicDataDAO& data);
std::string columnTable();

std::string exportJson(const BasicDataDAO& data);
std::string exportCsv(const BasicDataDAO& data);

// The whole record from a JSON object (export's, or the listing of show --json) or a CSV header
// and line (JSON when it opens with "{" or "["), after a UTF-8 byte-order mark if there is one.
// Fields are named by member or column; every member must be given once, and an "ID" is passed
// over, since the store owns it. Throws InputError for anything else.
Changes importRecord(std::string_view content);

}  // namespace grevik
