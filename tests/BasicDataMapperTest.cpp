// Row mapping of the basic-data record, on row records built by hand.
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "basicdata/BasicDataDAO.h"
#include "basicdata/BasicDataMapper.h"
#include "stringhelper/StringHelper.h"
#include "tests/BasicDataRows.h"

namespace QuellarSpace {
namespace {

using testrows::kRows;

// Runs one mapper in both directions over row records held in memory: toRecord spreads a data
// object over the slots of a RowRecord, and fromRecord builds a new object from such slots. The
// expected names, type codes and members come from testrows::kRows, whose index is also the slot
// in which toRecord must put a column. The fixture owns the mapper and a record, and gtest builds
// a new fixture for each test, so what one test leaves in the record never reaches the next.
class MapperTest : public ::testing::Test {
protected:
    // The temporary object dies at the end of this initializer, so the mapper must work without
    // the object that made it. The static_cast checks nothing: it holds only while createMapper
    // makes a BasicDataMapper.
    MapperTest() : mapper_(static_cast<BasicDataMapper*>(BasicDataDAO().createMapper())) {}

    // Passes ownership of the object made by fromRecord to the caller. The check is an EXPECT
    // because gtest's fatal ASSERT can only be used in a function that returns void.
    std::unique_ptr<BasicDataDAO> read(RowRecord& record) {
        DAO* made = mapper_->fromRecord(record);
        auto* data = dynamic_cast<BasicDataDAO*>(made);
        EXPECT_NE(data, nullptr);
        return std::unique_ptr<BasicDataDAO>(data);
    }

