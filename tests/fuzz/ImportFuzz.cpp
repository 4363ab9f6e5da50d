// The grevik tool's import of a JSON or CSV record, on any bytes. Bad input may only be refused
// with the tool's InputError. An accepted JSON record must hold what a JSON reader finds in the
// same text, and an accepted record of either kind must come back from its own JSON and CSV
// exports as the values of their fifteen-digit texts, exporting to the same bytes again.
#include <bit>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "FuzzCheck.h"
#include "stringhelper/StringHelper.h"
#include "tools/grevik/Export.h"
#include "tools/grevik/Import.h"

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

// Import reads JSON when the text, after an optional byte-order mark, opens with "{" or "[".
bool isJson(std::string_view content) {
    if (content.starts_with("\xEF\xBB\xBF")) content.remove_prefix(3);
    const size_t first = content.find_first_not_of(" \t\r\n");
    return first != content.npos && (content[first] == '{' || content[first] == '[');
}

// The fields as a JSON reader finds them, by name: the members of the object, or the entries of
// a "columns" listing as show --json writes it (the member's name, else the column's, and the
// value). "ID" belongs to the store.
std::vector<std::pair<std::string, nlohmann::json>> fieldsRead(const nlohmann::json& document) {
    std::vector<std::pair<std::string, nlohmann::json>> fields;
    for (const auto& [key, value] : document.items()) {
        if (key == "ID") continue;
        if (key != "columns" || !value.is_array()) {
            fields.emplace_back(key, value);
            continue;
        }
        for (const nlohmann::json& entry : value) {
            const nlohmann::json& name =
                entry.contains("member") ? entry.at("member") : entry.at("column");
            fields.emplace_back(name.get<std::string>(), entry.at("value"));
        }
    }
    return fields;
}

// Each member as a JSON reader sees it: under its member or its column name, exactly once.
void checkAgainstReader(std::string_view content, const BasicDataDAO& record) {
    const nlohmann::json document = nlohmann::json::parse(content, nullptr, false);
    FUZZ_CHECK("an accepted JSON record is a JSON object",
               !document.is_discarded() && document.is_object());
    const auto fields = fieldsRead(document);
    for (const BasicDataColumn& column : kBasicDataColumns) {
        const nlohmann::json* value = nullptr;
        int found = 0;
        for (const auto& [name, v] : fields) {
            if (name == memberName(column) || name == column.name) value = &v, ++found;
        }
        FUZZ_CHECK(column.name.data(), found == 1 && value->is_number());
        if (column.real) {
            // Compared as values: a reader may read "-0" as the integer zero.
            FUZZ_CHECK(column.name.data(), value->get<double>() == record.*column.real);
        } else {
            FUZZ_CHECK(column.name.data(), value->is_number_integer() &&
                                               value->get<int64_t>() == record.*column.integer);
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
