// Reads the output of `dump936.exe probe` on stdin and checks that the library converts every
// text exactly as the Windows API did. Built and run by check.sh, never part of the build.
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "stringhelper/StringHelper.h"

using QuellarSpace::StringHelper;

namespace {

std::string fromHex(const std::string& hex) {
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// " N B1 B2 ..." as written by put_bytes.
std::string bytesField(const std::string& field) {
    std::istringstream in(field);
    int n = 0;
    in >> n;
    std::string out;
    for (int i = 0; i < n; ++i) {
        std::string b;
        in >> b;
        out += static_cast<char>(std::stoi(b, nullptr, 16));
    }
    return out;
}

std::string hex(const std::string& s) {
    std::string out;
    char buf[4];
    for (unsigned char c : s) {
        std::snprintf(buf, sizeof buf, "%02X", c);
        out += buf;
    }
    return out;
}

}  // namespace

int main() {
    std::string line;
    long lines = 0, bad = 0;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string fields[5];
        std::size_t start = 0;
        for (int f = 0; f < 5; ++f) {
            const std::size_t bar = line.find(" | ", start);
            fields[f] =
                line.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
            start = bar == std::string::npos ? line.size() : bar + 3;
        }
        const std::string src = fromHex(fields[0]);
        const std::string g2u = StringHelper::GBKToUTF8(src);
        const std::string u2g = StringHelper::UTF8ToGBK(src);
        ++lines;
        if (g2u != bytesField(fields[3]) || u2g != bytesField(fields[4])) {
            if (++bad <= 20)
                std::cout << fields[0] << ": GBKToUTF8 " << hex(g2u) << " UTF8ToGBK " << hex(u2g)
                          << "; Windows: " << line << "\n";
        }
    }
    std::cout << lines << " texts, " << bad << " differ from Windows\n";
    return bad == 0 && lines > 0 ? 0 : 1;
}
