// Host locales for the tests: setting a host's C and C++ locales, and putting the classic ones
// back after each test. The locales come from the test run (make_locales.sh, through LOCPATH).
#pragma once

#include <cfenv>
#include <clocale>
#include <cstdlib>
#include <locale>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace QuellarSpace::hostlocale {

inline bool underCi() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && *ci != '\0';
}

inline std::string locPath() {
    const char* path = std::getenv("LOCPATH");
    return path != nullptr ? path : "unset";
}

inline bool localeInstalled(const char* name) {
    try {
        std::locale probe(name);
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

// Skips the test when the locale `name` is not on this machine, but fails it under CI (where the
// CI variable is set): there the test run compiles the locales into LOCPATH, so a missing one is
// a fault of the set-up, not of the machine.
#define GREVIK_REQUIRE_LOCALE(name)                                                    \
    do {                                                                               \
        if (!::QuellarSpace::hostlocale::localeInstalled(name)) {                      \
            if (::QuellarSpace::hostlocale::underCi()) {                               \
                FAIL() << "locale " << (name) << " is missing; LOCPATH is "            \
                       << ::QuellarSpace::hostlocale::locPath();                       \
            }                                                                          \
            GTEST_SKIP() << "locale " << (name) << " is not installed and LOCPATH is " \
                         << ::QuellarSpace::hostlocale::locPath();                     \
        }                                                                              \
    } while (false)

// Which of a host's number conventions a test sets: the C++ global locale alone (the C locale
// stays "C"), the C locale alone, or both, as std::locale::global with a named locale does.
enum class HostSets { CxxGlobal, CLocale, Both };

inline const char* describe(HostSets sets) {
    switch (sets) {
        case HostSets::CxxGlobal:
            return "C++ global locale";
        case HostSets::CLocale:
            return "C locale";
        case HostSets::Both:
            return "C and C++ locales";
    }
    return "";
}

inline void setHostLocale(const std::string& name, HostSets sets) {
    if (sets == HostSets::CLocale) {
        ASSERT_NE(std::setlocale(LC_ALL, name.c_str()), nullptr) << name;
        return;
    }
    std::locale::global(std::locale(name));  // a named locale becomes the C locale too
    if (sets == HostSets::CxxGlobal) std::setlocale(LC_ALL, "C");
}

inline void restoreClassicConventions() {
    std::locale::global(std::locale::classic());
    std::setlocale(LC_ALL, "C");
    std::fesetround(FE_TONEAREST);
}

// A test that changes the host's conventions; the classic ones come back after it.
class HostLocaleTest : public ::testing::Test {
protected:
    void TearDown() override { restoreClassicConventions(); }
};

}  // namespace QuellarSpace::hostlocale
