// Time stamps, dates, identifiers and path types, through the exported interface.
//
// The clock is the operating system's, read through clock_gettime. On Linux this program defines
// its own clock_gettime, which the library binds to in place of the C library's, so that a test
// can set the instant that the library reads; unset, it asks the kernel. On Windows the program
// points the DLL's import of the system clock at a function of its own to the same end.
#include <gtest/gtest.h>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <process.h>
#include <stdlib.h>
#include <time.h>
#include <windows.h>
#else
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "stringhelper/StringHelper.h"

using QuellarSpace::StringHelper;
using namespace std::chrono;

#if defined(_WIN32)

namespace {

// The Windows C runtime has no setenv or unsetenv, so these supply the POSIX names that the
// fixture calls on either system. The last argument is dropped because _putenv_s overwrites in any
// case, and an empty value makes _putenv_s remove the variable.
void setenv(const char* name, const char* value, int) { _putenv_s(name, value); }
void unsetenv(const char* name) { _putenv_s(name, ""); }
void tzset() { _tzset(); }

// Instants that the next readings of the library's clock give, the last one for all after it.
std::vector<timespec> gFakeClock;
// Counts readings since the last fakeClock and may run past the end of the list; the reader clamps
// it.
std::size_t gFakeReads = 0;

using SystemTimeFunction = void(WINAPI*)(LPFILETIME);
// The address that the import slot held before it was patched. It must be stored before the slot
// changes, since fakeSystemTime calls it whenever no instants are set.
SystemTimeFunction gSystemTime = nullptr;

void WINAPI fakeSystemTime(LPFILETIME time) {
    // This return also protects the indexing below: with an empty list, size() - 1 would wrap to a
    // huge index.
    if (gFakeClock.empty()) return gSystemTime(time);
    // With two instants set, successive readings take indexes 0, 1, 1, 1 and so on.
    const timespec& t = gFakeClock[std::min(gFakeReads++, gFakeClock.size() - 1)];
    // 100-nanosecond intervals since 1601.
    const std::uint64_t ticks = static_cast<std::uint64_t>(t.tv_sec) * 10000000 +
                                static_cast<std::uint64_t>(t.tv_nsec / 100) + 116444736000000000;
    // FILETIME holds the count as two 32-bit halves. A second adds 10000000 ticks and 42 ms, being
    // 42000000 ns, adds 420000; anything below 100 ns is lost.
    time->dwLowDateTime = static_cast<DWORD>(ticks);
    time->dwHighDateTime = static_cast<DWORD>(ticks >> 32);
}

// The DLL calls the system's clock through its import table: its entry for
// GetSystemTimeAsFileTime is pointed at fakeSystemTime, which asks the real clock while no
// instants are set. The library itself is unchanged.
bool hookLibraryClock() {
    // A module handle is the address the DLL is loaded at, and the offsets in its headers count
    // from there. The handle is null when the DLL is not loaded, and the tests that need a set
    // clock then skip.
    auto* base = reinterpret_cast<BYTE*>(GetModuleHandleA("Tevra_Grevik.dll"));
    if (base == nullptr) return false;
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(
        base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    // One descriptor per imported module; an entry whose Name is zero ends the array.
    for (auto* module =
             reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         module->Name != 0; ++module) {
        // Two parallel arrays: the first still tells each import's name, the second holds the
        // addresses that the loader filled in. The name is looked up in one and the slot at the
        // same position is changed in the other.
        auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + module->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + module->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            // An import by ordinal has no name entry, so its value must not be followed as an
            // offset to one.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const auto* byName =
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name),
                            "GetSystemTimeAsFileTime") != 0)
                continue;
            DWORD protection = 0;
            // The slots may lie in a read-only page, where the store below would fault, so the
            // page is made writable first.
            if (!VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE,
                                &protection))
                return false;
            gSystemTime = reinterpret_cast<SystemTimeFunction>(slots->u1.Function);
            slots->u1.Function = reinterpret_cast<ULONG_PTR>(&fakeSystemTime);
            // Puts the old protection back. The call fails without a place for the previous value,
            // so the same variable receives it and is then dropped.
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, protection, &protection);
            return true;
        }
    }
    return false;
}

// The static local makes the patch happen once, on the first call. A second run would read
// fakeSystemTime out of the slot as the real clock, and it would then call itself without end.
bool fakeClockWorks() {
    static const bool hooked = hookLibraryClock();
    return hooked;
}
constexpr const char* kNoFakeClock = "the library's import of the system clock was not found";

