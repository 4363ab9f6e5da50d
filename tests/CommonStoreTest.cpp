// The stand-in common data library on each engine (an SQLite file, a PostgreSQL database),
// exercised with a data class and mapper of the tests' own.
#include <sqlite3.h>

#if defined(GREVIK_TEST_POSTGRESQL)
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <list>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/DAOFinder.h"
#include "platform/DataStore.h"
#include "platform/Mapper.h"
#include "platform/subDBDAO.h"
#include "platform/subDBMapper.h"
#include "tests/SecondProcess.h"
#include "tests/TempStoreTest.h"

#if defined(_WIN32)
// Exports a class marked with it from the test binary, so that its members can be looked up by
// name from outside; on Windows nothing leaves a binary without such a mark. The tests find by the
// key "ProbeDAO" without first registering a factory under that name.
#define PROBE_API __declspec(dllexport)
#else
// The counterpart for GCC and Clang. It keeps the marked class's symbols visible even when the
// build hides symbols by default.
#define PROBE_API __attribute__((visibility("default")))
#endif

namespace QuellarSpace {

// A two-column data class; `withExtra` makes its mapper write a third column.
class PROBE_API ProbeDAO : public subDBDAO {
public:
    // A static function with the signature that registerFactory takes. The caller owns the new
    // object.
    static DAO* createObject();
    Mapper* createMapper() override;

    int32_t count = 0;
    double weight = 0.0;
    // Decides only the column count that toRecord reports, 3 or 2. The default keeps T_Probe at
    // two columns besides the id until a test asks for the third.
    bool withExtra = false;
    double extra = 0.0;
};

namespace {

// Seventeen significant digits are enough for strtod to give back the same double: 0.1 becomes
// "0.10000000000000001". %g drops trailing zeros, so 0.5 stays "0.5", which the map test relies
// on. The longest finite result, such as "-1.7976931348623157e+308", has 24 characters and fits
// the buffer easily.
std::string exact(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// Translates between a ProbeDAO and a record of text values. The id is left out of the record it
// writes, since the store refuses a mapper's column of that name, but it is read back from the
// record a find supplies.
class ProbeMapper : public subDBMapper {
public:
    ProbeMapper() { tableName = "T_Probe"; }
    int32_t toRecord(RowRecord& record, DAO* object) override {
        auto* probe = dynamic_cast<ProbeDAO*>(object);
        // An object of another class, or a null one, gives 1 and leaves the record untouched.
        if (probe == nullptr) return 1;
        record.tableName = tableName;
        // The third slot is filled below in either case; the count alone says whether it belongs
        // to the record. With withExtra false, Cextra is therefore neither a column of the table
        // nor an entry in toMapData's result.
        record.colCount = probe->withExtra ? 3 : 2;
        record.colName[0] = "Ccount";
        record.colType[0] = RowRecord::kInteger;
        record.colValue[0] = std::to_string(probe->count);
        record.colName[1] = "Cweight";
        record.colType[1] = RowRecord::kReal;
        record.colValue[1] = exact(probe->weight);
        record.colName[2] = "Cextra";
        record.colType[2] = RowRecord::kReal;
        record.colValue[2] = exact(probe->extra);
        return 0;
    }
    // Goes through every slot and picks values by name, so neither the order of the columns nor
    // colCount matters. A column that the record lacks leaves the field at its default, and names
    // that match none of the four are passed over. The caller owns the result.
    DAO* fromRecord(RowRecord& record) override {
        auto* probe = new ProbeDAO;
        for (int i = 0; i < RowRecord::kCapacity; ++i) {
            const std::string& name = record.colName[i];
            const std::string& value = record.colValue[i];
            if (name == "id") probe->ID = std::stoi(value);
            if (name == "Ccount") probe->count = std::stoi(value);
            // strtod also reads "inf" and "nan", and returns a subnormal such as 1e-310 as it is,
            // where std::stod may throw out_of_range. The exact read-back test needs all of these.
            if (name == "Cweight") probe->weight = std::strtod(value.c_str(), nullptr);
            if (name == "Cextra") probe->extra = std::strtod(value.c_str(), nullptr);
        }
        return probe;
    }
};

}  // namespace

DAO* ProbeDAO::createObject() { return new ProbeDAO; }
// Defined down here because ProbeMapper must be a complete type before one can be made.
Mapper* ProbeDAO::createMapper() { return new ProbeMapper; }

// Classes whose mappers name a table or a column that must never reach SQL.
class PROBE_API HostileTableDAO : public subDBDAO {
public:
    // This class and the next have no createObject: the tests only save them and never look them
    // up by key.
    Mapper* createMapper() override;
};
class PROBE_API HostileColumnDAO : public subDBDAO {
public:
    Mapper* createMapper() override;
};

namespace {

// Passes the table and column names it is given into the record unchanged. Everything else in the
// record is well formed, one integer column with the value "1", so a refusal can only be due to a
// name.
class HostileMapper : public subDBMapper {
public:
    HostileMapper(std::string table, std::string column) : column_(std::move(column)) {
        tableName = std::move(table);
    }
    int32_t toRecord(RowRecord& record, DAO*) override {
        record.tableName = tableName;
        record.colCount = 1;
        record.colName[0] = column_;
        record.colType[0] = RowRecord::kInteger;
        record.colValue[0] = "1";
        return 0;
    }
    // Has nothing to build, because no test reads one of these classes back.
    DAO* fromRecord(RowRecord&) override { return nullptr; }

private:
    std::string column_;
};

}  // namespace

// A data class whose mapper writes whatever record a test sets: the store's checks of a record's
// shape are tried with it.
class PROBE_API ShapeDAO : public subDBDAO {
public:
    static DAO* createObject() { return new ShapeDAO; }
    Mapper* createMapper() override;
    // Shared by all ShapeDAO objects and by all tests, and it keeps its content between them, so a
    // test sets it before each save of a ShapeDAO.
    static inline RowRecord written;  // what toRecord writes; its table is "T_Shape"
};

namespace {

class ShapeMapper : public subDBMapper {
public:
    ShapeMapper() { tableName = "T_Shape"; }
    // Ignores the object and copies the whole prepared record. The table name has to be set after
    // the copy, which would otherwise overwrite it with the name held in `written`.
    int32_t toRecord(RowRecord& record, DAO*) override {
        record = ShapeDAO::written;
        record.tableName = tableName;
        return 0;
    }
    // Restores the id alone; the tests look at the other columns of T_Shape with SQL of their own.
    DAO* fromRecord(RowRecord& record) override {
        auto* shape = new ShapeDAO;
        for (int i = 0; i < RowRecord::kCapacity; ++i) {
            if (record.colName[i] == "id") shape->ID = std::stoi(record.colValue[i]);
        }
        return shape;
    }
};

}  // namespace

Mapper* ShapeDAO::createMapper() { return new ShapeMapper; }

Mapper* HostileTableDAO::createMapper() {
    // Placed between double quotes as it stands, this name would read "T_Probe"; DROP TABLE
    // "T_Probe": the first quote inside it ends the identifier, and the closing quote completes
    // the second one. The column name is a plain one, so the table name is all there is to refuse.
    return new HostileMapper("T_Probe\"; DROP TABLE \"T_Probe", "Ccount");
}
Mapper* HostileColumnDAO::createMapper() {
    // Pasted into the column list of a CREATE TABLE, this would end the column and the statement,
    // drop T_Probe and turn the rest into a comment. The table name is plain here, so that the
    // check of the column name is the one reached.
    return new HostileMapper("T_Hostile", "a\" INTEGER); DROP TABLE \"T_Probe\"; --");
}

namespace {

using Objects = std::list<DAO*>;

// Takes ownership of what a finder handed out.
std::vector<std::unique_ptr<ProbeDAO>> own(Objects& objects) {
    std::vector<std::unique_ptr<ProbeDAO>> owned;
    for (DAO* object : objects) {
        owned.emplace_back(dynamic_cast<ProbeDAO*>(object));
        EXPECT_NE(owned.back(), nullptr);
    }
    // The pointers now belong to `owned`. Emptying the list keeps them from being deleted twice
    // and lets the caller pass the same list to another find.
    objects.clear();
    return owned;
}

// Uses EXPECT and not ASSERT because ASSERT returns without a value, which a function with a
// result cannot do. After a failed find the test goes on with whatever was handed out, so callers
// check the size before they index.
std::vector<std::unique_ptr<ProbeDAO>> findAllProbes() {
    Objects objects;
    ResultMsg result = DAOFinder().findAll("ProbeDAO", objects, nullptr);
    EXPECT_EQ(result.code, 0) << result.message;
    return own(objects);
}

// An id of 0 asks the store for a new identifier; any other id is kept. With flag 0 a row of the
// same id is replaced, with another flag the save only inserts. A newly assigned identifier is
// lost with the local object, so a test that needs it saves a ProbeDAO of its own.
ResultMsg saveProbe(int32_t id, int32_t count, double weight, int flag = 0) {
    ProbeDAO probe;
    probe.ID = id;
    probe.count = count;
    probe.weight = weight;
    return probe.save(flag);
}

class StoreTest : public TempStoreTest {
protected:
    // The rows of `sql`, each with its values joined by "|".
    std::vector<std::string> query(const std::string& sql) {
        std::vector<std::string> joined;
        for (const auto& row : rows(sql)) {
            std::string line;
            for (size_t i = 0; i < row.size(); ++i) line += (i ? "|" : "") + row[i];
            joined.push_back(line);
        }
        return joined;
    }
};

// Covers both meanings of the ID field at a save: 0 is replaced by an identifier greater than
// those before it, and a set one names the row to write.
TEST_P(StoreTest, SaveAssignsNewIdentifiersAndKeepsGivenOnes) {
    ProbeDAO first, second;
    first.count = 1;
    second.count = 2;
    ASSERT_EQ(first.save(0).code, 0);
    ASSERT_EQ(second.save(0).code, 0);
    EXPECT_GT(first.ID, 0);
    EXPECT_GT(second.ID, first.ID);

    const int32_t kept = first.ID;
    // `first` now carries its identifier, so this save must change its row and not add a third;
    // the size of 2 below shows that.
    first.count = 10;
    ASSERT_EQ(first.save(0).code, 0);
    EXPECT_EQ(first.ID, kept);

    auto found = findAllProbes();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0]->ID, kept);
    EXPECT_EQ(found[0]->count, 10);
    EXPECT_EQ(found[1]->count, 2);
}

TEST_P(StoreTest, SaveReplacesTheRowWithTheSameIdentifier) {
    ASSERT_EQ(saveProbe(5, 1, 1.5).code, 0);
    ASSERT_EQ(saveProbe(5, 2, 2.5).code, 0);
    EXPECT_EQ(query("SELECT \"id\", \"Ccount\", \"Cweight\" FROM \"T_Probe\""),
              std::vector<std::string>{"5|2|2.5"});
}

TEST_P(StoreTest, NonZeroSaveFlagOnlyInserts) {
    ASSERT_EQ(saveProbe(5, 1, 1.5).code, 0);
    ResultMsg refused = saveProbe(5, 2, 2.5, 1);
    EXPECT_EQ(refused.code, DataStore::kRecordRefused);
    // Each engine's own wording is looked for: SQLite writes "UNIQUE constraint failed",
    // PostgreSQL "violates unique constraint". Finding it shows that the database's reason reaches
    // the caller.
    EXPECT_NE(refused.message.find(onServer() ? "unique" : "UNIQUE"), std::string::npos)
        << refused.message;
    EXPECT_EQ(query("SELECT \"Ccount\" FROM \"T_Probe\""), std::vector<std::string>{"1"});
    // A negative flag counts as nonzero too, and inserting works as long as the identifier is
    // free.
    EXPECT_EQ(saveProbe(6, 3, 0, -1).code, 0);
}

TEST_P(StoreTest, FindersReturnOwnedObjectsInIdentifierOrder) {
    // Saved out of order on purpose, so that the order of insertion cannot pass for the order of
    // identifiers. The finds must give 3, 6, 9, which is 3 * (i + 1) for i from 0 to 2.
    for (int32_t id : {9, 3, 6}) ASSERT_EQ(saveProbe(id, id * 10, id / 4.0).code, 0);
    auto found = findAllProbes();
    ASSERT_EQ(found.size(), 3u);
    for (size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i]->ID, int32_t(3 * (i + 1)));
        EXPECT_EQ(found[i]->count, found[i]->ID * 10);
    }

    DAO* one = nullptr;
    ASSERT_EQ(DAOFinder().findByID("ProbeDAO", 6, one).code, 0);
    // Takes ownership before the checks, so the object is freed even when an ASSERT leaves the
    // test early. The weight expected below is 6 / 4.0 = 1.5.
    std::unique_ptr<DAO> owned(one);
    ASSERT_NE(dynamic_cast<ProbeDAO*>(one), nullptr);
    EXPECT_EQ(dynamic_cast<ProbeDAO*>(one)->weight, 1.5);

    // An address that no find could produce. Finding no row is a success that leaves the caller's
    // pointer as it was; comparing with the sentinel tells "untouched" from "set to null".
    DAO sentinel;
    DAO* missing = &sentinel;
    EXPECT_EQ(DAOFinder().findByID("ProbeDAO", 4, missing).code, 0);
    EXPECT_EQ(missing, &sentinel);
}

