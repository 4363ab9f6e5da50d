// Finding and saving the basic-data record end to end, on each engine.
#include <sqlite3.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "basicdata/BasicDataColumns.h"
#include "basicdata/BasicDataDAO.h"
#include "platform/DataStore.h"
#include "platform/subDBMapper.h"
#include "stringhelper/StringHelper.h"
#include "tests/HostLocale.h"
#include "tests/TempStoreTest.h"

namespace QuellarSpace {

// A data class that the tests register under the key "BasicDataDAO", standing for a platform
// that hands out objects of the wrong class, throws, or hands back an object it was not given.
class StrayDAO : public subDBDAO {
public:
    StrayDAO() { ++alive; }
    ~StrayDAO() override { --alive; }
    static DAO* createObject() { return new StrayDAO; }
    Mapper* createMapper() override;

    static inline int alive = 0;
    static inline bool throwOnRead = false;
    static inline DAO* handBack = nullptr;  // when set, reading hands out this object
};

namespace {

class StrayMapper : public subDBMapper {
public:
    StrayMapper() { tableName = "T_Stray"; }
    int32_t toRecord(RowRecord& record, DAO*) override {
        record.tableName = tableName;
        record.colCount = 0;
        return 0;
    }
    DAO* fromRecord(RowRecord&) override {
        if (StrayDAO::throwOnRead) throw std::runtime_error("platform failure");
        if (StrayDAO::handBack) return StrayDAO::handBack;
        return new StrayDAO;
    }
};

}  // namespace

Mapper* StrayDAO::createMapper() { return new StrayMapper; }

namespace {

class BasicDataStoreTest : public TempStoreTest {
protected:
    void TearDown() override {
        DataStore::registerFactory("BasicDataDAO", nullptr);
        StrayDAO::throwOnRead = false;
        StrayDAO::handBack = nullptr;
        TempStoreTest::TearDown();
    }

