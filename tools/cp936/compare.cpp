// Reads the output of `dump936.exe probe` on stdin and checks that the library converts every
// text exactly as the Windows API did. Built and run by check.sh, never part of the build.
//
// Where that converter loses text, the library departs from it on purpose, and a difference in a
// text that holds such a case is counted as known rather than reported:
//   - a GBK lead byte followed by a byte that can be no trail byte swallows that byte;
//   - a UTF-8 sequence with fewer bytes left than it announces swallows every byte left.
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

// A lead byte, read as GBK from the start, followed by a byte outside the trail ranges (the end
// of the text excepted).
bool hasStrayGbkLead(const std::string& s) {
    for (std::size_t i = 0; i < s.size() && s[i] != '\0'; ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x81 || b > 0xFE || i + 1 >= s.size() || s[i + 1] == '\0') continue;
        const auto t = static_cast<unsigned char>(s[i + 1]);
        if (t < 0x40 || t == 0x7F || t == 0xFF) return true;
        ++i;
    }
    return false;
}

// A UTF-8 lead byte that announces more continuation bytes than the text has left.
bool hasUtf8CutByTheEnd(const std::string& s) {
    const std::size_t n = s.find('\0') == std::string::npos ? s.size() : s.find('\0');
    for (std::size_t i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        const std::size_t followers = b >= 0xF0 && b <= 0xF4 ? 3
                                      : b >= 0xE0            ? 2
                                      : b >= 0xC2            ? 1
                                                             : 0;
        if (b < 0xF5 && followers > n - i - 1) return true;
    }
    return false;
}

}  // namespace

int main() {
    std::string line;
    long lines = 0, bad = 0, known = 0;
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
        const bool g2uDiffers = g2u != bytesField(fields[3]);
        const bool u2gDiffers = u2g != bytesField(fields[4]);
        if (!g2uDiffers && !u2gDiffers) continue;
        if ((!g2uDiffers || hasStrayGbkLead(src)) && (!u2gDiffers || hasUtf8CutByTheEnd(src))) {
            ++known;
            continue;
        }
        if (++bad <= 20)
            std::cout << fields[0] << ": GBKToUTF8 " << hex(g2u) << " UTF8ToGBK " << hex(u2g)
                      << "; Windows: " << line << "\n";
    }
    std::cout << lines << " texts, " << bad << " differ from Windows, " << known
              << " more differ where the library keeps text that Windows loses\n";
    return bad == 0 && lines > 0 ? 0 : 1;
}
