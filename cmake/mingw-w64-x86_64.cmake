# Cross-builds the library for 64-bit Windows with Debian's mingw-w64 g++ (posix thread model, so
# that std::thread and std::mutex work) and runs the test programs through Wine.
#
#   cmake -S . -B build-windows --toolchain cmake/mingw-w64-x86_64.cmake \
#         -DGREVIK_WINDOWS_DEPS=build-windows/deps
#
# GREVIK_WINDOWS_DEPS is the prefix that scripts/windows/deps.sh fills (SQLite, GoogleTest, the
# CMake packages of the header-only libraries). Only it and the cross compiler's own folder are
# searched for headers, libraries and packages: the build machine's must never reach the cross
# compiler.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(GREVIK_WINDOWS_DEPS "" CACHE PATH "Prefix of the cross-built dependencies")
# try_compile projects see the same prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES GREVIK_WINDOWS_DEPS)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
if(GREVIK_WINDOWS_DEPS)
    get_filename_component(_grevik_deps "${GREVIK_WINDOWS_DEPS}" ABSOLUTE)
    list(APPEND CMAKE_FIND_ROOT_PATH "${_grevik_deps}")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The 64-bit loader itself: the `wine` wrapper also wants 32-bit Wine.
find_program(GREVIK_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(GREVIK_WINE64)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${GREVIK_WINE64}")
endif()