// Nothing has been saved yet, so T_Probe does not exist. That counts as an empty table and not as
// an error, and the finds return code 0.
TEST_P(StoreTest, EmptyOrMissingTableFindsNothing) {
    EXPECT_TRUE(findAllProbes().empty());
    DAO* none = nullptr;
    EXPECT_EQ(DAOFinder().findByID("ProbeDAO", 1, none).code, 0);
    EXPECT_EQ(none, nullptr);
}

TEST_P(StoreTest, UnknownOrMalformedClassKeyFails) {
    // One well-formed key that names no class, then an empty one, one with a space and one with
    // path characters. All four must give the same code, a message and no objects.
    for (const char* key : {"NoSuchDAO", "", "Probe DAO", "../x"}) {
        Objects objects;
        ResultMsg result = DAOFinder().findAll(key, objects, nullptr);
        EXPECT_EQ(result.code, DataStore::kUnknownClass) << key;
        EXPECT_FALSE(result.message.empty());
        EXPECT_TRUE(objects.empty());
    }
}

TEST_P(StoreTest, RegisteredFactoryResolvesItsKey) {
    ASSERT_EQ(saveProbe(0, 7, 0.25).code, 0);
    // A second key for the same class: the find goes to the table of the objects the factory
    // makes, T_Probe, and so sees the row saved before the key existed.
    ASSERT_EQ(DataStore::registerFactory("RegisteredProbe", &ProbeDAO::createObject).code, 0);
    Objects objects;
    ASSERT_EQ(DAOFinder().findAll("RegisteredProbe", objects, nullptr).code, 0);
    auto found = own(objects);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->count, 7);
    // The form of a key is already checked at registration, with the code that a find gives for a
    // bad key.
    EXPECT_EQ(DataStore::registerFactory("bad key", &ProbeDAO::createObject).code,
              DataStore::kUnknownClass);
}

// Two factories for one key, of two classes with tables of their own. The first registers the
// second the first time it runs, which is while a find works out what it needs of the key: the
// registration lands inside that lookup.
struct SwappedFactories {
    // Count the calls of each factory. They are static and outlive a test, so the test resets them
    // before use; otherwise a run on a second engine would never register `second`.
    static inline int byFirst = 0, bySecond = 0;
    static DAO* first() {
        // The counter is raised before the registration, so only the first call after a reset
        // registers. It still returns a ProbeDAO: the lookup in progress gets the class it began
        // with, while the key already means another.
        if (byFirst++ == 0) DataStore::registerFactory("SwappedProbe", &second);
        return ProbeDAO::createObject();
    }
    static DAO* second() {
        ++bySecond;
        return ShapeDAO::createObject();
    }
};

TEST_P(StoreTest, ARegistrationDuringALookupOfItsKeyIsTheOneLaterFindsUse) {
    ASSERT_EQ(saveProbe(0, 7, 0.25).code, 0);
    SwappedFactories::byFirst = SwappedFactories::bySecond = 0;
    ASSERT_EQ(DataStore::registerFactory("SwappedProbe", &SwappedFactories::first).code, 0);
    Objects objects;
    ASSERT_EQ(DAOFinder().findAll("SwappedProbe", objects, nullptr).code, 0);
    EXPECT_EQ(own(objects).size(), 1u);  // begun before the registration: the probes

    // The key now means ShapeDAO, whose table T_Shape does not exist.
    ASSERT_EQ(DAOFinder().findAll("SwappedProbe", objects, nullptr).code, 0);
    // Had the first lookup stored its result over the newer registration, this find would return
    // the saved probe and the size would be 1.
    EXPECT_EQ(objects.size(), 0u);
    for (DAO* object : objects) delete object;
    objects.clear();
    // Shows that the empty result came from the second factory having run, not from a lookup that
    // stopped early.
    EXPECT_GT(SwappedFactories::bySecond, 0);
    DataStore::registerFactory("SwappedProbe", nullptr);
}

TEST_P(StoreTest, TablesAreTypedAndWidenedByNewColumns) {
    ASSERT_EQ(saveProbe(1, 4, 0.5).code, 0);
    // The catalogues of the two engines spell the types differently; the columns and their order,
    // id first and then the mapper's, are the same.
    const std::string integer = onServer() ? "integer" : "INTEGER";
    const std::string real = onServer() ? "double precision" : "REAL";
    EXPECT_EQ(columns("T_Probe"),
              (std::vector<std::string>{"id|" + integer, "Ccount|" + integer, "Cweight|" + real}));
    if (!onServer()) {  // SQLite types each value apart from its column
        // The mapper hands every value over as text. These types show that the store turned it
        // into numbers before SQLite kept it.
        EXPECT_EQ(query("SELECT typeof(Ccount), typeof(Cweight) FROM T_Probe"),
                  std::vector<std::string>{"integer|real"});
    }

    // Its ID is 0, so it becomes a second row. Saving it must add the missing column at the end of
    // the existing table without losing the first row.
    ProbeDAO wider;
    wider.withExtra = true;
    wider.extra = 2.75;
    ASSERT_EQ(wider.save(0).code, 0);
    EXPECT_EQ(columns("T_Probe").back(), "Cextra|" + real);
    auto found = findAllProbes();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0]->extra, 0.0);  // absent in the older row
    EXPECT_EQ(found[1]->extra, 2.75);
}

