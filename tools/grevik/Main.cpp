// grevik: the command-line front end of the library, for people who look at and change the
// ship's stored basic data without writing a host program. This file parses the command line
// against the table of commands (Commands.h) and runs the one that was named.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "Commands.h"
#include "Failure.h"
#include "Fields.h"
#include "Output.h"
#include "Platform.h"
#include "Quote.h"
#include "StoreAccess.h"
#include "platform/DataStore.h"

namespace {

using grevik::Failure;
using grevik::kFailed;
using grevik::kUsage;
using QuellarSpace::DataStore;

constexpr const char* kExitStatus =
    "Exit status: 0 success; 1 nothing found, bad input file, database busy or failed "
    "operation;\n"
    "2 usage error (unknown command or option, bad field or value on the command line).";

struct StoreOptions {
    std::string db;
    bool readOnly = false;
    std::vector<const CLI::Option*> dbOptions;  // --db of grevik and of each store command
};

// --db and --read-only, taken before the command and, so that its --help lists them, after it.
void addStoreOptions(CLI::App& command, StoreOptions& options) {
    CLI::Option* db = command.add_option(
        "--db", options.db,
        "The SQLite database file, or a PostgreSQL connection string (postgresql://... or "
        "host=... dbname=...); else $GREVIK_DB, else basicdata.db here");
    options.dbOptions.push_back(db->type_name("FILE"));
    command.add_flag("--read-only", options.readOnly,
                     "Open the database read-only, so that set and import fail without writing "
                     "(show, export and check always read only)");
}

// The --db text when any --db was given, even an empty one.
std::optional<std::string> givenStore(const StoreOptions& options) {
    const bool given = std::any_of(options.dbOptions.begin(), options.dbOptions.end(),
                                   [](const CLI::Option* db) { return db->count() != 0; });
    return given ? std::optional(options.db) : std::nullopt;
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
    // Set before the commands are added, which take it over.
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

    struct Defined {
        const CLI::App* command;
        grevik::Action action;
        bool usesStore;
    };
    std::vector<Defined> defined;
    for (const grevik::Command& command : grevik::commands()) {
        CLI::App* sub = app.add_subcommand(command.name, command.summary);
        grevik::Action action = command.define(*sub);
        if (command.usesStore) addStoreOptions(*sub, options);
        defined.push_back({sub, std::move(action), command.usesStore});
    }

    if (const auto problem = commandProblem(app, argc, argv)) {
        throw Failure(kUsage, *problem + "\nRun with --help for more information.");
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // Help and version end the parse too, with status 0; every other parse error is usage.
        return app.exit(error) == 0 ? 0 : kUsage;
    }
    for (const Defined& command : defined) {
        if (!command.command->parsed()) continue;
        grevik::Session session;
        if (command.usesStore) {
            session.location = grevik::storeLocation(givenStore(options));
            session.shown = DataStore::shownName(session.location);
            session.readOnly = options.readOnly;
        }
        return command.action(session);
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
    std::string message;
    bool unwritten = false;
    // A write that fails ends the command there, while errno still says why.
    std::cout.exceptions(std::ios::badbit);
    try {
        status = run(static_cast<int>(args.size()), pointers.data());
    } catch (const Failure& failure) {
        message = failure.what();
        status = failure.status;
    } catch (const std::ios_base::failure&) {
        const int error = errno;
        message = std::string("cannot write standard output: ") + std::strerror(error);
        status = kFailed;
        unwritten = true;
    } catch (const std::exception& error) {
        message = error.what();
        status = kFailed;
    }
    // Standard error flushes standard output first, which must not throw again.
    std::cout.exceptions(std::ios::goodbit);
    if (!message.empty()) std::cerr << "grevik: " << message << "\n";
    DataStore::close();
    // A full disk or a closed standard output must not pass for success.
    if (const std::string error = grevik::finishStandardOutput(); !unwritten && !error.empty()) {
        std::cerr << "grevik: " << error << "\n";
        if (status == 0) status = kFailed;
    }
    return status;
}