    // Stores a record under `id` through the platform's own save, bypassing BasicDataDAO::save.
    void storeDirectly(int32_t id, double lpp) {
        BasicDataDAO data;
        data.ID = id;
        data.LPP = lpp;
        ASSERT_EQ(data.DAO::save(0).code, 0);
    }
};

void fill(BasicDataDAO& data, double base) {
    int n = 0;
    for (const BasicDataColumn& column : kBasicDataColumns) {
        ++n;
        if (column.real) {
            data.*column.real = base / n;
        } else {
            data.*column.integer = int32_t(base) * n;
        }
    }
}

// Save keeps one record: it takes over the identifier of the record stored before (the lowest,
// when another program stored two), whatever the object's own identifier and argument.
TEST_P(BasicDataStoreTest, SaveTakesOverTheStoredRecord) {
    constexpr int32_t kNew = -1;  // the identifier that the platform gives a new row
    struct Case {
        std::vector<int32_t> storedBefore;  // each row's LPP is ten times its identifier
        int32_t id;
        int flag;
        int32_t idAfter;
        std::vector<std::vector<double>> rowsAfter;  // identifier and LPP, by identifier
    };
    const Case cases[] = {
        {{}, 0, 0, kNew, {{kNew, 1.5}}}, {{}, 42, 0, 42, {{42, 1.5}}},
        {{}, 42, 1, 42, {{42, 1.5}}},    {{7}, 0, 0, 7, {{7, 1.5}}},
        {{7}, 3, 0, 7, {{7, 1.5}}},      {{7}, 7, 1, 7, {{7, 1.5}}},
        {{7}, 0, -1, 7, {{7, 1.5}}},     {{9, 4}, 0, 0, 4, {{4, 1.5}, {9, 90}}},
    };
    for (const Case& c : cases) {
        const std::string context = "stored " + std::to_string(c.storedBefore.size()) + ", id " +
                                    std::to_string(c.id) + ", flag " + std::to_string(c.flag);
        if (&c != cases) execute("DELETE FROM \"T_BasicData_1\"");  // the first save makes it
        for (int32_t id : c.storedBefore) storeDirectly(id, 10.0 * id);
        BasicDataDAO data;
        data.ID = c.id;
        data.LPP = 1.5;
        const ResultMsg saved = data.save(c.flag);
        ASSERT_EQ(saved.code, 0) << context << ": " << saved.message;
        auto after = numbers("SELECT \"id\", \"CLPP_1\" FROM \"T_BasicData_1\" ORDER BY 1");
        std::vector<std::vector<double>> expected = c.rowsAfter;
        if (c.idAfter == kNew) {
            EXPECT_GT(data.ID, 0) << context;
            expected[0][0] = data.ID;
        } else {
            EXPECT_EQ(data.ID, c.idAfter) << context;
        }
        EXPECT_EQ(after, expected) << context;
    }
}

TEST_P(BasicDataStoreTest, SavedValuesAreStoredAndFoundAgain) {
    BasicDataDAO data;
    fill(data, 7.0);
    ASSERT_EQ(data.save(0).code, 0);
    // The row holds "id" and then each member, as the value of its 15-digit text.
    auto stored = rows("SELECT * FROM \"T_BasicData_1\"");
    ASSERT_EQ(stored.size(), 1u);
    ASSERT_EQ(stored[0].size(), 45u);
    EXPECT_EQ(stored[0][0], std::to_string(data.ID));
    for (size_t i = 0; i < kBasicDataColumns.size(); ++i) {
        const BasicDataColumn& column = kBasicDataColumns[i];
        const std::string& text = stored[0][i + 1];
        if (column.real) {
            EXPECT_EQ(std::stod(text), std::stod(StringHelper::doubleTostring(data.*column.real)))
                << column.name;
        } else {
            EXPECT_EQ(text, std::to_string(data.*column.integer)) << column.name;
        }
    }

    BasicDataDAO* found = nullptr;
    ASSERT_EQ(BasicDataDAO::FindByID(data.ID, found).code, 0);
    ASSERT_NE(found, nullptr);
    std::unique_ptr<BasicDataDAO> owned(found);
    EXPECT_EQ(found->ID, data.ID);
    for (const BasicDataColumn& column : kBasicDataColumns) {
        if (column.real) {
            EXPECT_EQ(found->*column.real, StringHelper::stringTodouble(
                                               StringHelper::doubleTostring(data.*column.real)));
        } else {
            EXPECT_EQ(found->*column.integer, data.*column.integer);
        }
    }
}

TEST_P(BasicDataStoreTest, FindersLeaveTheCallersPointerWhenNothingIsStored) {
    BasicDataDAO mine;
    BasicDataDAO* pointer = &mine;
    EXPECT_EQ(BasicDataDAO::FindAll(pointer).code, 0);
    EXPECT_EQ(pointer, &mine);
    EXPECT_EQ(BasicDataDAO::FindByID(3, pointer).code, 0);
    EXPECT_EQ(pointer, &mine);

    storeDirectly(5, 1.0);
    BasicDataDAO* missing = nullptr;
    EXPECT_EQ(BasicDataDAO::FindByID(6, missing).code, 0);
    EXPECT_EQ(missing, nullptr);
}

// The texts that the record writes for extreme reals, on both engines: a text beyond a double's
// range (the 15 digits of DBL_MAX round up) is refused with the column's name and nothing is
// stored, never an infinity; every other text reads back as the value it spells.
TEST_P(BasicDataStoreTest, ExtremeRealsAreStoredAsTheirTextsSayOrRefused) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        bool refused;
    };
    const Case cases[] = {
        {std::numeric_limits<double>::max(), true},
        {-std::numeric_limits<double>::max(), true},
        {std::numeric_limits<double>::min(), false},
        {std::numeric_limits<double>::denorm_min(), false},
        {-0.0, false},
        {std::numeric_limits<double>::quiet_NaN(), false},
        {inf, false},
        {-inf, false},
    };
    for (const Case& c : cases) {
        const std::string text = StringHelper::doubleTostring(c.value);
        SCOPED_TRACE(text);
        execute("DROP TABLE IF EXISTS \"T_BasicData_1\"");
        BasicDataDAO data;
        data.LPP = c.value;
        data.BilgeKeel = 3;
        ResultMsg saved = data.save(0);
        if (c.refused) {
            EXPECT_EQ(saved.code, DataStore::kRecordRefused);
            EXPECT_NE(saved.message.find("CLPP_1"), std::string::npos) << saved.message;
            EXPECT_NE(saved.message.find("out of the range of a real"), std::string::npos)
                << saved.message;
            BasicDataDAO* found = nullptr;
            EXPECT_EQ(BasicDataDAO::FindAll(found).code, 0);
            EXPECT_EQ(found, nullptr);
            delete found;
            continue;
        }
        ASSERT_EQ(saved.code, 0) << saved.message;
        BasicDataDAO* found = nullptr;
        ASSERT_EQ(BasicDataDAO::FindByID(data.ID, found).code, 0);
        ASSERT_NE(found, nullptr);
        std::unique_ptr<BasicDataDAO> owned(found);
        const double expected = StringHelper::stringTodouble(text);
        if (std::isnan(expected)) {
            EXPECT_TRUE(std::isnan(found->LPP)) << found->LPP;
        } else {
            EXPECT_EQ(std::bit_cast<uint64_t>(found->LPP), std::bit_cast<uint64_t>(expected))
                << found->LPP;
        }
        EXPECT_EQ(found->BilgeKeel, 3);
    }
}

