#!/usr/bin/env bash
# Builds the program and starts it on the default single-user account set.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
scripts/build.sh
exec build/bin/vrequip "$@"
