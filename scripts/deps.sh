#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need; does nothing when all are present.
set -euo pipefail
pkgs=(g++ cmake ninja-build pkg-config ccache git openssl
      qt6-base-dev qt6-charts-dev libqt6opengl6-dev libqt6sql6
      libsqlite3-dev libpq-dev postgresql postgresql-contrib postgresql-client
      libgtest-dev libgmock-dev googletest libbenchmark-dev
      fonts-noto-cjk fonts-droid-fallback fonts-dejavu-core qt6-translations-l10n libqt6svg6 breeze-icon-theme zbar-tools poppler-utils
      libquazip1-qt6-dev libxlsxwriter-dev libfreexl-dev mdbtools-dev mdbtools
      libreoffice-calc-nogui libreoffice-writer-nogui)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
