/*
 * Turns a record into JSON or CSV text by walking the column table once, so both formats share one
 * order and one value text per column.
 */
#include "Export.h"

namespace grevik {

using QuellarSpace::kBasicDataColumns;
using QuellarSpace::memberName;

std::string jsonValue(const std::string& text) {
    // A JSON reader takes "-0" for the integer zero and drops its sign; "-0.0" keeps it.
    if (text == "-0") return "-0.0";
    // Finite decimals, even "1e+20", hold neither letter; "inf" and "nan" do.
    const bool finite = text.find_first_of("in") == std::string::npos;
    return finite ? text : "\"" + text + "\"";
}

std::string exportJson(const BasicDataDAO& data) {
    std::string out = "{\n";
    for (const BasicDataColumn& c : kBasicDataColumns) {
        out += "  \"" + std::string(memberName(c)) + "\": " + jsonValue(valueText(data, c));
        // The last column is told by its address, so c has to stay a reference.
        out += &c == &kBasicDataColumns.back() ? "\n" : ",\n";
    }
    return out + "}\n";
}

std::string exportCsv(const BasicDataDAO& data) {
    std::string header;
    std::string values;
    for (const BasicDataColumn& c : kBasicDataColumns) {
        const char* separator = &c == &kBasicDataColumns.back() ? "\n" : ",";
        header += std::string(memberName(c)) + separator;
        values += valueText(data, c) + separator;
    }
    return header + values;
}

}  // namespace grevik
