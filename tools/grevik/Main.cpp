// grevik: the command-line front end of the library, for people who look at and change the
// ship's stored basic data without writing a host program.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Check.h"
#include "Fields.h"
#include "Output.h"
#include "Platform.h"
#include "Quote.h"
#include "RecordText.h"
#include "Sketch.h"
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
    "Exit status: 0 success; 1 nothing found, bad input file, database busy or failed "
    "operation;\n"
    "2 usage error (unknown command or option, bad field or value on the command line).";

constexpr const char* kForceHelp =
    "Save even over stored values that the record cannot hold exactly (a text in a number "
    "column, a real in an integer column, a value out of range), which show names";

// Ends a command with a message for standard error and an exit status.
class Failure : public std::runtime_error {
public:
    Failure(int status, const std::string& message) : std::runtime_error(message), status(status) {}
    int status;
};

struct StoreOptions {
    std::string db;
    bool readOnly = false;
    std::vector<const CLI::Option*> dbOptions;  // --db of grevik and of each store command
    std::vector<const CLI::App*> commands;      // the store commands
};

// --db and --read-only, taken before the command and, so that its --help lists them, after it.
void addStoreOptions(CLI::App& command, StoreOptions& options) {
    if (command.get_parent() != nullptr) options.commands.push_back(&command);
    CLI::Option* db = command.add_option(
        "--db", options.db,
        "The SQLite database file, or a PostgreSQL connection string (postgresql://... or "
        "host=... dbname=...); else $GREVIK_DB, else basicdata.db here");
    options.dbOptions.push_back(db->type_name("FILE"));
    command.add_flag("--read-only", options.readOnly,
                     "Open the database read-only, so that set and import fail without writing "
                     "(show, export and check always read only)");
}

bool usesStore(const StoreOptions& options) {
    return std::any_of(options.commands.begin(), options.commands.end(),
                       [](const CLI::App* command) { return command->parsed(); });
}

std::string storePath(const StoreOptions& options) {
    // An empty name is most often an unset variable; falling back would pick another store.
    for (const CLI::Option* db : options.dbOptions) {
        if (db->count() != 0 && options.db.empty()) throw Failure(kUsage, "--db needs a file name");
    }
    if (!options.db.empty()) return options.db;
    if (const auto env = grevik::environment("GREVIK_DB"); env) {
        if (env->empty()) throw Failure(kUsage, "GREVIK_DB is empty; name a file or unset it");
        return *env;
    }
    return "basicdata.db";
}

// An SQLite URI for the file, so that the open mode is explicit and no path is ever taken for a
// URI of its own ("file:...") or for the in-memory store.
std::string uriOf(const std::string& path, const char* mode) {
    std::string absolute = grevik::nameText(std::filesystem::absolute(grevik::fileName(path)));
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
    return uri + "?mode=" + mode;
}

enum class Access { read, write };

// A store failure for a person: a busy database says so in those words.
Failure storeFailure(const std::string& what, const ResultMsg& result) {
    if (result.code == DataStore::kBusy) {
        return Failure(kFailed, "database is busy: " + what +
                                    ": another program kept it locked too long; nothing was "
                                    "changed, try again");
    }
    return Failure(kFailed, what + ": " + result.message);
}

// The store's message with the URI the tool made replaced by the path the user gave.
std::string inUserTerms(std::string message, const std::string& uri, const std::string& path) {
    if (const size_t at = message.find(uri); at != message.npos)
        message.replace(at, uri.size(), path);
    return message;
}

// A connection string that opens the server's database in read-only transactions, so that a save
// fails on the server and writes nothing.
std::string readOnlyConnection(const std::string& target) {
    if (target.starts_with("postgres")) {
        return target + (target.find('?') == std::string::npos ? "?" : "&") +
               "options=-c%20default_transaction_read_only%3Don";
    }
    return target + " options='-c default_transaction_read_only=on'";
}

