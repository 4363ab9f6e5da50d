// POSIX side of the stand-in's system services.
#include <dlfcn.h>

#include "platform/standin/Host.h"

namespace QuellarSpace::standin::host {

void* findExport(const std::string& symbol) { return dlsym(RTLD_DEFAULT, symbol.c_str()); }

std::string sqlitePath(const std::string& path) { return path; }

}  // namespace QuellarSpace::standin::host
