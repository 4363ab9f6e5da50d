// What each member of the basic-data record means and the unit it is usually given in, as grevik
// documents them (columns, show --units, help) and as check assumes them. The record itself holds
// bare numbers: these are the tool's conventions, not something the store knows or checks.
//
// Where a member's name does not make its meaning certain, its description says so ("not
// certain") instead of guessing, and a unit that is not certain either is left empty.
//
// Immutable compile-time data in column-table order, checked against the column table when it is
// compiled; safe to read from any thread. The texts are static and owned by nobody.
#pragma once

#include <string_view>

#include "basicdata/BasicDataColumns.h"

namespace grevik {

struct Meaning {
    std::string_view member;       // as in the column table
    std::string_view description;  // a short phrase in naval-architecture terms
    std::string_view unit;         // "m", "t", "kn", "mm", "m2", or empty for none or unknown
    bool certain;                  // false when the name leaves the meaning open
};

// The meaning of a column of the column table.
const Meaning& meaningOf(const QuellarSpace::BasicDataColumn& column);

// The unit of a column, or empty when it has none or none is certain.
inline std::string_view unitOf(const QuellarSpace::BasicDataColumn& column) {
    return meaningOf(column).unit;
}

}  // namespace grevik
