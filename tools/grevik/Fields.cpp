/*
 * Turns field names and value texts into typed changes to a record, and words what is wrong with
 * them. A name goes through findColumn, and a failed lookup through unknownField, which tries
 * everyday words before near spellings. Changes::add checks the text against the column's type and
 * keeps the value in a slot per column; applyTo later writes the accepted ones, so the record
 * stays untouched while input is still being read. InputErrors gathers messages so that one run
 * can report several.
 */
#include "Fields.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "EverydayNames.h"
#include "Quote.h"
#include "platform/NameCase.h"
#include "stringhelper/StringHelper.h"

namespace grevik {

using QuellarSpace::foldedChar;
using QuellarSpace::kBasicDataColumns;
using QuellarSpace::memberName;
using QuellarSpace::RowRecord;
using QuellarSpace::StringHelper;

namespace {

// The position comes from the address, so the column must be an element of kBasicDataColumns
// itself; a copy would give a meaningless index.
size_t indexOf(const BasicDataColumn& column) { return size_t(&column - kBasicDataColumns.data()); }

// Edit distance with adjacent transpositions (optimal string alignment), ignoring ASCII case, so
// that "lpp" finds "LPP" and "shwo" finds "show".
size_t distance(std::string_view a, std::string_view b) {
    // Three rows of the distance table are enough: previous is two letters of a back, row one
    // letter back, and current is being filled. The transposition step needs the oldest.
    std::vector<size_t> previous(b.size() + 1), row(b.size() + 1), current(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t substitute =
                row[j - 1] + (foldedChar(a[i - 1]) == foldedChar(b[j - 1]) ? 0 : 1);
            current[j] = std::min({row[j] + 1, current[j - 1] + 1, substitute});
            // For "shwo" against "show" this finds the last two letters crossed and adds 1 to the
            // distance 0 between "sh" and "sh", where two substitutions would cost 2.
            if (i > 1 && j > 1 && foldedChar(a[i - 1]) == foldedChar(b[j - 2]) &&
                foldedChar(a[i - 2]) == foldedChar(b[j - 1])) {
                current[j] = std::min(current[j], previous[j - 2] + 1);
            }
        }
        // After both swaps row holds the finished line and current the oldest one, which the next
        // round overwrites in full.
        std::swap(previous, row);
        std::swap(row, current);
    }
    return row[b.size()];
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal real as people write it: sign, digits with an optional point, optional exponent.
// No infinities, no NaN, no hexadecimal forms.
bool looksReal(std::string_view text) {
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t digits = 0;
    while (i < text.size() && isDigit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) ++i, ++digits;
    }
    // Digits on either side of the point count together: "5." and ".5" pass, "." and "-" do not.
    if (digits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        size_t exponent = 0;
        while (i < text.size() && isDigit(text[i])) ++i, ++exponent;
        if (exponent == 0) return false;
    }
    return i == text.size();
}

}  // namespace

bool looksInteger(std::string_view text) {
    // A sign alone fails, and length is not limited: callers still have to check that the digits
    // fit their type.
    size_t i = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
    return i < text.size() && std::all_of(text.begin() + std::ptrdiff_t(i), text.end(), isDigit);
}

const BasicDataColumn* findColumn(std::string_view name) {
    for (const BasicDataColumn& column : kBasicDataColumns) {
        if (memberName(column) == name || column.name == name) return &column;
    }
    return nullptr;
}

std::string_view nearestName(std::string_view name, const std::vector<std::string_view>& names) {
    // Beyond about a third of the name, the nearest name is a guess, not a typo's repair.
    const size_t limit = std::max<size_t>(1, name.size() / 3);
    std::string_view best;
    size_t bestDistance = std::numeric_limits<size_t>::max();
    for (const std::string_view candidate : names) {
        // The lengths alone bound the distance from below; a name far longer than every candidate
        // is never compared, which keeps the work small for hostile input.
        const size_t gap = name.size() > candidate.size() ? name.size() - candidate.size()
                                                          : candidate.size() - name.size();
        // A six-letter name has a limit of 2, so a candidate of nine letters is passed over.
        if (gap > limit) continue;
        const size_t d = distance(name, candidate);
        // Strictly less, so of equally near names the first in the list wins.
        if (d < bestDistance) {
            bestDistance = d;
            best = candidate;
        }
    }
    // With no candidate compared, bestDistance is still the maximum and the result is empty.
    return bestDistance <= limit ? best : std::string_view();
}

std::string unknownField(std::string_view name) {
    std::vector<std::string_view> names;
    for (const BasicDataColumn& column : kBasicDataColumns) {
        names.push_back(memberName(column));
        names.push_back(column.name);
    }
    std::string message = "unknown field " + quoted(name);
    // An everyday word is no typing slip: it comes first, so that "B" leads to the breadth, not
    // to B1.
    const std::vector<std::string_view> everyday = everydayMembers(name);
    if (everyday.size() == 1) return message + "; did you mean " + quoted(everyday[0]) + "?";
    if (everyday.size() > 1) {
        message += "; did you mean one of ";
        for (size_t i = 0; i < everyday.size(); ++i) {
            message += std::string(i == 0                     ? ""
                                   : i + 1 == everyday.size() ? " or "
                                                              : ", ") +
                       std::string(everyday[i]);
        }
        return message + "? (grevik columns says what each means)";
    }
    if (const std::string_view best = nearestName(name, names); !best.empty()) {
        message += "; did you mean " + quoted(best) + "?";
    } else {
        message += " (grevik columns lists the fields)";
    }
    return message;
}

