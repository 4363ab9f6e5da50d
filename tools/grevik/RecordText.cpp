/*
 * Turns a basic-data record into listings, JSON and CSV, and turns JSON or CSV back into a set of
 * changes. The writers all loop over kBasicDataColumns, so the table's order is the order of rows,
 * members and cells. For reading, importRecord picks the format by the first character that is not
 * white space; either path hands pairs of name and text to one Changes object, which is then asked
 * what is missing. Numbers travel as text in both directions, so their spelling survives. Input
 * that cannot be used leaves as an InputError.
 */
#include "RecordText.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "Quote.h"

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

// Pads on the right and never cuts: a text longer than `width` comes back whole. padded("LPP", 5)
// is "LPP" and two spaces. Widths count bytes.
std::string padded(std::string_view text, size_t width) {
    std::string out(text);
    out.resize(std::max(width, text.size()), ' ');
    return out;
}

// JSON has no infinities or NaN; such a value (which only a host program can store) goes out as
// the library's text in a string, which import then refuses as not a number.
std::string jsonValue(const std::string& text) {
    // A JSON reader takes "-0" for the integer zero and drops its sign; "-0.0" keeps it.
    if (text == "-0") return "-0.0";
    // "inf" and "nan" both contain an "n", while a decimal number has neither letter, even with an
    // exponent as in 1e-05.
    const bool finite = text.find_first_of("in") == std::string::npos;
    return finite ? text : "\"" + text + "\"";
}

// The texts of the numbers of a JSON document, in document order. The reader hands integers over
// as values only, and "-0" would lose its sign there. Outside strings, a number is the only token
// that starts with "-" or a digit, so a walk that skips strings finds exactly the reader's numbers.
std::vector<std::string_view> numberTexts(std::string_view json) {
    // The walk runs before the parser has checked the document, so it must end and stay in range
    // on malformed text too. From {"CLPP_1":-0,"LPP":1.5e3} it takes "-0" and "1.5e3"; the digit
    // in the key is skipped with its string.
    std::vector<std::string_view> texts;
    size_t i = 0;
    while (i < json.size()) {
        const char c = json[i];
        if (c == '"') {
            for (++i; i < json.size() && json[i] != '"'; ++i) {
                // An escaped quote does not end the string. This may step past the end of the
                // text, which is why each loop tests `i` before reading.
                if (json[i] == '\\') ++i;
            }
            ++i;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            const size_t end = json.find_first_not_of("+-.0123456789eE", i);
            texts.push_back(json.substr(i, end == json.npos ? json.npos : end - i));
            i = end == json.npos ? json.size() : end;
        } else {
            ++i;
        }
    }
    return texts;
}

// Collects the members of one flat JSON object, keeping each number's own text so that the
// integer and range checks see what was written ("1.0" is a real, even though it is whole).
class ObjectReader : public nlohmann::json_sax<nlohmann::json> {
public:
    // The number texts are views into `json`, which must outlive the reader. `changes` is filled
    // as members arrive, so after an exception it may hold some of them.
    ObjectReader(Changes& changes, std::string_view json)
        : changes_(changes), numbers_(numberTexts(json)) {}

    bool null() override { return value("null"); }
    bool boolean(bool) override { return value("a boolean"); }
    bool number_integer(number_integer_t v) override { return number(integerText(v)); }
    bool number_unsigned(number_unsigned_t v) override { return number(integerText(v)); }
    bool number_float(number_float_t, const string_t& text) override {
        // The parser supplies this text itself, but the walk listed the number too, so the index
        // must still advance. In {"a":1.5,"b":-0}, "b" would otherwise be compared with "1.5",
        // fail to match and lose its sign.
        ++next_;
        return number(text);
    }
    bool string(string_t&) override { return value("a string"); }
    bool binary(binary_t&) override { return value("binary data"); }
    bool start_object(std::size_t) override {
        // Only the outermost object finds the depth at 0. A nested one is refused by value, which
        // throws.
        if (depth_++ == 0) return true;
        return value("an object");
    }
    bool end_object() override {
        --depth_;
        return true;
    }
    bool start_array(std::size_t) override {
        if (depth_ == 0) throw InputError("JSON: expected an object of member names and values");
        return value("an array");
    }
    bool end_array() override { return true; }
    bool key(string_t& name) override {
        key_ = name;
        return true;
    }
    bool parse_error(std::size_t, const std::string&,
                     const nlohmann::detail::exception& error) override {
        // importRecord ignores the result of sax_parse, so a syntax error has to leave as an
        // exception.
        std::string message = error.what();
        // Drop the library's "[json.exception.parse_error.101] " tag.
        if (const size_t tag = message.find("] ");
            message.starts_with("[") && tag != message.npos) {
            message.erase(0, tag + 2);
        }
        // The reader quotes the token it stopped at, which may be any size.
        constexpr std::string_view kLastRead = "; last read: '";
        if (const size_t at = message.find(kLastRead);
            at != message.npos && message.ends_with('\'')) {
            // `token` is the index just after the opening quote. The prefix stops before that
            // quote and the view before the closing one, because quoted adds its own pair.
            const size_t token = at + kLastRead.size();
            message = message.substr(0, token - 1) +
                      quoted(std::string_view(message).substr(token, message.size() - 1 - token));
        }
        throw InputError("JSON: " + message);
    }

private:
    // The integer's own text, which keeps the sign of "-0"; the value's decimal text should the
    // walk and the reader ever disagree.
    template <typename Integer>
    std::string integerText(Integer v) {
        // The index advances whether or not the text matches, which keeps it in step with the
        // parser's numbers.
        if (next_ < numbers_.size()) {
            const std::string_view text = numbers_[next_++];
            Integer parsed = 0;
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
            if (ec == std::errc() && end == text.data() + text.size() && parsed == v) {
                return std::string(text);
            }
        }
        return std::to_string(v);
    }

