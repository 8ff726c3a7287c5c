#!/usr/bin/env bash
# Runs every built fuzz target for the given number of seconds (default 10),
# FUZZ_JOBS of them at a time (default 1), one core each. Seeds come from
# fuzz/corpus/<target>/ when present; new inputs go to a scratch copy under
# <build>/corpus so the checkout stays clean. Prints each target's
# executions, executions per second and per CPU-second (the machine may be
# shared: the CPU time the target got is the fairer measure).
#   FUZZ_JOBS   targets run at a time (default 1)
#   FUZZ_BUILD  the fuzz build's directory (default build/fuzz)
#   FUZZ_TARGETS  the targets to run, by name (default every fuzz/*_fuzz.cpp)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
jobs=${FUZZ_JOBS:-1}
build=${FUZZ_BUILD:-build/fuzz}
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
  # A session's inputs: a 6-byte header, then steps of 1 to 13 bytes. What a
  # session holds is bounded by its composition's 256 bytes, which the
  # cheapest step (a raw character, 2 bytes) fills in 512 bytes; 576 leaves
  # room to page, select and type with the composition full. Without a
  # bound libFuzzer lets inputs grow to 4 KiB over a long run, each step
  # decoding again, so runs keep slowing down while the states they reach
  # stay those of a composition of at most 256 bytes.
  [ "$1" = session_fuzz ] && opts+=(-max_len=576)
  echo "${opts[@]}"
}

run_one() {
  local name=$1
  local bin=$build/fuzz/$name
  [ -x "$bin" ] || { echo "missing $bin"; return 1; }
  local work=$build/corpus/$name log=$build/$name.log
  mkdir -p "$work"
  local seeds=()
  [ -d "fuzz/corpus/$name" ] && seeds=("fuzz/corpus/$name")
  local status=0 TIMEFORMAT='%U %S'
  # shellcheck disable=SC2046
  { time "$bin" $(options_for "$name") -max_total_time="$seconds" -print_final_stats=1 -rss_limit_mb=2048 \
      -artifact_prefix="$build/$name-" "$work" "${seeds[@]}" 2>"$log"; } 2>"$build/$name.cpu" || status=$?
  if [ "$status" != 0 ]; then
    echo "--- $name FAILED"
    tail -50 "$log"
    return 1
  fi
  local runs rate cpu per_cpu
  runs=$(awk '/stat::number_of_executed_units/ {print $2}' "$log")
  rate=$(awk '/stat::average_exec_per_sec/ {print $2}' "$log")
  cpu=$(awk '{printf "%.1f", $1 + $2}' "$build/$name.cpu")
  per_cpu=$(awk -v r="${runs:-0}" -v c="$cpu" 'BEGIN {printf "%.0f", (c > 0 ? r / c : 0)}')
  echo "--- $name: ${runs:-?} executions, ${rate:-?} per second; $cpu CPU-seconds, $per_cpu per CPU-second"
}
export -f run_one options_for
export seconds build

names=()
if [ -n "${FUZZ_TARGETS:-}" ]; then
  read -r -a names <<<"$FUZZ_TARGETS"
else
  for src in fuzz/*_fuzz.cpp; do names+=("$(basename "$src" .cpp)"); done
fi
printf '%s\n' "${names[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$1"' _ {}
