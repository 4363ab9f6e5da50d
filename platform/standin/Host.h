// The operating-system services of the stand-in common data library: finding a module's exported
// factory by its symbol name and keeping its module loaded, the file name that SQLite wants for a
// caller's path, and the words of a system error.
// HostPosix.cpp and HostWin32.cpp implement it; no other file of the stand-in includes system
// headers. Internal; every function keeps no state and may be called from any thread.
#pragma once

#include <string>

namespace QuellarSpace::standin::host {

// The address of the function exported under `symbol` by any module of the process, or null.
void* findExport(const std::string& symbol);

// Holds a reference on the module that holds `address` (the code of a factory or a mapper), so
// that the module stays loaded until the process ends: the store keeps what it learnt from a
// class for the process, and a host's unload of that module leaves it mapped instead of leaving
// the store a pointer into freed code.
void keepLoaded(const void* address);

// A caller's path or "file:" URI as SQLite reads it, in UTF-8. Windows programs pass narrow
// paths in the system's multibyte code page; elsewhere a path is already the file's own bytes.
// Percent-escapes in a URI stand for UTF-8 bytes, as SQLite defines.
std::string sqlitePath(const std::string& path);

// What the system says of its error `code`, as SQLite reports it (sqlite3_system_errno: errno on
// POSIX, GetLastError on Windows): "Permission denied". Empty for 0.
std::string systemReason(int code);

}  // namespace QuellarSpace::standin::host