// The server's database is opened as it is named, in read-only transactions for reading.
void openServerStore(const std::string& target, bool ro) {
    const std::string connection = ro ? readOnlyConnection(target) : target;
    ResultMsg opened = DataStore::open(connection);
    if (opened.code != 0) {
        opened.message = inUserTerms(opened.message, DataStore::shownName(connection),
                                     DataStore::shownName(target));
        throw storeFailure("cannot open '" + DataStore::shownName(target) + "'", opened);
    }
}

// Reading never creates or writes the file: it must exist and is opened read-only. A file that a
// killed writer left with a hot journal is first opened for writing once, which makes SQLite
// roll the unfinished change back, unless the user asked for read-only use or may not write it.
void openStore(const std::string& path, Access access, bool readOnly) {
    if (DataStore::isServer(path)) return openServerStore(path, readOnly || access == Access::read);
    if (const std::string refused = grevik::refusedStorePath(path); !refused.empty()) {
        throw Failure(kFailed, refused);
    }
    const bool ro = readOnly || access == Access::read;
    std::error_code ignored;
    if (ro && !std::filesystem::exists(grevik::fileName(path), ignored)) {
        throw Failure(kFailed,
                      "no database at '" + path + "'" +
                          (access == Access::read ? " (grevik set or import makes one)" : ""));
    }
    const std::string uri = uriOf(path, ro ? "ro" : "rwc");
    ResultMsg opened = DataStore::open(uri);
    if (opened.code == DataStore::kNeedsRecovery) {
        std::string why = inUserTerms(opened.message, uri, path);
        if (readOnly) throw Failure(kFailed, why + " (run the command once without --read-only)");
        const std::string writable = uriOf(path, "rw");
        ResultMsg recovered = DataStore::open(writable);
        DataStore::close();
        // SQLite opens a file that this user may not write read-only, even when asked for more.
        if (recovered.code == DataStore::kNeedsRecovery) {
            throw Failure(kFailed, why + ", and this user may not write it");
        }
        if (recovered.code != 0) {
            throw Failure(kFailed, why + ", and it cannot be opened for writing: " +
                                       inUserTerms(recovered.message, writable, path));
        }
        opened = DataStore::open(uri);
    }
    if (opened.code != 0) throw storeFailure("cannot open '" + path + "'", opened);
}

constexpr const char* kClassKey = "BasicDataDAO";

std::unique_ptr<BasicDataDAO> findRecord(const std::string& path) {
    BasicDataDAO* found = nullptr;
    ResultMsg result = BasicDataDAO::FindAll(found);
    std::unique_ptr<BasicDataDAO> record(found);
    if (result.code != 0) throw storeFailure("cannot read '" + path + "'", result);
    return record;
}

// Names on standard error each stored value of the record's row that the record cannot hold
// exactly, and says whether any was found.
bool warnInexact(const std::string& path, const BasicDataDAO& record) {
    std::vector<DataStore::InexactCell> cells;
    ResultMsg result = DataStore::inexactCells(kClassKey, record.ID, cells);
    if (result.code != 0) throw storeFailure("cannot read '" + path + "'", result);
    for (const DataStore::InexactCell& cell : cells) {
        const grevik::BasicDataColumn* column = grevik::findColumn(cell.column);
        std::cerr << "grevik: warning: '" << path << "' row " << cell.id << ", column "
                  << cell.column << ", holds " << grevik::quoted(cell.stored) << " (" << cell.reason
                  << ")";
        if (column != nullptr) std::cerr << ", read as " << grevik::valueText(record, *column);
        std::cerr << "\n";
    }
    return !cells.empty();
}

std::unique_ptr<BasicDataDAO> storedRecord(const std::string& path) {
    std::unique_ptr<BasicDataDAO> record = findRecord(path);
    if (!record) throw Failure(kFailed, "No basic data stored in '" + path + "'");
    warnInexact(path, *record);
    return record;
}

