#!/usr/bin/env bash
# Builds the project with g++ and with clang, runs every test suite with both,
# checks the decoder's accuracy on the development sets (g++ build),
# runs them again under AddressSanitizer + UndefinedBehaviorSanitizer, runs the
# threaded tests under ThreadSanitizer, then
# runs each fuzz target for a short fixed time.
#   FUZZ_SECONDS  seconds per fuzz target (default 10; 0 skips fuzzing)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=$(nproc)
fuzz_seconds=${FUZZ_SECONDS:-10}

configure_build_test() {
  local dir=$1; shift
  echo "=== $dir ==="
  cmake -S . -B "build/$dir" -G Ninja "$@" >/dev/null
  cmake --build "build/$dir" -j "$jobs"
  ctest --test-dir "build/$dir" -j "$jobs" --output-on-failure --timeout 900
}

configure_build_test gcc -DCMAKE_CXX_COMPILER=g++ -DCMAKE_C_COMPILER=gcc
# Conversion accuracy on the development sets must not fall below its floors.
echo "=== development-set accuracy ==="
VORN_SYSTEM_DICT=$PWD/build/gcc/system.vdict bash data/devset/measure.sh build/gcc --check
# The g++ build generates the real system dictionary; the other builds test against it.
export VORN_SYSTEM_DICT=$PWD/build/gcc/system.vdict
configure_build_test clang -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_C_COMPILER=clang-14 -DVORN_BENCH=OFF \
  -DVORN_SYSTEM_DICT=OFF
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  configure_build_test asan -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_C_COMPILER=clang-14 \
    -DVORN_SANITIZE=ON -DVORN_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug -DVORN_SYSTEM_DICT=OFF

echo "=== tsan (threaded tests) ==="
cmake -S . -B build/tsan -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_C_COMPILER=clang-14 \
  -DVORN_TSAN=ON -DVORN_BENCH=OFF -DVORN_SYSTEM_DICT=OFF >/dev/null
cmake --build build/tsan -j "$jobs" --target vorn_pinyin_tests vorn_dict_tests vorn_core_tests
TSAN_OPTIONS=halt_on_error=1 build/tsan/engine/pinyin/vorn_pinyin_tests --gtest_filter='*Concurrent*'
TSAN_OPTIONS=halt_on_error=1 build/tsan/engine/dict/vorn_dict_tests --gtest_filter='UserLexiconThreads.*:UserLexiconMend.*:UserLexiconCompaction*:DictChecksum.*'
TSAN_OPTIONS=halt_on_error=1 build/tsan/engine/core/vorn_core_tests --gtest_filter='EngineCoreThreads.*'

if [ "$fuzz_seconds" != "0" ]; then
  echo "=== fuzz (${fuzz_seconds}s per target) ==="
  cmake -S . -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_C_COMPILER=clang-14 \
    -DVORN_FUZZ=ON -DVORN_TESTS=OFF -DVORN_BENCH=OFF -DVORN_SYSTEM_DICT=OFF >/dev/null
  cmake --build build/fuzz -j "$jobs"
  bash scripts/fuzz.sh "$fuzz_seconds"
fi
echo "All tests passed."
