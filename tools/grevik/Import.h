// The basic-data record read in: the file or standard input that grevik import names, as a JSON
// object (export's, or the listing of show --json) or a CSV header and line.
//
// The functions keep no state; what they return is the caller's.
#pragma once

#include <string>
#include <string_view>

#include "Fields.h"

namespace grevik {

// The whole content of `file`, or of standard input for "-"; a Failure naming the file when it
// cannot be read.
std::string readRecordFile(const std::string& file);

// The whole record from a JSON object or a CSV header and line (JSON when it opens with "{" or
// "["), after a UTF-8 byte-order mark if there is one. Fields are named by member or column;
// every member must be given once, and an "ID" is passed over, since the store owns it. Throws
// InputError for anything else.
Changes importRecord(std::string_view content);

}  // namespace grevik
