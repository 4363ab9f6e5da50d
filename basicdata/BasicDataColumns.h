// The column table of the basic-data record: for each of its 44 members, in declaration order,
// the column name under which the table "T_BasicData_1" stores it and its type code (1 integer,
// 3 real). This is the one place that ties members to columns; everything that converts the
// record walks this table.
//
// Immutable compile-time data that nobody owns or releases; safe to read from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "basicdata/BasicDataDAO.h"
#include "platform/RowRecord.h"

namespace QuellarSpace {

struct BasicDataColumn {
    std::string_view name;
    int32_t typeCode;
    // Exactly one is set, as the type code says.
    double BasicDataDAO::*real;
    int32_t BasicDataDAO::*integer;
};

namespace detail {
constexpr BasicDataColumn column(std::string_view name, double BasicDataDAO::*member) {
    return {name, RowRecord::kReal, member, nullptr};
}
constexpr BasicDataColumn column(std::string_view name, int32_t BasicDataDAO::*member) {
    return {name, RowRecord::kInteger, nullptr, member};
}
}  // namespace detail

inline constexpr std::string_view kBasicDataTable = "T_BasicData_1";

inline constexpr std::array<BasicDataColumn, 44> kBasicDataColumns = {{
    detail::column("CAWL_49", &BasicDataDAO::AWL),
    detail::column("CAdk_49", &BasicDataDAO::Adk),
    detail::column("CB1_49", &BasicDataDAO::B1),
    detail::column("CBallastDraught_1", &BasicDataDAO::BallastDraught),
    detail::column("CBilgeKeel_1", &BasicDataDAO::BilgeKeel),
    detail::column("CBlockCoefficient_1", &BasicDataDAO::BlockCoefficient),
    detail::column("CBlockCoefficient_Tbal_49", &BasicDataDAO::BlockCoefficient_Tbal),
    detail::column("CCalflag_8", &BasicDataDAO::Calflag),
    detail::column("CD1Distance_1", &BasicDataDAO::D1Distance),
    detail::column("CDeepestEquilibriumWaterline_49", &BasicDataDAO::DeepestEquilibriumWaterline),
    detail::column("CDesignDraught_1", &BasicDataDAO::DesignDraught),
    detail::column("CDesignDraughtDeadweight_1", &BasicDataDAO::DesignDraughtDeadweight),
    detail::column("CDesignDraughtDisplace_1", &BasicDataDAO::DesignDraughtDisplace),
    detail::column("CDesignSpeed_1", &BasicDataDAO::DesignSpeed),
    detail::column("CEmeBallDraught_1", &BasicDataDAO::EmeBallDraught),
    detail::column("CFPLLtoFPDistance_1", &BasicDataDAO::FPLLtoFPDistance),
    detail::column("CFPMinDraught_1", &BasicDataDAO::FPMinDraught),
    detail::column("CFPSlamDraughtEmpty_1", &BasicDataDAO::FPSlamDraughtEmpty),
    detail::column("CFPSlamDraughtFull_1", &BasicDataDAO::FPSlamDraughtFull),
    detail::column("CFreeboardType_1", &BasicDataDAO::FreeboardType),
    detail::column("CFreeboardlength_1", &BasicDataDAO::Freeboardlength),
    detail::column("CFullLoadDraught_1", &BasicDataDAO::FullLoadDraught),
    detail::column("CHeavyBallastDraught_1", &BasicDataDAO::HeavyBallastDraught),
    detail::column("CKeelthick_1", &BasicDataDAO::Keelthick),
    detail::column("CLPP_1", &BasicDataDAO::LPP),
    detail::column("CLWL_1", &BasicDataDAO::LWL),
    detail::column("CLengthOverall_1", &BasicDataDAO::LengthOverall),
    detail::column("CLightShipWeight_1", &BasicDataDAO::LightShipWeight),
    detail::column("CMainOperateArea_49", &BasicDataDAO::MainOperateArea),
    detail::column("CMaxAngleMorethan40_49", &BasicDataDAO::MaxAngleMorethan40),
    detail::column("CMinimumDraughtAP_49", &BasicDataDAO::MinimumDraughtAP),
    detail::column("CMinimumDraughtFP_49", &BasicDataDAO::MinimumDraughtFP),
    detail::column("CMldDsipAtSD_1", &BasicDataDAO::MldDsipAtSD),
    detail::column("CMouldedBreadth_1", &BasicDataDAO::MouldedBreadth),
    detail::column("CMouldedDepth_1", &BasicDataDAO::MouldedDepth),
    detail::column("COuterPlaThick_1", &BasicDataDAO::OuterPlaThick),
    detail::column("CRudderStockFlag_1", &BasicDataDAO::RudderStockFlag),
    detail::column("CRuleLength_1", &BasicDataDAO::RuleLength),
    detail::column("CScantlingDraught_1", &BasicDataDAO::ScantlingDraught),
    detail::column("CSummerDeadweight_1", &BasicDataDAO::SummerDeadweight),
    detail::column("CSummerLoadLDraught_7", &BasicDataDAO::SummerLoadLDraught),
    detail::column("CWaterlineCoefficient_Tbal_49", &BasicDataDAO::WaterlineCoefficient_Tbal),
    detail::column("CWaterlineCoefficient_Tsc_49", &BasicDataDAO::WaterlineCoefficient_Tsc),
    detail::column("CZf_49", &BasicDataDAO::Zf),
}};

// The member name of a column: its name without the leading "C" and the trailing "_<number>".
constexpr std::string_view memberName(const BasicDataColumn& column) {
    std::string_view name = column.name.substr(1);
    return name.substr(0, name.rfind('_'));
}

namespace detail {
// Each row holds one member, of the type its code says; names and members are each used once;
// the rows stand in byte order of their member names, as the members are declared; and six
// members are integers.
constexpr bool columnTableIsWellFormed() {
    int integers = 0;
    for (size_t i = 0; i < kBasicDataColumns.size(); ++i) {
        const BasicDataColumn& row = kBasicDataColumns[i];
        if ((row.real == nullptr) == (row.integer == nullptr)) return false;
        if (row.typeCode != (row.real ? RowRecord::kReal : RowRecord::kInteger)) return false;
        if (row.name.size() < 4 || row.name[0] != 'C') return false;
        integers += row.integer != nullptr;
        if (i > 0 && !(memberName(kBasicDataColumns[i - 1]) < memberName(row))) return false;
        for (size_t j = 0; j < i; ++j) {
            const BasicDataColumn& before = kBasicDataColumns[j];
            if (before.name == row.name) return false;
            if (row.real ? before.real == row.real : before.integer == row.integer) return false;
        }
    }
    return integers == 6;
}
}  // namespace detail

static_assert(detail::columnTableIsWellFormed());

}  // namespace QuellarSpace