TEST_P(StoreTest, ValuesReadBackExactly) {
    // A fixed seed gives the same values on every run, so a failure can be repeated.
    std::mt19937_64 random(42);
    std::vector<double> values = {0.1,
                                  -0.0,
                                  0.0,
                                  1.0 / 3,
                                  1e-310,
                                  -1e308,
                                  123456789012345.0,
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity()};
    for (int i = 0; i < 200; ++i) {
        // Random bit patterns reach every exponent, subnormals included, which a uniform range of
        // values would hardly do. Those that happen to be NaN or infinite are dropped, since NaN
        // cannot be compared by its bits and the infinities are in the list already.
        uint64_t bits = random();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        if (std::isfinite(value)) values.push_back(value);
    }
    // Each save has id 0 and gets a greater identifier than the one before, so the find returns
    // the values in this order and found[i] belongs to values[i].
    for (double value : values) ASSERT_EQ(saveProbe(0, int32_t(random()), value).code, 0);
    ASSERT_EQ(saveProbe(0, std::numeric_limits<int32_t>::min(), std::nan("")).code, 0);

    auto found = findAllProbes();
    ASSERT_EQ(found.size(), values.size() + 1);
    for (size_t i = 0; i < values.size(); ++i) {
        // Compares bits because == would accept 0.0 for -0.0.
        EXPECT_EQ(std::bit_cast<uint64_t>(found[i]->weight), std::bit_cast<uint64_t>(values[i]))
            << i << ": " << values[i];
    }
    // NaN equals nothing, itself included, and its sign and payload are not promised to survive as
    // text, so only its being NaN is checked.
    EXPECT_TRUE(std::isnan(found.back()->weight));
    EXPECT_EQ(found.back()->count, std::numeric_limits<int32_t>::min());
}

TEST_P(StoreTest, ClosedStoreFailsEveryDataOperation) {
    DataStore::close();
    EXPECT_FALSE(DataStore::isOpen());
    // Set to 3 and checked again at the end: operations that fail must not alter the object they
    // were called on.
    ProbeDAO probe;
    probe.ID = 3;
    for (ResultMsg result : {probe.save(0), probe.delself(0), probe.delAll(0)}) {
        EXPECT_EQ(result.code, DataStore::kNotOpen);
        EXPECT_NE(result.message.find("not open"), std::string::npos) << result.message;
    }
    DAO sentinel;
    DAO* object = &sentinel;
    EXPECT_EQ(DAOFinder().findByID("ProbeDAO", 3, object).code, DataStore::kNotOpen);
    EXPECT_EQ(object, &sentinel);
    Objects objects;
    EXPECT_EQ(DAOFinder().findAll("ProbeDAO", objects, nullptr).code, DataStore::kNotOpen);
    // Beginning a transaction on a closed store does not throw; the reason is in result().
    DataStore::Transaction transaction;
    EXPECT_EQ(transaction.result().code, DataStore::kNotOpen);
    EXPECT_TRUE(objects.empty());
    EXPECT_EQ(probe.ID, 3);
}

TEST_P(StoreTest, ReadOnlyDatabaseRefusesWritesAndKeepsItsData) {
    ASSERT_EQ(saveProbe(1, 11, 1.25).code, 0);
    // Opens the same data again while the store is still open; the new target takes the place of
    // the old one without a call of close().
    ASSERT_EQ(DataStore::open(readOnlyTarget()).code, 0);

    ProbeDAO fresh;
    fresh.count = 99;
    ResultMsg refused = fresh.save(0);
    EXPECT_EQ(refused.code, DataStore::kReadOnly);
    EXPECT_NE(refused.message.find(onServer() ? "read-only transaction" : "readonly"),
              std::string::npos)
        << refused.message;
    // A refused save must not leave an identifier in the object. With one set, a later save would
    // be taken for a change to a stored row.
    EXPECT_EQ(fresh.ID, 0);
    // Row 1 exists, so this is the replacing kind of save, where the one before was an insertion.
    // The delete below is the third kind of write.
    EXPECT_EQ(saveProbe(1, 12, 0).code, DataStore::kReadOnly);
    ProbeDAO stored;
    stored.ID = 1;
    EXPECT_EQ(stored.delself(0).code, DataStore::kReadOnly);

    auto found = findAllProbes();  // reading still works
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->count, 11);
    EXPECT_EQ(query("SELECT \"id\", \"Ccount\" FROM \"T_Probe\""),
              std::vector<std::string>{"1|11"});
}

// A host names a file in its system's code page: GBK on Windows, the name's own bytes elsewhere.
TEST(StoreOpen, AChineseFileNameOpensTheFileOfThatName) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path();
    // Built from UTF-8, so the path is right whatever the system's code page is. It is the
    // reference against which the byte string passed to open() is checked.
    const std::filesystem::path file = dir / std::filesystem::path(u8"\u4e2d\u6587-store.db");
#if defined(_WIN32)
    const std::string name = dir.string() + "\\\xD6\xD0\xCE\xC4-store.db";
#else
    const std::string name = dir.string() + "/\xE4\xB8\xAD\xE6\x96\x87-store.db";
#endif
    // A file left by an interrupted run would add its rows to the count of 1 expected below.
    std::filesystem::remove(file);
    ASSERT_EQ(DataStore::open(name).code, 0);
    ASSERT_EQ(saveProbe(0, 5, 0.5).code, 0);
    DataStore::close();
    // A name read in the wrong encoding would also open, but would create a file under another
    // name. Checking through `file` tells the two apart.
    EXPECT_TRUE(std::filesystem::exists(file));
    ASSERT_EQ(DataStore::open(name).code, 0);
    EXPECT_EQ(findAllProbes().size(), 1u);
    DataStore::close();
    std::filesystem::remove(file);
}

