// How a grevik command ends in failure: a message for standard error and an exit status.
//
// Commands throw Failure; main prints "grevik: " and the message, and exits with the status.
#pragma once

#include <stdexcept>
#include <string>

namespace grevik {

// Nothing found, bad input file, busy store or a failed operation.
inline constexpr int kFailed = 1;
// Unknown command or option, bad field or value on the command line.
inline constexpr int kUsage = 2;

class Failure : public std::runtime_error {
public:
    Failure(int status, const std::string& message) : std::runtime_error(message), status(status) {}
    int status;
};

// A message of several lines, each after `prefix`, for a Failure: main writes "grevik: " before
// the first line, and this puts it before each further one.
inline std::string linesOf(const std::string& lines, const std::string& prefix) {
    std::string out = prefix;
    for (const char c : lines) out += c == '\n' ? "\ngrevik: " + prefix : std::string(1, c);
    return out;
}

}  // namespace grevik
