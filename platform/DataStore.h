// DataStore: the host's handle on the store behind the common data library.
//
// The store is one database per process: an SQLite file, or a database on a PostgreSQL server,
// which several workstations can share. A host opens it once before any data operation; every
// data operation on a closed store fails with a message that says so. Each mapper table is one SQL
// table, an integer primary key `id` followed by one column per column name, integer for type
// code 1 and real (REAL, double precision) for type code 3; tables are made and widened on save.
// Both engines give back every value exactly as it was saved.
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

    // Opens a store, closing any store open before.
    // - A "postgresql://" or "postgres://" URI, or a libpq key-value string that starts with one
    //   of libpq's keywords ("host=/run/postgresql dbname=ship"), connects to that PostgreSQL
    //   database (it must exist; tables are made in it). Connecting gives up after 10 s and a
    //   statement after 30 s, unless the string or the server sets other time-outs.
    // - Anything else is the SQLite file at that path (created when missing). ":memory:" gives a
    //   private in-memory store; a "file:" URI is accepted, so that "file:ship.db?mode=ro" opens a
    //   file read-only. A file whose name starts like a libpq keyword ("host=1") needs a "./".
    // No message of the store ever holds a password of the connection string.
    static ResultMsg open(const std::string& path);
    // Whether `target` names a PostgreSQL database rather than an SQLite file.
    static bool isServer(const std::string& target);
    // `target` as messages show it: a connection string with its passwords masked, a path as is.
    static std::string shownName(const std::string& target);
    static void close();
    static bool isOpen();

    // Makes `factory` the factory of the class key `classKey`, ahead of any exported factory;
    // a null `factory` removes the registration.
    static ResultMsg registerFactory(const std::string& classKey, Factory factory);
};

}  // namespace QuellarSpace
