/*
 * Pairs the basic-data columns with a human-readable meaning and unit, and finds a column's entry
 * by its position, not by searching for its name. That works because the table is sized from
 * kBasicDataColumns and a compile-time check compares each row with the column at the same index.
 * A new, removed or moved column therefore needs the same change in the rows here, or the build
 * stops.
 */
#include "Meanings.h"

#include <array>

namespace grevik {

using QuellarSpace::kBasicDataColumns;
using QuellarSpace::memberName;

namespace {

// Names for the last field of a row, so that the table reads without counting bare booleans. The
// choice is tied to the wording: a kUnsure row must contain the phrase "not certain" and a kSure
// row must not.
constexpr bool kSure = true;
constexpr bool kUnsure = false;

// One row per member, in column-table order. Flags and codes are integers whose values the names
// do not explain, so each says so.
// clang-format off
constexpr std::array<Meaning, kBasicDataColumns.size()> kMeanings = {{
    {"AWL", "waterplane area", "m2", kSure},
    {"Adk", "not certain; by its name an area of the deck", "m2", kUnsure},
    {"B1", "not certain; by its name a breadth", "m", kUnsure},
    {"BallastDraught", "draught in the ballast condition", "m", kSure},
    {"BilgeKeel", "bilge keels fitted (a flag; what its values mean is not certain)", "", kUnsure},
    {"BlockCoefficient", "block coefficient", "", kSure},
    {"BlockCoefficient_Tbal", "block coefficient at the ballast draught", "", kSure},
    {"Calflag", "not certain; by its name a flag of the calculation", "", kUnsure},
    {"D1Distance", "not certain; by its name a distance D1", "m", kUnsure},
    {"DeepestEquilibriumWaterline", "draught at the deepest equilibrium waterline", "m", kSure},
    {"DesignDraught", "design draught", "m", kSure},
    {"DesignDraughtDeadweight", "deadweight at the design draught", "t", kSure},
    {"DesignDraughtDisplace", "displacement at the design draught", "t", kSure},
    {"DesignSpeed", "design speed", "kn", kSure},
    {"EmeBallDraught", "not certain; by its name the emergency ballast draught", "m", kUnsure},
    {"FPLLtoFPDistance",
     "distance from the forward perpendicular of the load-line length to the forward "
     "perpendicular", "m", kSure},
    {"FPMinDraught", "minimum draught at the forward perpendicular", "m", kSure},
    {"FPSlamDraughtEmpty", "draught at the forward perpendicular for bottom slamming, empty",
     "m", kSure},
    {"FPSlamDraughtFull", "draught at the forward perpendicular for bottom slamming, full", "m",
     kSure},
    {"FreeboardType", "freeboard type of the ship (a code; what its values mean is not certain)",
     "", kUnsure},
    {"Freeboardlength", "freeboard (load-line) length", "m", kSure},
    {"FullLoadDraught", "draught in the full-load condition", "m", kSure},
    {"HeavyBallastDraught", "draught in the heavy ballast condition", "m", kSure},
    {"Keelthick", "thickness of the keel plate", "mm", kSure},
    {"LPP", "length between perpendiculars", "m", kSure},
    {"LWL", "length on the waterline", "m", kSure},
    {"LengthOverall", "length overall", "m", kSure},
    {"LightShipWeight", "lightship weight", "t", kSure},
    {"MainOperateArea", "main operating area (a code; what its values mean is not certain)", "",
     kUnsure},
    {"MaxAngleMorethan40",
     "not certain; by its name a flag that an angle (of the largest righting lever?) exceeds 40 "
     "degrees", "", kUnsure},
    {"MinimumDraughtAP", "minimum draught at the aft perpendicular", "m", kSure},
    {"MinimumDraughtFP", "minimum draught at the forward perpendicular", "m", kSure},
    {"MldDsipAtSD",
     "moulded displacement at SD (not certain whether the scantling or the summer draught)", "t",
     kUnsure},
    {"MouldedBreadth", "moulded breadth", "m", kSure},
    {"MouldedDepth", "moulded depth", "m", kSure},
    {"OuterPlaThick", "thickness of the outer shell plating", "mm", kSure},
    {"RudderStockFlag", "not certain; by its name a flag about the rudder stock", "", kUnsure},
    {"RuleLength", "rule length of the classification rules", "m", kSure},
    {"ScantlingDraught", "scantling draught", "m", kSure},
    {"SummerDeadweight", "deadweight at the summer load-line draught", "t", kSure},
    {"SummerLoadLDraught", "summer load-line draught", "m", kSure},
    {"WaterlineCoefficient_Tbal", "waterplane area coefficient at the ballast draught", "", kSure},
    {"WaterlineCoefficient_Tsc", "waterplane area coefficient at the scantling draught", "", kSure},
    {"Zf", "not certain; by its name a height or position Z of F", "", kUnsure},
}};
// clang-format on

consteval bool coversTheColumnTable() {
    // The array takes its length from the column table, so a surplus row does not compile. A
    // missing row leaves an empty entry at the end, with certain false and no description, which
    // the second test below rejects.
    for (size_t i = 0; i < kBasicDataColumns.size(); ++i) {
        // Comparing index by index catches swapped rows as well as misspelt names, since meaningOf
        // trusts the position alone.
        if (kMeanings[i].member != memberName(kBasicDataColumns[i])) return false;
        // The two sides must differ. BilgeKeel has certain false and the phrase found (true), so
        // it passes, as does LPP with true and false. A kSure row that says "not certain" gives
        // true and true, and a kUnsure row without the phrase gives false and false; both fail.
        if (kMeanings[i].certain ==
            (kMeanings[i].description.find("not certain") != std::string_view::npos))
            return false;
    }
    return true;
}
static_assert(coversTheColumnTable(),
              "each member of the column table has its meaning, in the same order, and a meaning "
              "marked uncertain says so");

}  // namespace

// The column must be a reference to an element of kBasicDataColumns itself, not to a copy, because
// its address gives the index. The result refers to static data and stays valid for the whole run.
const Meaning& meaningOf(const QuellarSpace::BasicDataColumn& column) {
    // The pointer difference counts elements, not bytes: the column at data() + 3 gives index 3,
    // the row of BallastDraught.
    return kMeanings[size_t(&column - kBasicDataColumns.data())];
}

}  // namespace grevik