// Tables that another program made with SQL, as each engine spells it: what the finders hand
// out, what the store counts, and what a save may write, the same on both engines.
TEST_P(BasicDataStoreTest, TablesMadeWithSqlGiveTheSameOutcomeOnBothEngines) {
    struct Case {
        const char* what;
        std::string sql;
        int32_t count;      // records the store counts
        int32_t firstId;    // the record FindAll hands out
        double lpp;         // its LPP
        int32_t saveCode;   // what BasicDataDAO::save gives
        const char* saved;  // in the message of a refused save
    };
    const bool pg = onServer();
    const std::string real = pg ? " double precision" : " REAL";
    const std::string table = "CREATE TABLE \"T_BasicData_1\" (\"id\" integer PRIMARY KEY, ";
    const Case cases[] = {
        {"two records",
         table + "\"CLPP_1\"" + real + "); INSERT INTO \"T_BasicData_1\" VALUES (5, 50), (2, 20)",
         2, 2, 20, 0, ""},
        {"a generated column",
         table + "\"CLPP_1\"" + real + " GENERATED ALWAYS AS (42.0) STORED, \"CLWL_1\"" + real +
             "); INSERT INTO \"T_BasicData_1\" (\"id\", \"CLWL_1\") VALUES (1, 7)",
         1, 1, 42, DataStore::kRecordRefused, "the database computes its value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        execute("DROP TABLE IF EXISTS \"T_BasicData_1\"; " + c.sql);
        int32_t count = -1;
        ASSERT_EQ(DataStore::countRecords("BasicDataDAO", count).code, 0);
        EXPECT_EQ(count, c.count);
        BasicDataDAO* found = nullptr;
        ASSERT_EQ(BasicDataDAO::FindAll(found).code, 0);
        ASSERT_NE(found, nullptr);
        std::unique_ptr<BasicDataDAO> owned(found);
        EXPECT_EQ(found->ID, c.firstId);
        EXPECT_EQ(found->LPP, c.lpp);

        const auto before = rows("SELECT * FROM \"T_BasicData_1\" ORDER BY 1");
        ResultMsg saved = found->save(0);
        EXPECT_EQ(saved.code, c.saveCode) << saved.message;
        EXPECT_NE(saved.message.find(c.saved), std::string::npos) << saved.message;
        if (c.saveCode != 0) {
            EXPECT_NE(saved.message.find("CLPP_1"), std::string::npos) << saved.message;
            EXPECT_EQ(rows("SELECT * FROM \"T_BasicData_1\" ORDER BY 1"), before);
        }
    }
}

// A role whose search path puts another schema first finds the record where PostgreSQL finds
// the table, and a save changes that table rather than making a second one.
TEST_P(BasicDataStoreTest, TheRecordIsFoundAlongTheSearchPath) {
    if (!onServer()) GTEST_SKIP() << "SQLite has no schemas to search: a name means one table";
    storeDirectly(3, 30.0);
    execute("CREATE SCHEMA other");
    ASSERT_EQ(DataStore::open(target_ + " options='-c search_path=other,public'").code, 0);
    BasicDataDAO* found = nullptr;
    ASSERT_EQ(BasicDataDAO::FindAll(found).code, 0);
    ASSERT_NE(found, nullptr);
    std::unique_ptr<BasicDataDAO> owned(found);
    EXPECT_EQ(found->ID, 3);
    found->LPP = 31.0;
    ASSERT_EQ(found->save(0).code, 0);
    EXPECT_EQ(rows("SELECT count(*) FROM pg_tables WHERE tablename = 'T_BasicData_1'"),
              (std::vector<std::vector<std::string>>{{"1"}}));
    EXPECT_EQ(numbers("SELECT \"id\", \"CLPP_1\" FROM public.\"T_BasicData_1\""),
              (std::vector<std::vector<double>>{{3, 31}}));

    // A new table goes where PostgreSQL puts one: the first schema of the path.
    execute("DROP TABLE public.\"T_BasicData_1\"");
    BasicDataDAO fresh;
    ASSERT_EQ(fresh.save(0).code, 0);
    EXPECT_EQ(rows("SELECT schemaname FROM pg_tables WHERE tablename = 'T_BasicData_1'"),
              (std::vector<std::vector<std::string>>{{"other"}}));
}