TEST(StoreOpen, AFileThatIsNotADatabaseIsRefused) {
    const auto junk = (std::filesystem::temp_directory_path() / "grevik-junk-store.db").string();
    FILE* file = std::fopen(junk.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("this is not a database, just some text that is long enough to be read\n", file);
    std::fclose(file);
    // SQLite opens such a file without complaint and notices the wrong header only at the first
    // read. The store therefore has to read something before it can report that open() succeeded.
    ResultMsg result = DataStore::open(junk);
    EXPECT_EQ(result.code, DataStore::kCannotOpen);
    EXPECT_FALSE(DataStore::isOpen());
    std::filesystem::remove(junk);
}

TEST(StoreOpen, ConnectionStringsSelectTheServerAndNeverShowAPassword) {
    // Every secret below holds "s3cr" or "Sekr"; `cut` is what a build without libpq shows (all
    // before the first password key), when it differs from `shown`.
    struct Case {
        // The string passed to open(), whether it must be taken for a server's, and how it may be
        // shown. An empty `cut` means that both builds show the same text. For "user=designer
        // password=s3cr@t host=/nonexistent", a build with libpq still shows the host after the
        // mask, and one without it stops at "password=***".
        std::string target;
        bool server;
        std::string shown;
        std::string cut = "";
    };
    // The first four are files that resemble connection strings: a URI with a parameter, a name
    // that begins with "host", a key that libpq does not know. They must stay files and be shown
    // unchanged.
    const Case cases[] = {
        {"ship.db", false, "ship.db"},
        {"file:ship.db?mode=ro", false, "file:ship.db?mode=ro"},
        {"hostname.db", false, "hostname.db"},
        {"nokey=1", false, "nokey=1"},
        {"postgresql://designer:s3cr%40t@%2Fnonexistent/ship", true,
         "postgresql://designer:***@%2Fnonexistent/ship", "postgresql://designer:***"},
        {"postgres://designer@%2Fnonexistent:5433/ship?password=s3cr%40t&sslmode=require", true,
         "postgres://designer@%2Fnonexistent:5433/ship?password=***&sslmode=require",
         "postgres://designer@%2Fnonexistent:5433/ship?password=***"},
        {"postgresql:///ship?host=/run/x", true, "postgresql:///ship?host=/run/x"},
        {"host=/run/x dbname=ship password=s3cr@t", true, "host=/run/x dbname=ship password=***"},
        {" dbname = ship password = 'two words\\' s3cr@t' user=a", true,
         " dbname = ship password = *** user=a", " dbname = ship password = ***"},
        {"user=designer password=s3cr@t host=/nonexistent", true,
         "user=designer password=*** host=/nonexistent", "user=designer password=***"},
        {"ssl_min_protocol_version=TLSv1.2 host=/nonexistent", true,
         "ssl_min_protocol_version=TLSv1.2 host=/nonexistent"},
        // libpq ends the credentials at the "@", not at a "?", and the password at no ":".
        {"postgresql://designer:s3cr?t@%2Fnonexistent/ship", true,
         "postgresql://designer:***@%2Fnonexistent/ship", "postgresql://designer:***"},
        {"postgresql://designer:pa:s3cr@%2Fnonexistent/ship", true,
         "postgresql://designer:***@%2Fnonexistent/ship", "postgresql://designer:***"},
        {"postgresql://designer:s3cr%41@%2Fnonexistent/ship", true,
         "postgresql://designer:***@%2Fnonexistent/ship", "postgresql://designer:***"},
        // A "/" left unencoded in a password is still masked, and so is the port libpq makes of
        // what comes before it.
        {"postgresql://designer:s3cr/t@%2Fnonexistent/ship", true,
         "postgresql://designer:***@%2Fnonexistent/ship", "postgresql://designer:***"},
        {"postgresql://%2Fnonexistent/ship?sslpassword=s3cr%40t&user=designer", true,
         "postgresql://%2Fnonexistent/ship?sslpassword=***&user=designer",
         "postgresql://%2Fnonexistent/ship?sslpassword=***"},
        // A dbname that is itself a connection string, as a URI or in key-value form.
        {"dbname=postgresql://designer:Sekr1t@/ship?host=/nonexistent", true,
         "dbname=postgresql://designer:***@/ship?host=/nonexistent", "dbname=***"},
        {"dbname='host=/nonexistent password=Sekr1t user=designer'", true,
         "dbname='host=/nonexistent password=*** user=designer'", "dbname=***"},
        {"postgresql:///host%3D%2Fnonexistent%20password%3DSekr1t", true, "postgresql:///***"},
        // Strings that libpq cannot read show nothing from the first password key on.
        {"host=/nonexistent user=u password=correct horse battery s3cr dbname=x", true,
         "host=/nonexistent user=u password=***"},
        {"host=/nonexistent password='Sekr''s3cr'", true, "host=/nonexistent password=***"},
        {"host=/run/x password s3cr@t", true, "host=/run/x password ***"},
        {"dbname=ship password='s3cr@t", true, "dbname=ship password=***"},
        {"dbname='ship password=s3cr host=/nonexistent", true, "dbname=***"},
        {"host=/nonexistent sslpassword=s3cr@t pasword=s3cr@t", true,
         "host=/nonexistent sslpassword=***"},
        {"host=/nonexistent pasword=s3cr@t", true, "host=/nonexistent pasword=***"},
    };
    for (const Case& c : cases) {
#if defined(GREVIK_TEST_POSTGRESQL)
        const std::string& shown = c.shown;
#else
        const std::string& shown = c.cut.empty() ? c.shown : c.cut;
#endif
        // Both functions work on the string alone, so they can be checked for files and servers
        // without opening anything.
        EXPECT_EQ(DataStore::isServer(c.target), c.server) << c.target;
        EXPECT_EQ(DataStore::shownName(c.target), shown) << c.target;
        // A file name would be opened, and so created, in the working directory.
        if (!c.server) continue;
        // No server listens on these: each open fails, and says so without the password.
        ResultMsg result = DataStore::open(c.target);
        EXPECT_EQ(result.code, DataStore::kCannotOpen) << c.target;
        EXPECT_FALSE(DataStore::isOpen());
        // Fragments and not whole passwords, so that one masked only up to a space, a quote or an
        // "@" is noticed as well. "horse" and "battery" come from the unquoted password of several
        // words.
        for (const char* secret : {"s3cr", "Sekr", "two words", "horse", "battery"}) {
            EXPECT_EQ(result.message.find(secret), std::string::npos) << result.message;
        }
        // The message has to use the masked form from shownName, and not merely leave the target
        // out.
        EXPECT_NE(result.message.find("cannot open data store '" + shown + "'"), std::string::npos)
            << result.message;
    }
}

// The checks of a record's shape, each a case that a store without it would let through.
TEST_P(StoreTest, TheShapeOfARecordIsChecked) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, int32_t>> columns;  // name, type code
        int32_t code;
        // The value -1 means "use the number of columns", except in the case without columns,
        // where it is itself the count to try.
        int32_t count = -1;  // the column count, when not the number of columns
    };
    std::vector<std::pair<std::string, int32_t>> eighty, eightyOne;
    // C0 to C79 go into the first list and C80 into the second. The first is then put in front of
    // the second, which makes lists of 80 and 81 columns with the same beginning.
    for (int i = 0; i < 81; ++i) {
        (i < 80 ? eighty : eightyOne).emplace_back("C" + std::to_string(i), RowRecord::kInteger);
    }
    eightyOne.insert(eightyOne.begin(), eighty.begin(), eighty.end());
    const Case cases[] = {
        {"a column named id", {{"Ca", 1}, {"id", 1}}, DataStore::kRecordRefused},
        {"a column named ID", {{"ID", 1}}, DataStore::kRecordRefused},
        {"two names that differ only in case", {{"Ca", 1}, {"CA", 3}}, DataStore::kRecordRefused},
        {"type code 2", {{"Ca", 2}}, DataStore::kRecordRefused},
        {"type code 0", {{"Ca", 0}}, DataStore::kRecordRefused},
        {"a negative count", {}, DataStore::kRecordRefused, -1},
        {"81 columns", eightyOne, DataStore::kRecordRefused, 81},
        {"exactly 80 columns", eighty, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case that succeeds creates T_Shape; without the drop, a refused case after it would
        // find a table and fail its check.
        execute("DROP TABLE IF EXISTS \"T_Shape\"");
        RowRecord record;
        for (const auto& [name, type] : c.columns) {
            // Keeps the writes inside the record's arrays when a case lists more columns than they
            // hold. The excess is then claimed by colCount alone.
            if (record.colCount == RowRecord::kCapacity) break;
            record.colName[record.colCount] = name;
            record.colType[record.colCount] = type;
            record.colValue[record.colCount] = "1";
            ++record.colCount;
        }
        // With 81 columns this sets 81, whatever the loop stopped at. With no columns it sets -1.
        // In the other cases the count from the loop stands.
        if (c.count != -1 || c.columns.empty()) record.colCount = c.count;
        ShapeDAO::written = record;
        ShapeDAO shape;
        ResultMsg saved = shape.save(0);
        EXPECT_EQ(saved.code, c.code) << saved.message;
        if (c.code != 0) {
            // The list must be empty: a check made after the table was created would refuse the
            // record and still leave T_Shape behind.
            EXPECT_EQ(tables(), std::vector<std::string>{}) << "nothing reaches the database";
        } else {
            // The 80 columns of the record and the id. C79 is the last one, so its value shows
            // that the record was stored to its end.
            EXPECT_EQ(columns("T_Shape").size(), 81u);
            EXPECT_EQ(query("SELECT \"C79\" FROM \"T_Shape\""), std::vector<std::string>{"1"});
        }
    }
}

// A failure inside a Transaction spoils it, also where the database saw no failure of its own:
// a record the store refuses, a delete from a table it refuses. Without the spoiling, the good
// save before it would be committed.
TEST_P(StoreTest, AFailureThatTheDatabaseDidNotSeeSpoilsTheTransaction) {
    // A row committed beforehand. It must come through each case unchanged and alone, which
    // `before` records.
    ASSERT_EQ(saveProbe(5, 1, 0.5).code, 0);
    const std::vector<std::string> before{"5|1"};
    struct Case {
        const char* what;
        // Empty when the case needs no such table. The first failure lies in the record, the
        // second in the key of the table, which is text instead of an integer.
        std::string table;  // what another program made of T_Shape before the transaction
        std::function<ResultMsg()> fail;
        int32_t code;
    };
    const Case cases[] = {
        {"a refused save", "",
         [] {
             ShapeDAO::written = RowRecord();
             ShapeDAO::written.colCount = 1;
             ShapeDAO::written.colName[0] = "Ca";
             ShapeDAO::written.colType[0] = 2;
             return ShapeDAO().save(0);
         },
         DataStore::kRecordRefused},
        {"a delete from a refused table", "CREATE TABLE \"T_Shape\" (id text PRIMARY KEY)",
         [] {
             ShapeDAO shape;
             shape.ID = 1;
             return shape.delself(0);
         },
         DataStore::kTableRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        execute("DROP TABLE IF EXISTS \"T_Shape\"");
        if (!c.table.empty()) execute(c.table);
        ResultMsg failed;
        {
            DataStore::Transaction transaction;
            ASSERT_TRUE(transaction.isOpen()) << transaction.result().message;
            // This save succeeds. Row 7 would appear beside row 5 if commit() overlooked the
            // failure that follows.
            ASSERT_EQ(saveProbe(7, 4, 0.5).code, 0);
            failed = c.fail();
            EXPECT_EQ(failed.code, c.code) << failed.message;
            // A distinct code tells the caller that the transaction was undone because of
            // something before the commit, not because the commit itself failed.
            EXPECT_EQ(transaction.commit().code, DataStore::kRolledBack);
        }
        EXPECT_EQ(query("SELECT \"id\", \"Ccount\" FROM \"T_Probe\" ORDER BY 1"), before);
    }
}

// A change that only the commit finds wrong (here a deferred constraint) is reported as a failed
// commit, and nothing of it stays.
TEST_P(StoreTest, ACommitThatTheDatabaseRefusesKeepsNothing) {
    if (!onServer()) {
        GTEST_SKIP() << "SQLite checks no constraint at commit that a table can declare alone "
                        "(deferred foreign keys need the connection to turn them on)";
    }
    // Creates the table, which has to exist before a constraint can be added to it. Row 9 is also
    // what must be left at the end.
    ASSERT_EQ(saveProbe(9, 1, 0.5).code, 0);
    execute(
        "ALTER TABLE \"T_Probe\" ADD CONSTRAINT one_count UNIQUE (\"Ccount\") DEFERRABLE "
        "INITIALLY DEFERRED");
    {
        DataStore::Transaction transaction;
        // Both rows have count 5. A deferred constraint lets each save pass and is checked at the
        // commit, so the error first appears there.
        ASSERT_EQ(saveProbe(1, 5, 0.5).code, 0);
        ASSERT_EQ(saveProbe(2, 5, 0.5).code, 0);
        ResultMsg committed = transaction.commit();
        EXPECT_NE(committed.code, 0);
        EXPECT_NE(committed.message.find("cannot commit"), std::string::npos) << committed.message;
    }
    EXPECT_EQ(query("SELECT \"id\" FROM \"T_Probe\" ORDER BY 1"), std::vector<std::string>{"9"});
}

#if defined(GREVIK_TEST_POSTGRESQL)
// The server names a database that it does not have: a password inside that name is masked.
TEST(StoreOpen, AServerMessageNeverShowsAPasswordInsideTheDatabaseName) {
    const char* base = std::getenv("GREVIK_TEST_PG");
    if (base == nullptr) GTEST_SKIP() << "GREVIK_TEST_PG names no PostgreSQL server";
    for (const std::string dbname : {"'host=/nonexistent password=Sekr1t user=designer'",
                                     "postgresql://designer:Sekr1t@/ship?host=/nonexistent"}) {
        // The key-value text goes in as the value of dbname, so the server is asked for a database
        // of that very name and repeats it in its answer.
        ResultMsg result = DataStore::open(std::string(base) + " dbname=" + dbname);
        EXPECT_NE(result.code, 0);
        // Shows that the server was reached and gave this answer. A failure to connect would not
        // contain the name, and the check for the password would then prove nothing.
        EXPECT_NE(result.message.find("does not exist"), std::string::npos) << result.message;
        EXPECT_EQ(result.message.find("Sekr1t"), std::string::npos) << result.message;
    }
}
#endif

TEST_P(StoreTest, HostileNamesNeverReachSql) {
    // Gives the DROP TABLE inside both names something to destroy. That T_Probe is still there
    // with its one row is checked last.
    ASSERT_EQ(saveProbe(1, 1, 1).code, 0);
    HostileTableDAO table;
    ResultMsg tableResult = table.save(0);
    EXPECT_EQ(tableResult.code, DataStore::kUnknownClass);
    EXPECT_NE(tableResult.message.find("not a plain identifier"), std::string::npos);
    HostileColumnDAO column;
    ResultMsg columnResult = column.save(0);
    EXPECT_EQ(columnResult.code, DataStore::kRecordRefused);
    EXPECT_NE(columnResult.message.find("not a plain identifier"), std::string::npos);
    // One table in all: the refused column name must not have left an empty T_Hostile either.
    EXPECT_EQ(tables(), std::vector<std::string>{"T_Probe"});
    EXPECT_EQ(findAllProbes().size(), 1u);
}

TEST_P(StoreTest, DeleteAndMapOperationsWorkForAnyDataClass) {
    for (int32_t id : {1, 2, 3}) ASSERT_EQ(saveProbe(id, id, id).code, 0);
    // Only the ID is set; a delete needs nothing else of the object.
    ProbeDAO probe;
    probe.ID = 2;
    ASSERT_EQ(probe.delself(0).code, 0);
    EXPECT_EQ(query("SELECT \"id\" FROM \"T_Probe\" ORDER BY 1"),
              (std::vector<std::string>{"1", "3"}));

    probe.count = 8;
    probe.weight = 0.5;
    std::map<std::string, std::string> data;
    // The map holds the mapper's columns and the id, which the mapper does not write. Cextra is
    // absent because withExtra is false. A std::map sorts by bytes, so "id" follows the capitals.
    ASSERT_EQ(probe.toMapData(data).code, 0);
    EXPECT_EQ(data, (std::map<std::string, std::string>{
                        {"Ccount", "8"}, {"Cweight", "0.5"}, {"id", "2"}}));
    DAO* made = nullptr;
    ASSERT_EQ(probe.transfromMapData(data, made).code, 0);
    // transfromMapData makes a new object that the caller owns.
    std::unique_ptr<DAO> owned(made);
    auto* copy = dynamic_cast<ProbeDAO*>(made);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->ID, 2);
    EXPECT_EQ(copy->count, 8);
    EXPECT_EQ(copy->weight, 0.5);

    EXPECT_EQ(probe.GetDAOClassName(), "ProbeDAO");
    EXPECT_NE(probe.getIDM(), nullptr);
    // Two objects of one class give the same pointer: what getIDM returns belongs to the class and
    // not to the object.
    EXPECT_EQ(probe.getIDM(), ProbeDAO().getIDM());
    EXPECT_EQ(DAO().getIDM(), nullptr);
    EXPECT_EQ(DAO().createMapper(), nullptr);
    EXPECT_NE(DAO().save(0).code, 0);  // no mapper, nothing to store

    // Removes rows 1 and 3, although the object's own ID is that of the row already deleted.
    ASSERT_EQ(probe.delAll(0).code, 0);
    EXPECT_TRUE(findAllProbes().empty());
}

