// The grevik tool's import of a JSON or CSV record, on any bytes. Bad input may only be refused
// with the tool's InputError. An accepted JSON record must hold what a JSON reader finds in the
// same text, and an accepted record of either kind must come back from its own JSON and CSV
// exports as the values of their fifteen-digit texts, exporting to the same bytes again.
#include <bit>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "stringhelper/StringHelper.h"
#include "tools/grevik/RecordText.h"

using QuellarSpace::BasicDataColumn;
using QuellarSpace::BasicDataDAO;
using QuellarSpace::kBasicDataColumns;
using QuellarSpace::memberName;
using QuellarSpace::StringHelper;

namespace {

bool imported(std::string_view content, BasicDataDAO& record, std::string& refusal) {
    try {
        grevik::importRecord(content).applyTo(record);
        return true;
    } catch (const grevik::InputError& error) {
        refusal = error.what();
        return false;
    }
}

bool isJson(std::string_view content) {
    const size_t first = content.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
    return first != content.npos && (content[first] == '{' || content[first] == '[');
}

// Each member as a JSON reader sees it: under its member or its column name, exactly one of them.
void checkAgainstReader(std::string_view content, const BasicDataDAO& record) {
    const nlohmann::json document = nlohmann::json::parse(content, nullptr, false);
    FUZZ_CHECK("an accepted JSON record is a JSON object",
               !document.is_discarded() && document.is_object());
    for (const BasicDataColumn& column : kBasicDataColumns) {
        const std::string member(memberName(column)), name(column.name);
        FUZZ_CHECK(name.c_str(), document.contains(member) != document.contains(name));
        const nlohmann::json& value = document.contains(member) ? document[member] : document[name];
        FUZZ_CHECK(name.c_str(), value.is_number());
        if (column.real) {
            // Compared as values: a reader may read "-0" as the integer zero.
            FUZZ_CHECK(name.c_str(), value.get<double>() == record.*column.real);
        } else {
            FUZZ_CHECK(name.c_str(),
                       value.is_number_integer() && value.get<int64_t>() == record.*column.integer);
        }
    }
}

void checkRoundTrip(const char* form, const std::string& exported, const BasicDataDAO& record) {
    BasicDataDAO again;
    std::string refusal;
    if (!imported(exported, again, refusal)) FUZZ_EQ(form, refusal, "the export imported");
    for (const BasicDataColumn& column : kBasicDataColumns) {
        if (column.real) {
            const double expected =
                StringHelper::stringTodouble(StringHelper::doubleTostring(record.*column.real));
            FUZZ_CHECK(column.name.data(), std::bit_cast<uint64_t>(again.*column.real) ==
                                               std::bit_cast<uint64_t>(expected));
        } else {
            FUZZ_CHECK(column.name.data(), again.*column.integer == record.*column.integer);
        }
    }
    FUZZ_EQ(form, grevik::exportJson(again), grevik::exportJson(record));
    FUZZ_EQ(form, grevik::exportCsv(again), grevik::exportCsv(record));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    BasicDataDAO record;
    std::string refusal;
    // Any exception but InputError ends the run as a crash.
    if (!imported(content, record, refusal)) return 0;

    if (isJson(content)) checkAgainstReader(content, record);
    checkRoundTrip("JSON export imported again", grevik::exportJson(record), record);
    checkRoundTrip("CSV export imported again", grevik::exportCsv(record), record);
    return 0;
}
