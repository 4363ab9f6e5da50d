// POSIX side of the stand-in's system services.
#include <dlfcn.h>
#include <string.h>

#include <string>
#include <type_traits>

#include "platform/standin/Host.h"

namespace QuellarSpace::standin::host {

void* findExport(const std::string& symbol) { return dlsym(RTLD_DEFAULT, symbol.c_str()); }

void keepLoaded(const void* address) {
    Dl_info info{};
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return;
    // NOLOAD: only a reference on what is loaded; never closed. The program itself, which its
    // path may not open this way, stays loaded anyway.
    dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
}

std::string sqlitePath(const std::string& path) { return path; }

std::string systemReason(int code) {
    if (code == 0) return {};
    char buffer[256] = "";
    // The GNU strerror_r returns its text, which need not be in the buffer; the POSIX one fills it.
    const auto result = strerror_r(code, buffer, sizeof buffer);
    if constexpr (std::is_same_v<std::remove_cv_t<decltype(result)>, char*>) {
        return result;
    } else {
        return result == 0 ? buffer : "error " + std::to_string(code);
    }
}

}  // namespace QuellarSpace::standin::host
