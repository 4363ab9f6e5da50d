#include "StoreAccess.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <vector>

#include "Failure.h"
#include "Output.h"
#include "Platform.h"
#include "Quote.h"
#include "StorePath.h"
#include "platform/DataStore.h"

namespace grevik {

using QuellarSpace::DataStore;
using QuellarSpace::ResultMsg;

namespace {

constexpr const char* kClassKey = "BasicDataDAO";

// An SQLite URI for the file, so that the open mode is explicit and no path is ever taken for a
// URI of its own ("file:...") or for the in-memory store.
std::string uriOf(const std::string& path, const char* mode) {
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
    return uri + "?mode=" + mode;
}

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

void openServerStore(const std::string& target, bool ro) {
    const std::string connection = ro ? readOnlyConnection(target) : target;
    ResultMsg opened = DataStore::open(connection);
    if (opened.code != 0) {
        opened.message = inUserTerms(opened.message, DataStore::shownName(connection),
                                     DataStore::shownName(target));
        throw storeFailure("cannot open '" + DataStore::shownName(target) + "'", opened);
    }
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
    // Try what SQLite needed, a new file there, under a name of its own: a file named as the
    // journal may be another writer's by the time it would be removed again.
    std::string probe;
    file = createUnique(path, ".probe", probe);
    if (file != nullptr) {
        std::fclose(file);
        std::error_code ignored;
        std::filesystem::remove(fileName(probe), ignored);
        return message;
    }
    if (errno == EEXIST) return message;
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

void openStore(const std::string& path, Access access, bool readOnly) {
    if (DataStore::isServer(path)) return openServerStore(path, readOnly || access == Access::read);
    if (const std::string refused = refusedStorePath(path); !refused.empty()) {
        throw Failure(kFailed, refused);
    }
    const bool ro = readOnly || access == Access::read;
    std::error_code ignored;
    if (ro && !std::filesystem::exists(fileName(path), ignored)) {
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

std::unique_ptr<BasicDataDAO> storedRecord(const std::string& shown) {
    std::unique_ptr<BasicDataDAO> record = findRecord(shown, "showing");
    if (!record) throw Failure(kFailed, "No basic data stored in '" + shown + "'");
    warnInexact(shown, *record);
    return record;
}

std::unique_ptr<BasicDataDAO> updateRecord(const std::string& shown, const Changes& changes,
                                           bool force, bool readOnly) {
    DataStore::Transaction transaction;
    if (!transaction.isOpen()) {
        throw storeFailure("cannot write '" + shown + "'", transaction.result());
    }
    std::unique_ptr<BasicDataDAO> record = findRecord(shown, "changing");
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
        if (!readOnly) result.message = whyNotWritten(shown, result.message);
        throw storeFailure("cannot store the record in '" + shown + "'", result);
    }
    std::cout << "ID " << record->ID << "\n";
    return record;
}

}  // namespace grevik
