// Time stamps, dates, identifiers and path types.
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <iostream>

#include "stringhelper/OutputLine.h"
#include "stringhelper/StringHelper.h"
#include "stringhelper/system/System.h"

namespace QuellarSpace {

namespace {

// The buffer holds 63 characters and the terminating zero. The longest pattern used here gives 19
// characters for a four-digit year, so a longer pattern must be checked against that limit.
std::string format(const std::tm& time, const char* pattern) {
    char buffer[64] = {};
    std::strftime(buffer, sizeof buffer, pattern, &time);
    return buffer;
}

std::string removeAll(std::string text, char c) {
    std::erase(text, c);
    return text;
}

std::string replaceAll(std::string text, char from, char to) {
    for (char& c : text)
        if (c == from) c = to;
    return text;
}

}  // namespace

// The clock is read twice: `first` supplies the date and time texts, `second` the parts that need
// milliseconds.
std::string StringHelper::currTimeStr(int type) {
    std::tm first{};
    sys::localTime(sys::currentSeconds(), first);
    const std::string base = format(first, "%Y-%m-%d %H:%M:%S");
    const sys::LocalClock second = sys::localClock();
    switch (type) {
        case 1:
            return removeAll(removeAll(removeAll(base, '-'), ':'), ' ');
        case 2:
            return replaceAll(replaceAll(base, ':', '-'), ' ', '-');
        case 3:
            return format(first, "%Y%m%d");
        case 4:
            // Dropping two characters removes the century: "20240305090507" becomes
            // "240305090507".
            return removeAll(removeAll(removeAll(base, '-'), ':'), ' ').substr(2);
        case 5:
            return format(first, "%m%d%H%M%S");
        case 6:
            // All three numbers come from the one later reading, so they agree with each other
            // even when a second ends after `base` was made.
            return int2String(second.minute) + int2String(second.second) +
                   int2String(second.millisecond);
        case 7:
            return base + "." + int2String(second.millisecond);
        default:
            return base;
    }
}

// Steps by seconds, not calendar days: at 23:30 before a 23-hour day, an offset of 1 lands at
// 00:30 two dates on. A time the system cannot convert gives an empty text.
std::string StringHelper::dateTo(int days) {
    // In 64 bits, so that every int offset is a valid one.
    const std::int64_t when = sys::currentSeconds() + std::int64_t{days} * 86400;
    std::tm local{};
    if (!sys::localTime(when, local)) return {};
    return format(local, "%Y%m%d");
}

std::string StringHelper::createGUID() {
    sys::Guid g{};
    if (!sys::createGuid(g)) {
        std::cerr << "create guid error\n";
        return "error";
    }
    char buffer[64] = {};
    // The first two bytes of data4 form the fourth group and the other six the fifth. The 36
    // characters and the zero fit the buffer; each argument is widened to unsigned, as the
    // conversions require.
    std::snprintf(buffer, sizeof buffer, "%08X-%04X-%04x-%02X%02X-%02X%02X%02X%02X%02X%02X",
                  static_cast<unsigned>(g.data1), unsigned{g.data2}, unsigned{g.data3},
                  unsigned{g.data4[0]}, unsigned{g.data4[1]}, unsigned{g.data4[2]},
                  unsigned{g.data4[3]}, unsigned{g.data4[4]}, unsigned{g.data4[5]},
                  unsigned{g.data4[6]}, unsigned{g.data4[7]});
    detail::writeLine("guid: " + std::string(buffer), false);
    return buffer;
}

int StringHelper::pathType(std::string path) {
    const char* line = "error, doesn't exist";
    int code = -2;
    switch (sys::pathKind(path.c_str())) {
        // The initial line and code already describe this case.
        case sys::PathKind::Missing:
            break;
        case sys::PathKind::Directory:
            line = "it's a directory";
            code = 0;
            break;
        case sys::PathKind::Regular:
            line = "it's a file";
            code = 1;
            break;
        case sys::PathKind::Other:
            line = "not file not directory";
            code = -1;
            break;
    }
    detail::writeLine(line, true);
    return code;
}

}  // namespace QuellarSpace
