// ResultMsg: the outcome of a data operation of the common data library.
//
// A plain value, returned by value from every data operation. `code` 0 means success; any other
// code is a failure and `message` says what went wrong in words meant for a person. A result
// owns its message; like any value it may be copied to and read on any thread.
#pragma once

#include <cstdint>
#include <string>

namespace QuellarSpace {

struct ResultMsg {
    int32_t code = 0;
    std::string message;
};

}  // namespace QuellarSpace
