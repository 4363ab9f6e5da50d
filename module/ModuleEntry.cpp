// Load-time entry of the library. The library registers nothing when it is loaded: the platform
// reaches it through its exported factory and the virtual operations of its objects.
#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

BOOL APIENTRY DllMain(HMODULE module, DWORD reason, LPVOID /*reserved*/) {
    // The library keeps no per-thread state, so the per-thread attach and detach calls are wasted.
    if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(module);
    return TRUE;
}
#endif