// SQLite makes a journal beside the database, so a writable file in a folder that the user may
// not write still gives "attempt to write a readonly database"; that names the folder instead.
std::string whyNotWritten(const std::string& path, const std::string& message) {
    if (message.find("readonly database") == message.npos) return message;
    std::FILE* file = grevik::openFile(path, "r+b");
    if (file == nullptr) return message;  // the file itself is write-protected
    std::fclose(file);
    // Try what SQLite needed, a new file there, under a name of its own: a file named as the
    // journal may be another writer's by the time it would be removed again.
    std::string probe;
    file = grevik::createUnique(path, ".probe", probe);
    if (file != nullptr) {
        std::fclose(file);
        std::error_code ignored;
        std::filesystem::remove(grevik::fileName(probe), ignored);
        return message;
    }
    if (errno == EEXIST) return message;
    return "the folder '" +
           grevik::nameText(std::filesystem::absolute(grevik::fileName(path)).parent_path()) +
           "' cannot be written, and SQLite needs to make its journal file there";
}

// Reads, changes and saves the record as one transaction, so that a concurrent writer's update is
// never lost between the read and the save. Without `force`, a stored value that the record
// cannot hold exactly stops the save, which would overwrite it (set: with what the record read).
std::unique_ptr<BasicDataDAO> update(const std::string& path, const Changes& changes, bool force,
                                     bool readOnly) {
    DataStore::Transaction transaction;
    if (!transaction.isOpen()) {
        throw storeFailure("cannot write '" + path + "'", transaction.result());
    }
    std::unique_ptr<BasicDataDAO> record = findRecord(path);
    if (!record) {
        record = std::make_unique<BasicDataDAO>();
    } else if (warnInexact(path, *record) && !force) {
        throw Failure(kFailed, "'" + path +
                                   "' holds values that the record cannot hold exactly (above), "
                                   "which saving would overwrite. Nothing was changed; give "
                                   "--force to save anyway");
    }
    changes.applyTo(*record);
    ResultMsg result = record->save(0);
    if (result.code == 0) result = transaction.commit();
    if (result.code != 0) {
        transaction.rollback();  // before the folder is probed beside the database
        if (!readOnly) result.message = whyNotWritten(path, result.message);
        throw storeFailure("cannot store the record in '" + path + "'", result);
    }
    std::cout << "ID " << record->ID << "\n";
    return record;
}

// --force and --quiet of set and import.
struct WriteOptions {
    bool force = false;
    bool quiet = false;
};

void addWriteOptions(CLI::App& command, WriteOptions& options) {
    command.add_flag("--force", options.force, kForceHelp);
    command.add_flag("-q,--quiet", options.quiet,
                     "Print no plausibility warnings (see grevik check)");
}

