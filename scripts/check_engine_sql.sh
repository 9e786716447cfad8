#!/usr/bin/env bash
# Fails when engine SQL appears outside the database layer: what differs between the engines lives in
# src/platform/db only, so the code above it asks the connection and never speaks an engine's dialect.
set -euo pipefail
cd "$(dirname "$0")/.."
pattern='pg_[a-z]|sqlite_(master|temp_master|schema)|CREATE[[:space:]]+DATABASE|ALTER[[:space:]]+DATABASE|BEGIN[[:space:]]+IMMEDIATE|PRAGMA[[:space:]]+(wal_|quick_check|integrity_check|journal_mode|table_info|foreign_keys|synchronous)|terminate_backend|SAVEPOINT[[:space:]]|advisory_'
if grep -rniE --include='*.cpp' --include='*.h' "$pattern" src | grep -v '^src/platform/db/'; then
  echo "engine SQL found outside src/platform/db"
  exit 1
fi
echo "engine SQL check: none outside src/platform/db"