    bool number(const std::string& text) {
        if (depth_ != 1) throw InputError("JSON: expected an object of member names and values");
        changes_.add(key_, text);
        return true;
    }
    bool value(const std::string& what) {
        // Outside an object no key has been read, so the message cannot name a field.
        if (depth_ == 0) throw InputError("JSON: expected an object of member names and values");
        throw InputError("JSON: field " + excerpt(key_) + " holds " + what + ", not a number");
    }

    Changes& changes_;
    std::vector<std::string_view> numbers_;
    size_t next_ = 0;
    std::string key_;
    int depth_ = 0;
};

// Empty cells are kept: "a,,b" gives three cells, "a," gives two, and an empty line gives one
// empty cell. The cells are views into `line`.
std::vector<std::string_view> split(std::string_view line, char separator) {
    std::vector<std::string_view> cells;
    size_t start = 0;
    for (;;) {
        const size_t end = line.find(separator, start);
        cells.push_back(line.substr(start, end == line.npos ? line.npos : end - start));
        if (end == line.npos) return cells;
        start = end + 1;
    }
}

// Quote characters have no special meaning here: every comma separates.
void importCsv(std::string_view content, Changes& changes) {
    std::vector<std::string_view> lines = split(content, '\n');
    for (std::string_view& line : lines) {
        // This has to come before the empty lines are dropped, since a line holding only "\r" is
        // not empty yet. "LPP\r\n100\r\n" splits into three lines and ends as two. Blank lines
        // before or between the two still count and are refused.
        if (line.ends_with('\r')) line.remove_suffix(1);
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    if (lines.size() != 2) {
        throw InputError("CSV: expected a header line and one line of values, found " +
                         std::to_string(lines.size()) + (lines.size() == 1 ? " line" : " lines"));
    }
    const std::vector<std::string_view> names = split(lines[0], ',');
    const std::vector<std::string_view> values = split(lines[1], ',');
    // Equal counts are what keep values[i] in range in the loop below.
    if (names.size() != values.size()) {
        throw InputError("CSV: the header names " + std::to_string(names.size()) +
                         " fields, the line has " + std::to_string(values.size()) + " values");
    }
    for (size_t i = 0; i < names.size(); ++i) changes.add(names[i], values[i]);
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
        // The last column is recognised by its address, so `c` must stay a reference: a copy would
        // never compare equal, and a trailing comma would make the JSON invalid.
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

// A flat object without the ID, the shape ObjectReader accepts.
std::string exportJson(const BasicDataDAO& data) {
    std::string out = "{\n";
    for (const BasicDataColumn& c : kBasicDataColumns) {
        out += "  \"" + std::string(memberName(c)) + "\": " + jsonValue(valueText(data, c));
        out += &c == &kBasicDataColumns.back() ? "\n" : ",\n";
    }
    return out + "}\n";
}

std::string exportCsv(const BasicDataDAO& data) {
    std::string header;
    std::string values;
    for (const BasicDataColumn& c : kBasicDataColumns) {
        // Header and values take the same separator, so both lines get equal numbers of cells and
        // end together.
        const char* separator = &c == &kBasicDataColumns.back() ? "\n" : ",";
        header += std::string(memberName(c)) + separator;
        values += valueText(data, c) + separator;
    }
    return header + values;
}

Changes importRecord(std::string_view content) {
    Changes changes;
    const size_t first = content.find_first_not_of(" \t\r\n");
    if (first == content.npos) throw InputError("the input is empty");
    // "[" goes to the JSON reader as well, though an array is refused there, so that the error
    // speaks of JSON and not of CSV lines.
    if (content[first] == '{' || content[first] == '[') {
        ObjectReader reader(changes, content);
        nlohmann::json::sax_parse(content, &reader);
    } else {
        importCsv(content, changes);
    }
    const std::vector<std::string_view> missing = changes.missing();
    if (!missing.empty()) {
        constexpr size_t kNamed = 5;
        std::string names;
        for (size_t i = 0; i < std::min(kNamed, missing.size()); ++i) {
            names += (i == 0 ? "" : ", ") + std::string(missing[i]);
        }
        // With seven fields missing, five are named and " and 2 more" follows; with five, all are
        // named and nothing is added.
        if (missing.size() > kNamed)
            names += " and " + std::to_string(missing.size() - kNamed) + " more";
        throw InputError("the record lacks " + std::to_string(missing.size()) +
                         (missing.size() == 1 ? " field: " : " fields: ") + names +
                         "; import takes all " + std::to_string(kBasicDataColumns.size()) +
                         " (grevik set changes some)");
    }
    return changes;
}

}  // namespace grevik
