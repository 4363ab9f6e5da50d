// The 44 columns of the table "T_BasicData_1" written out by hand, each with its type code and
// its member, so that the tests can hold the library's column table against a second copy: a
// swapped binding, a misspelt name or a wrong type code in either shows as a difference.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "basicdata/BasicDataDAO.h"

namespace QuellarSpace::testrows {

// Ties a column name and type code to a member of BasicDataDAO through member pointers, so that
// one loop can set or check the whole record. A test looks at which of the two pointers is set,
// then applies it to an object, as in data.*row.real, and compares the member with a zero, a
// number or a text. The table is constant and shared by the test files that include it, and
// nothing in it is taken from the library's own column table, because a copy derived from there
// would repeat its mistakes.
struct Row {
    std::string_view name;
    // Goes with the pointer that is set: 3 for a real member, 1 for an integer one.
    int32_t typeCode;
    // Exactly one is set.
    double BasicDataDAO::*real;
    // Tests branch on the real pointer alone and use this one whenever that is null, so an entry
    // with neither set would make them go through a null member pointer.
    int32_t BasicDataDAO::*integer;
};

// The position matters: entry i is the column that toRecord must write to slot i, so "CLPP_1",
// entry 24, is expected in slot 24. The entries follow the member names in ASCII order, capitals
// before small letters, which is why AWL precedes Adk. The size has to change together with the
// entries: too many do not compile, but too few leave empty rows at the end with both pointers
// null. The mapper tests also spell out 44 and 43 as numbers.
inline const std::array<Row, 44> kRows = {{
    {"CAWL_49", 3, &BasicDataDAO::AWL, nullptr},
    {"CAdk_49", 3, &BasicDataDAO::Adk, nullptr},
    {"CB1_49", 3, &BasicDataDAO::B1, nullptr},
    {"CBallastDraught_1", 3, &BasicDataDAO::BallastDraught, nullptr},
    {"CBilgeKeel_1", 1, nullptr, &BasicDataDAO::BilgeKeel},
    {"CBlockCoefficient_1", 3, &BasicDataDAO::BlockCoefficient, nullptr},
    {"CBlockCoefficient_Tbal_49", 3, &BasicDataDAO::BlockCoefficient_Tbal, nullptr},
    {"CCalflag_8", 1, nullptr, &BasicDataDAO::Calflag},
    {"CD1Distance_1", 3, &BasicDataDAO::D1Distance, nullptr},
    {"CDeepestEquilibriumWaterline_49", 3, &BasicDataDAO::DeepestEquilibriumWaterline, nullptr},
    {"CDesignDraught_1", 3, &BasicDataDAO::DesignDraught, nullptr},
    {"CDesignDraughtDeadweight_1", 3, &BasicDataDAO::DesignDraughtDeadweight, nullptr},
    {"CDesignDraughtDisplace_1", 3, &BasicDataDAO::DesignDraughtDisplace, nullptr},
    {"CDesignSpeed_1", 3, &BasicDataDAO::DesignSpeed, nullptr},
    {"CEmeBallDraught_1", 3, &BasicDataDAO::EmeBallDraught, nullptr},
    {"CFPLLtoFPDistance_1", 3, &BasicDataDAO::FPLLtoFPDistance, nullptr},
    {"CFPMinDraught_1", 3, &BasicDataDAO::FPMinDraught, nullptr},
    {"CFPSlamDraughtEmpty_1", 3, &BasicDataDAO::FPSlamDraughtEmpty, nullptr},
    {"CFPSlamDraughtFull_1", 3, &BasicDataDAO::FPSlamDraughtFull, nullptr},
    {"CFreeboardType_1", 1, nullptr, &BasicDataDAO::FreeboardType},
    {"CFreeboardlength_1", 3, &BasicDataDAO::Freeboardlength, nullptr},
    {"CFullLoadDraught_1", 3, &BasicDataDAO::FullLoadDraught, nullptr},
    {"CHeavyBallastDraught_1", 3, &BasicDataDAO::HeavyBallastDraught, nullptr},
    {"CKeelthick_1", 3, &BasicDataDAO::Keelthick, nullptr},
    {"CLPP_1", 3, &BasicDataDAO::LPP, nullptr},
    {"CLWL_1", 3, &BasicDataDAO::LWL, nullptr},
    {"CLengthOverall_1", 3, &BasicDataDAO::LengthOverall, nullptr},
    {"CLightShipWeight_1", 3, &BasicDataDAO::LightShipWeight, nullptr},
    {"CMainOperateArea_49", 1, nullptr, &BasicDataDAO::MainOperateArea},
    {"CMaxAngleMorethan40_49", 1, nullptr, &BasicDataDAO::MaxAngleMorethan40},
    {"CMinimumDraughtAP_49", 3, &BasicDataDAO::MinimumDraughtAP, nullptr},
    {"CMinimumDraughtFP_49", 3, &BasicDataDAO::MinimumDraughtFP, nullptr},
    {"CMldDsipAtSD_1", 3, &BasicDataDAO::MldDsipAtSD, nullptr},
    {"CMouldedBreadth_1", 3, &BasicDataDAO::MouldedBreadth, nullptr},
    {"CMouldedDepth_1", 3, &BasicDataDAO::MouldedDepth, nullptr},
    {"COuterPlaThick_1", 3, &BasicDataDAO::OuterPlaThick, nullptr},
    {"CRudderStockFlag_1", 1, nullptr, &BasicDataDAO::RudderStockFlag},
    {"CRuleLength_1", 3, &BasicDataDAO::RuleLength, nullptr},
    {"CScantlingDraught_1", 3, &BasicDataDAO::ScantlingDraught, nullptr},
    {"CSummerDeadweight_1", 3, &BasicDataDAO::SummerDeadweight, nullptr},
    {"CSummerLoadLDraught_7", 3, &BasicDataDAO::SummerLoadLDraught, nullptr},
    {"CWaterlineCoefficient_Tbal_49", 3, &BasicDataDAO::WaterlineCoefficient_Tbal, nullptr},
    {"CWaterlineCoefficient_Tsc_49", 3, &BasicDataDAO::WaterlineCoefficient_Tsc, nullptr},
    {"CZf_49", 3, &BasicDataDAO::Zf, nullptr},
}};

}  // namespace QuellarSpace::testrows
