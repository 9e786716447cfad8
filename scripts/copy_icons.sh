#!/usr/bin/env bash
# Copies the icons the program names (src/shell/command_icons.cpp, src/app/toolbar_keys.cpp) from the Breeze icon theme into
# resources/icons, with the theme's licence, and writes the resource file that lists them.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
theme=/usr/share/icons/breeze/actions/22
out=resources/icons
mkdir -p "$out"
names=$( (grep -o '"[a-z_-]*"' src/shell/command_icons.cpp; grep -o '"[a-z][a-z_-]*"}' src/app/toolbar_keys.cpp | tr -d '}') | tr -d '"' | sort -u)
rm -f "$out"/*.svg
{
  echo '<!DOCTYPE RCC><RCC version="1.0">'
  echo '<qresource prefix="/icons">'
  for n in $names; do
    [ -e "$theme/$n.svg" ] || { echo "no icon $n in $theme" >&2; exit 1; }
    cp -L "$theme/$n.svg" "$out/$n.svg"
    echo "  <file>$n.svg</file>"
  done
  echo '</qresource>'
  echo '</RCC>'
} > "$out/icons.qrc"
cp /usr/share/doc/breeze-icon-theme/copyright "$out/COPYING.breeze"
echo "copied $(echo "$names" | wc -w) icons into $out"
