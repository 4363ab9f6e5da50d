#include "StoreAccess.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string_view>
#include <vector>

#include "Failure.h"
#include "Output.h"
#include "Platform.h"
#include "Quote.h"
#include "StorePath.h"
#include "platform/DataStore.h"
#include "platform/PercentCoding.h"

namespace grevik {

using QuellarSpace::DataStore;
using QuellarSpace::percentDecoded;
using QuellarSpace::ResultMsg;

namespace {

constexpr const char* kClassKey = "BasicDataDAO";

// An SQLite URI for the file, so that the open mode is explicit and no path is ever taken for a
// URI of its own ("file:...") or for the in-memory store. `parameters` are further ones of the
// user's URI, as written.
std::string uriOf(const std::string& path, const char* mode, const std::string& parameters = "") {
    std::string absolute = nameText(std::filesystem::absolute(fileName(path)));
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
    return uri + "?mode=" + mode + (parameters.empty() ? "" : "&" + parameters);
}

// An SQLite store as the user named it: a path, or a "file:" URI as SQLite reads one (its path
// percent-decoded, its mode, and the other parameters it passes on to SQLite).
struct SqliteName {
    std::string path;
    std::string mode;        // the URI's mode, empty when it sets none
    std::string parameters;  // the URI's other parameters
};

SqliteName sqliteName(const std::string& location) {
    // A store in memory would vanish with the process, and the command's work with it.
    const auto inMemory = [&] {
        return Failure(kUsage, "'" + location +
                                   "' names an in-memory database, which would vanish when grevik "
                                   "ends; name a file");
    };
    if (location == ":memory:") throw inMemory();
    if (!location.starts_with("file:")) return {location, "", ""};
    std::string_view rest = std::string_view(location).substr(5);
    rest = rest.substr(0, rest.find('#'));
    const size_t question = rest.find('?');
    std::string_view path = rest.substr(0, question);
    const std::string_view query =
        question == std::string_view::npos ? std::string_view() : rest.substr(question + 1);
    if (path.starts_with("//")) {
        const size_t slash = std::min(path.find('/', 2), path.size());
        const std::string_view authority = path.substr(2, slash - 2);
        if (!authority.empty() && authority != "localhost") {
            throw Failure(kFailed, "'" + location + "' names the host '" + std::string(authority) +
                                       "'; an SQLite URI names a file on this machine only");
        }
        path = path.substr(slash);
    }
    SqliteName name{percentDecoded(path), "", ""};
#if defined(_WIN32)
    // "file:///C:/ship.db": the drive follows the slash.
    if (name.path.size() > 2 && name.path[0] == '/' && name.path[2] == ':') name.path.erase(0, 1);
#endif
    if (name.path == ":memory:") throw inMemory();
    if (name.path.empty()) throw Failure(kUsage, "'" + location + "' names no file");
    for (std::string_view pairs = query; !pairs.empty();) {
        const size_t amp = std::min(pairs.find('&'), pairs.size());
        const std::string_view pair = pairs.substr(0, amp);
        pairs = pairs.substr(std::min(amp + 1, pairs.size()));
        if (percentDecoded(pair.substr(0, pair.find('='))) == "mode") {
            name.mode =
                pair.find('=') == pair.npos ? "" : percentDecoded(pair.substr(pair.find('=') + 1));
            if (name.mode == "memory") throw inMemory();
            if (name.mode != "ro" && name.mode != "rw" && name.mode != "rwc") {
                throw Failure(kUsage, "'" + location + "' has the mode '" + name.mode +
                                          "'; SQLite knows ro, rw, rwc and memory");
            }
        } else if (!pair.empty()) {
            name.parameters += (name.parameters.empty() ? "" : "&") + std::string(pair);
        }
    }
    return name;
}

// What the tool opened: the file, to tell later whether the name still leads to it.
struct OpenedFile {
    std::string location;  // as the user named it
    std::string path;      // the file
    std::optional<FileIdentity> identity;
    bool made = false;  // the open made the file
};
std::optional<OpenedFile> opened;

// A store failure for a person: a busy database says so in those words.
Failure storeFailure(const std::string& what, const ResultMsg& result) {
    if (result.code == DataStore::kBusy) {
        return Failure(kFailed, "database is busy: " + what +
                                    ": another program kept it locked too long; nothing was "
                                    "changed, try again");
    }
    return Failure(kFailed, what + ": " + result.message);
}

// Why the store could not be opened, in the user's terms: the store names itself as it was given
// (`storeName`: the URI the tool made, a connection string), which becomes the name the user gave,
// and the message says "cannot open" once.
Failure openFailure(ResultMsg result, const std::string& storeName, const std::string& userName) {
    std::string& message = result.message;
    const std::string named = "data store '" + storeName + "'";
    if (const size_t at = message.find(named); at != message.npos) {
        message.replace(at, named.size(), "'" + userName + "'");
    }
    const std::string prefix = "cannot open '" + userName + "'";
    if (message.starts_with(prefix)) {
        if (result.code == DataStore::kBusy) return storeFailure(prefix, result);
        return Failure(kFailed, message);
    }
    return storeFailure(prefix, result);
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

void openServerStore(const std::string& target, bool ro) {
    const std::string connection = ro ? readOnlyConnection(target) : target;
    ResultMsg result = DataStore::open(connection);
    if (result.code != 0) {
        throw openFailure(result, DataStore::shownName(connection), DataStore::shownName(target));
    }
}

// Whether this user may make a new file beside `path`: tried under a name of its own (a file
// named as SQLite's journal may be another writer's by the time it would be removed again), and
// removed again. When not, errno says why.
bool canMakeFileBeside(const std::string& path) {
    std::string probe;
    std::FILE* file = createUnique(path, "probe", probe);
    if (file == nullptr) return false;
    std::fclose(file);
    std::error_code ignored;
    std::filesystem::remove(fileName(probe), ignored);
    return true;
}

// A new file could not be made: says why, naming the folder, when a file cannot be made there.
std::string whyNotMade(const std::string& path, const std::string& message) {
    if (canMakeFileBeside(path)) return message;
    return "cannot make '" + path + "': the folder '" +
           nameText(std::filesystem::absolute(fileName(path)).parent_path()) +
           "' does not let this user make a file in it (" + std::strerror(errno) + ")";
}

// The name `opened` was opened under still leads to the file that was opened; else why not.
std::string stillTheFile() {
    if (!opened || !opened->identity) return {};
    const std::optional<FileIdentity> now = fileIdentity(opened->path);
    if (now == opened->identity) return {};
    return now ? "'" + opened->location + "' was replaced by another file"
               : "'" + opened->location + "' was removed";
}

// The stored record, the first of several (in ascending id) with a warning that names it:
// `doing` says what the command does with it ("showing", "changing").
std::unique_ptr<BasicDataDAO> findRecord(const std::string& shown, const char* doing) {
    BasicDataDAO* found = nullptr;
    ResultMsg result = BasicDataDAO::FindAll(found);
    std::unique_ptr<BasicDataDAO> record(found);
    if (result.code != 0) throw storeFailure("cannot read '" + shown + "'", result);
    if (!record) return record;
    int32_t count = 0;
    result = DataStore::countRecords(kClassKey, count);
    if (result.code != 0) throw storeFailure("cannot read '" + shown + "'", result);
    if (count > 1) {
        std::cerr << "grevik: warning: '" << shown << "' holds " << count << " records; " << doing
                  << " the first, ID " << record->ID << "\n";
    }
    return record;
}

// Names on standard error each stored value of the record's row that the record cannot hold
// exactly, and says whether any was found.
bool warnInexact(const std::string& shown, const BasicDataDAO& record) {
    std::vector<DataStore::InexactCell> cells;
    ResultMsg result = DataStore::inexactCells(kClassKey, record.ID, cells);
    if (result.code != 0) throw storeFailure("cannot read '" + shown + "'", result);
    for (const DataStore::InexactCell& cell : cells) {
        const BasicDataColumn* column = findColumn(cell.column);
        std::cerr << "grevik: warning: '" << shown << "' row " << cell.id << ", column "
                  << cell.column << ", holds " << grevik::quoted(cell.stored) << " (" << cell.reason
                  << ")";
        if (column != nullptr) std::cerr << ", read as " << valueText(record, *column);
        std::cerr << "\n";
    }
    return !cells.empty();
}

// SQLite makes a journal beside the database, so a writable file in a folder that the user may
// not write still gives "attempt to write a readonly database"; that names the folder instead.
std::string whyNotWritten(const std::string& path, const std::string& message) {
    if (message.find("readonly database") == message.npos) return message;
    std::FILE* file = openFile(path, "r+b");
    if (file == nullptr) return message;  // the file itself is write-protected
    std::fclose(file);
    // Try what SQLite needed, a new file there.
    if (canMakeFileBeside(path) || errno == EEXIST) return message;
    return "the folder '" + nameText(std::filesystem::absolute(fileName(path)).parent_path()) +
           "' cannot be written, and SQLite needs to make its journal file there";
}

}  // namespace

std::string storeLocation(const std::optional<std::string>& given) {
    // An empty name is most often an unset variable; falling back would pick another store.
    if (given) {
        if (given->empty()) throw Failure(kUsage, "--db needs a file name");
        return *given;
    }
    if (const auto env = environment("GREVIK_DB"); env) {
        if (env->empty()) throw Failure(kUsage, "GREVIK_DB is empty; name a file or unset it");
        return *env;
    }
    return "basicdata.db";
}

void openStore(const std::string& location, Access access, bool readOnly) {
    opened.reset();
    if (DataStore::isServer(location)) {
        return openServerStore(location, readOnly || access == Access::read);
    }
    const SqliteName name = sqliteName(location);
    const std::string& path = name.path;
    if (const std::string refused = refusedStorePath(path); !refused.empty()) {
        throw Failure(kFailed, refused);
    }
    const bool ro = readOnly || access == Access::read || name.mode == "ro";
    const char* mode = ro ? "ro" : name.mode == "rw" ? "rw" : "rwc";
    const std::optional<FileIdentity> before = fileIdentity(path);
    if (ro && !before) {
        std::error_code ignored;
        if (!std::filesystem::exists(fileName(path), ignored)) {
            throw Failure(kFailed, "no database at '" + location + "'" +
                                       (access == Access::read && name.mode != "ro"
                                            ? " (grevik set or import makes one)"
                                            : ""));
        }
    }
    const std::string uri = uriOf(path, mode, name.parameters);
    ResultMsg result = DataStore::open(uri);
    if (result.code == DataStore::kNeedsRecovery) {
        const std::string why = openFailure(result, uri, location).what();
        if (readOnly || name.mode == "ro") {
            throw Failure(kFailed, why + " (run the command once without --read-only)");
        }
        const std::string writable = uriOf(path, "rw", name.parameters);
        ResultMsg recovered = DataStore::open(writable);
        DataStore::close();
        // SQLite opens a file that this user may not write read-only, even when asked for more.
        if (recovered.code == DataStore::kNeedsRecovery) {
            throw Failure(kFailed, why + ", and this user may not write it");
        }
        if (recovered.code != 0) {
            throw Failure(kFailed, why + ", and it cannot be opened for writing: " +
                                       openFailure(recovered, writable, location).what());
        }
        result = DataStore::open(uri);
    }
    if (result.code != 0) {
        Failure failure = openFailure(result, uri, location);
        if (!before) throw Failure(kFailed, whyNotMade(path, failure.what()));
        throw failure;
    }
    opened = OpenedFile{location, path, fileIdentity(path), !before};
    if (before && opened->identity != before) {
        throw Failure(kFailed, "'" + location +
                                   "' was replaced by another file while grevik opened it; "
                                   "nothing was changed, try again");
    }
}

std::unique_ptr<BasicDataDAO> storedRecord(const std::string& shown) {
    std::unique_ptr<BasicDataDAO> record = findRecord(shown, "showing");
    if (const std::string moved = stillTheFile(); !moved.empty()) {
        throw Failure(kFailed, moved + " while grevik read it, so what it read may not be what '" +
                                   shown + "' holds now; try again");
    }
    if (!record) throw Failure(kFailed, "No basic data stored in '" + shown + "'");
    warnInexact(shown, *record);
    return record;
}

std::unique_ptr<BasicDataDAO> updateRecord(const std::string& shown, const Changes& changes,
                                           bool force, bool readOnly, bool quiet) {
    DataStore::Transaction transaction;
    if (!transaction.isOpen()) {
        throw storeFailure("cannot write '" + shown + "'", transaction.result());
    }
    std::unique_ptr<BasicDataDAO> record = findRecord(shown, "changing");
    const bool first = !record;
    if (!record) {
        record = std::make_unique<BasicDataDAO>();
    } else if (warnInexact(shown, *record) && !force) {
        throw Failure(kFailed, "'" + shown +
                                   "' holds values that the record cannot hold exactly (above), "
                                   "which saving would overwrite. Nothing was changed; give "
                                   "--force to save anyway");
    }
    changes.applyTo(*record);
    ResultMsg result = record->save(0);
    if (result.code == 0) result = transaction.commit();
    if (result.code != 0) {
        transaction.rollback();  // before the folder is probed beside the database
        // SQLite refuses to write a file whose name now leads elsewhere, as a read-only one.
        if (const std::string moved = stillTheFile(); !moved.empty()) {
            throw Failure(kFailed, moved + " while grevik worked; nothing was saved");
        }
        if (!readOnly)
            result.message = whyNotWritten(opened ? opened->path : shown, result.message);
        throw storeFailure("cannot store the record in '" + shown + "'", result);
    }
    const std::string saved = "the record was saved (ID " + std::to_string(record->ID) + ")";
    if (const std::string moved = stillTheFile(); !moved.empty()) {
        // SQLite wrote into the file that it opened, which no longer has that name.
        throw Failure(kFailed, moved + " while grevik worked: " + saved +
                                   " into the file that was there before, not into the file "
                                   "that '" +
                                   shown + "' names now");
    }
    const bool madeFile = opened && opened->made;
    const bool firstOnServer = !opened && first;
    try {
        std::cout << "ID " << record->ID << "\n";
    } catch (const std::ios_base::failure&) {
        // finishStandardOutput says why.
    }
    if (const std::string error = finishStandardOutput(); !error.empty()) {
        throw Failure(kFailed, saved + " in '" + shown + "'" +
                                   (madeFile || firstOnServer ? ", a new store" : "") +
                                   ", but grevik " + error);
    }
    // A mistyped name would otherwise start a new store as quietly as an update.
    if (!quiet && madeFile) {
        std::cerr << "grevik: made a new store '" << shown << "'\n";
    } else if (!quiet && firstOnServer) {
        std::cerr << "grevik: made a new store in '" << shown << "': it held no record\n";
    }
    return record;
}

}  // namespace grevik
