#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a short while
# (FUZZ_SECONDS, 30 by default), all at once, from seeds of tests/data and
# the target's regression inputs under tests/data/fuzz/<name>/. A target that
# finds a crash, a leak or a hang fails the run; its input is left in
# build/fuzz/findings/. Without clang++ it says so and does nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz-smoke: clang++ not found, fuzz targets not run"
  exit 0
fi
seconds=${FUZZ_SECONDS:-30}
jobs=$(nproc 2>/dev/null || echo 2)
CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQORVEX_BUILD_FUZZERS=ON \
  -DQORVEX_BUILD_TESTS=OFF -DQORVEX_BUILD_EXAMPLES=OFF -DQORVEX_BUILD_BENCH=OFF -DQORVEX_BUILD_TOOLS=OFF >/dev/null
cmake --build build/fuzz -j"$jobs"
targets=$(sed -n 's/^qorvex_fuzz_target(\([a-z_0-9]*\).*/\1/p' fuzz/CMakeLists.txt)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p build/fuzz/findings
pids=()
for t in $targets; do
  mkdir -p "$work/$t"
  cp tests/data/*.xls "$work/$t/" 2>/dev/null || true
  dir="tests/data/fuzz/${t%_fuzz}"
  if [ -d "$dir" ]; then
    # Inputs of a known fault not fixed yet (pending.tsv) would stop the run.
    pending=$(grep -v '^#' "$dir/pending.tsv" 2>/dev/null | cut -f1 || true)
    for f in "$dir"/*; do
      name=$(basename "$f")
      case "$name" in *.md|*.tsv) continue ;; esac
      if printf '%s\n' $pending | grep -qxF "$name"; then continue; fi
      cp "$f" "$work/$t/"
    done
  fi
  ( cd build/fuzz/findings &&
    ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions="$PWD/../../../tests/lsan.supp" \
    "../fuzz/$t" -dict=../../../fuzz/biff.dict -max_total_time="$seconds" -timeout=20 \
      -rss_limit_mb=3072 -print_final_stats=1 "$work/$t" >"$work/$t.log" 2>&1 ) &
  pids+=("$!:$t")
done
failed=0
for entry in "${pids[@]}"; do
  pid=${entry%%:*}
  t=${entry#*:}
  if wait "$pid"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$t.log")
    cov=$(grep -o 'cov: [0-9]*' "$work/$t.log" | tail -1)
    echo "fuzz-smoke: $t ok ($runs runs, $cov)"
  else
    echo "fuzz-smoke: $t FAILED"
    tail -40 "$work/$t.log"
    failed=1
  fi
done
exit $failed
