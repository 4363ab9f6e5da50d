/*
 * Keeps the fixed table of commands, handed out as a span over static data that stays valid for
 * the whole run, and makes the validator for bounded whole numbers. The validator also rewrites:
 * it replaces accepted text by its plain decimal form before CLI11 converts it.
 */
#include "Commands.h"

#include <charconv>

#include "Fields.h"
#include "Quote.h"

namespace grevik {

namespace {

// clang-format off
constexpr Command kCommands[] = {
    {"show", "Show the stored record, one line per column, or the values of the fields named", true, defineShow},
    {"set", "Set members of the stored record (of a new one when none is stored) and save it",
     true, defineSet},
    {"import", "Store a whole record from a JSON object or a CSV header and line", true,
     defineImport},
    {"export", "Write the stored record keyed by member name, as import reads it", true,
     defineExport},
    {"check", "Warn about stored particulars that no real hull has (1825 typed for 182.5)", true,
     defineCheck},
    {"sketch", "Draw the stored record to scale as an SVG picture, marking what check warns "
               "about", true, defineSketch},
    {"columns", "List the members, their columns, types, units and meanings", false, defineColumns},
    {"text", "Convert text between GBK and UTF-8, or bytes to hex and back, line by line", false,
     defineText},
    {"guid", "Print a new globally unique identifier", false, defineGuid},
    {"now", "Print the local time", false, defineNow},
    {"date", "Print the local date YYYYMMDD some days from now", false, defineDate},
    {"path-type", "Say whether a path is a directory or a file (status 1 when it is neither "
                  "there nor readable)", false, definePathType},
};
// clang-format on

}  // namespace

std::span<const Command> commands() { return kCommands; }

CLI::Validator wholeNumber(int min, int max) {
    // Built once and captured by value, as are the bounds, because the validator is used after
    // this call has returned.
    const std::string range = std::to_string(min) + " to " + std::to_string(max);
    return CLI::Validator(
        [min, max, range](std::string& text) -> std::string {
            if (!looksInteger(text)) return grevik::quoted(text) + " is not a whole number";
            // std::from_chars takes no "+".
            const std::string_view digits = std::string_view(text).substr(text[0] == '+' ? 1 : 0);
            // Reading into a long long lets a number beyond int be compared with the bounds; one
            // too long even for that sets the error and gets the same message.
            long long value = 0;
            const auto error =
                std::from_chars(digits.data(), digits.data() + digits.size(), value).ec;
            if (error != std::errc() || value < min || value > max) {
                return grevik::quoted(text) + " is not in range " + range;
            }
            // "+010" becomes "10" here; the empty string returned next tells CLI11 that the text
            // is accepted.
            text = std::to_string(value);
            return {};
        },
        "");
}

}  // namespace grevik
