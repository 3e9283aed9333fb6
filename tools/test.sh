#!/usr/bin/env bash
# Runs every test: native, sanitized (ASan+UBSan), the fuzzers for a short while,
# and the Windows test programs under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh full
jobs=$(nproc)

step() { echo; echo "=== $*"; }

step "native build and tests"
cmake --preset native >/dev/null
cmake --build --preset native -j "$jobs"
ctest --preset native -j "$jobs"

step "AddressSanitizer + UndefinedBehaviorSanitizer"
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --preset asan -j "$jobs"

step "fuzzers (libFuzzer, ASan+UBSan)"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
for f in build/fuzz/fuzz/fuzz_*; do
  [ -x "$f" ] || continue
  name=$(basename "$f")
  corpus=build/fuzz/corpus/$name; mkdir -p "$corpus"
  seeds=fuzz/seeds/$name; [ -d "$seeds" ] || seeds=
  echo "-- $name"
  # A finding stops the run: the fuzzer exits non-zero and pipefail carries it.
  "$f" -max_total_time="${KV_FUZZ_SECONDS:-20}" -artifact_prefix=build/fuzz/ "$corpus" $seeds 2>&1 | tail -n 2
done

step "Windows build (MinGW-w64 i686, static) and tests under Wine"
cmake --preset mingw >/dev/null
cmake --build --preset mingw -j "$jobs"
ctest --preset mingw
echo; echo "all tests passed"