TEST_P(BasicDataStoreTest, SaveStoresNothingWhenTheLookupFails) {
    // A row that no finder can name makes the lookup fail; saving anyway would add a record.
    storeDirectly(3, 30.0);
    execute("INSERT INTO \"T_BasicData_1\" (\"id\", \"CLPP_1\") VALUES (0, 1.0)");
    const auto before = rows("SELECT \"id\", \"CLPP_1\" FROM \"T_BasicData_1\" ORDER BY 1");
    BasicDataDAO data;
    data.LPP = 2.5;
    ResultMsg saved = data.save(0);
    EXPECT_NE(saved.code, 0);
    EXPECT_NE(saved.message.find("T_BasicData_1"), std::string::npos) << saved.message;
    EXPECT_EQ(data.ID, 0);
    EXPECT_EQ(rows("SELECT \"id\", \"CLPP_1\" FROM \"T_BasicData_1\" ORDER BY 1"), before);
}

TEST_P(BasicDataStoreTest, PlatformErrorsPassThroughUnchanged) {
    DataStore::close();
    BasicDataDAO* pointer = nullptr;
    ResultMsg found = BasicDataDAO::FindAll(pointer);
    EXPECT_NE(found.code, 0);
    EXPECT_NE(found.message.find("not open"), std::string::npos);
    EXPECT_EQ(pointer, nullptr);
    BasicDataDAO data;
    ResultMsg saved = data.save(0);
    EXPECT_NE(saved.code, 0);
    EXPECT_NE(saved.message.find("not open"), std::string::npos);
}

TEST_P(BasicDataStoreTest, ObjectsOfAnotherClassAreDestroyedNotHandedOut) {
    ASSERT_EQ(DataStore::registerFactory("BasicDataDAO", &StrayDAO::createObject).code, 0);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(StrayDAO().DAO::save(0).code, 0);
    ASSERT_EQ(StrayDAO::alive, 0);

    BasicDataDAO mine;
    BasicDataDAO* pointer = &mine;
    ASSERT_EQ(BasicDataDAO::FindAll(pointer).code, 0);
    EXPECT_EQ(pointer, nullptr);
    EXPECT_EQ(StrayDAO::alive, 0);

    pointer = &mine;
    ASSERT_EQ(BasicDataDAO::FindByID(2, pointer).code, 0);
    EXPECT_EQ(pointer, nullptr);
    EXPECT_EQ(StrayDAO::alive, 0);
}

TEST_P(BasicDataStoreTest, PlatformExceptionLeavesThePointerAndLeaksNothing) {
    ASSERT_EQ(DataStore::registerFactory("BasicDataDAO", &StrayDAO::createObject).code, 0);
    ASSERT_EQ(StrayDAO().DAO::save(0).code, 0);
    StrayDAO::throwOnRead = true;
    BasicDataDAO mine;
    BasicDataDAO* pointer = &mine;
    EXPECT_THROW(BasicDataDAO::FindAll(pointer), std::runtime_error);
    EXPECT_EQ(pointer, &mine);
    EXPECT_THROW(BasicDataDAO::FindByID(1, pointer), std::runtime_error);
    EXPECT_EQ(pointer, &mine);
    EXPECT_EQ(StrayDAO::alive, 0);
}

TEST_P(BasicDataStoreTest, SaveNeverDestroysTheObjectBeingSaved) {
    ASSERT_EQ(DataStore::registerFactory("BasicDataDAO", &StrayDAO::createObject).code, 0);
    ASSERT_EQ(StrayDAO().DAO::save(0).code, 0);
    ASSERT_EQ(StrayDAO().DAO::save(0).code, 0);
    auto* data = new BasicDataDAO;
    data->ID = 3;
    data->LPP = 2.5;
    StrayDAO::handBack = data;  // the platform hands back the very object being saved, twice
    std::unique_ptr<BasicDataDAO> owned(data);
    data->save(0);
    StrayDAO::handBack = nullptr;
    EXPECT_EQ(data->ID, 3);
    EXPECT_EQ(data->LPP, 2.5);
}

