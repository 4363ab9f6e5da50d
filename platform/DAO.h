// DAO: the base of every data object of the common data library.
//
// A data object holds one record. Its class supplies a mapper (createMapper) that converts the
// object to and from a RowRecord; the library stores, deletes and converts objects through it.
// `ID` identifies the stored row; 0 (the value the constructor gives) means "not stored yet".
//
// Operations of the stand-in implementation (the int arguments):
//   save(0)        stores the object under `ID`, replacing the row with that `ID`; an object whose
//                  `ID` is 0 or less gets a new identifier from the store, written back into `ID`.
//   save(other)    stores the object only as a new row: it fails when a row with `ID` exists.
//   delself(_)     deletes the row with the object's `ID`.
//   delAll(_)      deletes every row of the object's table.
//   toMapData      fills a map from column name to value text, plus "id".
//   transfromMapData  builds a new object of this object's class from such a map; the caller owns
//                  the object put into `target`.
//   GetDAOClassName   the class key: the unqualified class name, "BasicDataDAO" for example.
//
// Ownership: objects are destroyed through the virtual destructor by whoever received them.
// Threads: one object is used by one thread at a time; the store behind the operations is safe
// to use from several threads.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "platform/CommonExport.h"
#include "platform/ResultMsg.h"

namespace QuellarSpace {

class Mapper;
class InstanceDataManager;

class TEVRA_COMMON_API DAO {
public:
    DAO();
    virtual ~DAO();

    virtual ResultMsg save(int flag);
    virtual ResultMsg delself(int flag);
    virtual ResultMsg delAll(int flag);
    // A new mapper owned by the caller; the base class has none and returns null.
    virtual Mapper* createMapper();
    // The base class belongs to no instance data manager and returns null.
    virtual InstanceDataManager* getIDM();
    virtual ResultMsg toMapData(std::map<std::string, std::string>& data);
    virtual ResultMsg transfromMapData(std::map<std::string, std::string>& data, DAO*& target);
    virtual std::string GetDAOClassName();

    int32_t ID;
};

}  // namespace QuellarSpace
