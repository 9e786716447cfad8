#!/usr/bin/env bash
# Builds the program (when something changed) and starts it on the default single-user account set.
#   ./run.sh --network   the network edition, on a PostgreSQL server of this build (build/netdb)
#   ./run.sh --single    back to the single-user edition
set -euo pipefail
cd "$(dirname "$0")"
edition=""
case "${1:-}" in
--network | --single) edition=$1; shift ;;
esac
scripts/prepare.sh
ini=build/bin/SysInfo.ini
# Sets KEY=VALUE in section DBSet of the run-information file.
set_db() {
  if grep -q "^$1=" "$ini"; then
    sed -i "s|^$1=.*|$1=$2|" "$ini"
  else
    sed -i "/^\[DBSet\]/a $1=$2" "$ini"
  fi
}
if [ "$edition" = "--network" ]; then
  sock=$(scripts/netdb.sh start build/netdb)
  set_db DBType 1
  set_db DBSource "$sock"
  set_db DBUser vr
  set_db DBPwd ""
elif [ "$edition" = "--single" ]; then
  set_db DBType 0
fi
exec build/bin/vrequip "$@"
