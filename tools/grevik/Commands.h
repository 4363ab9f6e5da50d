// The commands of grevik, one row of a table each: its name, its summary for the help, whether
// it works on the store, and the function that defines its options and arguments.
//
// Main.cpp parses the command line against this table and runs the one action that was named.
// Each command's action is a function of its own (RecordCommands.cpp: the stored record;
// ToolCommands.cpp: the text filters and the library's utilities). An action reports failure by
// throwing Failure and returns its exit status otherwise. The table is immutable; the actions run
// on the main thread, once per process.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <span>
#include <string>

namespace grevik {

// What the parsed command line gives every command besides its own options.
struct Session {
    std::string location;  // the store as the user named it (empty for commands without one)
    std::string shown;     // the store as messages name it: without a connection's password
    bool readOnly = false;
};

// Runs a parsed command and gives its exit status.
using Action = std::function<int(const Session&)>;

struct Command {
    const char* name;
    const char* summary;
    bool usesStore;  // takes --db and --read-only, and gets the store in its Session
    // Adds the command's options, arguments and help to `command`, bound to storage that the
    // action it returns owns.
    Action (*define)(CLI::App& command);
};

// The commands, in the order that the help lists them.
std::span<const Command> commands();

// A CLI11 check of a whole decimal number from min to max. CLI11 alone calls "1.5" or "x" out of
// range and reads "010" as octal; this says what is wrong and hands on the plain decimal text.
CLI::Validator wholeNumber(int min, int max);

// The definitions of the commands of the table.
Action defineShow(CLI::App& command);
Action defineSet(CLI::App& command);
Action defineImport(CLI::App& command);
Action defineExport(CLI::App& command);
Action defineCheck(CLI::App& command);
Action defineSketch(CLI::App& command);
Action defineColumns(CLI::App& command);
Action defineText(CLI::App& command);
Action defineGuid(CLI::App& command);
Action defineNow(CLI::App& command);
Action defineDate(CLI::App& command);
Action definePathType(CLI::App& command);

}  // namespace grevik
