// Plausibility warnings on the basic-data record: relations between particulars that hold for
// every real hull, so that a number of the right kind but the wrong value (182.5 typed as 1825, a
// ballast draught above the design draught) is caught before a host program computes with it.
// A warning stops nothing; it is for the person who keeps the record.
//
// A field holding 0 counts as not given: a relation that needs it is skipped, never warned about.
//
// The relations are immutable compile-time data. checkRecord reads only the record it is given and
// keeps no state, so threads may check records of their own at once. Everything it returns is the
// caller's; the relation names in it point into the static table.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Fields.h"

namespace grevik {

// A field as a relation reads it: member name, value, and the library's text of the value.
struct FieldValue {
    std::string_view member;
    double number;
    std::string text;
};

// A relation that does not hold (a warning), or that could not be tested (skipped).
struct Finding {
    std::string_view relation;
    std::string test;         // the relation as a formula, "LPP, LWL, RuleLength <= LengthOverall"
    double tolerance = 0;     // the relative tolerance of a sum, else 0
    std::string_view reason;  // why the relation holds for real hulls
    std::vector<FieldValue> fields;  // the fields the message speaks of
    // How far past its bound the relation is, in the fields' unit (for a sum, as a fraction of the
    // sum); none when a value is not a finite number, or for a skipped relation.
    std::optional<double> margin;
    std::string message;  // what is wrong, or why the relation was skipped
};

struct Verdict {
    bool noParticulars = false;  // every field of the record holds 0 (not given)
    size_t relations = 0;        // every relation in the table, held, warned about or skipped
    std::vector<Finding> warnings;
    std::vector<Finding> skipped;
};

Verdict checkRecord(const BasicDataDAO& data);

// grevik check's listing: a line per warning, a line per skipped relation, then a summary line,
// which says that there was nothing to check when every relation was skipped (and only that, for
// a record with no particulars).
std::string verdictText(const Verdict& verdict);
// The warnings and skipped relations as a JSON array, one object on each line.
std::string verdictJson(const Verdict& verdict);
// One line per warning, for standard error after a record is stored; empty when all hold.
std::string warningLines(const Verdict& verdict);

}  // namespace grevik
