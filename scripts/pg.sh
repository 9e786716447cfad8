#!/usr/bin/env bash
# Starts or stops a private PostgreSQL server for the tests: its own folder, a free port on 127.0.0.1.
# "pg.sh start DIR" prints the connection settings as shell assignments; "pg.sh stop DIR" stops it.
set -euo pipefail
cmd=$1; dir=$2
bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
as_pg() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}
# The stored form of a password for SCRAM-SHA-256 logins with one hash round (PBKDF2 of one round
# is a single HMAC of the salt and the block number).
scram_one_round() {
  local hexkey salt salted ck
  hexkey=$(printf %s "$1" | od -An -v -tx1 | tr -d ' \n')
  salt=$(openssl rand -hex 16)
  salted=$(printf "$(echo "${salt}00000001" | sed 's/../\\x&/g')" | hmac "$hexkey")
  ck=$(printf 'Client Key' | hmac "$salted")
  printf 'SCRAM-SHA-256$1:%s$%s:%s' "$(unhex "$salt" | base64 -w0)" \
    "$(unhex "$ck" | openssl dgst -sha256 -binary | base64 -w0)" \
    "$(printf 'Server Key' | hmac "$salted" | unhex_stdin | base64 -w0)"
}
hmac() { openssl dgst -sha256 -mac HMAC -macopt "hexkey:$1" -binary | od -An -v -tx1 | tr -d ' \n'; }
unhex() { printf "$(echo "$1" | sed 's/../\\x&/g')"; }
unhex_stdin() { unhex "$(cat)"; }
case "$cmd" in
start)
  mkdir -p "$dir"
  [ "$(id -u)" -eq 0 ] && chown postgres:postgres "$dir"
  pwfile="$dir/pw"
  pw="vrtest$$$RANDOM"
  echo "$pw" > "$pwfile"; [ "$(id -u)" -eq 0 ] && chown postgres "$pwfile"
  # --no-sync: a throwaway folder; syncing it would wait for whatever else the machine has yet to
  # write (after a build, tens of seconds).
  as_pg "$bindir/initdb" -D "$dir/data" -U vrtest --pwfile="$pwfile" -A scram-sha-256 -E UTF8 --locale=C --no-sync >/dev/null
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
  # Each login costs the client as many hash rounds as the stored password names (4096 from
  # initdb): the tests log in tens of thousands of times, so this throwaway server stores it with
  # one round; a wrong password is still refused. The benchmarks keep the server's own.
  if [ "${VR_PG_BACKGROUND:-off}" != on ]; then
    PGPASSWORD=$pw "$bindir/psql" -X -q -h 127.0.0.1 -p "$port" -U vrtest -d postgres -v ON_ERROR_STOP=1 \
      -c "ALTER ROLE vrtest PASSWORD '$(scram_one_round "$pw")'" >/dev/null
  fi
  echo "VR_PG_HOST=127.0.0.1 VR_PG_PORT=$port VR_PG_USER=vrtest VR_PG_PASSWORD=$pw"
  ;;
stop)
  as_pg "$bindir/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$dir"
  ;;
esac
