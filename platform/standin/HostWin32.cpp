// Windows side of the stand-in's system services.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
// psapi.h needs the types of windows.h.
#include <psapi.h>

#include <vector>

#include "platform/standin/Host.h"

namespace QuellarSpace::standin::host {

// A failed enumeration also gives null, so a caller can't tell it from a symbol that no module
// exports.
void* findExport(const std::string& symbol) {
    // Windows has no process-wide symbol lookup: ask each loaded module, the program first.
    HANDLE process = GetCurrentProcess();
    std::vector<HMODULE> modules(64);
    for (;;) {
        DWORD needed = 0;
        // Sizes here are in bytes: in a 64-bit process 64 handles give a room of 512. With 100
        // modules, needed is 800, so the list grows to 100 and the call is made again, since more
        // modules may have loaded meanwhile.
        const DWORD room = static_cast<DWORD>(modules.size() * sizeof(HMODULE));
        if (!EnumProcessModules(process, modules.data(), room, &needed)) return nullptr;
        if (needed <= room) {
            // Cuts off the unfilled null handles, so that the search below asks only real modules.
            modules.resize(needed / sizeof(HMODULE));
            break;
        }
        modules.resize(needed / sizeof(HMODULE));
    }
    for (HMODULE module : modules) {
        if (FARPROC address = GetProcAddress(module, symbol.c_str())) {
            return reinterpret_cast<void*>(address);
        }
    }
    return nullptr;
}

void keepLoaded(const void* address) {
    // Without GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, the module's count goes up: never
    // released.
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, static_cast<LPCWSTR>(address),
                       &module);
}

std::string sqlitePath(const std::string& path) {
    if (path.empty()) return path;
    const int size = static_cast<int>(path.size());
    // The length is passed explicitly, so no terminator is counted or written. If either
    // conversion fails, the path goes back unchanged.
    const int units = MultiByteToWideChar(CP_ACP, 0, path.data(), size, nullptr, 0);
    if (units <= 0) return path;
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_ACP, 0, path.data(), size, wide.data(), units);
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return path;
    std::string utf8(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, utf8.data(), bytes, nullptr, nullptr);
    return utf8;
}

std::string systemReason(int code) {
    if (code == 0) return {};
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address in `text`, hence
    // the cast; LocalFree must release it. IGNORE_INSERTS leaves placeholders such as %1 as they
    // are, since no arguments are passed for them.
    const DWORD units = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string reason;
    if (units > 0) {
        const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(units), nullptr, 0,
                                              nullptr, nullptr);
        reason.resize(static_cast<std::size_t>(bytes > 0 ? bytes : 0));
        WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(units), reason.data(), bytes,
                            nullptr, nullptr);
    }
    // `text` is still null when no message was found, which LocalFree accepts.
    LocalFree(text);
    // System messages end in a full stop and a line break: "Access is denied.\r\n" becomes "Access
    // is denied", which fits inside a longer message.
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                               reason.back() == ' ' || reason.back() == '.')) {
        reason.pop_back();
    }
    return reason.empty() ? "system error " + std::to_string(code) : reason;
}

}  // namespace QuellarSpace::standin::host
