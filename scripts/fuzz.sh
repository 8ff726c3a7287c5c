#!/usr/bin/env bash
# Runs every built fuzz target for the given number of seconds (default 10).
# Seeds come from fuzz/corpus/<target>/ when present; new inputs go to a
# scratch copy under build/fuzz/corpus so the checkout stays clean.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
shopt -s nullglob
status=0
for src in fuzz/*_fuzz.cpp; do
  name=$(basename "$src" .cpp)
  bin=build/fuzz/fuzz/$name
  [ -x "$bin" ] || { echo "missing $bin"; status=1; continue; }
  work=build/fuzz/corpus/$name
  mkdir -p "$work"
  seeds=()
  [ -d "fuzz/corpus/$name" ] && seeds=("fuzz/corpus/$name")
  echo "--- $name"
  if ! "$bin" -max_total_time="$seconds" -print_final_stats=1 -rss_limit_mb=2048 \
      -artifact_prefix="build/fuzz/$name-" "$work" "${seeds[@]}" 2>"build/fuzz/$name.log"; then
    tail -50 "build/fuzz/$name.log"
    status=1
  else
    grep -E 'stat::number_of_executed_units' "build/fuzz/$name.log" || true
  fi
done
exit $status
