#!/usr/bin/env bash
# A PostgreSQL server of the test run's own, in a folder of its own, reached only through a Unix
# socket in that folder (it listens on no TCP port).
#   pg-server.sh start DIR   makes the cluster when DIR holds none, starts the server and prints
#                            the shell lines that export GREVIK_TEST_PG (a libpq key-value string
#                            without dbname) and GREVIK_TEST_PG_DIR
#   pg-server.sh stop DIR    stops the server (fast, then immediate) and removes DIR
# PostgreSQL refuses to run as root, so as root the server runs as the user nobody.
# With GREVIK_PG_LIKE_DEBIAN=1 (as root only) the server is set up as Debian sets up its own: it
# runs as the user postgres, whose role is the superuser, and lets local users in through the
# socket by their login name ("peer"), without a password; DIR may be searched by every user, and
# start prints only GREVIK_TEST_PG_DIR.
set -euo pipefail
command="${1:?usage: pg-server.sh start|stop DIR}"
dir="${2:?usage: pg-server.sh start|stop DIR}"
# The server's programs start in the folder they are run from, which the user nobody may not
# enter (a private clone): they run from / instead, and so DIR is made absolute first.
dir=$(realpath -m -- "$dir")
cd /

bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
if [ -z "$bin" ] || [ ! -x "$bin/pg_ctl" ]; then
    echo "pg-server.sh: no PostgreSQL server installed (Debian package postgresql)" >&2
    exit 1
fi
debian="${GREVIK_PG_LIKE_DEBIAN:-}"
as=()
if [ -n "$debian" ]; then
    as=(setpriv --reuid=postgres --regid=postgres --clear-groups)
elif [ "$(id -u)" -eq 0 ]; then
    as=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
# The server is told its options on the command line, so that a restart needs only this script.
ctl() {
    "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" "$@"
}

case "$command" in
    start)
        mkdir -p "$dir"
        if [ -n "$debian" ] && [ ! -f "$dir/data/PG_VERSION" ]; then
            chown postgres "$dir"
            chmod 755 "$dir"
            "${as[@]}" "$bin/initdb" -D "$dir/data" -U postgres --auth-local=peer \
                --auth-host=reject -E UTF8 --no-locale >"$dir/initdb.log" 2>&1 ||
                { cat "$dir/initdb.log" >&2; exit 1; }
        elif [ ! -f "$dir/data/PG_VERSION" ]; then
            [ -f "$dir/password" ] || (umask 077 && head -c 24 /dev/urandom | od -An -tx1 |
                tr -d ' \n' >"$dir/password")
            [ ${#as[@]} -eq 0 ] || chown nobody "$dir" "$dir/password"
            chmod 700 "$dir"
            "${as[@]}" "$bin/initdb" -D "$dir/data" -U grevik --pwfile="$dir/password" \
                --auth-local=scram-sha-256 --auth-host=reject -E UTF8 --no-locale \
                >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
        fi
        ctl -w -t 60 -o "-c listen_addresses='' -c unix_socket_directories='$dir' -c fsync=off" \
            start >/dev/null || { cat "$dir/server.log" >&2; exit 1; }
        [ -n "$debian" ] ||
            echo "export GREVIK_TEST_PG='host=$dir user=grevik password=$(cat "$dir/password")'"
        echo "export GREVIK_TEST_PG_DIR='$dir'"
        ;;
    stop)
        if [ -f "$dir/data/postmaster.pid" ]; then
            ctl -w -t 30 -m fast stop >/dev/null 2>&1 || ctl -w -m immediate stop >/dev/null 2>&1 ||
                true
        fi
        rm -rf "$dir"
        ;;
    *)
        echo "usage: pg-server.sh start|stop DIR" >&2
        exit 2
        ;;
esac
