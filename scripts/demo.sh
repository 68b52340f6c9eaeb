#!/usr/bin/env bash
# The main job: builds the module and the tool, writes the demo competition
# and scores every one of its tasks, showing each task's results.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh build
./build/ventalo --version
competition=build/demo/Demo.mdb
mkdir -p build/demo
./build/ventalo demo "$competition" --force
for task in $(sqlite3 "$competition" "select tasPk from tblTask order by tasPk"); do
    echo
    ./build/ventalo score "$competition" "$task"
done
echo
echo "Scored competition: $competition"
