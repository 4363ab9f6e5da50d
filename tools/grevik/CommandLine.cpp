/*
 * Walks the arguments along CLI11's command tree to find the innermost command they name and the
 * first mistake in them, and words mistakes for the user. readCommandLine starts at the tool,
 * steps down at each command word and looks options up from the current command towards the root,
 * since whether an option takes a value decides how the next word is read. CLI11's own parse
 * errors go through parseProblem, which rewrites two kinds and passes the others on. The arguments
 * are read from index 1, so element 0 has to be the program's name.
 */
#include "CommandLine.h"

#include "Fields.h"
#include "Quote.h"

namespace grevik {

namespace {

// "a, b and c" (or "or").
std::string listed(const std::vector<std::string_view>& names, const char* conjunction) {
    std::string out;
    for (size_t i = 0; i < names.size(); ++i) {
        // Only the last name gets the conjunction: three names give "a, b and c", two give "a and
        // b", and one stands alone.
        if (i != 0) out += i + 1 == names.size() ? std::string(" ") + conjunction + " " : ", ";
        out += names[i];
    }
    return out;
}

// " after 'text'", or nothing for the tool itself.
std::string after(const CLI::App& command) {
    const std::string path = commandPath(command);
    return path.empty() ? std::string() : " after '" + path + "'";
}

// " for 'show'", or nothing for the tool itself.
std::string forCommand(const CLI::App& command) {
    const std::string path = commandPath(command);
    return path.empty() ? std::string() : " for '" + path + "'";
}

// Passing a filter makes CLI11 go through the defined subcommands instead of those already parsed.
// Nameless ones are dropped, because CLI11 keeps option groups as subcommands with an empty name,
// which no user can type.
std::vector<const CLI::App*> namedCommands(const CLI::App& command) {
    return command.get_subcommands([](const CLI::App* sub) { return !sub->get_name().empty(); });
}

// The option of `command` or of a command above it (whose options it takes too), or null.
const CLI::Option* findOption(const CLI::App& command, const std::string& name) {
    for (const CLI::App* scope = &command; scope != nullptr; scope = scope->get_parent()) {
        if (const CLI::Option* option = scope->get_option_no_throw(name)) return option;
    }
    return nullptr;
}

// The option that `word` was most likely meant to be: for a single letter, the one long option
// that starts with it ("-d" for "--db"); else the long name within a typing slip of it.
std::string nearestOption(const CLI::App& command, const std::string& word) {
    std::vector<std::string> longNames;
    for (const CLI::App* scope = &command; scope != nullptr; scope = scope->get_parent()) {
        for (const CLI::Option* option : scope->get_options()) {
            for (const std::string& name : option->get_lnames()) longNames.push_back(name);
        }
    }
    const std::string bare = word.substr(word.find_first_not_of('-'));
    if (word.size() == 2 && word[0] == '-') {
        std::string only;
        for (const std::string& name : longNames) {
            // The value "-" marks a letter that starts more than one long name; it stays through
            // further matches, and then nothing is suggested. A name defined on two levels counts
            // twice.
            if (name.starts_with(bare)) only = only.empty() ? name : "-";
        }
        return only.empty() || only == "-" ? std::string() : "--" + only;
    }
    const std::vector<std::string_view> longViews(longNames.begin(), longNames.end());
    if (const std::string_view best = nearestName(bare, longViews); !best.empty()) {
        return "--" + std::string(best);
    }
    return {};
}

std::string unknownOption(const CLI::App& command, const std::string& name) {
    const std::string nearest = nearestOption(command, name);
    std::string message = "unknown option " + grevik::quoted(name) + forCommand(command);
    if (!nearest.empty()) return message + "; did you mean '" + nearest + "'?";
    const std::string path = commandPath(command);
    return message + " (grevik help" + (path.empty() ? "" : " " + path) + " lists the options)";
}

std::string missingValue(const CLI::Option& option) {
    const std::string& type = option.get_type_name();
    const char* what = type == "FILE"  ? "a file name"
                       : type == "INT" ? "a whole number"
                                       : "a value";
    return option.get_name() + " needs " + what;
}

}  // namespace

std::string commandPath(const CLI::App& command) {
    const CLI::App* parent = command.get_parent();
    if (parent == nullptr) return {};
    const std::string above = commandPath(*parent);
    return above.empty() ? command.get_name() : above + " " + command.get_name();
}

std::vector<std::string> normalizedArguments(std::vector<std::string> args) {
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--") break;
        // "--db=" becomes "--db" and an empty argument, and the extra ++i steps over the one just
        // inserted. The length test leaves "--=" alone, as it has no name to keep.
        if (args[i].size() > 3 && args[i].starts_with("--") && args[i].back() == '=') {
            args[i].pop_back();
            args.insert(args.begin() + std::ptrdiff_t(i) + 1, std::string());
            ++i;
        }
    }
    return args;
}

