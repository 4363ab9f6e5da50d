// How grevik reaches the store: where it is, how it is opened for reading or writing, and the
// transaction in which set and import change the record.
//
// The store is the library's one process-wide DataStore; these functions open it, read it and
// write it on the calling thread, and main closes it. Every failure is thrown as a Failure whose
// message names the store as the user gave it (a connection string without its password).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Fields.h"

namespace grevik {

// The store named by --db when it was given (`given`, possibly empty), else by $GREVIK_DB, else
// basicdata.db in the current folder. An empty name is refused, never taken for the default.
std::string storeLocation(const std::optional<std::string>& given);

enum class Access { read, write };

// Opens the store. Reading never creates or writes a file: it must exist and is opened read-only.
// A file that a killed writer left with a hot journal is first opened for writing once, which
// rolls the unfinished change back, unless `readOnly` or the user may not write it. A server's
// database is opened in read-only transactions for reading and with `readOnly`.
// An SQLite "file:" URI names its file as SQLite reads it (its mode=ro and its other parameters
// are kept); ":memory:" and mode=memory are refused, since such a store would vanish with the
// command. The file's identity is taken at the open, so that a file replaced or removed while the
// command works is noticed (storedRecord, updateRecord).
void openStore(const std::string& location, Access access, bool readOnly);

// The stored record, after a warning on standard error for each stored value that it cannot hold
// exactly, and one that names it when the table holds several records (it is the first, in
// ascending id); a Failure when none is stored, or when the file was replaced or removed
// meanwhile. `shown` names the store in messages.
std::unique_ptr<BasicDataDAO> storedRecord(const std::string& shown);

// Reads, changes and saves the record (a new one when none is stored) as one transaction, so that
// a concurrent writer's update is never lost between the read and the save, and prints its "ID";
// when the table holds several records, a warning names the one it changes, the first. The row is
// read once: the store gives it again within the transaction.
// Without `force`, a stored value that the record cannot hold exactly stops the save, which would
// overwrite it. Unless `quiet`, a store that the save made (a new file; on a server, a table that
// held no record) is announced on standard error. A Failure after the commit says that the record
// was saved: when the file was replaced or removed meanwhile (the change went into the file that
// was there before), and when the "ID" line cannot be written. Returns the record as saved.
std::unique_ptr<BasicDataDAO> updateRecord(const std::string& shown, const Changes& changes,
                                           bool force, bool readOnly, bool quiet);

}  // namespace grevik
