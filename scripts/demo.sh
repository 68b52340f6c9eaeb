#!/usr/bin/env bash
# The main job: builds the module and the tool, and shows the tool running.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh build
./build/ventalo --version
