# Sourced by scripts/main-job.sh, scripts/test.sh and scripts/windows/test.sh: the one
# configuration of build/, so that the test command reuses what the main job built instead of
# building it again.
build_flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DGREVIK_WERROR=ON -DGREVIK_POSTGRESQL=ON)