TEST_P(StoreTest, RecordSavedByAnotherProcessIsFound) {
    // No connection is carried into the second process: closing a forked copy of a server
    // connection would end the parent's session.
    DataStore::close();
    const int status = grevik_test::inSecondProcess(target_, [this](const std::string& db) {
        DataStore::close();
        if (db != target_ && !path_.empty()) std::filesystem::remove(path_);  // the run's own file
        // && stops at the first failure, so nothing is saved into a store that did not open. The
        // result becomes the process's exit status, the only thing the parent learns from it
        // besides the stored row.
        const bool saved = DataStore::open(db).code == 0 && saveProbe(0, 77, 7.5).code == 0;
        DataStore::close();
        return saved ? 0 : 1;
    });
    ASSERT_EQ(status, 0);
    // Opened only after the second process has ended, so the row can have come only from what that
    // process committed.
    ASSERT_EQ(DataStore::open(target_).code, 0);
    auto found = findAllProbes();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->count, 77);
    EXPECT_EQ(found[0]->weight, 7.5);
}

TEST_P(StoreTest, ConcurrentSavesGetDistinctIdentifiers) {
    constexpr int kThreads = 8, kEach = 25;
    // Sized before the threads start and never resized while they run. Each thread adds to its own
    // inner vector alone, so no lock is needed.
    std::vector<std::vector<int32_t>> ids(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &ids] {
            for (int i = 0; i < kEach; ++i) {
                ProbeDAO probe;
                probe.count = t;
                // Failures are not reported from inside the thread; they show as a list shorter
                // than 25 when the main thread counts.
                if (probe.save(0).code == 0) ids[t].push_back(probe.ID);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    std::set<int32_t> distinct;
    for (auto& list : ids) {
        EXPECT_EQ(list.size(), size_t(kEach));
        distinct.insert(list.begin(), list.end());
    }
    // 8 * 25 = 200. An identifier given out twice would make the set smaller, and a save that
    // replaced another thread's row would make the find smaller.
    EXPECT_EQ(distinct.size(), size_t(kThreads * kEach));
    EXPECT_EQ(findAllProbes().size(), size_t(kThreads * kEach));
}

#if defined(GREVIK_TEST_POSTGRESQL)
// A Unix-socket relay between the store and the server that can be cut: from then on it passes
// nothing either way and closes nothing, as a pulled cable or a dead router does.
class CuttableRelay {
public:
    // Listens in a folder of its own under the file name that libpq derives from the port, so a
    // client need only be given this folder as its host. The thread starts last, and only when
    // both bind and listen succeeded, so listening() tells whether construction worked.
    CuttableRelay(const std::string& serverSocket, const std::filesystem::path& folder)
        : server_(serverSocket), folder_(folder) {
        std::filesystem::create_directories(folder_);
        listener_ = socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un address = addressOf((folder_ / ".s.PGSQL.5432").string());
        if (bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
            listen(listener_, 8) == 0) {
            thread_ = std::thread([this] { relay(); });
        }
    }
    // The thread is joined first because it still uses the descriptors and fds_. It looks at stop_
    // at least every 50 ms when idle, so the wait is short.
    ~CuttableRelay() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        for (int fd : fds_) close(fd);
        close(listener_);
        std::filesystem::remove_all(folder_);
    }
    bool listening() const { return thread_.joinable(); }
    // Called from the test's thread. It closes no socket, so neither side learns of it except by
    // waiting in vain.
    void cut() { cut_ = true; }

private:
    // The structure starts zeroed and at most its size less one is copied, so the path stays
    // terminated. It must be shorter than sun_path.
    static sockaddr_un addressOf(const std::string& path) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        return address;
    }

    // fds_ holds pairs: client, server.
    void relay() {
        while (!stop_) {
            // Entry 0 is the listener and entry i belongs to fds_[i - 1]. The list is rebuilt in
            // each round, so a pair accepted in this round is first watched in the next.
            std::vector<pollfd> watched{{listener_, POLLIN, 0}};
            // After a cut the open connections are no longer watched and their data stays unread.
            // The listener still is: a new client connects successfully and then gets no answer,
            // which is what the test of a late open() needs.
            if (!cut_) {
                for (int fd : fds_) watched.push_back({fd, POLLIN, 0});
            }
            // Returns after 50 ms without traffic, so that stop_ and cut_ are noticed on a quiet
            // connection.
            if (poll(watched.data(), watched.size(), 50) <= 0) continue;
            if (watched[0].revents & POLLIN) {
                const int client = accept(listener_, nullptr, nullptr);
                const int upstream = socket(AF_UNIX, SOCK_STREAM, 0);
                const sockaddr_un address = addressOf(server_);
                if (connect(upstream, reinterpret_cast<const sockaddr*>(&address),
                            sizeof address) == 0) {
                    // The order matters: client at an even index, server at the odd one after it.
                    // If the server cannot be reached, the client is closed and no half pair is
                    // added.
                    fds_.push_back(client);
                    fds_.push_back(upstream);
                } else {
                    close(client);
                    close(upstream);
                }
            }
            for (size_t i = 1; i < watched.size(); ++i) {
                // Nothing crosses once cut, also what arrived while this poll waited.
                if (cut_) break;
                if (!(watched[i].revents & (POLLIN | POLLHUP))) continue;
                const size_t at = i - 1;
                // Flipping the lowest bit gives the partner: 2 becomes 3 and 3 becomes 2.
                const int to = fds_[at ^ 1];
                char buffer[65536];
                const ssize_t got = read(watched[i].fd, buffer, sizeof buffer);
                // Anything but a complete transfer, be it end of file, an error or a short write,
                // ends the connection, since a gap in the stream would garble the protocol.
                if (got > 0 && write(to, buffer, size_t(got)) == got) continue;
                // One side closed: close both, as a relay does.
                shutdown(to, SHUT_RDWR);
            }
        }
    }

    std::string server_;
    std::filesystem::path folder_;
    int listener_ = -1;
    // Touched by the relay's thread alone until the destructor has joined it, so it needs no lock.
    std::vector<int> fds_;
    // Atomic because the test's thread sets them while the relay's thread reads them.
    std::atomic<bool> cut_{false}, stop_{false};
    // Joinable exactly when the relay came up, which is what listening() reports.
    std::thread thread_;
};