// What set and import do once their input is checked: store the changes, then warn about what
// is implausible in the stored record.
void store(const std::string& path, const Changes& changes, const WriteOptions& write,
           bool readOnly) {
    openStore(path, Access::write, readOnly);
    const auto record = update(DataStore::shownName(path), changes, write.force, readOnly);
    if (!write.quiet) std::cerr << grevik::warningLines(grevik::checkRecord(*record));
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
    // Windows opens no directory as a file, and says so only as "Permission denied".
    std::error_code ignored;
    if (std::filesystem::is_directory(grevik::fileName(file), ignored)) {
        throw Failure(kFailed, "cannot read '" + file + "': it is a directory");
    }
    std::FILE* stream = grevik::openFile(file, "rb");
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

void filterText(const std::string& file, TextMode mode, grevik::Unconvertible unconvertible) {
    const std::string source = file == "-" ? "standard input" : "'" + file + "'";
    std::ifstream stream;
    std::istream* in = &std::cin;
    if (file != "-") {
        std::error_code ignored;
        if (std::filesystem::is_directory(grevik::fileName(file), ignored)) {
            throw Failure(kFailed, "cannot read " + source + ": it is a directory");
        }
        stream.open(grevik::fileName(file), std::ios::binary);
        if (!stream) throw Failure(kFailed, "cannot read " + source + ": " + std::strerror(errno));
        in = &stream;
    }
    HeldBack held;
    // A stream of any length stops at the first write that fails, not at the end of its input.
    held.out().exceptions(std::ios::badbit);
    size_t replaced = 0;
    try {
        replaced = grevik::convertText(*in, held.out(), mode, unconvertible);
    } catch (const InputError& error) {
        throw Failure(kFailed, source + ": " + error.what());
    } catch (const std::ios_base::failure&) {
        throw Failure(kFailed,
                      std::string("cannot write standard output: ") + std::strerror(errno));
    }
    if (in->bad()) throw Failure(kFailed, "cannot read " + source);
    held.out().flush();
    if (unconvertible == grevik::Unconvertible::replace) {
        std::cerr << "grevik: " << source << ": " << replaced
                  << (replaced == 1 ? " character" : " characters") << " replaced\n";
    }
}

// A whole decimal number from min to max. CLI11 alone calls "1.5" or "x" out of range and reads
// "010" as octal; this says what is wrong and hands on the plain decimal text.
CLI::Validator wholeNumber(int min, int max) {
    const std::string range = std::to_string(min) + " to " + std::to_string(max);
    return CLI::Validator(
        [min, max, range](std::string& text) -> std::string {
            if (!grevik::looksInteger(text)) return grevik::quoted(text) + " is not a whole number";
            // std::from_chars takes no "+".
            const std::string_view digits = std::string_view(text).substr(text[0] == '+' ? 1 : 0);
            long long value = 0;
            const auto error =
                std::from_chars(digits.data(), digits.data() + digits.size(), value).ec;
            if (error != std::errc() || value < min || value > max) {
                return grevik::quoted(text) + " is not in range " + range;
            }
            text = std::to_string(value);
            return {};
        },
        "INT from " + range);
}

// "text" for grevik text: the words that lead to the command.
std::string commandPath(const CLI::App& command) {
    const CLI::App* parent = command.get_parent();
    if (parent == nullptr) return {};
    const std::string above = commandPath(*parent);
    return above.empty() ? command.get_name() : above + " " + command.get_name();
}

// "a, b and c" (or "or").
std::string listed(const std::vector<std::string_view>& names, const char* conjunction) {
    std::string out;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i != 0) out += i + 1 == names.size() ? std::string(" ") + conjunction + " " : ", ";
        out += names[i];
    }
    return out;
}

// Where a command is due and a word names none (or nothing follows), CLI11 says only "A
// subcommand is required"; this names the word and the nearest command instead.
std::optional<std::string> commandProblem(const CLI::App& app, int argc, char** argv) {
    const auto named = [](const CLI::App* command) { return !command->get_name().empty(); };
    const CLI::App* at = &app;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--" || word == "-h" || word == "--help" || word == "--version") return {};
        if (word.size() > 1 && word.starts_with('-')) {
            // Step over the option's value, which may itself look like a word.
            for (const CLI::App* scope = at; scope != nullptr && word.find('=') == word.npos;
                 scope = scope->get_parent()) {
                if (const CLI::Option* option = scope->get_option_no_throw(word)) {
                    if (option->get_items_expected_min() == 0) break;
                    if (++i == argc) return {};  // CLI11 says that the value is missing
                    break;
                }
            }
            continue;
        }
        const std::vector<const CLI::App*> commands = at->get_subcommands(named);
        if (commands.empty()) return {};  // the command's own arguments
        const CLI::App* next = nullptr;
        std::vector<std::string_view> names;
        for (const CLI::App* command : commands) {
            if (command->check_name(word)) next = command;
            names.push_back(command->get_name());
        }
        if (next != nullptr) {
            at = next;
            continue;
        }
        std::string message = "unknown command " + grevik::quoted(word);
        if (at != &app) message += " after '" + commandPath(*at) + "'";
        const std::string_view nearest = grevik::nearestName(word, names);
        return message + (nearest.empty() ? "; the commands are " + listed(names, "and")
                                          : "; did you mean '" + std::string(nearest) + "'?");
    }
    if (at->get_require_subcommand_min() == 0) return {};
    std::vector<std::string_view> names;
    for (const CLI::App* command : at->get_subcommands(named)) names.push_back(command->get_name());
    return "no command" + (at == &app ? std::string() : " after '" + commandPath(*at) + "'") +
           "; name one of " + listed(names, "or");
}