// Starts again at the first instant; an empty list hands the clock back to the system.
void fakeClock(std::vector<timespec> readings) {
    gFakeClock = std::move(readings);
    gFakeReads = 0;
}

}  // namespace

#else

namespace {

// The replacement clock_gettime below is part of the program, so nothing has to be installed at
// run time and the skips guarded by this call are not taken.
bool fakeClockWorks() { return true; }
constexpr const char* kNoFakeClock = "";

// Instants that the next readings of the real-time clock give, the last one for all after it.
std::vector<timespec> gFakeClock;
std::size_t gFakeReads = 0;

void fakeClock(std::vector<timespec> readings) {
    gFakeClock = std::move(readings);
    gFakeReads = 0;
}

}  // namespace

// Defined outside the unnamed namespace and with C linkage, because the library can bind to it
// only as an external symbol of exactly this name.
extern "C" int clock_gettime(clockid_t id, timespec* ts) noexcept {
    // Only the real-time clock is replaced; monotonic and other clocks keep running, so timeouts
    // and durations are not disturbed by a set instant.
    if (id == CLOCK_REALTIME && !gFakeClock.empty()) {
        *ts = gFakeClock[std::min(gFakeReads++, gFakeClock.size() - 1)];
        return 0;
    }
    // The raw system call is needed because clock_gettime by name would be this very function.
    // Like the C function, syscall gives -1 and sets errno on failure.
    return static_cast<int>(syscall(SYS_clock_gettime, id, ts));
}

#endif

