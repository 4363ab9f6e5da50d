// ASCII case folding of names: the one rule by which the stand-in's store matches table and
// column names that differ only in case (as SQLite matches them), and by which the grevik tool
// matches what a user types against member names and commands.
//
// Only the letters A to Z fold; every other byte is kept, whatever locale the host has set, so a
// name folds alike in every process. Pure inline functions: safe from any thread.
#pragma once

#include <string>

namespace QuellarSpace {

constexpr char foldedChar(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

inline std::string foldedName(std::string name) {
    for (char& c : name) c = foldedChar(c);
    return name;
}

}  // namespace QuellarSpace
