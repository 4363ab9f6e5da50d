// Runs part of a test in a second process of the same test program, as another program using the
// same files would. On POSIX the process is a fork; Windows has none, so there the test program
// starts itself again with only the calling test selected and the argument in its environment,
// and that run of the test does the child's part and exits.
#pragma once

#include <cstdlib>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <process.h>
#include <stdlib.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace grevik_test {

// `child(argument)` runs in a second process; its result is that process's exit status, which
// this returns (-1 when the process could not be run or did not end normally).
inline int inSecondProcess(const std::string& argument,
                           const std::function<int(const std::string&)>& child) {
#if defined(_WIN32)
    constexpr const char* kVariable = "GREVIK_SECOND_PROCESS";
    if (const char* given = std::getenv(kVariable); given != nullptr && *given != '\0') {
        std::exit(child(given));
    }
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter =
        "--gtest_filter=" + std::string(test->test_suite_name()) + "." + test->name();
    const std::string program = testing::internal::GetArgvs()[0];
    _putenv_s(kVariable, argument.c_str());
    // The arguments are joined into one command line, so the program's path is quoted.
    const intptr_t status = _spawnl(_P_WAIT, program.c_str(), ("\"" + program + "\"").c_str(),
                                    filter.c_str(), "--gtest_brief=1", nullptr);
    _putenv_s(kVariable, "");
    return status < 0 ? -1 : static_cast<int>(status);
#else
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) _exit(child(argument));
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
#endif
}

}  // namespace grevik_test
