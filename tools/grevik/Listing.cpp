/*
 * Walks the column table in its own order and turns each column into one line of text or one JSON
 * object. The aligned forms first measure their widest names, and units where those get a column,
 * then pad cells to these widths with two spaces between. The record's JSON is joined by hand from
 * the same value text as the listing, while the column table's JSON goes through the library.
 */
#include "Listing.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "Export.h"
#include "Meanings.h"

namespace grevik {

using QuellarSpace::kBasicDataColumns;
using QuellarSpace::memberName;

namespace {

size_t memberWidth() {
    size_t width = 0;
    for (const BasicDataColumn& c : kBasicDataColumns)
        width = std::max(width, memberName(c).size());
    return width;
}

size_t columnWidth() {
    size_t width = 0;
    for (const BasicDataColumn& c : kBasicDataColumns) width = std::max(width, c.name.size());
    return width;
}

// Text longer than `width` is kept whole, never cut: "LPP" at width 5 gains two spaces, at width 2
// none.
std::string padded(std::string_view text, size_t width) {
    std::string out(text);
    out.resize(std::max(width, text.size()), ' ');
    return out;
}

// Starts at the heading's own length, so that short units cannot make the column narrower than it.
size_t unitWidth() {
    size_t width = 4;  // "unit"
    for (const BasicDataColumn& c : kBasicDataColumns) width = std::max(width, unitOf(c).size());
    return width;
}

}  // namespace

std::string listing(const BasicDataDAO& data, bool units) {
    const size_t member = memberWidth();
    const size_t column = columnWidth();
    std::string out = padded("ID", member) + "  " + std::to_string(data.ID) + "\n";
    for (const BasicDataColumn& c : kBasicDataColumns) {
        out += padded(memberName(c), member) + "  " + padded(c.name, column) + "  " +
               padded(typeName(c), 7) + "  " + valueText(data, c);
        if (units && !unitOf(c).empty()) out += " " + std::string(unitOf(c));
        out += "\n";
    }
    return out;
}

std::string listingJson(const BasicDataDAO& data) {
    std::string out = "{\n  \"ID\": " + std::to_string(data.ID) + ",\n  \"columns\": [\n";
    for (const BasicDataColumn& c : kBasicDataColumns) {
        // Names and units go in unescaped, so they must hold no quote or backslash. Import skips
        // the strings "type" and "unit"; another string key here would make it report the field as
        // not a number.
        out += "    {\"member\": \"" + std::string(memberName(c)) + "\", \"column\": \"" +
               std::string(c.name) + "\", \"type\": \"" + std::string(typeName(c)) +
               "\", \"unit\": \"" + std::string(unitOf(c)) +
               "\", \"value\": " + jsonValue(valueText(data, c)) + "}";
        // Comparing addresses finds the last column, which takes no comma; this needs `c` to be a
        // reference, not a copy.
        out += &c == &kBasicDataColumns.back() ? "\n" : ",\n";
    }
    return out + "  ]\n}\n";
}

std::string columnTable() {
    const size_t member = memberWidth();
    const size_t column = columnWidth();
    const size_t unit = unitWidth();
    std::string out = padded("member", member) + "  " + padded("column", column) + "  " +
                      padded("type", 7) + "  " + padded("unit", unit) + "  meaning\n";
    for (const BasicDataColumn& c : kBasicDataColumns) {
        const std::string_view shownUnit = unitOf(c).empty() ? "-" : unitOf(c);
        out += padded(memberName(c), member) + "  " + padded(c.name, column) + "  " +
               padded(typeName(c), 7) + "  " + padded(shownUnit, unit) + "  " +
               std::string(meaningOf(c).description) + "\n";
    }
    return out;
}

std::string columnTableJson() {
    // The ordered type keeps the keys as written below; the plain one would sort them by name.
    nlohmann::ordered_json table = nlohmann::ordered_json::array();
    for (const BasicDataColumn& c : kBasicDataColumns) {
        const Meaning& meaning = meaningOf(c);
        table.push_back({{"member", memberName(c)},
                         {"column", c.name},
                         {"type", typeName(c)},
                         {"unit", meaning.unit},
                         {"description", meaning.description},
                         {"certain", meaning.certain}});
    }
    // One column on each line, as show --json and check --json write theirs.
    std::string out = "[\n";
    for (size_t i = 0; i < table.size(); ++i) {
        // dump() without an indent puts the whole object on one line and escapes its texts.
        out += "  " + table[i].dump() + (i + 1 == table.size() ? "\n" : ",\n");
    }
    return out + "]\n";
}

}  // namespace grevik
