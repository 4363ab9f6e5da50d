// The basic-data record as a data object, and its column table.
#include <cmath>
#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "basicdata/BasicDataColumns.h"
#include "basicdata/BasicDataDAO.h"

namespace QuellarSpace {
namespace {

void expectAllZero(const BasicDataDAO& data) {
    for (const BasicDataColumn& column : kBasicDataColumns) {
        if (column.real) {
            EXPECT_EQ(data.*column.real, 0.0) << column.name;
            EXPECT_FALSE(std::signbit(data.*column.real)) << column.name;
        } else {
            EXPECT_EQ(data.*column.integer, 0) << column.name;
        }
    }
    EXPECT_EQ(data.ID, 0);
}

TEST(BasicDataRecord, NewObjectsHoldZeroInEveryMember) {
    expectAllZero(BasicDataDAO());
    std::unique_ptr<DAO> made(BasicDataDAO::createObject());
    auto* data = dynamic_cast<BasicDataDAO*>(made.get());
    ASSERT_NE(data, nullptr);
    expectAllZero(*data);
    EXPECT_EQ(made->GetDAOClassName(), "BasicDataDAO");
    EXPECT_NE(made->getIDM(), nullptr);
    EXPECT_EQ(made->getIDM(), subDBDAO().getIDM());
}

TEST(BasicDataRecord, ColumnTableTiesEachMemberToOneColumn) {
    ASSERT_EQ(kBasicDataColumns.size(), 44u);
    std::set<std::string_view> names, members;
    std::set<const void*> addresses;
    BasicDataDAO data;
    int integers = 0;
    std::string_view previous;
    for (const BasicDataColumn& column : kBasicDataColumns) {
        ASSERT_TRUE((column.real == nullptr) != (column.integer == nullptr)) << column.name;
        EXPECT_EQ(column.typeCode, column.real ? RowRecord::kReal : RowRecord::kInteger);
        integers += column.integer != nullptr;
        names.insert(column.name);
        members.insert(memberName(column));
        addresses.insert(column.real ? static_cast<const void*>(&(data.*column.real))
                                     : static_cast<const void*>(&(data.*column.integer)));
        // Rows stand in byte order of their member names.
        EXPECT_LT(previous, memberName(column));
        previous = memberName(column);
    }
    EXPECT_EQ(integers, 6);
    EXPECT_EQ(names.size(), 44u);
    EXPECT_EQ(members.size(), 44u);
    EXPECT_EQ(addresses.size(), 44u);
}

TEST(BasicDataRecord, ColumnNamesFollowTheStoredNames) {
    struct Row {
        size_t index;
        std::string_view name, member;
        int32_t type;
    };
    for (const Row& row :
         {Row{0, "CAWL_49", "AWL", 3}, Row{4, "CBilgeKeel_1", "BilgeKeel", 1},
          Row{6, "CBlockCoefficient_Tbal_49", "BlockCoefficient_Tbal", 3},
          Row{7, "CCalflag_8", "Calflag", 1}, Row{20, "CFreeboardlength_1", "Freeboardlength", 3},
          Row{24, "CLPP_1", "LPP", 3}, Row{28, "CMainOperateArea_49", "MainOperateArea", 1},
          Row{40, "CSummerLoadLDraught_7", "SummerLoadLDraught", 3}, Row{43, "CZf_49", "Zf", 3}}) {
        const BasicDataColumn& column = kBasicDataColumns[row.index];
        EXPECT_EQ(column.name, row.name);
        EXPECT_EQ(memberName(column), row.member);
        EXPECT_EQ(column.typeCode, row.type);
    }
    BasicDataDAO data;
    EXPECT_EQ(&(data.*kBasicDataColumns[24].real), &data.LPP);
    EXPECT_EQ(&(data.*kBasicDataColumns[36].integer), &data.RudderStockFlag);
}

}  // namespace
}  // namespace QuellarSpace