std::string valueText(const BasicDataDAO& data, const BasicDataColumn& column) {
    // typeCode decides which of the two member pointers is followed; a type other than kInteger is
    // read as real.
    return column.typeCode == RowRecord::kInteger ? StringHelper::int2String(data.*column.integer)
                                                  : StringHelper::doubleTostring(data.*column.real);
}

std::string_view typeName(const BasicDataColumn& column) {
    return column.typeCode == RowRecord::kInteger ? "integer" : "real";
}

void InputErrors::add(const std::string& message) {
    // Messages past kShown are counted but not stored, which bounds the text; throwIfAny reports
    // how many were left out.
    if (++count_ <= kShown) lines_ += (lines_.empty() ? "" : "\n") + message;
}

void InputErrors::throwIfAny() const {
    if (count_ == 0) return;
    if (count_ <= kShown) throw InputError(lines_);
    throw InputError(lines_ + "\nand " + std::to_string(count_ - kShown) + " more");
}

void Changes::add(std::string_view name, std::string_view text, InputErrors& errors) {
    // Only InputError is gathered here; other exceptions pass through to the caller.
    try {
        add(name, text);
    } catch (const InputError& error) {
        errors.add(error.what());
    }
}

void Changes::add(std::string_view name, std::string_view text) {
    const BasicDataColumn* column = findColumn(name);
    if (column == nullptr) throw InputError(unknownField(name));
    Value& value = values_[indexOf(*column)];
    // Set before the checks, so that a field with a bad value is not listed as missing too.
    value.named = true;
    const std::string member(memberName(*column));
    // givenAs is filled only once a value has been accepted, so it also tells that the slot holds
    // one. A member name and its column name share a slot, and giving both is a duplicate.
    if (!value.givenAs.empty()) {
        throw InputError("field " + member + " is given twice (as " + quoted(value.givenAs) +
                         " and " + quoted(name) + ")");
    }
    const std::string what = "field " + member + ": " + quoted(text);
    // std::from_chars takes no "+", which people and the library's parsers accept.
    std::string_view unsigned_ = text;
    if (!unsigned_.empty() && unsigned_[0] == '+') unsigned_.remove_prefix(1);
    const char* first = unsigned_.data();
    const char* last = first + unsigned_.size();

    if (column->typeCode == RowRecord::kInteger) {
        if (!looksInteger(text)) {
            if (looksReal(text))
                throw InputError(what + " is a real value; " + member + " takes an integer");
            throw InputError(what + " is not a number");
        }
        // parsed serves the range check alone, with 2147483648 the first value too large; the
        // library's parser supplies the value kept.
        int32_t parsed = 0;
        if (std::from_chars(first, last, parsed).ec != std::errc()) {
            throw InputError(what + " is out of range: " + member + " takes an integer from " +
                             std::to_string(std::numeric_limits<int32_t>::min()) + " to " +
                             std::to_string(std::numeric_limits<int32_t>::max()));
        }
        value.integer = StringHelper::string2int(std::string(text));
    } else {
        if (!looksReal(text)) throw InputError(what + " is not a number");
        // Used for its error code alone, which catches texts such as "1e400".
        double parsed = 0;
        const double real = StringHelper::stringTodouble(std::string(text));
        // The store keeps the 15-digit text, which for the largest reals rounds up past the
        // largest finite value and would read back as infinity.
        if (std::from_chars(first, last, parsed).ec != std::errc() ||
            !std::isfinite(StringHelper::stringTodouble(StringHelper::doubleTostring(real)))) {
            throw InputError(what + " is out of range of a real");
        }
        value.real = real;
    }
    value.givenAs = std::string(name);
}

void Changes::namedWithoutNumber(const BasicDataColumn& column) {
    // This stores no value: missing passes over the field, and applyTo leaves it alone unless add
    // has accepted a value for it.
    values_[indexOf(column)].named = true;
}

std::vector<std::string_view> Changes::missing() const {
    std::vector<std::string_view> names;
    for (const BasicDataColumn& column : kBasicDataColumns) {
        if (!values_[indexOf(column)].named) names.push_back(memberName(column));
    }
    return names;
}

void Changes::applyTo(BasicDataDAO& data) const {
    for (const BasicDataColumn& column : kBasicDataColumns) {
        const Value& value = values_[indexOf(column)];
        // The test is on givenAs and not on the value, so a 0 given on purpose is written.
        if (value.givenAs.empty()) continue;
        if (column.typeCode == RowRecord::kInteger) {
            data.*column.integer = value.integer;
        } else {
            data.*column.real = value.real;
        }
    }
}

}  // namespace grevik
