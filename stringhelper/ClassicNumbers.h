// Real-number texts under the classic conventions ("." as decimal point, no grouping), whatever
// C or C++ locale the host has set. The row mapping stores values as these texts: they are data
// for the store, not text for a person, so a value saved under one host locale must read back
// the same under any other.
//
// Internal to the library. Stateless; safe to call from any thread.
#pragma once

#include <string>

namespace QuellarSpace::classic {

// The text StringHelper::doubleTostring gives under the classic conventions: "%.15g".
std::string realText(double value);

// The value StringHelper::stringTodouble reads under the classic conventions: what strtod reads
// in the C locale.
double readReal(const std::string& text);

}  // namespace QuellarSpace::classic
