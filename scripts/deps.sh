#!/usr/bin/env bash
# Installs the Debian packages Quelmar needs to build, run and test, when any is missing.
# Usage: scripts/deps.sh run|test
set -euo pipefail
what=${1:-run}
pkgs=(build-essential cmake ninja-build pkgconf
      qt6-base-dev qt6-svg-dev qt6-image-formats-plugins qt6-gtk-platformtheme libgl-dev
      qt6-translations-l10n libxcb1-dev libxcb-damage0-dev
      fonts-dejavu-core fonts-liberation2 fonts-urw-base35)
if [ "$what" = test ]; then
  pkgs+=(xvfb xauth xclip x11-utils clang libclang-rt-14-dev desktop-file-utils appstream dpkg-dev file
        icewm xdotool)
fi
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installation des paquets manquants : ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