namespace {

// Builds a UTC instant. Dividing by 1ms yields a plain count: a time ending in 7.042 s leaves 42
// ms, stored as 42000000 ns. The remainder is not negative for instants from 1970 on, which is
// what the tests pass.
timespec at(sys_days day, milliseconds timeOfDay) {
    const auto ms = (day + timeOfDay).time_since_epoch() / 1ms;
    return {static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000};
}

// Gives each test a known time zone and undoes what it changed: the TZ variable and the instants
// are global to the process and would otherwise leak into later tests.
class SystemText : public testing::Test {
protected:
    // A zone of offset zero makes local time equal UTC, so expected texts can be read straight off
    // the instants given to at().
    void SetUp() override { useZone("UTC0"); }
    void TearDown() override {
        fake({});
        // An unset TZ and an empty one are both saved as an empty string, and both end up unset.
        if (savedTz_.empty())
            unsetenv("TZ");
        else
            setenv("TZ", savedTz_.c_str(), 1);
        // The C library keeps its own parsed copy of TZ, so changing the variable must be followed
        // by tzset to take effect.
        tzset();
    }
    static void useZone(const char* tz) {
        setenv("TZ", tz, 1);
        tzset();
    }
    static void fake(std::vector<timespec> readings) { fakeClock(std::move(readings)); }

private:
    // Initialized when the fixture object is constructed, before SetUp overwrites TZ. The text is
    // copied because the pointer from getenv may go stale once the variable is set again.
    std::string savedTz_ = std::getenv("TZ") ? std::getenv("TZ") : "";
};

// ---- currTimeStr ----

struct Layout {
    int type;
    const char* text;
};

TEST_F(SystemText, CurrTimeStrLayouts) {
    if (!fakeClockWorks()) GTEST_SKIP() << kNoFakeClock;
    struct Instant {
        timespec when;
        std::vector<Layout> layouts;
    };
    // Type 6 joins minute, second and milliseconds without padding: 05:07.042 becomes 5, 7, 42, so
    // "5742", and midnight becomes "000". Type 7 appends the milliseconds unpadded too, so 42 ms
    // reads ".42". Values outside 1 to 7, down to INT_MIN, fall back to the layout of type 0.
    const Instant instants[] = {
        {at(sys_days{2024y / February / 29}, 9h + 5min + 7s + 42ms),
         {{1, "20240229090507"},
          {2, "2024-02-29-09-05-07"},
          {3, "20240229"},
          {4, "240229090507"},
          {5, "0229090507"},
          {6, "5742"},
          {7, "2024-02-29 09:05:07.42"},
          {0, "2024-02-29 09:05:07"},
          {-1, "2024-02-29 09:05:07"},
          {8, "2024-02-29 09:05:07"},
          {INT_MIN, "2024-02-29 09:05:07"}}},
        {at(sys_days{2030y / January / 1}, 0ms), {{6, "000"}, {7, "2030-01-01 00:00:00.0"}}},
        {at(sys_days{2031y / December / 31}, 23h + 59min + 59s + 999ms),
         {{1, "20311231235959"},
          {4, "311231235959"},
          {6, "5959999"},
          {7, "2031-12-31 23:59:59.999"}}},
    };
    for (const Instant& instant : instants)
        for (const Layout& layout : instant.layouts) {
            // A single instant answers every reading inside the call, so layouts that read the
            // clock twice still see one moment.
            fake({instant.when});
            EXPECT_EQ(StringHelper::currTimeStr(layout.type), layout.text) << layout.type;
        }
}

TEST_F(SystemText, CurrTimeStrIsLocalTime) {
    if (!fakeClockWorks()) GTEST_SKIP() << kNoFakeClock;
    // POSIX writes the offset as what is added to local time to get UTC, so east is negative.
    // 20:30 on the last day of December becomes 04:30 in the next year, which moves every date
    // field at once.
    useZone("XYZ-8");  // eight hours east of UTC
    fake({at(sys_days{2024y / December / 31}, 20h + 30min)});
    EXPECT_EQ(StringHelper::currTimeStr(0), "2025-01-01 04:30:00");
    // Nepal's clock is 45 minutes off the hour; the minute of type 6 is the local one too.
    useZone("NPT-5:45");
    // 10:00:03.005 UTC is 15:45:03.005 local, so type 6 gives 45, 3, 5. With the UTC minute it
    // would start with 0.
    fake({at(sys_days{2024y / June / 1}, 10h + 3s + 5ms)});
    EXPECT_EQ(StringHelper::currTimeStr(6), "4535");
}

// The milliseconds are a second reading of the clock, after the base text.
TEST_F(SystemText, CurrTimeStrMillisecondsComeFromTheLaterReading) {
    if (!fakeClockWorks()) GTEST_SKIP() << kNoFakeClock;
    const sys_days day{2024y / May / 6};
    // The second has moved on between the readings, from 12:00:00.999 to 12:00:01.003. The result
    // pairs the first one's seconds with the second one's 3 ms; a single reading would give
    // ".999".
    fake({at(day, 12h + 999ms), at(day, 12h + 1s + 3ms)});
    EXPECT_EQ(StringHelper::currTimeStr(7), "2024-05-06 12:00:00.3");
}

// The layouts are pinned on fixed instants above; here the clock is the system's own.
TEST_F(SystemText, CurrTimeStrReadsTheRealClock) {
    // Formats through chrono alone, independent of the C time functions. It yields UTC, which
    // matches local time under the fixture's zone.
    auto stamp = [](system_clock::time_point t) {
        const auto day = floor<days>(t);
        const year_month_day ymd{day};
        const hh_mm_ss hms{floor<seconds>(t - day)};
        char b[32];
        std::snprintf(b, sizeof b, "%04d%02u%02u%02d%02d%02d", int(ymd.year()),
                      unsigned(ymd.month()), unsigned(ymd.day()), int(hms.hours().count()),
                      int(hms.minutes().count()), int(hms.seconds().count()));
        return std::string(b);
    };
    // The second may change during the call, so the text is bracketed by two readings instead of
    // compared with one. All three have 14 digits with the largest unit first, so string order is
    // time order.
    const std::string before = stamp(system_clock::now());
    const std::string text = StringHelper::currTimeStr(1);
    const std::string after = stamp(system_clock::now());
    EXPECT_TRUE(before <= text && text <= after) << before << " " << text << " " << after;
}

// ---- dateTo ----

TEST_F(SystemText, DateToCountsDaysFromNow) {
    if (!fakeClockWorks()) GTEST_SKIP() << kNoFakeClock;
    struct Case {
        sys_days today;
        int days;
        const char* date;
    };
    // Covers month and year ends, leap days, and 2100, which is no leap year, so February 28 is
    // followed by March 1. Day -19723 from 2024-01-01 reaches the epoch itself. 24855 * 86400 is
    // 2147472000 and fits in 32 signed bits; 24856 * 86400 is 2147558400 and does not.
    const Case cases[] = {
        {2024y / June / 15, 0, "20240615"},
        {2024y / January / 31, 1, "20240201"},
        {2024y / May / 1, -1, "20240430"},
        {2023y / December / 31, 1, "20240101"},
        {2024y / January / 1, -1, "20231231"},
        {2024y / February / 28, 1, "20240229"},
        {2024y / February / 28, 2, "20240301"},
        {2024y / March / 1, -1, "20240229"},
        {2023y / February / 28, 1, "20230301"},
        {2100y / February / 28, 1, "21000301"},
        {2024y / January / 1, -19723, "19700101"},
        {2024y / January / 1, 24855, "20920119"},
        // Past the 32-bit product of days and 86400.
        {2024y / January / 1, 24856, "20920120"},
        {2024y / January / 1, 100000, "22971016"},
    };
    for (const Case& c : cases) {
        // Noon keeps the result well away from midnight, so only the day count decides the date.
        fake({at(c.today, 12h)});
        EXPECT_EQ(StringHelper::dateTo(c.days), c.date) << c.days;
    }
}

// The offset counts seconds: across the start of summer time, shortly before midnight, the day
// after tomorrow comes out.
TEST_F(SystemText, DateToAddsSecondsNotCalendarDays) {
    if (!fakeClockWorks()) GTEST_SKIP() << kNoFakeClock;
#if defined(_WIN32)
    GTEST_SKIP()
        << "the C runtime's TZ takes no rules for summer time (it applies those of the US)";
#endif
    // Summer time runs from the last Sunday of March to the last Sunday of October; in 2024 it
    // starts on March 31.
    useZone("CET-1CEST,M3.5.0,M10.5.0/3");
    fake({at(sys_days{2024y / March / 30}, 22h + 30min)});  // 23:30 local
    EXPECT_EQ(StringHelper::dateTo(0), "20240330");
    // 86400 seconds after 22:30 UTC on March 30 is 22:30 UTC on March 31. Local time is by then
    // two hours ahead, so the clock shows 00:30 on April 1 and March 31 is passed over.
    EXPECT_EQ(StringHelper::dateTo(1), "20240401");
}

TEST_F(SystemText, DateToZeroIsTodayOnTheRealClock) {
    auto date = [](system_clock::time_point t) {
        const year_month_day ymd{floor<days>(t)};
        char b[16];
        std::snprintf(b, sizeof b, "%04d%02u%02u", int(ymd.year()), unsigned(ymd.month()),
                      unsigned(ymd.day()));
        return std::string(b);
    };
    // Midnight may fall between the readings, so the day before or after the call is accepted.
    const std::string before = date(system_clock::now());
    const std::string today = StringHelper::dateTo(0);
    const std::string after = date(system_clock::now());
    EXPECT_TRUE(today == before || today == after) << today;
    // Tomorrow gets its own pair of readings, since midnight may have passed after the first pair.
    const std::string beforeTomorrow = date(system_clock::now() + days{1});
    const std::string tomorrow = StringHelper::dateTo(1);
    const std::string afterTomorrow = date(system_clock::now() + days{1});
    EXPECT_TRUE(tomorrow == beforeTomorrow || tomorrow == afterTomorrow) << tomorrow;
}

// ---- createGUID ----

bool isHex(char c, bool lower) {
    // Digits belong to both cases; the flag chooses only which letters are accepted.
    return (c >= '0' && c <= '9') || (lower ? (c >= 'a' && c <= 'f') : (c >= 'A' && c <= 'F'));
}

TEST_F(SystemText, CreateGuidShapeCaseAndUniqueness) {
    constexpr int kCount = 2000;
    std::vector<std::string> ids;
    // createGUID also prints each identifier, so standard output is captured for the whole loop
    // and compared in one piece at the end.
    testing::internal::CaptureStdout();
    for (int i = 0; i < kCount; ++i) ids.push_back(StringHelper::createGUID());
    const std::string out = testing::internal::GetCapturedStdout();

    std::string expectedOut;
    bool lowerSeen = false, upperSeen = false;
    for (const std::string& id : ids) {
        expectedOut += "guid: " + id + "\n";
        // Stops the test on a wrong length, since the fixed positions 14 and 19 below are read
        // without a further check.
        ASSERT_EQ(id.size(), 36u) << id;
        for (std::size_t i = 0; i < id.size(); ++i) {
            if (i == 8 || i == 13 || i == 18 || i == 23) {
                ASSERT_EQ(id[i], '-') << id;
                continue;
            }
            // Positions 14 to 17 are the third group, the one written in lower case; the other
            // groups use upper case.
            const bool third = i > 13 && i < 18;
            ASSERT_TRUE(isHex(id[i], third)) << id;
            // The character is already known to be a hex digit of the right case, and digits sort
            // below letters, so one comparison tells a letter. Without these flags, identifiers
            // made of digits alone would pass the case check.
            lowerSeen |= third && id[i] >= 'a';
            upperSeen |= !third && id[i] >= 'A';
        }
        EXPECT_EQ(id[14], '4') << "version " << id;
        // The first digit of the fourth group carries the variant in its top bits, 10 in binary,
        // which leaves 8, 9, A and B.
        EXPECT_NE(std::string("89AB").find(id[19]), std::string::npos) << "variant " << id;
    }
    EXPECT_TRUE(lowerSeen);
    EXPECT_TRUE(upperSeen);
    // The set drops duplicates, so equal sizes mean that no identifier came twice.
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size());
    EXPECT_EQ(out, expectedOut);
}

