#!/usr/bin/env bash
# Runs every built fuzz target for the given number of seconds (default 10),
# FUZZ_JOBS of them at a time (default 1), one core each. Seeds come from
# fuzz/corpus/<target>/ when present; new inputs go to a scratch copy under
# build/fuzz/corpus so the checkout stays clean. Prints each target's
# executions and executions per second.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
jobs=${FUZZ_JOBS:-1}
shopt -s nullglob

# libFuzzer's options for one target. Every target gets -reload=0: its
# corpus directory is its own, so re-reading it every second for inputs
# other processes found only costs time. The targets whose runs reach tens
# of thousands of coverage features (the C interface, sessions, the user
# lexicon, the lattice) keep the entropic schedule but track the 16 rarest
# features instead of 100: the schedule's bookkeeping looks every feature
# of every run up among the tracked ones, which with the default took most
# of these targets' time.
options_for() {
  local opts=(-reload=0)
  case $1 in
    c_interface_fuzz | session_fuzz | user_lexicon_fuzz | lattice_fuzz)
      opts+=(-entropic_number_of_rarest_features=16 -entropic_feature_frequency_threshold=16) ;;
  esac
  # The lattice builders' inputs: a 3-byte header and the typed text. The
  # engine builds lattices only from a session's composition, which never
  # grows past 256 bytes, so longer texts explore nothing the engine meets
  # and only make every run slower (libFuzzer would let them grow to 4 KiB).
  [ "$1" = lattice_fuzz ] && opts+=(-max_len=300)
  echo "${opts[@]}"
}

run_one() {
  local name=$1
  local bin=build/fuzz/fuzz/$name
  [ -x "$bin" ] || { echo "missing $bin"; return 1; }
  local work=build/fuzz/corpus/$name
  mkdir -p "$work"
  local seeds=()
  [ -d "fuzz/corpus/$name" ] && seeds=("fuzz/corpus/$name")
  # shellcheck disable=SC2046
  if ! "$bin" $(options_for "$name") -max_total_time="$seconds" -print_final_stats=1 -rss_limit_mb=2048 \
      -artifact_prefix="build/fuzz/$name-" "$work" "${seeds[@]}" 2>"build/fuzz/$name.log"; then
    echo "--- $name FAILED"
    tail -50 "build/fuzz/$name.log"
    return 1
  fi
  local runs rate
  runs=$(awk '/stat::number_of_executed_units/ {print $2}' "build/fuzz/$name.log")
  rate=$(awk '/stat::average_exec_per_sec/ {print $2}' "build/fuzz/$name.log")
  echo "--- $name: ${runs:-?} executions, ${rate:-?} per second"
}
export -f run_one options_for
export seconds

names=()
for src in fuzz/*_fuzz.cpp; do names+=("$(basename "$src" .cpp)"); done
printf '%s\n' "${names[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$1"' _ {}
