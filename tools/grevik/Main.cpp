// grevik: the command-line front end of the library, for people who look at and change the
// ship's stored basic data without writing a host program.
#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "Check.h"
#include "Fields.h"
#include "Output.h"
#include "Quote.h"
#include "RecordText.h"
#include "StorePath.h"
#include "Text.h"
#include "platform/DataStore.h"
#include "stringhelper/StringHelper.h"

namespace {

using grevik::BasicDataDAO;
using grevik::Changes;
using grevik::InputError;
using grevik::TextMode;
using QuellarSpace::DataStore;
using QuellarSpace::ResultMsg;
using QuellarSpace::StringHelper;

constexpr int kFailed = 1;
constexpr int kUsage = 2;

constexpr const char* kExitStatus =
    "Exit status: 0 success; 1 nothing found, bad input file or failed operation;\n"
    "2 usage error (unknown command or option, bad field or value on the command line).";

// Ends a command with a message for standard error and an exit status.
class Failure : public std::runtime_error {
public:
    Failure(int status, const std::string& message) : std::runtime_error(message), status(status) {}
    int status;
};

struct StoreOptions {
    std::string db;
    bool readOnly = false;
};

std::string storePath(const StoreOptions& options) {
    if (!options.db.empty()) return options.db;
    if (const char* env = std::getenv("GREVIK_DB"); env != nullptr && *env != '\0') return env;
    return "basicdata.db";
}

// An SQLite URI for the file, so that the open mode is explicit and no path is ever taken for a
// URI of its own ("file:...") or for the in-memory store.
std::string uriOf(const std::string& path, bool readOnly) {
    std::string absolute = std::filesystem::absolute(path).generic_string();
    if (!absolute.starts_with('/')) absolute.insert(0, 1, '/');
    std::string uri = "file://";
    for (const char c : absolute) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
            (byte >= '0' && byte <= '9') || std::strchr("/-._~", c) != nullptr) {
            uri += c;
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
            uri += escaped;
        }
    }
    return uri + (readOnly ? "?mode=ro" : "?mode=rwc");
}

enum class Access { read, write };

// A connection string that opens the server's database in read-only transactions, so that a save
// fails on the server and writes nothing.
std::string readOnlyConnection(const std::string& target) {
    if (target.starts_with("postgres")) {
        return target + (target.find('?') == std::string::npos ? "?" : "&") +
               "options=-c%20default_transaction_read_only%3Don";
    }
    return target + " options='-c default_transaction_read_only=on'";
}

// Reading never creates or writes the store: a file must exist and is opened read-only, and the
// server's database is used in read-only transactions.
void openStore(const std::string& path, Access access, bool readOnly) {
    const bool server = DataStore::isServer(path);
    if (const std::string refused = server ? "" : grevik::refusedStorePath(path);
        !refused.empty()) {
        throw Failure(kFailed, refused);
    }
    const bool ro = readOnly || access == Access::read;
    std::error_code ignored;
    if (!server && ro && !std::filesystem::exists(path, ignored)) {
        throw Failure(kFailed,
                      "no database at '" + path + "'" +
                          (access == Access::read ? " (grevik set or import makes one)" : ""));
    }
    const std::string uri = server ? (ro ? readOnlyConnection(path) : path) : uriOf(path, ro);
    ResultMsg opened = DataStore::open(uri);
    if (opened.code != 0) {
        std::string message = opened.message;
        const std::string shownUri = DataStore::shownName(uri);
        if (const size_t at = message.find(shownUri); at != message.npos) {
            message.replace(at, shownUri.size(), DataStore::shownName(path));
        }
        throw Failure(kFailed, message);
    }
}

std::unique_ptr<BasicDataDAO> findRecord(const std::string& path) {
    BasicDataDAO* found = nullptr;
    ResultMsg result = BasicDataDAO::FindAll(found);
    std::unique_ptr<BasicDataDAO> record(found);
    if (result.code != 0) {
        throw Failure(kFailed,
                      "cannot read '" + DataStore::shownName(path) + "': " + result.message);
    }
    return record;
}