// Tests that only a server can run.
class ServerStoreTest : public StoreTest {};

TEST_P(ServerStoreTest, ANetworkCutDuringASaveFailsInBoundedTimeAndStoresNothing) {
    const char* folder = std::getenv("GREVIK_TEST_PG_DIR");
    ASSERT_NE(folder, nullptr) << "GREVIK_TEST_PG_DIR names the server's socket folder";
    CuttableRelay relay(
        std::string(folder) + "/.s.PGSQL.5432",
        std::filesystem::temp_directory_path() / ("grevik-relay-" + std::to_string(getpid())));
    ASSERT_TRUE(relay.listening());
    std::string relayed = target_;
    // Points the connection at the relay's folder by replacing the server's folder within target_,
    // which therefore has to contain it. The new folder is put together exactly as in the relay's
    // constructor call above.
    relayed.replace(
        relayed.find(folder), std::strlen(folder),
        (std::filesystem::temp_directory_path() / ("grevik-relay-" + std::to_string(getpid())))
            .string());
    // With the store's defaults: no time-out is set here.
    ASSERT_EQ(DataStore::open(relayed).code, 0);
    // Done before the cut, so that the connection and the table exist and the save that follows
    // waits for its own answer only.
    ASSERT_EQ(saveProbe(1, 1, 1.5).code, 0);

    relay.cut();
    auto before = std::chrono::steady_clock::now();
    // The same identifier with other values: if any of it were stored, the count read at the end
    // would be 2.
    ResultMsg cut = saveProbe(1, 2, 2.5);
    auto waited = std::chrono::steady_clock::now() - before;
    EXPECT_NE(cut.code, 0);
    EXPECT_NE(cut.message.find("did not answer within 10 s"), std::string::npos) << cut.message;
    // Five seconds above the 10 s named in the message leave room for a slow machine, while a wait
    // without a limit still fails the test.
    EXPECT_LT(waited, std::chrono::seconds(15));

    // A connection made while the network is cut gives up as well.
    before = std::chrono::steady_clock::now();
    ResultMsg connecting = DataStore::open(relayed);
    waited = std::chrono::steady_clock::now() - before;
    EXPECT_NE(connecting.code, 0);
    EXPECT_NE(connecting.message.find("time"), std::string::npos) << connecting.message;
    EXPECT_LT(waited, std::chrono::seconds(15));

    // Opened again without the relay, the store holds the row as it was before the cut.
    ASSERT_EQ(DataStore::open(target_).code, 0);
    auto found = findAllProbes();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->count, 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, ServerStoreTest, ::testing::Values(StoreEngine::postgresql),
                         engineName);
#endif

// ---- The store-wide transaction ----

TEST_P(StoreTest, TransactionMakesSeveralOperationsOneChange) {
    // Committed before the transaction begins, so the other connection has a table and a row to
    // see while the two new rows are still hidden from it.
    ASSERT_EQ(saveProbe(9, 9, 0.5).code, 0);
    DataStore::Transaction transaction;
    ASSERT_TRUE(transaction.isOpen()) << transaction.result().message;
    ASSERT_EQ(saveProbe(1, 1, 0.5).code, 0);
    ASSERT_EQ(saveProbe(2, 2, 1.5).code, 0);
    EXPECT_EQ(findAllProbes().size(), 3u);  // the transaction reads its own changes
    EXPECT_EQ(query("SELECT \"id\" FROM \"T_Probe\" ORDER BY 1"),
              std::vector<std::string>{"9"});  // others don't
    ASSERT_EQ(transaction.commit().code, 0);
    EXPECT_FALSE(transaction.isOpen());
    EXPECT_EQ(query("SELECT \"id\", \"Ccount\" FROM \"T_Probe\" ORDER BY 1"),
              (std::vector<std::string>{"1|1", "2|2", "9|9"}));
    // A second commit must report an error, as the transaction has no changes left to keep.
    EXPECT_NE(transaction.commit().code, 0);  // ended already
}

// Goes through four ways to end without a commit: an explicit rollback, destruction while open, a
// failed operation and closing the store. After each, the table must read as before.
TEST_P(StoreTest, TransactionThatDoesNotCommitChangesNothing) {
    ASSERT_EQ(saveProbe(5, 1, 0.5).code, 0);
    const std::vector<std::string> before{"5|1"};
    {
        DataStore::Transaction transaction;
        ASSERT_EQ(saveProbe(5, 2, 0.5).code, 0);
        transaction.rollback();
        EXPECT_FALSE(transaction.isOpen());
    }
    EXPECT_EQ(query("SELECT \"id\", \"Ccount\" FROM \"T_Probe\" ORDER BY 1"), before);
    {
        DataStore::Transaction transaction;
        ASSERT_EQ(saveProbe(6, 3, 0.5).code, 0);
    }  // destroyed while open
    EXPECT_EQ(query("SELECT \"id\", \"Ccount\" FROM \"T_Probe\" ORDER BY 1"), before);
    {
        // A failed operation spoils the whole transaction, the good saves before it included.
        DataStore::Transaction transaction;
        ASSERT_EQ(saveProbe(7, 4, 0.5).code, 0);
        // Row 5 exists, so the insertion fails. The caller ignores the failure and goes on to
        // commit, which must then undo the good save of row 7 too.
        EXPECT_NE(saveProbe(5, 9, 0.5, 1).code, 0);  // insert-only onto a stored row
        ResultMsg committed = transaction.commit();
        EXPECT_NE(committed.code, 0);
        EXPECT_NE(committed.message.find("rolled back"), std::string::npos) << committed.message;
    }
    EXPECT_EQ(query("SELECT \"id\", \"Ccount\" FROM \"T_Probe\" ORDER BY 1"), before);
    {
        DataStore::Transaction transaction;
        ASSERT_EQ(saveProbe(8, 5, 0.5).code, 0);
        // Closing the store ends the transaction beneath the object. Its commit() must say so, and
        // not claim success or use the closed connection.
        DataStore::close();
        EXPECT_EQ(transaction.commit().code, DataStore::kRolledBack);
    }
    ASSERT_EQ(DataStore::open(target_).code, 0);
    EXPECT_EQ(query("SELECT \"id\", \"Ccount\" FROM \"T_Probe\" ORDER BY 1"), before);
}

TEST_P(StoreTest, NestedTransactionDoesNotOpenAndTheOuterGoesOn) {
    DataStore::Transaction outer;
    ASSERT_TRUE(outer.isOpen());
    {
        // A transaction covers the whole store, so a second one does not open. Its destructor runs
        // at the end of this block and must leave the outer one alone, which the save and commit
        // after it check.
        DataStore::Transaction inner;
        EXPECT_FALSE(inner.isOpen());
        EXPECT_EQ(inner.result().code, DataStore::kTransactionMisuse);
        EXPECT_NE(inner.result().message.find("already open"), std::string::npos);
    }
    ASSERT_EQ(saveProbe(1, 1, 0.5).code, 0);
    ASSERT_EQ(outer.commit().code, 0);
    EXPECT_EQ(query("SELECT \"id\" FROM \"T_Probe\" ORDER BY 1"), std::vector<std::string>{"1"});
}

TEST_P(StoreTest, TransactionReportsBusyWhileAnotherWriterHoldsTheDatabase) {
    ASSERT_EQ(saveProbe(1, 1, 0.5).code, 0);
    // Another writer holds the database: on a file, a connection of SQLite's own; on the server,
    // another process of the store in a transaction (the server's lock is the store's own).
    sqlite3* other = nullptr;
#if defined(GREVIK_TEST_POSTGRESQL)
    // Two pipes: through `held` the child says that it has the transaction, and through `done` the
    // parent lets it go. They replace sleeping, so the order of events does not depend on timing.
    int held[2] = {-1, -1}, done[2] = {-1, -1};
    pid_t child = -1;
    char byte = 0;
#endif
    if (onServer()) {
#if defined(GREVIK_TEST_POSTGRESQL)
        DataStore::close();  // no server connection is carried across fork
        ASSERT_EQ(pipe(held), 0);
        ASSERT_EQ(pipe(done), 0);
        child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            bool opened = DataStore::open(target_).code == 0;
            {
                DataStore::Transaction transaction;
                // An 'n' is sent as well when the child failed, so the parent gets an answer
                // instead of waiting at its read. With 'y', the child holds the transaction open
                // until a byte arrives on the second pipe.
                byte = opened && transaction.isOpen() ? 'y' : 'n';
                opened =
                    write(held[1], &byte, 1) == 1 && byte == 'y' && read(done[0], &byte, 1) == 1;
            }
            // Leaves without running the exit handlers and static destructors that were copied
            // from the parent along with the test framework.
            _exit(opened ? 0 : 1);
        }
        // Blocks until the child has reported, so the attempt below cannot come before the other
        // writer's.
        ASSERT_EQ(read(held[0], &byte, 1), 1);
        ASSERT_EQ(byte, 'y');
        ASSERT_EQ(DataStore::open(target_).code, 0);
#endif
    } else {
        ASSERT_EQ(sqlite3_open(path_.string().c_str(), &other), SQLITE_OK);
        // IMMEDIATE takes the write lock at once. A plain BEGIN would wait for the first write and
        // block nobody.
        ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    {
        DataStore::Transaction transaction;  // waits for the busy timeout, then gives up
        EXPECT_FALSE(transaction.isOpen());
        EXPECT_EQ(transaction.result().code, DataStore::kBusy) << transaction.result().message;
    }
    if (onServer()) {
#if defined(GREVIK_TEST_POSTGRESQL)
        ASSERT_EQ(write(done[1], &byte, 1), 1);
        int status = 0;
        // Once the child is gone, so is its hold on the database, and the transaction at the end
        // can open.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        for (int fd : {held[0], held[1], done[0], done[1]}) close(fd);
#endif
    } else {
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
    }
    // Giving up must leave the store usable: with the other writer gone, a new transaction opens.
    DataStore::Transaction transaction;
    EXPECT_TRUE(transaction.isOpen());
}

