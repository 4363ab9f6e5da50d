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

#include "CommandLine.h"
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

constexpr const char* kStoreExitStatus =
    "Exit status: 0 success; 1 nothing found, bad input file, database busy or failed "
    "operation;\n"
    "2 usage error (unknown command or option, bad field or value on the command line).";
constexpr const char* kToolExitStatus = "Exit status: 0 success; 1 failed; 2 usage error.";
constexpr const char* kMoreHelp =
    "\nRun 'grevik help' or 'grevik help COMMAND' for more information.";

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

int run(std::vector<std::string> args) {
    CLI::App app{
        "Looks at and changes the ship's basic data, stored in an SQLite file or a PostgreSQL "
        "database, and converts text.",
        "grevik"};
    app.footer(kStoreExitStatus);
    app.set_version_flag("--version", "grevik " GREVIK_VERSION);
    app.require_subcommand(1);
    app.fallthrough();
    // An argument such as "/tmp/ship.db" is a path, never an option, on Windows too.
    app.allow_windows_style_options(false);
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
        // Before the definition, which may give a footer of its own to the command and to the
        // commands below it.
        sub->footer(command.usesStore ? kStoreExitStatus : kToolExitStatus);
        grevik::Action action = command.define(*sub);
        if (command.usesStore) addStoreOptions(*sub, options);
        defined.push_back({sub, std::move(action), command.usesStore});
    }
    // "grevik help show" is "grevik show --help", as in git.
    app.add_subcommand("help", "Show the help of grevik or of a command: grevik help [COMMAND]")
        ->footer(kToolExitStatus);
    grevik::CommandLine line = grevik::readCommandLine(app, args);
    if (line.firstCommand != 0 && args[line.firstCommand] == "help") {
        args.erase(args.begin() + std::ptrdiff_t(line.firstCommand));
        args.push_back("--help");
        line = grevik::readCommandLine(app, args);
    }
    if (line.problem) throw Failure(kUsage, *line.problem + kMoreHelp);
    try {
        std::vector<std::string> reversed(args.rbegin(), args.rend() - 1);
        app.parse(std::move(reversed));
    } catch (const CLI::CallForHelp& request) {
        return app.exit(request);
    } catch (const CLI::CallForAllHelp& request) {
        return app.exit(request);
    } catch (const CLI::CallForVersion& version) {
        return app.exit(version);
    } catch (const CLI::ParseError& error) {
        throw Failure(kUsage, grevik::parseProblem(error, *line.command) + kMoreHelp);
    }
    for (const Defined& command : defined) {
        if (!command.command->parsed()) continue;
        grevik::Session session;
        if (command.usesStore) {
            try {
                session.location = grevik::storeLocation(givenStore(options));
            } catch (const Failure& failure) {
                throw Failure(failure.status, failure.what() + std::string(kMoreHelp));
            }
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
    std::vector<std::string> args = grevik::normalizedArguments(grevik::arguments(argc, argv));
    int status = 0;
    std::string message;
    bool unwritten = false;
    // A write that fails ends the command there, while errno still says why.
    std::cout.exceptions(std::ios::badbit);
    try {
        status = run(std::move(args));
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
