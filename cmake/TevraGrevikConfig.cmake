# find_package(TevraGrevik) gives Tevra::Grevik (the library; it brings Tevra::Common along) and
# Tevra::Common (the common data library). Both are shared libraries with no further dependencies
# for their users.
include("${CMAKE_CURRENT_LIST_DIR}/TevraGrevikTargets.cmake")
