// POSIX side of the stand-in's system services.
#include <dlfcn.h>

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

}  // namespace QuellarSpace::standin::host
