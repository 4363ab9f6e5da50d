#include "EverydayNames.h"

#include <algorithm>
#include <string>

#include "basicdata/BasicDataColumns.h"

namespace grevik {

using QuellarSpace::kBasicDataColumns;
using QuellarSpace::memberName;

namespace {

struct Everyday {
    // Separated by spaces, each written as the key is compared: lower case, letters and digits.
    std::string_view words;
    std::string_view members;  // separated by spaces, most likely first
};

// The words of a text separated by single spaces.
constexpr std::vector<std::string_view> wordsOf(std::string_view text) {
    std::vector<std::string_view> words;
    while (!text.empty()) {
        const size_t space = text.find(' ');
        words.push_back(text.substr(0, space));
        text = space == text.npos ? std::string_view() : text.substr(space + 1);
    }
    return words;
}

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

// Every member named is in the column table, and no word stands in two rows.
consteval bool wellFormed() {
    for (const Everyday& row : kEveryday) {
        for (const std::string_view word : wordsOf(row.words)) {
            size_t rows = 0;
            for (const Everyday& other : kEveryday) {
                for (const std::string_view otherWord : wordsOf(other.words)) {
                    if (otherWord == word) ++rows;
                }
            }
            if (rows != 1) return false;
        }
        for (const std::string_view member : wordsOf(row.members)) {
            bool found = false;
            for (const auto& column : kBasicDataColumns)
                found = found || memberName(column) == member;
            if (!found) return false;
        }
    }
    return true;
}
static_assert(wellFormed(), "an everyday name leads to a member that the record lacks, or twice");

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
    if (wanted.empty()) return {};
    for (const Everyday& row : kEveryday) {
        const std::vector<std::string_view> words = wordsOf(row.words);
        if (std::find(words.begin(), words.end(), wanted) != words.end())
            return wordsOf(row.members);
    }
    return {};
}

}  // namespace grevik
