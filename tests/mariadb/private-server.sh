#!/bin/sh
# Starts and stops a private MariaDB server for the export tests: its own
# data folder, a socket in a folder only its user can enter, no network
# port, the character set defaults of Debian's packaged server. Its root
# account has no password, so that the tests connect as any system user;
# nothing but the socket reaches the server, and it lives for one test.
#   private-server.sh start FOLDER   exit 0 when it answers, 77 when MariaDB is absent
#   private-server.sh stop FOLDER    stops it and removes its data
# The socket lies in a short folder of its own made by mktemp (a socket path
# may not be longer than about 100 bytes); FOLDER/socket names it.
set -u
action=${1:-}
folder=${2:-}
[ -n "$folder" ] || { echo "usage: $0 start|stop FOLDER" >&2; exit 2; }
PATH="$PATH:/usr/sbin:/usr/local/sbin"
socket=$(cat "$folder/socket" 2>/dev/null)
user_option=""
[ "$(id -u)" -eq 0 ] && user_option="--user=root"

case "$action" in
start)
    for tool in mariadbd mariadb-install-db mariadb mariadb-admin; do
        command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed" >&2; exit 77; }
    done
    rm -rf "$folder"
    mkdir -p "$folder"
    socket_folder=$(mktemp -d /tmp/vistarium-mariadb.XXXXXX) || exit 1
    socket="$socket_folder/server.sock"
    echo "$socket" >"$folder/socket"
    mariadb-install-db --no-defaults --datadir="$folder/data" --auth-root-authentication-method=normal \
        --skip-test-db --skip-name-resolve $user_option >"$folder/install.log" 2>&1 || {
        cat "$folder/install.log" >&2
        exit 1
    }
    mariadbd --no-defaults --datadir="$folder/data" --socket="$socket" --skip-networking \
        --pid-file="$folder/server.pid" --log-error="$folder/error.log" \
        --character-set-server=utf8mb4 --collation-server=utf8mb4_general_ci \
        --innodb-buffer-pool-size=32M $user_option >/dev/null 2>&1 &
    echo $! >"$folder/server.process"
    tries=0
    until mariadb-admin --no-defaults --socket="$socket" -u root ping >/dev/null 2>&1; do
        tries=$((tries + 1))
        if [ $tries -ge 300 ] || ! kill -0 "$(cat "$folder/server.process")" 2>/dev/null; then
            echo "the private MariaDB server did not start:" >&2
            cat "$folder/error.log" >&2
            exit 1
        fi
        sleep 0.1
    done
    mariadb --no-defaults --socket="$socket" -u root -e "CREATE DATABASE export_test" || exit 1
    ;;
stop)
    [ -f "$folder/server.process" ] || exit 0
    process=$(cat "$folder/server.process")
    mariadb-admin --no-defaults --socket="$socket" -u root shutdown >/dev/null 2>&1 || kill "$process" 2>/dev/null
    tries=0
    while kill -0 "$process" 2>/dev/null && [ $tries -lt 300 ]; do
        tries=$((tries + 1))
        sleep 0.1
    done
    kill -0 "$process" 2>/dev/null && kill -9 "$process"
    rm -f "$folder/server.process"
    rm -rf "$folder/data"
    case "$socket" in
    /tmp/vistarium-mariadb.*/server.sock) rm -rf "$(dirname "$socket")" ;;
    esac
    ;;
*)
    echo "usage: $0 start|stop FOLDER" >&2
    exit 2
    ;;
esac
exit 0
