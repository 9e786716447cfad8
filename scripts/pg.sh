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
  pwfile="$dir/pw"
  pw="vrtest$$$RANDOM"
  echo "$pw" > "$pwfile"; [ "$(id -u)" -eq 0 ] && chown postgres "$pwfile"
  as_pg "$bindir/initdb" -D "$dir/data" -U vrtest --pwfile="$pwfile" -A scram-sha-256 -E UTF8 --locale=C >/dev/null
  rm -f "$pwfile"
  # A throwaway server: no durability or log for standbys. For the tests also no background work or
  # query compiling that their short queries would only pay for (compiling fires on the huge costs of
  # plans made as for large tables; background analysis could change a test's plans under it); the
  # benchmarks keep both as a server in use has them (VR_PG_BACKGROUND=on).
  opts="-c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200"
  opts="$opts -c wal_level=minimal -c max_wal_senders=0"
  if [ "${VR_PG_BACKGROUND:-off}" != on ]; then opts="$opts -c jit=off -c autovacuum=off"; fi
  # A free port on the loopback: a few random tries, the server itself says when one is taken.
  started=""
  for _ in 1 2 3 4 5 6 7 8; do
    port=$((20000 + RANDOM % 30000))
    if as_pg "$bindir/pg_ctl" -D "$dir/data" -l "$dir/log" -w -t 60 \
      -o "-p $port -k $dir -c listen_addresses=127.0.0.1 $opts" \
      start >/dev/null 2>&1; then
      started=1
      break
    fi
  done
  if [ -z "$started" ]; then
    echo "PostgreSQL did not start; see $dir/log" >&2
    exit 1
  fi
  echo "VR_PG_HOST=127.0.0.1 VR_PG_PORT=$port VR_PG_USER=vrtest VR_PG_PASSWORD=$pw"
  ;;
stop)
  as_pg "$bindir/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$dir"
  ;;
esac
