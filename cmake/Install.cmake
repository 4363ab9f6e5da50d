# Installation: the headers, both libraries, the tool, a CMake package (find_package(TevraGrevik)
# with the imported targets Tevra::Grevik and Tevra::Common) and the pkg-config file tevra-grevik.
include(CMakePackageConfigHelpers)

# Headers go below a folder of their own, since they are included as "platform/DAO.h" and the like.
set(GREVIK_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/tevra-grevik)
set(GREVIK_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/TevraGrevik)

set_target_properties(Tevra_Common PROPERTIES
    VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR} EXPORT_NAME Common)
set_target_properties(Tevra_Grevik PROPERTIES
    VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR} EXPORT_NAME Grevik)
# Installed, the library finds Tevra_Common beside it.
set_target_properties(Tevra_Grevik PROPERTIES INSTALL_RPATH "$ORIGIN")
target_compile_features(Tevra_Grevik INTERFACE cxx_std_17)
add_library(Tevra::Common ALIAS Tevra_Common)
add_library(Tevra::Grevik ALIAS Tevra_Grevik)

install(TARGETS Tevra_Common Tevra_Grevik EXPORT TevraGrevikTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

file(GLOB grevik_platform_headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/platform/*.h)
install(FILES ${grevik_platform_headers} DESTINATION ${GREVIK_INSTALL_INCLUDEDIR}/platform)
install(FILES basicdata/BasicDataDAO.h basicdata/BasicDataColumns.h
    DESTINATION ${GREVIK_INSTALL_INCLUDEDIR}/basicdata)
install(FILES stringhelper/StringHelper.h DESTINATION ${GREVIK_INSTALL_INCLUDEDIR}/stringhelper)
install(FILES module/Export.h DESTINATION ${GREVIK_INSTALL_INCLUDEDIR}/module)
# The C interface and its C++ layer, included by hosts as "tevra_grevik.h" and "tevra_grevik.hpp".
install(FILES capi/tevra_grevik.h capi/tevra_grevik.hpp DESTINATION ${GREVIK_INSTALL_INCLUDEDIR})

install(EXPORT TevraGrevikTargets NAMESPACE Tevra:: FILE TevraGrevikTargets.cmake
    DESTINATION ${GREVIK_INSTALL_CMAKEDIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/TevraGrevikConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES cmake/TevraGrevikConfig.cmake
    ${CMAKE_CURRENT_BINARY_DIR}/TevraGrevikConfigVersion.cmake
    DESTINATION ${GREVIK_INSTALL_CMAKEDIR})

# The .pc file finds its prefix from where it lies, so that `cmake --install --prefix` anywhere
# gives a working file.
set(grevik_pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH GREVIK_PC_PREFIX /${grevik_pc_dir} /)
string(REGEX REPLACE "/$" "" GREVIK_PC_PREFIX "${GREVIK_PC_PREFIX}")
configure_file(cmake/tevra-grevik.pc.in ${CMAKE_CURRENT_BINARY_DIR}/tevra-grevik.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/tevra-grevik.pc DESTINATION ${grevik_pc_dir})
