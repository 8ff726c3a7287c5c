#!/bin/bash
# vorn-input as a process: registration mode exits 0 without touching the
# user's files; a normal run writes the settings and ends cleanly on SIGTERM.
set -u
exe=$1
work=$2
rm -rf "$work"
mkdir -p "$work/data" "$work/resources"
export XDG_DATA_HOME="$work/data" VORN_RESOURCE_DIR="$work/resources"
unset XCTestConfigurationFilePath

"$exe" first --register-input-source last 2> "$work/register.err"
status=$?
[ $status -eq 0 ] || { echo "registration exited $status"; exit 1; }
[ ! -e "$work/data/VornInput" ] || { echo "registration made the user directory"; exit 1; }
[ ! -s "$work/register.err" ] || { echo "registration wrote:"; cat "$work/register.err"; exit 1; }

"$exe" 2> "$work/run.err" &
pid=$!
for _ in $(seq 100); do
  [ -s "$work/data/VornInput/config.json" ] && break
  sleep 0.05
done
[ -s "$work/data/VornInput/config.json" ] || { echo "no config.json after start-up"; kill $pid; exit 1; }
kill -TERM $pid
wait $pid
status=$?
[ $status -eq 0 ] || { echo "run exited $status"; cat "$work/run.err"; exit 1; }
echo ok