    std::unique_ptr<BasicDataMapper> mapper_;
    // Tests count on the untouched slots of a new record having empty names.
    RowRecord record_;
};

TEST_F(MapperTest, CreateMapperGivesIndependentMappersOfTheTable) {
    std::unique_ptr<BasicDataMapper> other(
        static_cast<BasicDataMapper*>(BasicDataDAO().createMapper()));
    // Both mappers are alive here, so equal addresses could only mean one shared object.
    EXPECT_NE(other.get(), mapper_.get());
    EXPECT_EQ(mapper_->tableName, "T_BasicData_1");
    EXPECT_EQ(other->tableName, "T_BasicData_1");
}

// Each member alone travels under its own column and type code and comes back into itself.
TEST_F(MapperTest, EachMemberHasItsOwnColumn) {
    // The record is not cleared between rounds, so toRecord has to rewrite all 44 slots, zeros
    // included; a skipped slot would still show the value of the round before.
    for (size_t i = 0; i < kRows.size(); ++i) {
        const testrows::Row& row = kRows[i];
        BasicDataDAO data;
        std::string text;
        if (row.real) {
            // The value differs for each column, and a quarter is exact in binary, so the text is
            // exact too: column 2 gets 102.25 and "102.25".
            data.*row.real = 100.25 + double(i);
            text = std::to_string(100 + i) + ".25";
        } else {
            data.*row.integer = -1000 - int32_t(i);
            text = "-" + std::to_string(1000 + i);
        }
        ASSERT_EQ(mapper_->toRecord(record_, &data), 0);
        EXPECT_EQ(record_.colName[i], row.name) << i;
        EXPECT_EQ(record_.colType[i], row.typeCode) << row.name;
        EXPECT_EQ(record_.colValue[i], text) << row.name;
        for (size_t other = 0; other < kRows.size(); ++other) {
            if (other == i) continue;
            EXPECT_EQ(record_.colValue[other], "0") << row.name << " " << other;
        }

        // Only a name and a value are set, with no type code and no count, so reading has to
        // manage with these two.
        RowRecord alone;
        alone.colName[0] = row.name;
        alone.colValue[0] = text;
        auto back = read(alone);
        for (const testrows::Row& each : kRows) {
            if (each.real) {
                // Comparing addresses singles out the one member that may hold the value; a value
                // that also landed in a second member fails here.
                EXPECT_EQ(back.get()->*each.real, &each == &row ? data.*row.real : 0.0)
                    << row.name << " into " << each.name;
            } else {
                EXPECT_EQ(back.get()->*each.integer, &each == &row ? data.*row.integer : 0)
                    << row.name << " into " << each.name;
            }
        }
    }
}

TEST_F(MapperTest, ToRecordWritesTheColumnTableInOrder) {
    BasicDataDAO data;
    // Set to a nonzero value so that the checks below can tell that the identifier does not travel
    // with the columns.
    data.ID = 12;
    data.LPP = 123.45;
    data.MainOperateArea = -2;
    data.AWL = 1.0 / 3;
    ASSERT_EQ(mapper_->toRecord(record_, &data), 0);
    EXPECT_EQ(record_.tableName, "T_BasicData_1");
    EXPECT_EQ(record_.colCount, 44);
    struct Slot {
        int index;
        const char *name, *value;
        int32_t type;
    };
    for (const Slot& slot :
         {Slot{0, "CAWL_49", "0.333333333333333", 3}, Slot{4, "CBilgeKeel_1", "0", 1},
          Slot{24, "CLPP_1", "123.45", 3}, Slot{28, "CMainOperateArea_49", "-2", 1},
          Slot{43, "CZf_49", "0", 3}}) {
        EXPECT_EQ(record_.colName[slot.index], slot.name);
        EXPECT_EQ(record_.colType[slot.index], slot.type);
        EXPECT_EQ(record_.colValue[slot.index], slot.value);
    }
    for (int i = 0; i < RowRecord::kCapacity; ++i) EXPECT_NE(record_.colName[i], "id");

    // The 15-digit text, not one third, comes back; no "id" was written, so ID reads 0.
    auto back = read(record_);
    EXPECT_EQ(back->AWL, 0.333333333333333);
    EXPECT_EQ(back->LPP, 123.45);
    EXPECT_EQ(back->MainOperateArea, -2);
    EXPECT_EQ(back->ID, 0);
}

TEST_F(MapperTest, ToRecordLeavesTheRestOfTheRecordAlone) {
    // Fifty old slots are more than the 44 that toRecord writes, so slots 44 to 49 show whether it
    // touches anything behind its own columns.
    for (int i = 0; i < 50; ++i) {
        record_.colName[i] = "old" + std::to_string(i);
        record_.colType[i] = 7;
        record_.colValue[i] = "v" + std::to_string(i);
    }
    record_.colCount = 50;
    BasicDataDAO data;
    ASSERT_EQ(mapper_->toRecord(record_, &data), 0);
    // The count drops from 50 to 44, so the old slots keep their contents but lie beyond it.
    EXPECT_EQ(record_.colCount, 44);
    EXPECT_EQ(record_.colName[43], "CZf_49");
    for (int i = 44; i < 50; ++i) {
        EXPECT_EQ(record_.colName[i], "old" + std::to_string(i));
        EXPECT_EQ(record_.colType[i], 7);
        EXPECT_EQ(record_.colValue[i], "v" + std::to_string(i));
    }
}

TEST_F(MapperTest, ToRecordRefusesNullAndForeignObjects) {
    record_.tableName = "kept";
    record_.colName[0] = "x";
    record_.colValue[0] = "y";
    record_.colCount = 1;
    // A valid data object of another class, so only a check of the class at run time can refuse
    // it.
    subDBDAO foreign;
    for (DAO* object : {static_cast<DAO*>(nullptr), static_cast<DAO*>(&foreign)}) {
        // The same record serves both rounds and is never reset, so a refusal has to come before
        // the first write.
        EXPECT_EQ(mapper_->toRecord(record_, object), 1);
        EXPECT_EQ(record_.tableName, "kept");
        EXPECT_EQ(record_.colName[0], "x");
        EXPECT_EQ(record_.colValue[0], "y");
        EXPECT_EQ(record_.colName[1], "");
        EXPECT_EQ(record_.colCount, 1);
    }
}

TEST_F(MapperTest, FromRecordFindsColumnsInAnySlot) {
    // The 44 columns in reverse order behind "id", spread to the far end of the record.
    record_.colName[0] = "id";
    record_.colValue[0] = "17";
    for (size_t i = 0; i < kRows.size(); ++i) {
        const testrows::Row& column = kRows[43 - i];
        // With i = 0, "CZf_49" lands in slot 79 with "1"; with i = 43, "CAWL_49" lands in slot 36
        // with "44". Slots 1 to 35 stay empty, so a search that stopped at the first gap would
        // find only "id".
        record_.colName[79 - i] = column.name;
        record_.colValue[79 - i] = std::to_string(i + 1);
    }
    record_.colCount = 1;  // the count plays no part in reading
    auto data = read(record_);
    EXPECT_EQ(data->ID, 17);
    for (size_t i = 0; i < kRows.size(); ++i) {
        const testrows::Row& column = kRows[43 - i];
        if (column.real) {
            EXPECT_EQ(data.get()->*column.real, double(i + 1)) << column.name;
        } else {
            EXPECT_EQ(data.get()->*column.integer, int32_t(i + 1)) << column.name;
        }
    }
}

TEST_F(MapperTest, FromRecordMatchesNamesExactlyAndParsesByMemberType) {
    struct Slot {
        const char *name, *value;
        int32_t type;
    };
    // Some type codes contradict the member on purpose: "3.7" comes as a real for an integer
    // member, " 14.5knots" as an integer for a real one.
    const Slot slots[] = {{"CLPP_1", "10", 3},
                          {"clpp_1", "30", 3},
                          {"CLPP_1 ", "40", 3},
                          {"CBilgeKeel_1", "3.7", 3},
                          {"CLWL_1", "abc", 3},
                          {"CLPP_1", "20", 3},
                          {"CDesignSpeed_1", " 14.5knots", 1},
                          {"CUnknown_1", "5", 1},
                          {"CCalflag_8", "-9", 1}};
    int i = 0;
    for (const Slot& slot : slots) {
        record_.colName[i] = slot.name;
        record_.colValue[i] = slot.value;
        record_.colType[i++] = slot.type;
    }
    auto data = read(record_);
    EXPECT_EQ(data->LPP, 10.0);  // lower slot wins; other spellings are other columns
    // The fraction is cut off, not rounded to 4.
    EXPECT_EQ(data->BilgeKeel, 3);
    EXPECT_EQ(data->LWL, 0.0);
    EXPECT_EQ(data->DesignSpeed, 14.5);
    EXPECT_EQ(data->Calflag, -9);
    EXPECT_EQ(data->ID, 0);
    EXPECT_EQ(data->AWL, 0.0);
}

// The value text of the lowest slot named `name`, over all 80 slots; the empty text when none is.
std::string lowestSlotValue(const RowRecord& record, std::string_view name) {
    for (int slot = 0; slot < RowRecord::kCapacity; ++slot) {
        if (record.colName[slot] == name) return record.colValue[slot];
    }
    return std::string();
}

// The fixed seed makes a failing round come back on the next run.
TEST_F(MapperTest, FromRecordReadsTheLowestSlotOfEachName) {
    // Records shuffled at random: names of the table, "id", near misses and gaps, some twice.
    std::mt19937 random(2024);
    std::vector<std::string> names{"id", "ID", "", "CLPP_1 ", "clpp_1", "CZf_4"};
    for (const testrows::Row& row : kRows) names.emplace_back(row.name);
    // Both bounds are inclusive, hence the minus one. Eighty draws from 50 names must repeat some,
    // and a given name is absent from about one record in five.
    std::uniform_int_distribution<size_t> pick(0, names.size() - 1);
    for (int round = 0; round < 300; ++round) {
        RowRecord record;
        for (int slot = 0; slot < RowRecord::kCapacity; ++slot) {
            record.colName[slot] = names[pick(random)];
            // Slots stay below 100, so no two values in the whole test are equal and a wrong slot
            // always shows. Round 2, slot 5 gives "205.5", which an integer member reads as 205.
            record.colValue[slot] = std::to_string(round * 100 + slot) + ".5";
        }
        auto data = read(record);
        EXPECT_EQ(data->ID, StringHelper::string2int(lowestSlotValue(record, "id")));
        for (const testrows::Row& row : kRows) {
            const std::string text = lowestSlotValue(record, row.name);
            if (row.real) {
                // ASSERT ends the test at the first mismatch instead of repeating it over 300
                // rounds.
                ASSERT_EQ(data.get()->*row.real, StringHelper::stringTodouble(text)) << row.name;
            } else {
                ASSERT_EQ(data.get()->*row.integer, StringHelper::string2int(text)) << row.name;
            }
        }
    }
}

TEST_F(MapperTest, FullRecordRoundTripsThroughTexts) {
    BasicDataDAO data;
    int n = 0;
    for (const testrows::Row& column : kRows) {
        ++n;
        if (column.real) {
            // Multiples of a quarter this small survive the 15-digit text exactly, so the
            // comparison below can demand equality. The values run from -18.75 at n = 1 to 35 at n
            // = 44.
            data.*column.real = n * 1.25 - 20;
        } else {
            // Stays far inside int32_t: even n = 44 would give only -44000132.
            data.*column.integer = n * -1000003;
        }
    }
    ASSERT_EQ(mapper_->toRecord(record_, &data), 0);
    auto back = read(record_);
    for (const testrows::Row& column : kRows) {
        if (column.real) {
            EXPECT_EQ(back.get()->*column.real, data.*column.real) << column.name;
        } else {
            EXPECT_EQ(back.get()->*column.integer, data.*column.integer) << column.name;
        }
    }
}

}  // namespace
}  // namespace QuellarSpace