#if defined(_WIN32)
TEST_F(SystemText, CreateGuidReportsAFailingSource) {
    GTEST_SKIP() << "CoCreateGuid cannot be made to fail from outside the process";
}
#else
std::string readAll(int fd) {
    // Reads until every write end of the pipe is closed or a read fails, so the caller must close
    // its own write end first.
    std::string s;
    char buf[256];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<std::size_t>(n));
    return s;
}

// A child process in which getrandom fails (a seccomp filter answers it with ENOSYS).
TEST_F(SystemText, CreateGuidReportsAFailingSource) {
    int out[2], err[2];
    ASSERT_EQ(pipe(out), 0);
    ASSERT_EQ(pipe(err), 0);
    // Text still in the stdio buffers would be copied into the child by fork and come out a second
    // time when the child flushes.
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Redirects the descriptors themselves, so output is caught whether it goes through stdio
        // or straight to write.
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        // Loads the system call number; on getrandom it goes on to the next statement, which
        // returns the error, otherwise it jumps over that one to the statement that allows the
        // call.
        sock_filter filter[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_getrandom, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
        // An unprivileged process may install a filter only after giving up new privileges, so the
        // order matters. Exit code 2 tells the parent that filters are unavailable, apart from 1
        // for a wrong result.
        if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
            prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
            _exit(2);
        const std::string id = StringHelper::createGUID();
        // _exit does not flush stdio, so buffered output would be lost without this. _exit is used
        // so that the child does not run the exit handlers inherited from the test program.
        std::fflush(nullptr);
        _exit(id == "error" ? 0 : 1);
    }
    // While the parent holds the write ends open, readAll would never see the end of the child's
    // output.
    close(out[1]);
    close(err[1]);
    const std::string stdoutText = readAll(out[0]);
    const std::string stderrText = readAll(err[0]);
    close(out[0]);
    close(err[0]);
    int status = 0;
    // Waits only after both pipes are drained, so the child cannot hang on a full pipe while the
    // parent waits for it.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "no seccomp filters here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "createGUID did not return \"error\"";
    EXPECT_EQ(stderrText, "create guid error\n");
    // On failure no "guid: " line may appear; the message goes to standard error alone.
    EXPECT_EQ(stdoutText, "");
}
#endif

