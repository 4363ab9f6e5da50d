// Mapper: converts data objects of one class to and from RowRecords.
//
// toRecord fills `record` from `object` and returns 0, or a non-zero status when it cannot.
// fromRecord builds a new object from `record`; the caller owns it.
//
// The class has no virtual destructor, by the platform's binary layout: never delete a mapper
// through a Mapper pointer. The library keeps the mappers it obtains for the life of the process.
// A mapper keeps no state between calls, so one mapper may serve several threads, each with its
// own record and object.
#pragma once

#include <cstdint>

#include "platform/CommonExport.h"
#include "platform/RowRecord.h"

namespace QuellarSpace {

class DAO;

class TEVRA_COMMON_API Mapper {
public:
    virtual int32_t toRecord(RowRecord& record, DAO* object) = 0;
    virtual DAO* fromRecord(RowRecord& record) = 0;

protected:
    Mapper() = default;
    ~Mapper() = default;
    Mapper(const Mapper&) = default;
    Mapper& operator=(const Mapper&) = default;
};

}  // namespace QuellarSpace
