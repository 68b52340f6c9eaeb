#!/usr/bin/env bash
# Writes a PNG of every window of the module, filled from the demo
# competition, into build/screenshots/ (or the folder given), for a look.
#   scripts/screenshots.sh [OUT_DIR] [SHOT...]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh build
out=${1:-build/screenshots}
shift || true
mkdir -p "$out"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export QTWEBENGINE_CHROMIUM_FLAGS=${QTWEBENGINE_CHROMIUM_FLAGS:-"--no-sandbox --disable-gpu"}
./build/ventalo-screenshots "$out" "$@"
