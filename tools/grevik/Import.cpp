#include "Import.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>

#include "Failure.h"
#include "Platform.h"
#include "Quote.h"

namespace grevik {

using QuellarSpace::kBasicDataColumns;

namespace {

// The texts of the numbers of a JSON document, in document order. The reader hands integers over
// as values only, and "-0" would lose its sign there. Outside strings, a number is the only token
// that starts with "-" or a digit, so a walk that skips strings finds exactly the reader's numbers.
std::vector<std::string_view> numberTexts(std::string_view json) {
    std::vector<std::string_view> texts;
    size_t i = 0;
    while (i < json.size()) {
        const char c = json[i];
        if (c == '"') {
            for (++i; i < json.size() && json[i] != '"'; ++i) {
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
// It also reads the listing of show --json, whose "columns" array holds one object per column.
// The record's "ID" belongs to the store, so it is passed over.
class ObjectReader : public nlohmann::json_sax<nlohmann::json> {
public:
    ObjectReader(Changes& changes, InputErrors& errors, std::string_view json)
        : changes_(changes), errors_(errors), numbers_(numberTexts(json)) {}

    bool null() override { return value("null"); }
    bool boolean(bool) override { return value("a boolean"); }
    bool number_integer(number_integer_t v) override { return number(integerText(v)); }
    bool number_unsigned(number_unsigned_t v) override { return number(integerText(v)); }
    bool number_float(number_float_t, const string_t& text) override {
        ++next_;
        return number(text);
    }
    bool string(string_t& text) override {
        if (depth_ == kEntry && (key_ == "member" || key_ == "column")) {
            if (key_ == "member" || entry_.name.empty()) entry_.name = text;
            return true;
        }
        if (depth_ == kEntry && (key_ == "type" || key_ == "unit")) return true;
        return value("a string");
    }
    bool binary(binary_t&) override { return value("binary data"); }
    bool start_object(std::size_t) override {
        if (depth_ == 0 || (depth_ == kListing && listing_)) {
            ++depth_;
            entry_ = {};
            return true;
        }
        return value("an object");
    }
    bool end_object() override {
        if (depth_-- == kEntry) {
            if (entry_.name.empty() || !entry_.hasValue) {
                throw InputError("JSON: each entry of \"columns\" needs a member and a value");
            }
            changes_.add(entry_.name, entry_.value, errors_);
        }
        return true;
    }
    bool start_array(std::size_t) override {
        if (depth_ == 0) throw InputError("JSON: expected an object of member names and values");
        if (depth_ == 1 && key_ == "columns" && !listing_) {
            listing_ = true;
            ++depth_;
            return true;
        }
        return value("an array");
    }
    bool end_array() override {
        --depth_;
        return true;
    }
    bool key(string_t& name) override {
        key_ = name;
        return true;
    }
    bool parse_error(std::size_t, const std::string&,
                     const nlohmann::detail::exception& error) override {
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
            const size_t token = at + kLastRead.size();
            message = message.substr(0, token - 1) +
                      quoted(std::string_view(message).substr(token, message.size() - 1 - token));
        }
        throw InputError("JSON: " + message);
    }

private:
    static constexpr int kListing = 2;  // inside the "columns" array
    static constexpr int kEntry = 3;    // inside one of its objects

    // The integer's own text, which keeps the sign of "-0"; the value's decimal text should the
    // walk and the reader ever disagree.
    template <typename Integer>
    std::string integerText(Integer v) {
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
        if (depth_ == 1 && key_ != "ID") {
            changes_.add(key_, text, errors_);
        } else if (depth_ == kEntry && key_ == "value") {
            entry_.value = text;
            entry_.hasValue = true;
        } else if (depth_ != 1) {
            throw InputError("JSON: expected an object of member names and values");
        }
        return true;
    }
    bool value(const std::string& what) {
        if (depth_ == 0 || depth_ == kListing) {
            throw InputError("JSON: expected an object of member names and values");
        }
        if (depth_ == 1 && key_ == "ID") return true;
        const std::string& field = depth_ == kEntry ? entry_.name : key_;
        if (const BasicDataColumn* column = findColumn(field)) {
            changes_.namedWithoutNumber(*column);
            errors_.add("JSON: field " + excerpt(field) + " holds " + what + ", not a number");
        } else {
            errors_.add(unknownField(field));
        }
        // The reader goes on after a value, but not into an object or array that is not read.
        if (what == "an object" || what == "an array") errors_.throwIfAny();
        return true;
    }

    struct Entry {
        std::string name;
        std::string value;
        bool hasValue = false;
    };
    Changes& changes_;
    InputErrors& errors_;
    std::vector<std::string_view> numbers_;
    size_t next_ = 0;
    std::string key_;
    Entry entry_;
    int depth_ = 0;
    bool listing_ = false;
};

// The records of a CSV text as RFC 4180 has them: cells separated by commas, records by line
// feeds (with or without a carriage return), and cells in double quotes holding commas, line
// feeds and doubled quotes. Blank lines at the end are dropped.
std::vector<std::vector<std::string>> csvRecords(std::string_view content) {
    // A line feed, a carriage return and line feed, or a carriage return that ends the text.
    const auto lineEndAt = [content](size_t i) {
        const std::string_view rest = content.substr(i);
        return rest.starts_with('\n') || rest.starts_with("\r\n") || rest == "\r";
    };
    std::vector<std::vector<std::string>> records(1, std::vector<std::string>(1));
    size_t line = 1;
    for (size_t i = 0; i < content.size(); ++i) {
        const char c = content[i];
        std::string& cell = records.back().back();
        if (c == '"' && cell.empty()) {
            const size_t opened = line;
            for (++i;; ++i) {
                if (i == content.size()) {
                    throw InputError("CSV: line " + std::to_string(opened) +
                                     ": a quoted cell has no closing quote");
                }
                if (content[i] == '"' && (i + 1 == content.size() || content[i + 1] != '"')) break;
                if (content[i] == '"') ++i;  // a doubled quote stands for one
                if (content[i] == '\n') ++line;
                cell += content[i];
            }
            const size_t next = i + 1;
            if (next < content.size() && content[next] != ',' && !lineEndAt(next)) {
                throw InputError("CSV: line " + std::to_string(line) +
                                 ": text after the closing quote of a cell");
            }
        } else if (c == ',') {
            records.back().emplace_back();
        } else if (lineEndAt(i)) {
            if (c == '\r') ++i;
            ++line;
            records.emplace_back(1);
        } else {
            cell += c;
        }
    }
    while (!records.empty() && records.back().size() == 1 && records.back()[0].empty()) {
        records.pop_back();
    }
    return records;
}

constexpr const char* kCsvLayout =
    "; import takes a header line of field names and one line of their values, as grevik export "
    "--csv writes them";

// Whether the cells of a record name fields (the header's layout, not the values').
bool namesFields(const std::vector<std::string>& cells) {
    return std::any_of(cells.begin(), cells.end(),
                       [](const std::string& cell) { return findColumn(cell) != nullptr; });
}

void importCsv(std::string_view content, Changes& changes, InputErrors& errors) {
    const std::vector<std::vector<std::string>> records = csvRecords(content);
    // A field a line ("LPP,182.5" or "LPP" alone): the first cell of each line names a field.
    const bool fieldPerLine =
        records.size() >= 2 && std::all_of(records.begin(), records.end(), [](const auto& cells) {
            return cells.size() <= 2 && findColumn(cells[0]) != nullptr;
        });
    if (fieldPerLine) throw InputError(std::string("CSV: one field per line") + kCsvLayout);
    if (records.size() != 2) {
        throw InputError("CSV: expected a header line and one line of values, found " +
                         std::to_string(records.size()) +
                         (records.size() == 1 ? " line" : " lines") + kCsvLayout);
    }
    const std::vector<std::string>& names = records[0];
    const std::vector<std::string>& values = records[1];
    if (namesFields(values)) {
        throw InputError(std::string("CSV: line 2 names fields, where values belong") + kCsvLayout);
    }
    if (names.size() == 1) {
        for (const char* separator : {";", "\t"}) {
            if (names[0].find(separator) != std::string::npos) {
                throw InputError(
                    std::string("CSV: the header has no commas; cells are separated ") +
                    "by commas, not by " + (*separator == ';' ? "';'" : "tabs"));
            }
        }
    }
    if (names.size() != values.size()) {
        throw InputError("CSV: the header names " + std::to_string(names.size()) +
                         " fields, the line has " + std::to_string(values.size()) + " values");
    }
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] != "ID") changes.add(names[i], values[i], errors);
    }
}

}  // namespace

std::string readRecordFile(const std::string& file) {
    std::string content;
    char buffer[65536];
    if (file == "-") {
        while (std::cin.read(buffer, sizeof buffer) || std::cin.gcount() > 0) {
            content.append(buffer, size_t(std::cin.gcount()));
        }
        if (std::cin.bad()) throw Failure(kFailed, "cannot read standard input");
        return content;
    }
    // Windows opens no directory as a file, and says so only as "Permission denied".
    std::error_code ignored;
    if (std::filesystem::is_directory(fileName(file), ignored)) {
        throw Failure(kFailed, "cannot read '" + file + "': it is a directory");
    }
    std::FILE* stream = openFile(file, "rb");
    if (stream == nullptr) {
        throw Failure(kFailed, "cannot read '" + file + "': " + std::strerror(errno));
    }
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, stream)) > 0)
        content.append(buffer, count);
    const bool failed = std::ferror(stream) != 0;
    const int error = errno;
    std::fclose(stream);
    if (failed) throw Failure(kFailed, "cannot read '" + file + "': " + std::strerror(error));
    return content;
}

