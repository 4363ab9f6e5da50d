// Conversions between GBK and UTF-8, and hex.
#include <cstdlib>
#include <cstring>

#include "stringhelper/OutputLine.h"
#include "stringhelper/StringHelper.h"
#include "stringhelper/system/System.h"

namespace QuellarSpace {

namespace {

// The converted text is complete before the caller's buffer is touched, so a failed allocation
// leaves it as it was.
void overwrite(char* buffer, const std::string& converted) {
    std::memcpy(buffer, converted.c_str(), converted.size() + 1);
}

}  // namespace

std::string StringHelper::GBKToUTF8(const std::string& gbk) {
    return sys::multiByteToUtf8(gbk.c_str());
}

// A null pointer names no text: there is nothing to convert.
void StringHelper::GBKToUTF8(char*& text) {
    if (text != nullptr) overwrite(text, sys::multiByteToUtf8(text));
}

std::string StringHelper::UTF8ToGBK(const std::string& utf8) {
    return sys::utf8ToMultiByte(utf8.c_str());
}

void StringHelper::UTF8ToGBK(char*& text) {
    if (text != nullptr) overwrite(text, sys::utf8ToMultiByte(text));
}

std::string StringHelper::StringToHex(const std::string& data) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex(data.size() * 2, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        hex[2 * i] = kDigits[b >> 4];
        hex[2 * i + 1] = kDigits[b & 0x0F];
    }
    detail::writeLine(hex, true);
    return hex;
}

std::string StringHelper::HexToStr(const std::string& hex) {
    std::string bytes((hex.size() + 1) / 2, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // strtol itself decides white space, sign and digits; the group is its own
        // zero-terminated text so that it reads no further.
        const char group[3] = {hex[2 * i], 2 * i + 1 < hex.size() ? hex[2 * i + 1] : '\0', '\0'};
        bytes[i] =
            static_cast<char>(static_cast<unsigned long>(std::strtol(group, nullptr, 16)) & 0xFF);
    }
    return bytes;
}

}  // namespace QuellarSpace