TEST_P(StoreTest, ConcurrentTransactionsLoseNoUpdate) {
    ASSERT_EQ(saveProbe(1, 0, 0).code, 0);
    constexpr int kThreads = 6, kEach = 20;
    std::vector<std::thread> threads;
    std::vector<int> failures(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < kEach; ++i) {
                // Begun before the read, so that reading, adding and saving form one step.
                // Otherwise two threads could both read 4 and both write 5, and one increase would
                // be lost.
                DataStore::Transaction transaction;
                DAO* found = nullptr;
                DAOFinder().findByID("ProbeDAO", 1, found);
                std::unique_ptr<ProbeDAO> probe(dynamic_cast<ProbeDAO*>(found));
                // A failed find leaves `found` null, which && turns into a failure. The comma
                // raises the count before the save.
                const bool saved = probe && (++probe->count, probe->save(0).code == 0);
                // If the save failed, commit() is skipped and the transaction's destructor undoes
                // it. Each thread counts in its own element, so no lock is needed.
                if (!saved || transaction.commit().code != 0) ++failures[t];
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
    // 6 * 20 = 120, so the row must read "1|120"; a lower number is the count of lost updates.
    EXPECT_EQ(query("SELECT \"id\", \"Ccount\" FROM \"T_Probe\" ORDER BY 1"),
              std::vector<std::string>{"1|" + std::to_string(kThreads * kEach)});
}

// ---- Tables made by other programs ----

TEST_P(StoreTest, ForeignColumnsMatchWithoutCaseAndKeepTheirValues) {
    // The names are unquoted: SQLite keeps them as written and PostgreSQL turns them into lower
    // case, so on neither engine do they match "Ccount" and "Cweight". ProbeMapper compares names
    // exactly, so the record it is given has to carry the mapper's spelling for these checks to
    // hold.
    execute(
        "CREATE TABLE T_Probe (ID INTEGER PRIMARY KEY, ccount INTEGER, CWEIGHT REAL, Note TEXT);"
        "INSERT INTO T_Probe VALUES (3, 7, 2.5, 'keep me')");
    auto found = findAllProbes();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->ID, 3);
    EXPECT_EQ(found[0]->count, 7);
    EXPECT_EQ(found[0]->weight, 2.5);
    found[0]->count = 8;
    ASSERT_EQ(found[0]->save(0).code, 0);
    // Updated in place: no column added, the others' column untouched.
    EXPECT_EQ(query("SELECT * FROM T_Probe"), std::vector<std::string>{"3|8|2.5|keep me"});
}

// A name of another program's making stays one identifier, whatever quotes it holds.
TEST_P(StoreTest, AForeignColumnNamedWithQuotesIsReadAndKept) {
    // The doubled quote stands for one quote inside the name. Put into a SELECT list without
    // doubling it again, the name would end early and the rest would read from another table and
    // comment out what follows.
    execute(
        "CREATE TABLE \"T_Probe\" (id integer PRIMARY KEY, \"Ccount\" integer, "
        "\"Cweight\" double precision, \"x\"\" FROM pg_catalog.pg_class --\" text);"
        "INSERT INTO \"T_Probe\" VALUES (3, 7, 2.5, 'keep me')");
    auto found = findAllProbes();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->count, 7);
    found[0]->count = 8;
    ASSERT_EQ(found[0]->save(0).code, 0);
    EXPECT_EQ(query("SELECT * FROM \"T_Probe\""), std::vector<std::string>{"3|8|2.5|keep me"});
}

TEST_P(StoreTest, RowsWiderThanARecordAreReadByTheMappersColumns) {
    // Ccount and Cweight come after 80 other columns. A reader that filled its record from the
    // left would be full before it reached them, so the columns have to be chosen by the names
    // that the mapper uses.
    std::string create = "CREATE TABLE T_Probe (id INTEGER PRIMARY KEY";
    std::string insert = "INSERT INTO T_Probe VALUES (1";
    for (int i = 0; i < 80; ++i) {
        create += ", X" + std::to_string(i) + " INTEGER";
        insert += ", " + std::to_string(i);
    }
    execute(create + ", Ccount INTEGER, Cweight REAL);" + insert + ", 7, 2.5)");
    auto found = findAllProbes();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->count, 7);
    found[0]->count = 8;
    ASSERT_EQ(found[0]->save(0).code, 0);
    // X0 and X79, the first and last of the other columns, still hold their own numbers: the save
    // changed only the two columns of the mapper.
    EXPECT_EQ(query("SELECT X0, X79, Ccount, Cweight FROM T_Probe"),
              std::vector<std::string>{"0|79|8|2.5"});
}

TEST_P(StoreTest, TablesWithoutAUsableIdAreRefused) {
    struct Case {
        const char* sql;
        const char* reason;
    };
    // In SQLite only a column declared INTEGER PRIMARY KEY stands for the row's own number. "INT",
    // the DESC form, a key of two columns and a table without rowids do not, however similar they
    // look. The last three have a proper key but a row outside the range; 2147483648 is one more
    // than the largest 32-bit integer.
    const std::vector<Case> onSqlite = {
        {"CREATE TABLE T_Probe (id INT PRIMARY KEY, Ccount INTEGER)", "not an integer primary key"},
        {"CREATE TABLE T_Probe (id INTEGER, Ccount INTEGER)", "not an integer primary key"},
        {"CREATE TABLE T_Probe (id INTEGER PRIMARY KEY DESC, Ccount INTEGER)",
         "not an integer primary key"},
        {"CREATE TABLE T_Probe (id INTEGER PRIMARY KEY, Ccount INTEGER) WITHOUT ROWID",
         "not an integer primary key"},
        {"CREATE TABLE T_Probe (id INTEGER, Ccount INTEGER, PRIMARY KEY (id, Ccount))",
         "not an integer primary key"},
        {"CREATE TABLE T_Probe (Ccount INTEGER)", "no id column"},
        {"CREATE TABLE T_Probe (id INTEGER PRIMARY KEY, Ccount INTEGER);"
         "INSERT INTO T_Probe VALUES (0, 1)",
         "row with id 0, outside 1 to 2147483647"},
        {"CREATE TABLE T_Probe (id INTEGER PRIMARY KEY, Ccount INTEGER);"
         "INSERT INTO T_Probe VALUES (-4, 1)",
         "row with id -4"},
        {"CREATE TABLE T_Probe (id INTEGER PRIMARY KEY, Ccount INTEGER);"
         "INSERT INTO T_Probe VALUES (1, 1), (2147483648, 1)",
         "row with id 2147483648"},
    };
    // The same faults as PostgreSQL can express them, and one of its own: quoted names may differ
    // in case alone, so "ID" and "Id" both match id and neither can be chosen.
    const std::vector<Case> onServer = {
        {"CREATE TABLE \"T_Probe\" (id integer, \"Ccount\" integer)", "not an integer primary key"},
        {"CREATE TABLE \"T_Probe\" (id text PRIMARY KEY, \"Ccount\" integer)",
         "not an integer primary key"},
        {"CREATE TABLE \"T_Probe\" (id double precision PRIMARY KEY, \"Ccount\" integer)",
         "not an integer primary key"},
        {"CREATE TABLE \"T_Probe\" (id integer UNIQUE NOT NULL, \"Ccount\" integer)",
         "not an integer primary key"},
        {"CREATE TABLE \"T_Probe\" (id integer, \"Ccount\" integer, PRIMARY KEY (id, \"Ccount\"))",
         "not an integer primary key"},
        {"CREATE TABLE \"T_Probe\" (\"Ccount\" integer)", "no id column"},
        {"CREATE TABLE \"T_Probe\" (\"ID\" integer PRIMARY KEY, \"Id\" integer)",
         "more than one of its columns' names differ from 'id'"},
        {"CREATE TABLE \"T_Probe\" (id integer PRIMARY KEY, \"Ccount\" integer);"
         "INSERT INTO \"T_Probe\" VALUES (0, 1)",
         "row with id 0, outside 1 to 2147483647"},
        {"CREATE TABLE \"T_Probe\" (id integer PRIMARY KEY, \"Ccount\" integer);"
         "INSERT INTO \"T_Probe\" VALUES (-4, 1)",
         "row with id -4"},
        {"CREATE TABLE \"T_Probe\" (id bigint PRIMARY KEY, \"Ccount\" integer);"
         "INSERT INTO \"T_Probe\" VALUES (1, 1), (2147483648, 1)",
         "row with id 2147483648"},
    };
    // The local vector hides the method of the same name, hence this->.
    const std::vector<Case>& cases = this->onServer() ? onServer : onSqlite;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        execute("DROP TABLE IF EXISTS \"T_Probe\";" + std::string(c.sql));
        // Compared after the refused save, to show that it added no row.
        const auto before = query("SELECT count(*) FROM \"T_Probe\"");
        Objects objects;
        ResultMsg found = DAOFinder().findAll("ProbeDAO", objects, nullptr);
        EXPECT_EQ(found.code, DataStore::kTableRefused);
        EXPECT_TRUE(objects.empty());
        EXPECT_NE(found.message.find("refused table T_Probe: "), std::string::npos)
            << found.message;
        EXPECT_NE(found.message.find(c.reason), std::string::npos) << found.message;
        // A save could only append rows that nobody finds; where the id is the trouble, it must
        // not write at all.
        ResultMsg saved = saveProbe(1, 5, 0.5);
        // Here the table itself is sound and only one of its rows is not. Finds are refused, since
        // they would meet that row, while a save of row 1 concerns a row within the range.
        if (std::string(c.reason).starts_with("row with id")) {
            EXPECT_EQ(saved.code, 0) << saved.message;  // row 1 is a proper row of its own
        } else {
            EXPECT_EQ(saved.code, DataStore::kTableRefused);
            EXPECT_EQ(query("SELECT count(*) FROM \"T_Probe\""), before);
        }
    }
}

