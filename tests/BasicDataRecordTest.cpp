// The basic-data record as a data object. The column table checks itself where it is defined
// (basicdata/BasicDataColumns.h); the mapper tests hold it against a copy written out by hand.
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "basicdata/BasicDataDAO.h"
#include "tests/BasicDataRows.h"

namespace QuellarSpace {
namespace {

void expectAllZero(const BasicDataDAO& data) {
    for (const testrows::Row& column : testrows::kRows) {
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

}  // namespace
}  // namespace QuellarSpace
