#include "Listing.h"

#include <algorithm>

#include "Export.h"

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

std::string padded(std::string_view text, size_t width) {
    std::string out(text);
    out.resize(std::max(width, text.size()), ' ');
    return out;
}

}  // namespace

std::string listing(const BasicDataDAO& data) {
    const size_t member = memberWidth();
    const size_t column = columnWidth();
    std::string out = padded("ID", member) + "  " + std::to_string(data.ID) + "\n";
    for (const BasicDataColumn& c : kBasicDataColumns) {
        out += padded(memberName(c), member) + "  " + padded(c.name, column) + "  " +
               padded(typeName(c), 7) + "  " + valueText(data, c) + "\n";
    }
    return out;
}

std::string listingJson(const BasicDataDAO& data) {
    std::string out = "{\n  \"ID\": " + std::to_string(data.ID) + ",\n  \"columns\": [\n";
    for (const BasicDataColumn& c : kBasicDataColumns) {
        out += "    {\"member\": \"" + std::string(memberName(c)) + "\", \"column\": \"" +
               std::string(c.name) + "\", \"type\": \"" + std::string(typeName(c)) +
               "\", \"value\": " + jsonValue(valueText(data, c)) + "}";
        out += &c == &kBasicDataColumns.back() ? "\n" : ",\n";
    }
    return out + "  ]\n}\n";
}

std::string columnTable() {
    const size_t member = memberWidth();
    const size_t column = columnWidth();
    std::string out = padded("member", member) + "  " + padded("column", column) + "  type\n";
    for (const BasicDataColumn& c : kBasicDataColumns) {
        out += padded(memberName(c), member) + "  " + padded(c.name, column) + "  " +
               std::string(typeName(c)) + "\n";
    }
    return out;
}

}  // namespace grevik
