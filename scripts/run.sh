#!/usr/bin/env bash
# Builds Quelmar (Release) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Quelmar : aucun affichage graphique (DISPLAY non défini) ; lancez-le depuis une session de bureau." >&2
  exit 1
fi
scripts/deps.sh run
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUELMAR_TESTS=OFF -DQUELMAR_BENCH=OFF >/dev/null
cmake --build build-release --target quelmar -j"$(nproc)"
exec build-release/quelmar