CommandLine readCommandLine(const CLI::App& app, const std::vector<std::string>& args) {
    const CLI::App* at = &app;
    size_t first = 0;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (word == "--") return {at, {}, first};  // the rest is the command's own arguments
        if (word.size() > 1 && word.starts_with('-')) {
            const size_t equals = word.find('=');
            const std::string name = word.substr(0, equals);
            const CLI::Option* option = findOption(*at, name);
            if (option == nullptr) return {at, unknownOption(*at, name)};
            // A minimum of 0 expected items means that the option can stand without a value, so
            // the next word is left to be read by itself.
            if (option->get_items_expected_min() == 0) {
                if (equals != word.npos) return {at, name + " takes no value"};
                continue;
            }
            // Step over the option's value, which may itself look like a word.
            if (equals == word.npos && ++i == args.size()) return {at, missingValue(*option)};
            continue;
        }
        const std::vector<const CLI::App*> commands = namedCommands(*at);
        if (commands.empty()) continue;  // the command's own arguments
        const CLI::App* next = nullptr;
        std::vector<std::string_view> names;
        for (const CLI::App* command : commands) {
            // check_name also accepts a command's aliases, while names collects the main names for
            // the messages.
            if (command->check_name(word)) next = command;
            names.push_back(command->get_name());
        }
        if (next != nullptr) {
            // Set on the first step down only: for "grevik text hex" it is 1, though the walk ends
            // at hex. Results that carry a problem leave firstCommand at its default 0.
            if (at == &app) first = i;
            at = next;
            continue;
        }
        std::string message = "unknown command " + grevik::quoted(word) + after(*at);
        const std::string_view nearest = nearestName(word, names);
        return {at, message + (nearest.empty() ? "; the commands are " + listed(names, "and")
                                               : "; did you mean '" + std::string(nearest) + "'?")};
    }
    // A command that needs no subcommand may end here; for the others, a help or version option
    // excuses the missing command, wherever it stands in the arguments.
    if (at->get_require_subcommand_min() == 0) return {at, {}, first};
    const bool help = std::any_of(args.begin() + 1, args.end(), [](const std::string& word) {
        return word == "-h" || word == "--help" || word == "--version";
    });
    if (help) return {at, {}, first};
    std::vector<std::string_view> names;
    for (const CLI::App* command : namedCommands(*at)) names.push_back(command->get_name());
    return {at, "no command" + after(*at) + "; name one of " + listed(names, "or")};
}

std::string parseProblem(const CLI::ParseError& error, const CLI::App& command) {
    std::string message = error.what();
    const std::string path = commandPath(command);
    const std::string who = path.empty() ? "grevik" : path;
    // CLI11 words a missing argument as "X is required"; the 12 characters cut off are " is
    // required", which turns "file is required" for import into "import needs file".
    if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr &&
        message.ends_with(" is required")) {
        return who + " needs " + message.substr(0, message.size() - 12);
    }
    // The words after the first ": " are the unexpected arguments, joined by spaces, so a space
    // among them picks the plural. Without that separator the whole message is quoted.
    if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
        const size_t colon = message.find(": ");
        const std::string words = colon == message.npos ? message : message.substr(colon + 2);
        return "unexpected argument" + std::string(words.find(' ') == words.npos ? " " : "s ") +
               grevik::quoted(words) + forCommand(command);
    }
    return message;
}

}  // namespace grevik
