/*
 * Looks an everyday word up in a small table and gives the members it may stand for.
 * everydayMembers reduces the word with key to lower-case letters and digits, then finds the one
 * row that lists it and splits that row's members. wellFormed checks the table against the
 * record's columns during compilation, so the lookup can rely on known members and on each word
 * standing in a single row.
 */
#include "EverydayNames.h"

#include <algorithm>
#include <string>

#include "basicdata/BasicDataColumns.h"

namespace grevik {

using QuellarSpace::kBasicDataColumns;
using QuellarSpace::memberName;

namespace {

// A row keeps both lists as single strings. Where a list runs over several literals, each piece
// but the last must end in a space, or two members would join into one unknown name and the build
// would stop.
struct Everyday {
    // Separated by spaces, each written as the key is compared: lower case, letters and digits.
    std::string_view words;
    std::string_view members;  // separated by spaces, most likely first
};

// clang-format off
constexpr Everyday kEveryday[] = {
    {"loa lengthoverall loverall lengthoa", "LengthOverall"},
    {"lpp lbp lengthbetweenperpendiculars", "LPP"},
    {"lwl lengthwaterline lengthonwaterline waterlinelength", "LWL"},
    {"l length", "LPP LengthOverall LWL RuleLength Freeboardlength"},
    {"lr lrule rulel scantlinglength", "RuleLength"},
    {"lf lll loadlinelength freeboard", "Freeboardlength FreeboardType"},
    {"b bmld breadth beam width mouldedbeam", "MouldedBreadth"},
    {"d dmld depth mouldeddepth", "MouldedDepth"},
    {"t draught draft draughts drafts",
     "DesignDraught ScantlingDraught BallastDraught SummerLoadLDraught "
     "FullLoadDraught HeavyBallastDraught EmeBallDraught MinimumDraughtAP "
     "MinimumDraughtFP FPMinDraught FPSlamDraughtEmpty FPSlamDraughtFull"},
    {"td tdesign designdraft", "DesignDraught"},
    {"tsc tscantling scantlingdraft", "ScantlingDraught"},
    {"ts tsummer summerdraught summerdraft", "SummerLoadLDraught"},
    {"tbal tb ballast ballastdraft", "BallastDraught HeavyBallastDraught EmeBallDraught"},
    {"cb block blockcoeff", "BlockCoefficient BlockCoefficient_Tbal"},
    {"cw cwp waterplanecoefficient waterlinecoeff",
     "WaterlineCoefficient_Tsc WaterlineCoefficient_Tbal"},
    {"awp waterplane waterplanearea", "AWL"},
    {"displacement disp displ delta mouldeddisplacement", "DesignDraughtDisplace MldDsipAtSD"},
    {"dwt dw deadweight", "SummerDeadweight DesignDraughtDeadweight"},
    {"lightship lightweight lsw lwt lightshipweight", "LightShipWeight"},
    {"speed v vs servicespeed knots", "DesignSpeed"},
    {"keel keelplate keelthickness", "Keelthick BilgeKeel"},
    {"shell plating shellthickness thickness", "OuterPlaThick Keelthick"},
    {"rudder rudderstock", "RudderStockFlag"},
};
// clang-format on

// Calls `visit` with each of the space-separated words of `text`, until it returns true.
template <typename Visit>
constexpr bool anyWord(std::string_view text, Visit visit) {
    // The last word has no space after it, so find gives npos and the text is emptied to end the
    // loop; an empty text gives no visit at all.
    while (!text.empty()) {
        const size_t space = text.find(' ');
        if (visit(text.substr(0, space))) return true;
        text = space == text.npos ? std::string_view() : text.substr(space + 1);
    }
    return false;
}

// Every member named is in the column table, and no word stands in two rows.
consteval bool wellFormed() {
    for (const Everyday& row : kEveryday) {
        const bool sharedWord = anyWord(row.words, [](std::string_view word) {
            // The count includes the word's own row, so 1 means unshared. A word repeated inside
            // one row still counts once, as anyWord stops at the first match.
            size_t rows = 0;
            for (const Everyday& other : kEveryday) {
                rows += anyWord(other.words, [word](std::string_view w) { return w == word; });
            }
            return rows != 1;
        });
        const bool unknownMember = anyWord(row.members, [](std::string_view member) {
            for (const auto& column : kBasicDataColumns) {
                if (memberName(column) == member) return false;
            }
            return true;
        });
        if (sharedWord || unknownMember) return false;
    }
    return true;
}
static_assert(wellFormed(), "an everyday name leads to a member that the record lacks, or twice");

// "Length overall" gives "lengthoverall", while "L/B" gives an empty key because of the slash.
std::string key(std::string_view word) {
    std::string out;
    for (const char c : word) {
        if (c >= 'A' && c <= 'Z') {
            out += char(c - 'A' + 'a');
        } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            out += c;
        } else if (c != ' ' && c != '-' && c != '_' && c != '.') {
            return {};  // no everyday name holds other characters
        }
    }
    return out;
}

}  // namespace

std::vector<std::string_view> everydayMembers(std::string_view word) {
    const std::string wanted = key(word);
    std::vector<std::string_view> members;
    // Also the way out for a word of separators alone, such as "--", which leaves no key.
    if (wanted.empty()) return members;
    for (const Everyday& row : kEveryday) {
        if (!anyWord(row.words, [&wanted](std::string_view w) { return w == wanted; })) continue;
        // Returning false keeps anyWord going, so the whole row is collected in its order.
        anyWord(row.members, [&members](std::string_view member) {
            members.push_back(member);
            return false;
        });
        // No later row can hold the word; wellFormed has seen to that.
        break;
    }
    return members;
}

}  // namespace grevik
