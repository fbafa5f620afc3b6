#!/usr/bin/env bash
# Builds and runs the whole test suite twice: an optimised build (with the
# Python module, also installed with pip into a fresh environment), and a Debug
# build under AddressSanitizer and UndefinedBehaviorSanitizer (with the full
# fault-injection sweeps); then the thread test under ThreadSanitizer and a
# short run of every fuzz target. The optimised run includes the install test,
# which builds the library once more as the other kind (shared) in a folder of
# its own under build/release, kept between runs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)

# The optimised build also builds the Python module; its pytest suite runs
# as one of the tests.
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release \
  -DQORVEX_PYTHON=ON -DPython_EXECUTABLE=/usr/bin/python3 >/dev/null
cmake --build build/release -j"$jobs"
ctest --test-dir build/release --output-on-failure -j"$jobs"
# The API documentation: any Doxygen warning (an undocumented public member,
# a bad @param) fails the build.
cmake --build build/release --target docs

# The module installed as a user installs it: pip into a fresh environment.
scripts/python-install-check.sh

cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=Debug \
  -DQORVEX_SANITIZE=address,undefined,float-cast-overflow -DQORVEX_BUILD_EXAMPLES=OFF \
  -DQORVEX_FAULT_INJECTION=ON -DQORVEX_PYTHON=ON -DPython_EXECUTABLE=/usr/bin/python3 >/dev/null
cmake --build build/sanitize -j"$jobs"
ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1 \
LSAN_OPTIONS=suppressions="$PWD/tests/lsan.supp" \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build/sanitize --output-on-failure -j"$jobs"

# Threads under ThreadSanitizer: eight components on eight threads at once,
# a few books of each kind per thread (QORVEX_THREAD_BOOKS=50 for the long run).
cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQORVEX_SANITIZE=thread \
  -DQORVEX_BUILD_EXAMPLES=OFF -DQORVEX_BUILD_BENCH=OFF >/dev/null
cmake --build build/tsan -j"$jobs" --target qorvex_thread_tests
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 QORVEX_THREAD_BOOKS=5 \
  build/tsan/tests/qorvex_thread_tests

# A short run of every fuzz target (when clang is there).
scripts/fuzz-smoke.sh