// Another program changes the type of a column that the store reads with a statement it keeps
// prepared (PostgreSQL then refuses the statement's cached plan): the next find prepares it anew.
TEST_P(StoreTest, AColumnWhoseTypeAnotherProgramChangesIsReadAgain) {
    ASSERT_EQ(saveProbe(1, 7, 0.5).code, 0);
    // Runs the query once before the change, so that there is a statement prepared for the old
    // type.
    ASSERT_EQ(findAllProbes().size(), 1u);
    // SQLite cannot change a column's type in place, so the table is built anew and renamed. Its
    // Ccount is REAL afterwards, and the 7 stored in it must still be read as the integer 7.
    execute(onServer()
                ? "ALTER TABLE \"T_Probe\" ALTER COLUMN \"Ccount\" TYPE bigint"
                : "CREATE TABLE T_New (id INTEGER PRIMARY KEY, Ccount REAL, Cweight REAL); "
                  "INSERT INTO T_New SELECT id, Ccount, Cweight FROM T_Probe; DROP TABLE T_Probe; "
                  "ALTER TABLE T_New RENAME TO T_Probe");
    auto found = findAllProbes();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->count, 7);
    EXPECT_EQ(found[0]->weight, 0.5);
    ASSERT_EQ(saveProbe(1, 8, 0.25).code, 0);
    EXPECT_EQ(findAllProbes()[0]->count, 8);
}

// The ids of a table are checked again once another program has changed it, not only its schema;
// the store's own saves between finds leave the check standing.
TEST_P(StoreTest, AnIdThatAnotherProgramAddsIsRefusedAtTheNextFind) {
    ASSERT_EQ(saveProbe(1, 1, 0.5).code, 0);
    EXPECT_EQ(findAllProbes().size(), 1u);
    ASSERT_EQ(saveProbe(2, 2, 0.5).code, 0);
    EXPECT_EQ(findAllProbes().size(), 2u);
    execute("INSERT INTO \"T_Probe\" (\"id\", \"Ccount\") VALUES (-3, 1)");
    DAO* found = nullptr;
    // Row 1 is in order and is the only one asked for, yet the find is refused: the check covers
    // the ids of the whole table.
    ResultMsg result = DAOFinder().findByID("ProbeDAO", 1, found);
    EXPECT_EQ(result.code, DataStore::kTableRefused) << result.message;
    EXPECT_NE(result.message.find("row with id -3"), std::string::npos) << result.message;
    EXPECT_EQ(found, nullptr);
    // Does nothing on the expected null, and frees the object if the expectation above did not
    // hold.
    delete found;
}

// The store keeps what it has learnt of a table between calls; every change of schema, by
// another program or undone by a rollback, must be seen at the next call.
TEST_P(StoreTest, WhatTheStoreKnowsOfATableFollowsEveryChangeOfSchema) {
    const char* const reason = "not an integer primary key";
    // Expects the find to fail for the key of the table, and not merely to fail. Handing the list
    // to own() frees whatever a wrongly successful find returned.
    auto findFails = [&] {
        Objects objects;
        ResultMsg found = DAOFinder().findAll("ProbeDAO", objects, nullptr);
        EXPECT_NE(found.code, 0);
        EXPECT_NE(found.message.find(reason), std::string::npos) << found.message;
        own(objects);
    };
    const std::string badTable =
        onServer() ? "CREATE TABLE \"T_Probe\" (id text PRIMARY KEY, \"Ccount\" integer)"
                   : "CREATE TABLE T_Probe (id INT PRIMARY KEY, Ccount INTEGER)";
    ASSERT_EQ(saveProbe(1, 1, 0.5).code, 0);
    EXPECT_EQ(findAllProbes().size(), 1u);
    // Same name, different key. What was learnt from the successful find just before would let
    // this table pass.
    execute("DROP TABLE \"T_Probe\";" + badTable);
    findFails();
    execute("DROP TABLE \"T_Probe\"");
    // With the table gone, the refusal must be forgotten as well: the find succeeds with no rows,
    // and the next save creates a proper table.
    EXPECT_TRUE(findAllProbes().empty());
    ASSERT_EQ(saveProbe(2, 7, 0.5).code, 0);
    ASSERT_EQ(findAllProbes().size(), 1u);
    EXPECT_EQ(findAllProbes()[0]->count, 7);

    // Widened by another program: its column is kept by the next save.
    execute(
        "ALTER TABLE \"T_Probe\" ADD COLUMN \"Cnote\" text; UPDATE \"T_Probe\" SET \"Cnote\" = "
        "'kept'");
    ASSERT_EQ(saveProbe(2, 8, 0.5).code, 0);
    EXPECT_EQ(query("SELECT id, \"Ccount\", \"Cnote\" FROM \"T_Probe\""),
              std::vector<std::string>{"2|8|kept"});

    // A table made inside a transaction that is rolled back is gone, and SQLite's schema version
    // number goes back with it: another program's table of that version is a different one.
    execute("DROP TABLE \"T_Probe\"");
    {
        DataStore::Transaction transaction;
        ASSERT_EQ(saveProbe(3, 1, 0.5).code, 0);
        // Makes the store look at the table inside the transaction, so that it has something to
        // forget when the rollback removes it.
        EXPECT_EQ(findAllProbes().size(), 1u);
        transaction.rollback();
    }
    execute(badTable);
    findFails();
}

TEST_P(StoreTest, StoredValuesTheRecordCannotHoldAreNamed) {
    if (onServer()) {
        // Text columns hold whatever another program puts into them.
        execute(
            "CREATE TABLE \"T_Probe\" (id integer PRIMARY KEY, \"Ccount\" text, \"Cweight\" text,"
            " \"Note\" text);"
            "INSERT INTO \"T_Probe\" VALUES (1, '7', '2.5', 'a note'), (2, NULL, NULL, NULL),"
            " (3, 'abc', 'abc', NULL), (4, '3.7', '1', NULL),"
            " (5, '4294967296', '1152921504606846977', NULL), (7, '12', 'inf', NULL),"
            " (8, '2147483647', '-nan', NULL), (9, '-2147483649', '1e999', NULL)");
    } else {
        // Cweight without a type keeps what is put into it, as a REAL column would not.
        execute(
            "CREATE TABLE T_Probe (id INTEGER PRIMARY KEY, Ccount INTEGER, Cweight, Note TEXT);"
            "INSERT INTO T_Probe VALUES (1, 7, 2.5, 'a note'), (2, NULL, NULL, NULL),"
            " (3, 'abc', 'abc', NULL), (4, 3.7, 1, NULL),"
            " (5, 4294967296, 1152921504606846977, NULL), (6, x'01', x'2d30', NULL),"
            " (7, '12', 'inf', NULL), (8, 2147483647, '-nan', NULL),"
            " (9, -2147483649, '1e999', NULL)");
    }
    std::vector<DataStore::InexactCell> cells;
    // The 0 asks about all rows; an identifier, as further down, limits the check to one.
    ASSERT_EQ(DataStore::inexactCells("ProbeDAO", 0, cells).code, 0);
    std::vector<std::string> named;
    for (const auto& cell : cells) {
        named.push_back(std::to_string(cell.id) + " " + cell.column + " " + cell.stored + ": " +
                        cell.reason);
    }
    // In order of id and then of column. Rows 1, 2, 7 and 8 are absent: NULL, numbers written as
    // text, infinity, NaN and the largest 32-bit integer are acceptable, and Note is no column of
    // the mapper. 1152921504606846977 is 2^60 + 1, which needs 61 bits where a double has 53.
    // -2147483649 is one below the smallest 32-bit integer.
    std::vector<std::string> expected = {
        "3 Ccount abc: not a number",
        "3 Cweight abc: not a number",
        "4 Ccount 3.7: a real value in an integer column",
        "5 Ccount 4294967296: out of the range of a 32-bit integer",
        "5 Cweight 1152921504606846977: an integer that a real cannot hold exactly",
        "6 Ccount \x01: not a number",  // SQLite's blob
        "9 Ccount -2147483649: out of the range of a 32-bit integer",
        "9 Cweight 1e999: out of the range of a real",
    };
    // The server's table has no row 6, as that case is a blob of SQLite's.
    if (onServer()) std::erase(expected, "6 Ccount \x01: not a number");
    EXPECT_EQ(named, expected);
    cells.clear();
    // Row 4 has one bad cell: its count of 3.7. The weight of 1 is an integer that a real holds
    // exactly.
    ASSERT_EQ(DataStore::inexactCells("ProbeDAO", 4, cells).code, 0);
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(cells[0].id, 4);
}

// TEST_P only defines tests; they run once their suite is instantiated with parameters, here the
// engines.
GREVIK_ON_EACH_ENGINE(StoreTest);

}  // namespace
}  // namespace QuellarSpace