std::unique_ptr<BasicDataDAO> storedRecord(const std::string& path) {
    std::unique_ptr<BasicDataDAO> record = findRecord(path);
    if (!record) {
        throw Failure(kFailed, "No basic data stored in '" + DataStore::shownName(path) + "'");
    }
    return record;
}

void store(BasicDataDAO& record, const std::string& path) {
    ResultMsg result = record.save(0);
    if (result.code != 0) {
        throw Failure(kFailed, "cannot store the record in '" + DataStore::shownName(path) +
                                   "': " + result.message);
    }
    std::cout << "ID " << record.ID << "\n";
}

std::string readInput(const std::string& file) {
    std::string content;
    char buffer[65536];
    if (file == "-") {
        while (std::cin.read(buffer, sizeof buffer) || std::cin.gcount() > 0) {
            content.append(buffer, size_t(std::cin.gcount()));
        }
        if (std::cin.bad()) throw Failure(kFailed, "cannot read standard input");
        return content;
    }
    std::FILE* stream = std::fopen(file.c_str(), "rb");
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

// Holds back what the library writes to std::cout while it lives (the echo of StringToHex, the
// "guid: " line of createGUID), so that the tool writes its results once, through out().
class HeldBack {
public:
    HeldBack() : out_(std::cout.rdbuf()), saved_(std::cout.rdbuf(&null_)) {}
    ~HeldBack() { std::cout.rdbuf(saved_); }
    HeldBack(const HeldBack&) = delete;
    HeldBack& operator=(const HeldBack&) = delete;
    std::ostream& out() { return out_; }

private:
    struct NullBuffer : std::streambuf {
        int overflow(int c) override { return traits_type::not_eof(c); }
        std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
    };
    NullBuffer null_;
    std::ostream out_;
    std::streambuf* saved_;
};

void filterText(const std::string& file, TextMode mode) {
    const std::string source = file == "-" ? "standard input" : "'" + file + "'";
    std::ifstream stream;
    std::istream* in = &std::cin;
    if (file != "-") {
        std::error_code ignored;
        if (std::filesystem::is_directory(file, ignored)) {
            throw Failure(kFailed, "cannot read " + source + ": it is a directory");
        }
        stream.open(file, std::ios::binary);
        if (!stream) throw Failure(kFailed, "cannot read " + source + ": " + std::strerror(errno));
        in = &stream;
    }
    HeldBack held;
    // A stream of any length stops at the first write that fails, not at the end of its input.
    held.out().exceptions(std::ios::badbit);
    try {
        grevik::convertText(*in, held.out(), mode);
    } catch (const InputError& error) {
        throw Failure(kFailed, source + ": " + error.what());
    } catch (const std::ios_base::failure&) {
        throw Failure(kFailed,
                      std::string("cannot write standard output: ") + std::strerror(errno));
    }
    if (in->bad()) throw Failure(kFailed, "cannot read " + source);
    held.out().flush();
}

int run(int argc, char** argv) {
    CLI::App app{
        "Looks at and changes the ship's basic data stored in an SQLite file, and converts text.",
        "grevik"};
    app.footer(kExitStatus);
    app.set_version_flag("--version", "grevik " GREVIK_VERSION);
    app.require_subcommand(1);
    app.fallthrough();
    StoreOptions options;
    app.add_option("--db", options.db,
                   "The SQLite database file, or a PostgreSQL connection string "
                   "(postgresql://... or host=... dbname=...); else $GREVIK_DB, else "
                   "basicdata.db here");
    app.add_flag("--read-only", options.readOnly,
                 "Open the database read-only, so that set and import fail without writing "
                 "(show and export always read only)");

    CLI::App* show = app.add_subcommand("show", "Show the stored record, one line per column");
    bool showJson = false;
    show->add_flag("--json", showJson, "As a JSON object");

    CLI::App* set = app.add_subcommand(
        "set", "Set members of the stored record (of a new one when none is stored) and save it");
    std::vector<std::string> assignments;
    set->add_option("NAME=VALUE", assignments,
                    "A member (LPP) or column (CLPP_1) name and its value")
        ->required();
    bool quiet = false;
    set->add_flag("-q,--quiet", quiet, "Print no plausibility warnings (see grevik check)");

    CLI::App* import = app.add_subcommand(
        "import", "Store a whole record from a JSON object or a CSV header and line");
    std::string importFile;
    import->add_option("FILE", importFile, "The file to read, - for standard input")->required();
    import->add_flag("-q,--quiet", quiet, "Print no plausibility warnings (see grevik check)");

    CLI::App* exportCmd = app.add_subcommand(
        "export", "Write the stored record keyed by member name, as import reads it");
    bool exportJsonFlag = false;
    bool exportCsvFlag = false;
    CLI::Option* jsonOption = exportCmd->add_flag("--json", exportJsonFlag, "As JSON (default)");
    exportCmd->add_flag("--csv", exportCsvFlag, "As a CSV header and line")->excludes(jsonOption);
    std::string exportFile;
    exportCmd->add_option("--output", exportFile,
                          "Write to FILE instead of standard output; FILE is replaced only once "
                          "the whole export is written");

    CLI::App* check = app.add_subcommand(
        "check", "Warn about stored particulars that no real hull has (1825 typed for 182.5)");
    bool checkJson = false;
    check->add_flag("--json", checkJson,
                    "The warnings and skipped relations as a JSON array of objects");
    check->footer(
        "Exit status: 0 every relation holds or is skipped; 1 a warning, no database or no "
        "record;\n2 usage error.");

    CLI::App* columns = app.add_subcommand("columns", "List the members, columns and types");

    CLI::App* text = app.add_subcommand(
        "text", "Convert text between GBK and UTF-8, or bytes to hex and back, line by line");
    text->require_subcommand(1);
    std::string textFile = "-";
    const struct {
        const char* name;
        const char* description;
        TextMode mode;
    } filters[] = {
        {"to-utf8", "GBK text to UTF-8", TextMode::toUtf8},
        {"to-gbk", "UTF-8 text to GBK (characters GBK lacks become ?)", TextMode::toGbk},
        {"hex", "Each line's bytes as uppercase hex digits, one line per line", TextMode::hex},
        {"unhex", "Each line of hex digits back to its bytes and a line feed", TextMode::unhex},
    };
    std::vector<std::pair<CLI::App*, TextMode>> filterCommands;
    for (const auto& filter : filters) {
        CLI::App* command = text->add_subcommand(filter.name, filter.description);
        command->add_option("FILE", textFile, "The file to read; standard input when none or -");
        filterCommands.emplace_back(command, filter.mode);
    }

    CLI::App* guid = app.add_subcommand("guid", "Print a new globally unique identifier");
    CLI::App* now = app.add_subcommand("now", "Print the local time");
    int layout = 0;
    now->add_option("--layout", layout,
                    "0 YYYY-MM-DD hh:mm:ss (default), 1 YYYYMMDDhhmmss, 2 YYYY-MM-DD-hh-mm-ss, "
                    "3 YYYYMMDD, 4 YYMMDDhhmmss, 5 MMDDhhmmss, 6 minute, second and milliseconds "
                    "run together, 7 YYYY-MM-DD hh:mm:ss.f (f: milliseconds)")
        ->check(CLI::Range(0, 7));
    CLI::App* date = app.add_subcommand("date", "Print the local date YYYYMMDD some days from now");
    int days = 0;
    date->add_option("--days", days, "Days times 86400 seconds from now, negative for the past")
        ->check(CLI::Range(-24855, 24855));
    CLI::App* pathType = app.add_subcommand(
        "path-type",
        "Say whether a path is a directory or a file (status 1 when it is neither "
        "there nor readable)");
    std::string typedPath;
    pathType->add_option("PATH", typedPath, "The path to look at")->required();

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // Help and version end the parse too, with status 0; every other parse error is usage.
        return app.exit(error) == 0 ? 0 : kUsage;
    }
    if (app.count("--db") != 0 && options.db.empty()) {
        // An empty name is most often an unset variable; falling back would pick another store.
        std::cerr << "grevik: --db needs a file name\n";
        return kUsage;
    }
    const std::string path = storePath(options);

    if (show->parsed()) {
        openStore(path, Access::read, options.readOnly);
        const auto record = storedRecord(path);
        std::cout << (showJson ? grevik::listingJson(*record) : grevik::listing(*record));
    } else if (set->parsed()) {
        // Everything is checked before the store is opened, so bad input leaves it untouched.
        Changes changes;
        for (const std::string& assignment : assignments) {
            const size_t equals = assignment.find('=');
            if (equals == std::string::npos) {
                throw Failure(kUsage, "expected NAME=VALUE, got " + grevik::quoted(assignment));
            }
            try {
                changes.add(std::string_view(assignment).substr(0, equals),
                            std::string_view(assignment).substr(equals + 1));
            } catch (const InputError& error) {
                throw Failure(kUsage, error.what());
            }
        }
        openStore(path, Access::write, options.readOnly);
        std::unique_ptr<BasicDataDAO> record = findRecord(path);
        if (!record) record = std::make_unique<BasicDataDAO>();
        changes.applyTo(*record);
        store(*record, path);
        if (!quiet) std::cerr << grevik::warningLines(grevik::checkRecord(*record));
    } else if (import->parsed()) {
        const std::string content = readInput(importFile);
        Changes changes;
        try {
            changes = grevik::importRecord(content);
        } catch (const InputError& error) {
            throw Failure(
                kFailed, (importFile == "-" ? "standard input" : importFile) + ": " + error.what());
        }
        openStore(path, Access::write, options.readOnly);
        BasicDataDAO record;
        changes.applyTo(record);
        store(record, path);
        if (!quiet) std::cerr << grevik::warningLines(grevik::checkRecord(record));
    } else if (exportCmd->parsed()) {
        openStore(path, Access::read, options.readOnly);
        const auto record = storedRecord(path);
        const std::string text =
            exportCsvFlag ? grevik::exportCsv(*record) : grevik::exportJson(*record);
        if (exportFile.empty()) {
            std::cout << text;
        } else if (const std::string error = grevik::replaceFile(exportFile, text);
                   !error.empty()) {
            throw Failure(kFailed, error);
        }
    } else if (check->parsed()) {
        openStore(path, Access::read, options.readOnly);
        const grevik::Verdict verdict = grevik::checkRecord(*storedRecord(path));
        std::cout << (checkJson ? grevik::verdictJson(verdict) : grevik::verdictText(verdict));
        return verdict.warnings.empty() ? 0 : kFailed;
    } else if (columns->parsed()) {
        std::cout << grevik::columnTable();
    } else if (text->parsed()) {
        for (const auto& [command, mode] : filterCommands) {
            if (command->parsed()) filterText(textFile, mode);
        }
    } else if (guid->parsed()) {
        HeldBack held;
        const std::string identifier = StringHelper::createGUID();
        if (identifier == "error") throw Failure(kFailed, "the system gave no identifier");
        held.out() << identifier << "\n";
    } else if (now->parsed()) {
        std::cout << StringHelper::currTimeStr(layout) << "\n";
    } else if (date->parsed()) {
        const std::string day = StringHelper::dateTo(days);
        if (day.empty()) throw Failure(kFailed, "no local date for that day");
        std::cout << day << "\n";
    } else if (pathType->parsed()) {
        // The library writes its own line saying what it found.
        return StringHelper::pathType(typedPath) == -2 ? kFailed : 0;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int status = 0;
    try {
        status = run(argc, argv);
    } catch (const Failure& failure) {
        std::cerr << "grevik: " << failure.what() << "\n";
        status = failure.status;
    } catch (const std::exception& error) {
        std::cerr << "grevik: " << error.what() << "\n";
        status = kFailed;
    }
    DataStore::close();
    // A full disk or a closed standard output must not pass for success.
    if (const std::string error = grevik::finishStandardOutput(); !error.empty()) {
        std::cerr << "grevik: " << error << "\n";
        if (status == 0) status = kFailed;
    }
    return status;
}
