// Names and values of the basic-data record as the grevik tool takes them from people.
//
// A field is named by its member ("LPP") or its column ("CLPP_1"). Value texts are checked here
// before the library's parsers read them, because those parsers read junk as 0 by design.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "basicdata/BasicDataColumns.h"

namespace grevik {

using QuellarSpace::BasicDataColumn;
using QuellarSpace::BasicDataDAO;

// Bad input; the message says what is wrong in words meant for a person.
class InputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The column named by a member or column name, exactly as written; null when there is none.
const BasicDataColumn* findColumn(std::string_view name);

// The one of `names` closest to `name` when it is near enough to be a typing slip of it (case
// aside); empty when none is.
std::string_view nearestName(std::string_view name, const std::vector<std::string_view>& names);

// "unknown field 'LPQ'; did you mean 'LPP'?", or without the suggestion when no name is close.
std::string unknownField(std::string_view name);

// A whole decimal number as people write it: an optional sign and digits, of any size.
bool looksInteger(std::string_view text);

// The library's text of a member's value: int2String or doubleTostring.
std::string valueText(const BasicDataDAO& data, const BasicDataColumn& column);

// "integer" or "real".
std::string_view typeName(const BasicDataColumn& column);

// What is wrong with several fields of one input, collected so that all of it is reported at
// once. Beyond kShown messages it only counts, so that a hostile input gives a short report.
class InputErrors {
public:
    static constexpr size_t kShown = 20;
    void add(const std::string& message);
    bool empty() const { return count_ == 0; }
    // Throws an InputError holding the messages, one a line, when there are any.
    void throwIfAny() const;

private:
    std::string lines_;
    size_t count_ = 0;
};

// Checked values for some of the record's fields, collected before anything is stored.
class Changes {
public:
    // Records `text` for the field `name`; throws InputError for an unknown name, a name given
    // twice, or a text that is not a number of the member's type within its range.
    void add(std::string_view name, std::string_view text);
    // As add, with what is wrong added to `errors` instead of thrown.
    void add(std::string_view name, std::string_view text, InputErrors& errors);
    // Notes that the input named `column` with a value that is not a number.
    void namedWithoutNumber(const BasicDataColumn& column);
    // The member names that have no value yet and were not named with a bad one either, in
    // column-table order.
    std::vector<std::string_view> missing() const;
    void applyTo(BasicDataDAO& data) const;

private:
    struct Value {
        bool named = false;   // named in the input, with a good value or a bad one
        std::string givenAs;  // empty while the field has no value
        double real = 0;
        int32_t integer = 0;
    };
    std::array<Value, QuellarSpace::kBasicDataColumns.size()> values_;
};

}  // namespace grevik
