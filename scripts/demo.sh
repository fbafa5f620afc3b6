#!/usr/bin/env bash
# Sets up a fresh machine, builds the library and runs the example program on
# a bundled workbook.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j"$jobs" --target qorvex_demo
mkdir -p build/demo-out
build/release/examples/qorvex_demo build/demo-out/new.xls tests/data/lo97_values.xls \
  tests/data/lo97_template.xls build/demo-out/filled.xls