class HostLocaleStoreTest : public BasicDataStoreTest {
protected:
    void TearDown() override {
        hostlocale::restoreClassicConventions();
        BasicDataStoreTest::TearDown();
    }

    static std::unique_ptr<BasicDataDAO> findStored(int32_t id) {
        BasicDataDAO* found = nullptr;
        EXPECT_EQ(BasicDataDAO::FindByID(id, found).code, 0);
        return std::unique_ptr<BasicDataDAO>(found);
    }

    // Every member of `found` holds exactly the bits of `expected`'s.
    static void expectSameBits(const BasicDataDAO* found, const BasicDataDAO& expected,
                               const std::string& context) {
        ASSERT_NE(found, nullptr) << context;
        for (const BasicDataColumn& column : kBasicDataColumns) {
            if (column.real) {
                EXPECT_EQ(std::bit_cast<uint64_t>(found->*column.real),
                          std::bit_cast<uint64_t>(expected.*column.real))
                    << column.name << " " << context;
            } else {
                EXPECT_EQ(found->*column.integer, expected.*column.integer)
                    << column.name << " " << context;
            }
        }
    }
};

// The stored texts are data, not text for a person: a host's grouping or decimal comma, in its
// C++ global locale, its C locale or both, never changes what is stored or what is found again.
TEST_P(HostLocaleStoreTest, ValuesSavedUnderAnyHostLocaleAreFoundAgainBitForBit) {
#if defined(_WIN32)
    // mingw-w64's C++ library has only the classic C++ locale: a host sets its C locale alone.
    const char* const locales[] = {"English_United States.1252", "German_Germany.1252"};
    const hostlocale::HostSets allSets[] = {hostlocale::HostSets::CLocale};
#else
    GREVIK_REQUIRE_LOCALE("en_US.UTF-8");
    GREVIK_REQUIRE_LOCALE("de_DE.UTF-8");
    const char* const locales[] = {"en_US.UTF-8", "de_DE.UTF-8"};
    const hostlocale::HostSets allSets[] = {
        hostlocale::HostSets::CxxGlobal, hostlocale::HostSets::CLocale, hostlocale::HostSets::Both};
#endif
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double values[] = {1234567.25, 12.5, -0.001, 1.0 / 3,           1e-05, 1e+20,
                             -7.25e-300, -0.0, inf,    123456789012345.0, -inf,  0.1 + 0.2};
    BasicDataDAO data;
    size_t n = 0;
    for (const BasicDataColumn& column : kBasicDataColumns) {
        if (column.real) {
            data.*column.real = values[n++ % std::size(values)];
        } else {
            data.*column.integer = n++ % 2 ? -1234567 : 2147483647;
        }
    }
    // What the classic conventions store and find again.
    ASSERT_EQ(data.save(0).code, 0);
    const std::unique_ptr<BasicDataDAO> classic = findStored(data.ID);
    ASSERT_NE(classic, nullptr);
    EXPECT_EQ(classic->LPP, 1234567.25);

    for (const char* locale : locales) {
        for (const auto sets : allSets) {
            const std::string context = std::string(locale) + " as " + hostlocale::describe(sets);
            // Saved under the host's locale, found again under the classic one...
            hostlocale::setHostLocale(locale, sets);
            ASSERT_EQ(data.save(0).code, 0) << context;
            hostlocale::restoreClassicConventions();
            expectSameBits(findStored(data.ID).get(), *classic, context + ", read classic");
            // ...and found again under the host's locale.
            hostlocale::setHostLocale(locale, sets);
            expectSameBits(findStored(data.ID).get(), *classic, context);
            hostlocale::restoreClassicConventions();
        }
    }
    EXPECT_EQ(rows("SELECT count(*) FROM \"T_BasicData_1\""),
              (std::vector<std::vector<std::string>>{{"1"}}));
    if (!onServer()) {
        EXPECT_EQ(rows("SELECT typeof(CLPP_1) FROM T_BasicData_1"),
                  (std::vector<std::vector<std::string>>{{"real"}}));
    }
}

GREVIK_ON_EACH_ENGINE(BasicDataStoreTest);
GREVIK_ON_EACH_ENGINE(HostLocaleStoreTest);

}  // namespace
}  // namespace QuellarSpace
