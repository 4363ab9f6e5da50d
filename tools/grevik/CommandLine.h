// The checks of grevik's command line that CLI11 leaves vague, and the messages for what is
// wrong with it, in the tool's own words ("unknown option '--jsno' for 'show'; did you mean
// '--json'?").
//
// The functions read the parser's command tree and keep no state; run them on the thread that
// built the tree.
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <vector>

namespace grevik {

// The arguments as CLI11 should read them: an option written "--name=" has an empty value, where
// CLI11 would take the next argument for it.
std::vector<std::string> normalizedArguments(std::vector<std::string> args);

// What a first reading of the arguments found: the innermost command they name (the tool itself
// when none), and what is wrong with them, if anything: an unknown command or option, a value
// missing or given to a flag, or no command where one is due.
struct CommandLine {
    const CLI::App* command;
    std::optional<std::string> problem;
    size_t firstCommand = 0;  // the index of the word that names the first command; 0 for none
};
CommandLine readCommandLine(const CLI::App& app, const std::vector<std::string>& args);

// A parse error of CLI11 about `command`, in the tool's words.
std::string parseProblem(const CLI::ParseError& error, const CLI::App& command);

// "text hex" for grevik text hex: the words that lead to the command; empty for the tool itself.
std::string commandPath(const CLI::App& command);

}  // namespace grevik
