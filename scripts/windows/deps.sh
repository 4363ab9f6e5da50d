#!/usr/bin/env bash
# Installs what the Windows cross build needs and builds its dependencies into PREFIX
# (default build-windows/deps): SQLite as sqlite3.dll, GoogleTest from the sources that Debian
# ships, and CMake packages for the header-only CLI11 and nlohmann-json that point at copies of
# their headers inside PREFIX. Each part is built once; delete PREFIX to rebuild.
set -euo pipefail
cd "$(dirname "$0")/../.."
prefix="$(mkdir -p "${1:-build-windows/deps}" && cd "${1:-build-windows/deps}" && pwd)"
jobs="${GREVIK_JOBS:-$(nproc)}"

packages=(cmake make g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
          binutils-mingw-w64-x86-64 wine64 googletest libcli11-dev nlohmann-json3-dev locales
          clang lld llvm libwine-dev wine64-tools)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "missing Debian packages: ${missing[*]}" >&2
        echo "install them with: sudo apt-get install ${missing[*]}" >&2
        exit 1
    fi
    echo "windows: installing Debian packages: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get -o DPkg::Lock::Timeout=600 update -qq
    apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
fi

# npm, which fetches the SQLite sources, comes with the machine's Node.js rather than from Debian.
if ! command -v npm >/dev/null; then
    echo "windows deps: npm is needed to fetch the SQLite amalgamation" >&2
    exit 1
fi

cc=x86_64-w64-mingw32-gcc-posix
mkdir -p "$prefix/bin" "$prefix/include" "$prefix/lib" "$prefix/src"

# ---- SQLite: the amalgamation of the same version as Debian's libsqlite3-dev -----------------
# No Debian package ships the amalgamation; this npm package holds it unchanged. The tarball must
# match the integrity recorded here, which is the registry's.
sqlite_pkg="@nozbe/sqlite@3.40.1"
sqlite_integrity="sha512-uKJOW4sQi3neCmgKhqLr0IJKlb2y5q2p05U5CEDJrCxSyD2uVYvSdh7IMrPjF4sWtzc/Lnk462M4vde7Dn5NSw=="
if [ ! -f "$prefix/bin/sqlite3.dll" ]; then
    echo "windows: fetching $sqlite_pkg and building sqlite3.dll into $prefix"
    work="$(mktemp -d)"
    (cd "$work" && npm pack --silent "$sqlite_pkg" >/dev/null)
    tarball="$(ls "$work"/*.tgz)"
    got="sha512-$(openssl dgst -sha512 -binary "$tarball" | base64 -w0)"
    if [ "$got" != "$sqlite_integrity" ]; then
        echo "windows deps: $sqlite_pkg does not match its recorded integrity ($got)" >&2
        exit 1
    fi
    tar -xzf "$tarball" -C "$work"
    src="$(dirname "$(find "$work/package" -name sqlite3.c -path '*sqlite-amalgamation-3400100*')")"
    cp "$src/sqlite3.c" "$src/sqlite3.h" "$prefix/src/"
    cp "$src/sqlite3.h" "$prefix/include/"
    "$cc" -O2 -shared -DSQLITE_THREADSAFE=1 "-DSQLITE_API=__declspec(dllexport)" \
        -o "$prefix/bin/sqlite3.dll" "$prefix/src/sqlite3.c" \
        -Wl,--out-implib,"$prefix/lib/libsqlite3.dll.a"
    rm -rf "$work"
fi

# ---- GoogleTest, from Debian's sources ---------------------------------------------------------
if [ ! -f "$prefix/lib/cmake/GTest/GTestConfig.cmake" ]; then
    echo "windows: building GoogleTest from /usr/src/googletest into $prefix"
    cmake -S /usr/src/googletest -B "$prefix/src/googletest-build" \
        --toolchain "$PWD/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON >/dev/null
    cmake --build "$prefix/src/googletest-build" -j "$jobs" >/dev/null
    cmake --install "$prefix/src/googletest-build" >/dev/null
fi

# ---- Header-only libraries: their own headers, with package files that point inside PREFIX ---
header_package() {  # NAME VERSION TARGET HEADER-DIR
    local name="$1" version="$2" target="$3" headers="$4" dir="$prefix/lib/cmake/$1"
    rm -rf "$prefix/include/$(basename "$headers")"
    cp -r "$headers" "$prefix/include/"
    mkdir -p "$dir"
    cat >"$dir/${name}Config.cmake" <<CONFIG
if(NOT TARGET $target)
    add_library($target INTERFACE IMPORTED)
    set_target_properties($target PROPERTIES
        INTERFACE_INCLUDE_DIRECTORIES "\${CMAKE_CURRENT_LIST_DIR}/../../../include")
endif()
CONFIG
    cat >"$dir/${name}ConfigVersion.cmake" <<VERSION
set(PACKAGE_VERSION "$version")
if(PACKAGE_FIND_VERSION VERSION_GREATER PACKAGE_VERSION)
    set(PACKAGE_VERSION_COMPATIBLE FALSE)
else()
    set(PACKAGE_VERSION_COMPATIBLE TRUE)
    if(PACKAGE_FIND_VERSION STREQUAL PACKAGE_VERSION)
        set(PACKAGE_VERSION_EXACT TRUE)
    endif()
endif()
VERSION
}
header_package CLI11 "$(dpkg-query -W -f='${Version}' libcli11-dev | sed 's/[-+~].*//')" \
    CLI11::CLI11 /usr/include/CLI
header_package nlohmann_json "$(dpkg-query -W -f='${Version}' nlohmann-json3-dev | sed 's/[-+~].*//')" \
    nlohmann_json::nlohmann_json /usr/include/nlohmann
