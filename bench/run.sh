#!/usr/bin/env bash
# Builds the benchmark program and runs it in the peer harness beside the
# libraries an application would use instead.
#
#   bench/run.sh                 poi, xlwt and freexl, every workload
#   bench/run.sh --all           every peer of the harness
#   bench/run.sh -- ARGS...      further arguments for the harness (--quick,
#                                --workloads W1,W4, --callgrind, ...)
#
# The harness lives in ../shared/bench (read only); its scratch and build
# folders go to build/bench-work and build/bench-build.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
harness=${QORVEX_BENCH_HARNESS:-$root/../shared/bench}

peers=(--peers poi,xlwt,freexl)
extra=()
while [ $# -gt 0 ]; do
  case "$1" in
    --all) peers=(); shift ;;
    --) shift; extra=("$@"); break ;;
    *) extra+=("$1"); shift ;;
  esac
done

packages=(hyperfine valgrind xz-utils python3-xlrd python3-xlwt libapache-poi-java default-jdk-headless libfreexl-dev)
if [ ${#peers[@]} -eq 0 ]; then
  packages+=(libspreadsheet-writeexcel-perl libspreadsheet-parseexcel-perl catdoc libreoffice-calc-nogui python3-uno gnumeric nodejs npm)
fi
scripts/install-deps.sh "${packages[@]}"

cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DQORVEX_LTO=ON -DQORVEX_BUILD_TESTS=OFF -DQORVEX_BUILD_EXAMPLES=OFF >/dev/null
cmake --build build/bench -j"$(nproc 2>/dev/null || echo 2)" --target qorvex_bench

export BENCH_WORK=$root/build/bench-work BENCH_BUILD=$root/build/bench-build
mkdir -p "$BENCH_WORK" "$BENCH_BUILD"
"$harness/run-peers.sh" --project "$root/build/bench/bench/qorvex_bench" "${peers[@]}" \
  --out "$root/build/bench-results.md" "${extra[@]}"
echo "report: build/bench-results.md"
