// The commands that need no store: the text filters, and the library's identifiers, times and
// path types.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Commands.h"
#include "Failure.h"
#include "Fields.h"
#include "Platform.h"
#include "Text.h"
#include "stringhelper/StringHelper.h"

namespace grevik {

using QuellarSpace::StringHelper;

namespace {

// Holds back what the library writes to std::cout while it lives (the echo of StringToHex, the
// "guid: " line of createGUID), so that the tool writes its results once, through out().
class HeldBack {
public:
    // The members are initialised in the order of their declaration: null_ exists before std::cout
    // is pointed at it, and out_ takes the real buffer before saved_ swaps it away. With saved_
    // declared ahead of out_, the tool's own results would go to the null buffer too.
    HeldBack() : out_(std::cout.rdbuf()), saved_(std::cout.rdbuf(&null_)) {}
    // This body runs before the members are destroyed, so std::cout has left null_ by the time
    // null_ goes, also when an exception unwinds through the holder.
    ~HeldBack() { std::cout.rdbuf(saved_); }
    HeldBack(const HeldBack&) = delete;
    HeldBack& operator=(const HeldBack&) = delete;
    std::ostream& out() { return out_; }

private:
    struct NullBuffer : std::streambuf {
        // Both overrides report success for what they drop. An eof result or a short count would
        // set badbit on std::cout, and that state would outlast the holder and silence later
        // output.
        int overflow(int c) override { return traits_type::not_eof(c); }
        std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
    };
    NullBuffer null_;
    std::ostream out_;
    std::streambuf* saved_;
};

void filterText(const std::string& file, TextMode mode, Unconvertible unconvertible) {
    const std::string source = file == "-" ? "standard input" : "'" + file + "'";
    std::ifstream stream;
    std::istream* in = &std::cin;
    if (file != "-") {
        // With an error code, a path whose status cannot be read counts as no directory here and
        // goes on to the open below, which reports it.
        std::error_code ignored;
        if (std::filesystem::is_directory(fileName(file), ignored)) {
            throw Failure(kFailed, "cannot read " + source + ": it is a directory");
        }
        // Text mode would turn CR LF into LF on Windows, changing the bytes that hex prints and
        // the positions that convertText counts.
        stream.open(fileName(file), std::ios::binary);
        if (!stream) throw Failure(kFailed, "cannot read " + source + ": " + std::strerror(errno));
        in = &stream;
    }
    HeldBack held;
    // A stream of any length stops at the first write that fails, not at the end of its input.
    held.out().exceptions(std::ios::badbit);
    size_t replaced = 0;
    try {
        replaced = convertText(*in, held.out(), mode, unconvertible);
    } catch (const InputError& error) {
        throw Failure(kFailed, source + ": " + error.what());
    } catch (const std::ios_base::failure&) {
        throw Failure(kFailed,
                      std::string("cannot write standard output: ") + std::strerror(errno));
    }
    // The getline loop in convertText ends alike at the end of the input and at a read error;
    // badbit tells the two apart.
    if (in->bad()) throw Failure(kFailed, "cannot read " + source);
    held.out().flush();
    // The count goes to standard error, also when it is 0, so that standard output holds nothing
    // but converted text.
    if (unconvertible == Unconvertible::replace) {
        std::cerr << "grevik: " << source << ": " << replaced
                  << (replaced == 1 ? " character" : " characters") << " replaced\n";
    }
}

struct TextOptions {
    std::string file = "-";
    bool replace = false;
    std::vector<std::pair<const CLI::App*, TextMode>> filters;
};

// defineText requires exactly one subcommand, so one filter runs for each call.
int text(const TextOptions& options) {
    for (const auto& [command, mode] : options.filters) {
        if (command->parsed()) {
            filterText(options.file, mode,
                       options.replace ? Unconvertible::replace : Unconvertible::stop);
        }
    }
    return 0;
}

// The library reports failure through the text "error" in place of an identifier, so the result is
// compared before anything is printed.
int guid(const Session&) {
    HeldBack held;
    const std::string identifier = StringHelper::createGUID();
    if (identifier == "error") throw Failure(kFailed, "the system gave no identifier");
    held.out() << identifier << "\n";
    return 0;
}

int now(int layout) {
    std::cout << StringHelper::currTimeStr(layout) << "\n";
    return 0;
}

int date(int days) {
    const std::string day = StringHelper::dateTo(days);
    if (day.empty()) throw Failure(kFailed, "no local date for that day");
    std::cout << day << "\n";
    return 0;
}

// The library's line is the result here, so std::cout is not held back; only -2 becomes a failing
// exit status.
int pathType(const std::string& path) {
    // The library writes its own line saying what it found.
    return StringHelper::pathType(systemName(path)) == -2 ? kFailed : 0;
}

}  // namespace

Action defineText(CLI::App& command) {
    command.require_subcommand(1);
    // Before the filters are added, which take it over.
    command.footer(
        "Exit status: 0 success; 1 a file that cannot be read, text that cannot be converted "
        "exactly (without --replace),\na bad line of hex digits, or output that cannot be "
        "written; 2 usage error.");
    // CLI11 keeps references to these fields and fills them after this function has returned. The
    // returned action shares ownership, so it has to live until parsing is done.
    auto options = std::make_shared<TextOptions>();
    const struct {
        const char* name;
        const char* description;
        TextMode mode;
    } filters[] = {
        {"to-utf8", "GBK text to UTF-8; stops at a byte that is not GBK", TextMode::toUtf8},
        {"to-gbk",
         "UTF-8 text to GBK; stops at a character that GBK lacks or a byte that is not UTF-8",
         TextMode::toGbk},
        {"hex", "Each line's bytes as uppercase hex digits, one line per line", TextMode::hex},
        {"unhex", "Each line of hex digits back to its bytes and a line feed", TextMode::unhex},
    };
    for (const auto& filter : filters) {
        CLI::App* filterCommand = command.add_subcommand(filter.name, filter.description);
        filterCommand
            ->add_option("FILE", options->file, "The file to read; standard input when none or -")
            ->type_name("");
        // hex and unhex have nothing to replace, so --replace is a usage error for them and the
        // flag stays false.
        if (filter.mode == TextMode::toUtf8 || filter.mode == TextMode::toGbk) {
            filterCommand->add_flag(
                "--replace", options->replace,
                "Write ? (or a near character) for what cannot be converted, as the library "
                "does, and say on standard error how many were replaced");
        }
        options->filters.emplace_back(filterCommand, filter.mode);
    }
    return [options](const Session&) { return text(*options); };
}

Action defineGuid(CLI::App&) { return guid; }

Action defineNow(CLI::App& command) {
    auto layout = std::make_shared<int>(0);
    command
        .add_option("--layout", *layout,
                    "0 YYYY-MM-DD hh:mm:ss (default), 1 YYYYMMDDhhmmss, 2 YYYY-MM-DD-hh-mm-ss, "
                    "3 YYYYMMDD, 4 YYMMDDhhmmss, 5 MMDDhhmmss, 6 minute, second and milliseconds "
                    "run together, 7 YYYY-MM-DD hh:mm:ss.f (f: milliseconds)")
        ->type_name("INT")
        ->transform(wholeNumber(0, 7));
    // The value is read when the action runs, after parsing; read here, it would still be the
    // default 0.
    return [layout](const Session&) { return now(*layout); };
}

Action defineDate(CLI::App& command) {
    auto days = std::make_shared<int>(0);
    command
        .add_option("--days", *days,
                    "Days times 86400 seconds from now (-24855 to 24855), negative for the past")
        ->type_name("INT")
        ->transform(wholeNumber(-24855, 24855));
    return [days](const Session&) { return date(*days); };
}

Action definePathType(CLI::App& command) {
    command.footer(
        "Exit status: 0 the path is a directory, a file or neither; 1 it is not there or its "
        "status cannot be read;\n2 usage error.");
    auto path = std::make_shared<std::string>();
    command.add_option("PATH", *path, "The path to look at")->required()->type_name("");
    return [path](const Session&) { return pathType(*path); };
}

}  // namespace grevik