Changes importRecord(std::string_view content) {
    Changes changes;
    InputErrors errors;
    // Editors on Windows put a byte-order mark before UTF-8 text.
    if (content.starts_with("\xEF\xBB\xBF")) content.remove_prefix(3);
    const size_t first = content.find_first_not_of(" \t\r\n");
    if (first == content.npos) throw InputError("the input is empty");
    if (content[first] == '{' || content[first] == '[') {
        ObjectReader reader(changes, errors, content);
        nlohmann::json::sax_parse(content, &reader);
    } else {
        importCsv(content, changes, errors);
    }
    const std::vector<std::string_view> missing = changes.missing();
    if (!missing.empty()) {
        constexpr size_t kNamed = 5;
        std::string names;
        for (size_t i = 0; i < std::min(kNamed, missing.size()); ++i) {
            names += (i == 0 ? "" : ", ") + std::string(missing[i]);
        }
        if (missing.size() > kNamed)
            names += " and " + std::to_string(missing.size() - kNamed) + " more";
        errors.add("the record lacks " + std::to_string(missing.size()) +
                   (missing.size() == 1 ? " field: " : " fields: ") + names +
                   "; import takes all " + std::to_string(kBasicDataColumns.size()) +
                   " (grevik set changes some)");
    }
    errors.throwIfAny();
    return changes;
}

}  // namespace grevik