// ---- pathType ----

class PathType : public testing::Test {
protected:
    void SetUp() override {
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        // The process number and the test name keep tests that run at the same time out of each
        // other's directories.
        const auto dir = std::filesystem::temp_directory_path() /
                         ("pathtype-" + std::to_string(getpid()) + "-" + test->name());
        // Clears what an earlier process with the same number may have left; create_directory
        // returns false for an existing directory and the assertion would fail.
        std::filesystem::remove_all(dir);
        ASSERT_TRUE(std::filesystem::create_directory(dir));
        dir_ = dir.string();
        std::FILE* f = std::fopen((dir_ + "/file").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("x", f);
        std::fclose(f);
    }
    void TearDown() override {
        // The overload with an error code does not throw on a file system error, so a failed
        // cleanup does not fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    struct Case {
        std::string path;
        int code;
        const char* line;
    };
    // Captures around a single call, so the comparison also shows that exactly one line was
    // printed for it.
    static void check(const Case& c) {
        testing::internal::CaptureStdout();
        const int code = StringHelper::pathType(c.path);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(code, c.code) << c.path;
        EXPECT_EQ(out, c.line) << c.path;
    }
    std::string dir_;
};

TEST_F(PathType, KindsAndLines) {
    // Codes: 0 for a directory, 1 for a regular file, -1 for something that exists but is neither,
    // -2 for nothing there. The path with a zero byte is built with its length, 5 + 1 + 8 = 14,
    // because a plain literal would already end at the zero.
    const Case cases[] = {
        {dir_, 0, "it's a directory\n"},
        {dir_ + "/", 0, "it's a directory\n"},
        {dir_ + "//", 0, "it's a directory\n"},
        {dir_ + "/file", 1, "it's a file\n"},
        {dir_ + "/missing", -2, "error, doesn't exist\n"},
        {dir_ + "/missing/", -2, "error, doesn't exist\n"},
        {dir_ + "/file/below", -2, "error, doesn't exist\n"},
        {dir_ + "/file/", -2, "error, doesn't exist\n"},  // a separator names a directory
        {"", -2, "error, doesn't exist\n"},
        {dir_ + std::string("/file\0/missing", 14), 1, "it's a file\n"},  // up to the zero
#if defined(_WIN32)
        {dir_ + "\\", 0, "it's a directory\n"},
        {dir_ + "\\file", 1, "it's a file\n"},
        {dir_ + "\\file\\", -2, "error, doesn't exist\n"},
        {"C:\\", 0, "it's a directory\n"},
        {"C:/", 0, "it's a directory\n"},
#else
        {"/", 0, "it's a directory\n"},
        {"/dev/null", -1, "not file not directory\n"},
#endif
    };
    for (const Case& c : cases) check(c);
}

TEST_F(PathType, SocketsAndPipesAreNeither) {
#if defined(_WIN32)
    GTEST_SKIP() << "no named pipes, sockets or devices in a Windows file system have a status";
#else
    ASSERT_EQ(mkfifo((dir_ + "/fifo").c_str(), 0600), 0);
    const int s = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string path = dir_ + "/socket";
    // sun_path is a fixed array that must also hold the terminating zero, hence the strict
    // comparison and the + 1 in the copy.
    ASSERT_LT(path.size(), sizeof addr.sun_path);
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    // bind is what creates the socket's entry in the file system.
    EXPECT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    check({dir_ + "/socket", -1, "not file not directory\n"});
    check({dir_ + "/fifo", -1, "not file not directory\n"});
    // Closing the socket leaves its entry behind; TearDown removes it with the directory.
    close(s);
#endif
}

// Each line goes out in one write: from many threads at once, lines may come in any order but
// every captured line is whole.
TEST(OutputLines, ConcurrentWritersKeepEveryLineWhole) {
    constexpr int kThreads = 8, kRounds = 1000;
    testing::internal::CaptureStdout();
    {
        // Leaving this block destroys the jthreads, which joins them, so all writing is over
        // before the captured text is fetched.
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([] {
                for (int i = 0; i < kRounds; ++i) {
                    StringHelper::createGUID();
                    StringHelper::StringToHex("\x01\xAB");
                    StringHelper::pathType("/");
                }
            });
        }
    }
    const std::string out = testing::internal::GetCapturedStdout();

    int guids = 0, hexes = 0, paths = 0, torn = 0;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        // A whole line has 6 characters of prefix and 36 of identifier, with the first hyphen at 6
        // + 8 = 14. The search from position 1 rejects a line into which a second one has run.
        if (line.size() == 42 && line.starts_with("guid: ") && line[14] == '-' &&
            line.find("guid", 1) == std::string::npos) {
            ++guids;
        } else if (line == "01AB") {
            ++hexes;
        } else if (line == "it's a directory") {
            // All torn lines are counted but only the first three are shown, so a broken run does
            // not flood the report.
            ++paths;
        } else if (++torn <= 3) {
            ADD_FAILURE() << "torn line: " << line;
        }
    }
    EXPECT_EQ(torn, 0);
    // 8 threads by 1000 rounds give 8000 lines of each kind; a lost line shows here even when no
    // other is torn.
    EXPECT_EQ(guids, kThreads * kRounds);
    EXPECT_EQ(hexes, kThreads * kRounds);
    EXPECT_EQ(paths, kThreads * kRounds);
    // getline accepts a last line without its newline, so the end is checked separately.
    EXPECT_EQ(out.back(), '\n');
}

}  // namespace
