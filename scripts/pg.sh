#!/usr/bin/env bash
# Starts or stops a private PostgreSQL server for the tests: its own folder, a free port on 127.0.0.1.
# "pg.sh start DIR" prints the connection settings as shell assignments; "pg.sh stop DIR" stops it.
set -euo pipefail
cmd=$1; dir=$2
bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
as_pg() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}
case "$cmd" in
start)
  mkdir -p "$dir"
  [ "$(id -u)" -eq 0 ] && chown postgres:postgres "$dir"
  port=$(python3 - <<'PY' 2>/dev/null || echo 55432
import socket
s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()
PY
)
  pwfile="$dir/pw"
  pw="vrtest$$"
  echo "$pw" > "$pwfile"; [ "$(id -u)" -eq 0 ] && chown postgres "$pwfile"
  as_pg "$bindir/initdb" -D "$dir/data" -U vrtest --pwfile="$pwfile" -A scram-sha-256 -E UTF8 --locale=C >/dev/null
  as_pg "$bindir/pg_ctl" -D "$dir/data" -l "$dir/log" -w \
    -o "-p $port -k $dir -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200" start >/dev/null
  echo "VR_PG_HOST=127.0.0.1 VR_PG_PORT=$port VR_PG_USER=vrtest VR_PG_PASSWORD=$pw"
  ;;
stop)
  as_pg "$bindir/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$dir"
  ;;
esac
