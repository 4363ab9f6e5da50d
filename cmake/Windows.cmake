# Windows builds: every DLL and executable lands in bin/ with the runtime DLLs they need beside
# them, since Windows finds a program's DLLs in its own folder (test discovery runs the test
# programs there). The same runtime DLLs are installed beside the library.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
# Tevra_Grevik.dll and Tevra_Common.dll, as the platform names its modules; the import libraries
# keep their "lib" prefix for the linker's -l.
set(CMAKE_SHARED_LIBRARY_PREFIX "")

# The mingw-w64 runtime: the C++ and GCC support libraries and the posix threads library.
set(grevik_runtime_dlls)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                    OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${found}" OR NOT EXISTS "${found}")
        message(FATAL_ERROR "the compiler has no ${dll}")
    endif()
    get_filename_component(found "${found}" REALPATH)
    list(APPEND grevik_runtime_dlls "${found}")
endforeach()
# SQLite's DLL lies in the bin/ folder beside the lib/ folder of its import library.
get_filename_component(grevik_sqlite_prefix "${SQLite3_LIBRARY}" DIRECTORY)
find_file(GREVIK_SQLITE_DLL sqlite3.dll PATHS "${grevik_sqlite_prefix}/../bin" NO_DEFAULT_PATH)
if(NOT GREVIK_SQLITE_DLL)
    message(FATAL_ERROR "no sqlite3.dll beside ${SQLite3_LIBRARY}")
endif()
list(APPEND grevik_runtime_dlls "${GREVIK_SQLITE_DLL}")

file(COPY ${grevik_runtime_dlls} DESTINATION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
install(FILES ${grevik_runtime_dlls} DESTINATION ${CMAKE_INSTALL_BINDIR})
