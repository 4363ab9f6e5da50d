#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the tools need, when any is missing,
# and those named as arguments. Runs apt-get only as root; otherwise it names what is missing and
# stops. When another package installation holds apt's locks, it says so and waits for it (up to
# ten minutes).
set -euo pipefail

packages=(cmake g++ make pkg-config libsqlite3-dev sqlite3 libgtest-dev libgmock-dev
          libbenchmark-dev libcli11-dev nlohmann-json3-dev locales libpq-dev postgresql
          librsvg2-bin libxml2-utils netpbm clang libc++-dev libc++abi-dev python3 gdb)
# Further packages that a caller names (scripts/fuzz.sh: clang and its fuzzer runtime;
# scripts/bench.sh: the benchmarks' peers).
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    echo "missing Debian packages: ${missing[*]}" >&2
    echo "install them with: sudo apt-get install ${missing[*]}" >&2
    exit 1
fi

wait_seconds=600
waiting() {
    echo "deps: waiting up to $((wait_seconds / 60)) minutes for another package installation" \
         "to finish ($1)" >&2
}

export DEBIAN_FRONTEND=noninteractive
echo "deps: installing Debian packages: ${missing[*]}" >&2
# apt-get update does not wait for the lock of the package lists: try again until it is free.
for ((waited = 0; ; waited += 5)); do
    if output=$(apt-get update -qq 2>&1); then break; fi
    held=$(grep -m1 -o "Could not get lock.*" <<<"$output") || true
    if [ -z "$held" ] || [ "$waited" -ge "$wait_seconds" ]; then
        printf '%s\n' "$output" >&2
        exit 1
    fi
    [ "$waited" -eq 0 ] && waiting "$held"
    sleep 5
done
# apt-get install waits for its own lock; say so when another process holds it now.
frontend=/var/lib/dpkg/lock-frontend
holder=$(lslocks --noheadings --raw --output PID,PATH 2>/dev/null |
         awk -v lock="$frontend" '$2 == lock { print $1; exit }') || true
[ -n "$holder" ] && waiting "process $holder holds $frontend"
apt-get -o DPkg::Lock::Timeout="$wait_seconds" install -y -qq --no-install-recommends "${missing[@]}"