int run(int argc, char** argv) {
    CLI::App app{
        "Looks at and changes the ship's basic data stored in an SQLite file, and converts text.",
        "grevik"};
    app.footer(kExitStatus);
    app.set_version_flag("--version", "grevik " GREVIK_VERSION);
    app.require_subcommand(1);
    app.fallthrough();
    // An argument such as "/tmp/ship.db" is a path, never an option, on Windows too.
    app.allow_windows_style_options(false);
    app.failure_message([](const CLI::App*, const CLI::Error& error) {
        return "grevik: " + std::string(error.what()) + "\nRun with --help for more information.\n";
    });
    StoreOptions options;
    addStoreOptions(app, options);

    CLI::App* show = app.add_subcommand("show", "Show the stored record, one line per column");
    bool showJson = false;
    show->add_flag("--json", showJson, "As a JSON object");
    addStoreOptions(*show, options);

    CLI::App* set = app.add_subcommand(
        "set", "Set members of the stored record (of a new one when none is stored) and save it");
    std::vector<std::string> assignments;
    set->add_option("NAME=VALUE", assignments,
                    "A member (LPP) or column (CLPP_1) name and its value")
        ->required();
    WriteOptions write;
    addWriteOptions(*set, write);
    addStoreOptions(*set, options);

    CLI::App* import = app.add_subcommand(
        "import", "Store a whole record from a JSON object or a CSV header and line");
    std::string importFile;
    import->add_option("FILE", importFile, "The file to read, - for standard input")->required();
    addWriteOptions(*import, write);
    addStoreOptions(*import, options);

    CLI::App* exportCmd = app.add_subcommand(
        "export", "Write the stored record keyed by member name, as import reads it");
    bool exportJsonFlag = false;
    bool exportCsvFlag = false;
    CLI::Option* jsonOption = exportCmd->add_flag("--json", exportJsonFlag, "As JSON (default)");
    exportCmd->add_flag("--csv", exportCsvFlag, "As a CSV header and line")->excludes(jsonOption);
    addStoreOptions(*exportCmd, options);
    std::string exportFile;
    exportCmd->add_option("--output", exportFile,
                          "Write to FILE instead of standard output; FILE is replaced only once "
                          "the whole export is written");

    CLI::App* check = app.add_subcommand(
        "check", "Warn about stored particulars that no real hull has (1825 typed for 182.5)");
    bool checkJson = false;
    check->add_flag("--json", checkJson,
                    "The warnings and skipped relations as a JSON array of objects");
    addStoreOptions(*check, options);
    check->footer(
        "Exit status: 0 every relation holds or is skipped; 1 a warning, no database or no "
        "record;\n2 usage error.");

    CLI::App* sketch = app.add_subcommand(
        "sketch", "Draw the stored record to scale as an SVG picture, with what check warns about");
    std::string sketchFile;
    sketch
        ->add_option("--output", sketchFile,
                     "Write to FILE instead of standard output; FILE is replaced only once the "
                     "whole picture is written")
        ->type_name("FILE");
    addStoreOptions(*sketch, options);

    CLI::App* columns = app.add_subcommand("columns", "List the members, columns and types");

    CLI::App* text = app.add_subcommand(
        "text", "Convert text between GBK and UTF-8, or bytes to hex and back, line by line");
    text->require_subcommand(1);
    std::string textFile = "-";
    bool textReplace = false;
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
    std::vector<std::pair<CLI::App*, TextMode>> filterCommands;
    for (const auto& filter : filters) {
        CLI::App* command = text->add_subcommand(filter.name, filter.description);
        command->add_option("FILE", textFile, "The file to read; standard input when none or -");
        if (filter.mode == TextMode::toUtf8 || filter.mode == TextMode::toGbk) {
            command->add_flag("--replace", textReplace,
                              "Write ? (or a near character) for what cannot be converted, as the "
                              "library does, and say on standard error how many were replaced");
        }
        filterCommands.emplace_back(command, filter.mode);
    }

    CLI::App* guid = app.add_subcommand("guid", "Print a new globally unique identifier");
    CLI::App* now = app.add_subcommand("now", "Print the local time");
    int layout = 0;
    now->add_option("--layout", layout,
                    "0 YYYY-MM-DD hh:mm:ss (default), 1 YYYYMMDDhhmmss, 2 YYYY-MM-DD-hh-mm-ss, "
                    "3 YYYYMMDD, 4 YYMMDDhhmmss, 5 MMDDhhmmss, 6 minute, second and milliseconds "
                    "run together, 7 YYYY-MM-DD hh:mm:ss.f (f: milliseconds)")
        ->transform(wholeNumber(0, 7));
    CLI::App* date = app.add_subcommand("date", "Print the local date YYYYMMDD some days from now");
    int days = 0;
    date->add_option("--days", days, "Days times 86400 seconds from now, negative for the past")
        ->transform(wholeNumber(-24855, 24855));
    CLI::App* pathType = app.add_subcommand(
        "path-type",
        "Say whether a path is a directory or a file (status 1 when it is neither "
        "there nor readable)");
    std::string typedPath;
    pathType->add_option("PATH", typedPath, "The path to look at")->required();

    if (const auto problem = commandProblem(app, argc, argv)) {
        throw Failure(kUsage, *problem + "\nRun with --help for more information.");
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // Help and version end the parse too, with status 0; every other parse error is usage.
        return app.exit(error) == 0 ? 0 : kUsage;
    }
    const std::string path = usesStore(options) ? storePath(options) : std::string();
    // Messages name the store so; a connection string shows no password.
    const std::string shown = DataStore::shownName(path);

    if (show->parsed()) {
        openStore(path, Access::read, options.readOnly);
        const auto record = storedRecord(shown);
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
        store(path, changes, write, options.readOnly);
    } else if (import->parsed()) {
        const std::string content = readInput(importFile);
        Changes changes;
        try {
            changes = grevik::importRecord(content);
        } catch (const InputError& error) {
            throw Failure(
                kFailed, (importFile == "-" ? "standard input" : importFile) + ": " + error.what());
        }
        // Every member is given, so the stored record is replaced as a whole.
        store(path, changes, write, options.readOnly);
    } else if (exportCmd->parsed()) {
        openStore(path, Access::read, options.readOnly);
        const auto record = storedRecord(shown);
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
        const grevik::Verdict verdict = grevik::checkRecord(*storedRecord(shown));
        std::cout << (checkJson ? grevik::verdictJson(verdict) : grevik::verdictText(verdict));
        return verdict.warnings.empty() ? 0 : kFailed;
    } else if (sketch->parsed()) {
        openStore(path, Access::read, options.readOnly);
        const auto record = storedRecord(shown);
        const std::string picture = grevik::sketchSvg(*record, grevik::checkRecord(*record));
        if (sketchFile.empty()) {
            std::cout << picture;
        } else if (const std::string error = grevik::replaceFile(sketchFile, picture);
                   !error.empty()) {
            throw Failure(kFailed, error);
        }
    } else if (columns->parsed()) {
        std::cout << grevik::columnTable();
    } else if (text->parsed()) {
        for (const auto& [command, mode] : filterCommands) {
            if (command->parsed()) {
                filterText(
                    textFile, mode,
                    textReplace ? grevik::Unconvertible::replace : grevik::Unconvertible::stop);
            }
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
        return StringHelper::pathType(grevik::systemName(typedPath)) == -2 ? kFailed : 0;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    grevik::setBinaryStreams();
    std::vector<std::string> args = grevik::arguments(argc, argv);
    std::vector<char*> pointers;
    for (std::string& arg : args) pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    int status = 0;
    try {
        status = run(static_cast<int>(args.size()), pointers.data());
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
