// DataStore: the host's handle on the store behind the common data library.
//
// The store is one SQLite database per process. A host opens it once before any data operation;
// every data operation on a closed store fails with a message that says so. Each mapper table is
// one SQL table, `id INTEGER PRIMARY KEY` followed by one column per column name, declared INTEGER
// for type code 1 and REAL for type code 3; tables are made and widened on save.
//
// Threads: every function here and every data operation may be called from any thread; the store
// serialises them.
#pragma once

#include <string>

#include "platform/CommonExport.h"
#include "platform/ResultMsg.h"

namespace QuellarSpace {

class DAO;

class TEVRA_COMMON_API DataStore {
public:
    using Factory = DAO* (*)();

    // Opens the database file at `path` (created when missing), closing any store open before.
    // ":memory:" gives a private in-memory store; a "file:" URI is accepted, so that
    // "file:ship.db?mode=ro" opens a file read-only.
    static ResultMsg open(const std::string& path);
    static void close();
    static bool isOpen();

    // Makes `factory` the factory of the class key `classKey`, ahead of any exported factory;
    // a null `factory` removes the registration.
    static ResultMsg registerFactory(const std::string& classKey, Factory factory);
};

}  // namespace QuellarSpace
