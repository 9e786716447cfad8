#!/usr/bin/env bash
# A PostgreSQL server of this build for the network edition: its files in DIR, reached only through
# a socket in DIR/sock (no TCP port), by the user running it, without a password.
# "netdb.sh start DIR" starts it when it is not running and prints the socket folder;
# "netdb.sh stop DIR" stops it and keeps its databases.
set -euo pipefail
cmd=$1; dir=$(mkdir -p "$2" && cd "$2" && pwd)
bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
if [ -z "$bindir" ]; then echo "PostgreSQL is not installed (scripts/deps.sh installs it)" >&2; exit 1; fi
as_pg() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}
sock="$dir/sock"
case "$cmd" in
start)
  if [ ! -f "$dir/data/PG_VERSION" ]; then
    mkdir -p "$sock"
    [ "$(id -u)" -eq 0 ] && chown -R postgres:postgres "$dir"
    chmod 700 "$dir" "$sock"
    as_pg "$bindir/initdb" -D "$dir/data" -U vr --auth-local=trust --auth-host=reject -E UTF8 --locale=C >/dev/null
  fi
  if ! as_pg "$bindir/pg_ctl" -D "$dir/data" status >/dev/null 2>&1; then
    as_pg "$bindir/pg_ctl" -D "$dir/data" -l "$dir/log" -w -t 60 \
      -o "-c listen_addresses= -k $sock" start >/dev/null \
      || { echo "PostgreSQL did not start; see $dir/log" >&2; exit 1; }
  fi
  echo "$sock"
  ;;
stop)
  as_pg "$bindir/pg_ctl" -D "$dir/data" -m fast stop >/dev/null 2>&1 || true
  ;;
*)
  echo "usage: netdb.sh start|stop DIR" >&2; exit 2
  ;;
esac
