// The words and abbreviations that naval engineers use for the particulars of the record ("LOA",
// "breadth", "draught", "DWT"), and the members they may mean. The tool only suggests these
// members when a name is unknown; it never takes such a word for a member.
//
// Immutable compile-time data, checked against the column table when it is compiled; safe to read
// from any thread. The names returned point into it.
#pragma once

#include <string_view>
#include <vector>

namespace grevik {

// The members that `word` may mean, most likely first; empty when it is no everyday name. Case,
// spaces, hyphens, underscores and dots do not count ("Length overall", "length_overall").
std::vector<std::string_view> everydayMembers(std::string_view word);

}  // namespace grevik
