// The commands on the stored record: show, set, import, export, check, sketch, and columns.
#include <algorithm>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "Check.h"
#include "Commands.h"
#include "Export.h"
#include "Failure.h"
#include "Fields.h"
#include "Import.h"
#include "Listing.h"
#include "Meanings.h"
#include "Output.h"
#include "Quote.h"
#include "Sketch.h"
#include "StoreAccess.h"

namespace grevik {

namespace {

constexpr const char* kForceHelp =
    "Save even over stored values that the record cannot hold exactly (a text in a number "
    "column, a real in an integer column, a value out of range), which show names";

// --force and --quiet of set and import.
struct WriteOptions {
    bool force = false;
    bool quiet = false;
};

// The parser keeps references to these two fields and writes them while it reads the command line,
// so `options` has to outlive the parse.
void addWriteOptions(CLI::App& command, WriteOptions& options) {
    command.add_flag("--force", options.force, kForceHelp);
    command.add_flag("-q,--quiet", options.quiet,
                     "Print no plausibility warnings (see grevik check), and no word of a new "
                     "store made");
}

// What set and import do once their input is checked: store the changes, then warn about what
// is implausible in the stored record.
void store(const Session& session, const Changes& changes, const WriteOptions& write) {
    openStore(session.location, Access::write, session.readOnly);
    const auto record =
        updateRecord(session.shown, changes, write.force, session.readOnly, write.quiet);
    // Warnings go to standard error and leave the exit status alone: set and import still return
    // 0, where check turns a warning into kFailed.
    if (!write.quiet) std::cerr << warningLines(checkRecord(*record));
}

// storedRecord is given no location, so openStore has to run first. The caller owns the record and
// must hold the pointer for as long as it uses the record.
std::unique_ptr<BasicDataDAO> readStore(const Session& session) {
    openStore(session.location, Access::read, session.readOnly);
    return storedRecord(session.shown);
}

struct ShowOptions {
    std::vector<std::string> names;
    bool json = false;
    bool units = false;
};

// The values of the named fields: one a line, in the order named, or a JSON object keyed by
// member name.
std::string fieldValues(const BasicDataDAO& record,
                        const std::vector<const BasicDataColumn*>& fields, bool json, bool units) {
    // With `json` set, `fields` must not be empty: the opening brace is written along with the
    // first member, so an empty list would give a closing brace alone. show calls this only with
    // at least one field.
    std::string out;
    for (auto field = fields.begin(); field != fields.end(); ++field) {
        const BasicDataColumn* column = *field;
        const std::string value = valueText(record, *column);
        // A JSON object names each member once.
        if (json && std::find(fields.begin(), field, column) != field) continue;
        // `out` is empty only before the first member, so that one gets the opening brace and each
        // later one a comma to end the line before it. Units are not written in this form.
        if (json) {
            out += std::string(out.empty() ? "{\n" : ",\n") + "  \"" +
                   std::string(QuellarSpace::memberName(*column)) + "\": " + jsonValue(value);
        } else {
            // A column without a unit gets no trailing space. A field named twice is printed twice
            // here, which keeps one line for each name given.
            out += value +
                   (units && !unitOf(*column).empty() ? " " + std::string(unitOf(*column)) : "") +
                   "\n";
        }
    }
    return json ? out + "\n}\n" : out;
}

int show(const Session& session, const ShowOptions& options) {
    // The names are checked before the store is opened.
    std::vector<const BasicDataColumn*> fields;
    // Unknown names are collected and raised together, so a command with two misspelt names
    // reports both.
    InputErrors errors;
    for (const std::string& name : options.names) {
        const BasicDataColumn* column = findColumn(name);
        if (column == nullptr) {
            errors.add(unknownField(name));
        } else {
            fields.push_back(column);
        }
    }
    try {
        errors.throwIfAny();
    } catch (const InputError& error) {
        throw Failure(kUsage, linesOf(error.what(), ""));
    }
    const auto record = readStore(session);
    // An unknown name has already ended the command, so `fields` is empty only when no name was
    // given, and then the whole record is listed.
    if (!fields.empty()) {
        std::cout << fieldValues(*record, fields, options.json, options.units);
    } else {
        std::cout << (options.json ? listingJson(*record) : listing(*record, options.units));
    }
    return 0;
}

struct SetOptions {
    std::vector<std::string> assignments;
    WriteOptions write;
};

int set(const Session& session, const SetOptions& options) {
    // Everything is checked before the store is opened, so bad input leaves it untouched.
    // Every bad pair is reported, and then nothing is stored.
    Changes changes;
    InputErrors errors;
    for (const std::string& assignment : options.assignments) {
        // Only the first "=" separates: "LPP=1=2" gives the name "LPP" and the value "1=2". "LPP="
        // gives an empty value, since substr accepts a start equal to the length.
        const size_t equals = assignment.find('=');
        if (equals == std::string::npos) {
            // The call is qualified because argument-dependent lookup on a std::string could also
            // find std::quoted, which would match better than a conversion to string_view.
            errors.add("expected NAME=VALUE, got " + grevik::quoted(assignment));
            continue;
        }
        changes.add(std::string_view(assignment).substr(0, equals),
                    std::string_view(assignment).substr(equals + 1), errors);
    }
    try {
        errors.throwIfAny();
    } catch (const InputError& error) {
        throw Failure(kUsage, linesOf(error.what(), ""));
    }
    store(session, changes, options.write);
    return 0;
}

struct ImportOptions {
    std::string file;
    WriteOptions write;
};

int import(const Session& session, const ImportOptions& options) {
    const std::string content = readRecordFile(options.file);
    Changes changes;
    try {
        // importRecord also refuses a record with members missing, so an incomplete file fails
        // here, before the store is opened.
        changes = importRecord(content);
    } catch (const InputError& error) {
        // Bad content ends with kFailed, where a bad pair given to set ends with kUsage: here the
        // command line itself was well formed.
        const std::string source = options.file == "-" ? "standard input" : options.file;
        throw Failure(kFailed, linesOf(error.what(), source + ": "));
    }
    // Every member is given, so the stored record is replaced as a whole.
    store(session, changes, options.write);
    return 0;
}

struct ExportOptions {
    bool json = false;
    bool csv = false;
    std::string output;
};

int exportRecord(const Session& session, const ExportOptions& options) {
    // Tested before the store is read, so contradictory flags fail the same way whether or not
    // there is a record. With neither flag the export is JSON.
    if (options.json && options.csv) throw Failure(kUsage, "give --json or --csv, not both");
    const auto record = readStore(session);
    // The whole text is built before any of it is written, so a failure up to here leaves an
    // existing output file as it was.
    const std::string text = options.csv ? exportCsv(*record) : exportJson(*record);
    if (options.output.empty()) {
        std::cout << text;
    } else if (const std::string error = replaceFile(options.output, text); !error.empty()) {
        throw Failure(kFailed, error);
    }
    return 0;
}

struct CheckOptions {
    bool json = false;
};

int check(const Session& session, const CheckOptions& options) {
    // The record is freed at the end of this statement and `verdict` is used after it, so a
    // Verdict must not point into the record.
    const Verdict verdict = checkRecord(*readStore(session));
    std::cout << (options.json ? verdictJson(verdict) : verdictText(verdict));
    // The verdict is printed before the status is chosen, and a warning is a return value, not a
    // Failure. Skipped relations alone still give 0.
    return verdict.warnings.empty() ? 0 : kFailed;
}

int sketch(const Session& session, const std::string& output) {
    const auto record = readStore(session);
    // The Sketch object behind sketchSvg holds references to both arguments. `record` is a named
    // variable for that reason, and the temporary verdict lasts until the full expression ends.
    const std::string picture = sketchSvg(*record, checkRecord(*record));
    if (output.empty()) {
        std::cout << picture;
    } else if (const std::string error = replaceFile(output, picture); !error.empty()) {
        throw Failure(kFailed, error);
    }
    return 0;
}

int columns(bool json) {
    std::cout << (json ? columnTableJson() : columnTable());
    return 0;
}

}  // namespace

// The options are shared because they are used after this function returns: the parser fills them
// through its references, then the action reads them. The lambda's copy of the pointer keeps them
// alive, so the action must be kept until parsing is over. The other define functions work the
// same way.
Action defineShow(CLI::App& command) {
    auto options = std::make_shared<ShowOptions>();
    command
        .add_option("NAME", options->names,
                    "Only these fields (LPP, or CLPP_1): each value on a line of its own, in the "
                    "order given")
        ->type_name("");
    command.add_flag("--json", options->json,
                     "As a JSON object: the record, each column with its unit; with NAME, the "
                     "named members' bare values");
    command.add_flag("--units", options->units,
                     "Each value line followed by its usual unit (grevik columns lists them)");
    return [options](const Session& session) { return show(session, *options); };
}

Action defineSet(CLI::App& command) {
    auto options = std::make_shared<SetOptions>();
    command
        .add_option("NAME=VALUE", options->assignments,
                    "A member (LPP) or column (CLPP_1) name and its value")
        ->required()
        ->type_name("");
    addWriteOptions(command, options->write);
    return [options](const Session& session) { return set(session, *options); };
}

Action defineImport(CLI::App& command) {
    auto options = std::make_shared<ImportOptions>();
    command.add_option("FILE", options->file, "The file to read, - for standard input")
        ->required()
        ->type_name("");
    addWriteOptions(command, options->write);
    return [options](const Session& session) { return import(session, *options); };
}

Action defineExport(CLI::App& command) {
    auto options = std::make_shared<ExportOptions>();
    // The parser accepts both flags together; exportRecord refuses the pair.
    command.add_flag("--json", options->json, "As JSON (default)");
    command.add_flag("--csv", options->csv, "As a CSV header and line, instead of JSON");
    command
        .add_option("--output", options->output,
                    "Write to FILE instead of standard output; FILE is replaced only once "
                    "the whole export is written")
        ->type_name("FILE");
    return [options](const Session& session) { return exportRecord(session, *options); };
}

Action defineCheck(CLI::App& command) {
    auto options = std::make_shared<CheckOptions>();
    command.add_flag("--json", options->json,
                     "The warnings and skipped relations as a JSON array of objects");
    // This text repeats what check returns and what a Failure carries, so it has to change with
    // them.
    command.footer(
        "Exit status: 0 every relation holds or is skipped; 1 a warning, no database or no "
        "record;\n2 usage error.");
    return [options](const Session& session) { return check(session, *options); };
}

Action defineSketch(CLI::App& command) {
    auto output = std::make_shared<std::string>();
    command
        .add_option("--output", *output,
                    "Write to FILE instead of standard output; FILE is replaced only once the "
                    "whole picture is written")
        ->type_name("FILE");
    return [output](const Session& session) { return sketch(session, *output); };
}

Action defineColumns(CLI::App& command) {
    auto json = std::make_shared<bool>(false);
    command.add_flag("--json", *json, "As a JSON array of objects");
    // The pointer is captured and read when the action runs. Capturing the bool's value here would
    // fix it at false, since nothing has been parsed yet.
    return [json](const Session&) { return columns(*json); };
}

}  // namespace grevik
