#!/usr/bin/env bash
# Runs every test: a normal build, then a build under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh build
# A parameterised test without a printer for its case lists the case's raw
# bytes in its name ("72-byte object <70-58 ...>"), which change from build
# to build: every case prints its name instead.
if (cd build && ctest -N) | grep -E -- '-byte object <'; then
  echo "test names above show raw bytes: give their case type a PrintTo" >&2
  exit 1
fi
(cd build && ctest --output-on-failure -j 2)
bash scripts/build.sh build-asan -DVENTALO_SANITIZE=ON -DVENTALO_BENCH=OFF
suppressions="$PWD/tests/lsan.supp"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$suppressions" \
  UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j 2)
