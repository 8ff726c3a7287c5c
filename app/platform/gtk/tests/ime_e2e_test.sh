#!/bin/bash
# vorn-input as the IBus engine of a real X session: a private Xvfb, D-Bus
# session and ibus-daemon; the component registered with
# --register-input-source and read through IBUS_COMPONENT_PATH; a GTK
# entry using the IBus input-method module; keys typed with xdotool.
# Leaves the screenshot of the candidate window and the key-to-screen
# latency in ARTEFACTS. Exit 77 (skipped) only when Xvfb cannot start.
#   ime_e2e_test.sh VORN-INPUT PROBE DICT ARTEFACTS
set -u
exe=$1 probe=$2 dict=${VORN_SYSTEM_DICT:-$3} artefacts=$4
latency_keys=${VORN_E2E_LATENCY_KEYS:-1000}

if [ ! -f "$dict" ]; then echo "SKIP: no system dictionary at $dict"; exit 77; fi
for tool in Xvfb xdotool dbus-daemon ibus-daemon ibus; do
  command -v $tool >/dev/null || { echo "FAIL: $tool is missing (scripts/install-deps.sh installs it)"; exit 1; }
done

SCR=$(mktemp -d)
mkdir -p "$artefacts"
export XDG_CONFIG_HOME=$SCR/home/.config XDG_CACHE_HOME=$SCR/home/.cache \
       XDG_RUNTIME_DIR=$SCR/home/run XDG_DATA_HOME=$SCR/home/.local/share
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR" "$XDG_DATA_HOME" "$SCR/resources"
chmod 700 "$XDG_RUNTIME_DIR"
ln -s "$(readlink -f "$dict")" "$SCR/resources/system.vdict"
export NO_AT_BRIDGE=1 GTK_IM_MODULE=ibus LANG=C.UTF-8
export VORN_RESOURCE_DIR=$SCR/resources VORN_IBUS_LATENCY_LOG=$SCR/latency.txt
# The daemon starts the engine; leak reports of the desktop libraries are noise there.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
unset IBUS_ADDRESS XCTestConfigurationFilePath

PIDS=()
cleanup() {
  for ((i=${#PIDS[@]}-1; i>=0; i--)); do kill "${PIDS[$i]}" 2>/dev/null; done
  wait 2>/dev/null
  [ -n "${DBUS_PID:-}" ] && kill "$DBUS_PID" 2>/dev/null
  if [ -n "${VORN_E2E_KEEP:-}" ]; then echo "kept $SCR"; else rm -rf "$SCR"; fi
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  for log in ibus.log probe.log register.log; do
    [ -s "$SCR/$log" ] && { echo "--- $log"; tail -n 30 "$SCR/$log"; }
  done
  exit 1
}
until_true() {  # until_true SECONDS COMMAND...: polls every 25 ms
  local tries=$(( $1 * 40 )); shift
  for _ in $(seq "$tries"); do "$@" && return 0; sleep 0.025; done
  return 1
}

# 1. X server on a free display.
exec 3>"$SCR/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset > "$SCR/xvfb.log" 2>&1 &
PIDS+=($!); exec 3>&-
until_true 10 test -s "$SCR/display" || { echo "SKIP: Xvfb cannot start here"; cat "$SCR/xvfb.log"; exit 77; }
export DISPLAY=:$(cat "$SCR/display")

# 2. Private session bus.
read -r DBUS_SESSION_BUS_ADDRESS DBUS_PID < <(dbus-daemon --session --fork --print-address=1 --print-pid=1 | paste -sd' ')
export DBUS_SESSION_BUS_ADDRESS

# 3. The IBus daemon, reading the user's component folder as well.
components=$XDG_DATA_HOME/ibus/component
IBUS_COMPONENT_PATH=$components:/usr/share/ibus/component \
  ibus-daemon --panel=disable --emoji-extension=disable --config=disable --cache=none --replace --verbose \
  > "$SCR/ibus.log" 2>&1 &
PIDS+=($!)
daemon_ready() { ls "$XDG_CONFIG_HOME"/ibus/bus/*-unix-"${DISPLAY#:}" >/dev/null 2>&1 && ibus list-engine >/dev/null 2>&1; }
until_true 10 daemon_ready || fail "ibus-daemon did not come up"

# 4. Registration: the component file, the daemon re-reads it.
"$exe" --register-input-source > "$SCR/register.log" 2>&1 || fail "registration exited $?"
[ -f "$components/vorn.xml" ] || fail "no component file in $components"
until_true 10 daemon_ready || fail "ibus-daemon did not come back after the registration"
ibus list-engine | grep -q '^ *vorn ' || { ibus list-engine | tail -5; fail "the daemon does not list the engine"; }

# 5. Choose the engine: the daemon starts vorn-input --ibus.
until_true 10 ibus engine vorn || fail "ibus engine vorn failed"

# 6. The test window.
"$probe" entry "$SCR/entry.txt" > "$SCR/probe.log" 2>&1 &
PIDS+=($!)
until_true 10 grep -q READY "$SCR/probe.log" || fail "the test window did not start"
xdotool search --sync --name '^vorn-entry$' windowfocus --sync >/dev/null 2>&1
sleep 0.3

entry_is() { [ "$(cat "$SCR/entry.txt" 2>/dev/null)" = "$1" ]; }
expect_entry() {
  until_true 5 entry_is "$1" || fail "the entry holds '$(cat "$SCR/entry.txt")', expected '$1' ($2)"
  echo "ok: $2 gives '$1'"
}
clear_entry() { xdotool key --delay 30 ctrl+a BackSpace; until_true 5 entry_is "" || fail "the entry was not cleared"; }

xdotool type --delay 40 nihao
sleep 0.4
"$probe" capture "$artefacts/candidate-window.png" || fail "no screenshot"
echo "screenshot: $artefacts/candidate-window.png"
xdotool key space
expect_entry "你好" "nihao, Space"

clear_entry
xdotool type --delay 30 woshizhongguoren
xdotool key space
expect_entry "我是中国人" "woshizhongguoren, Space"

clear_entry
xdotool key shift
sleep 0.1
xdotool type --delay 30 abc
xdotool key space
expect_entry "abc " "Shift tap, abc, Space"
xdotool key shift
sleep 0.1

# 7. Key-to-screen latency over many keys: whole words and their commits.
if [ "$latency_keys" -gt 0 ]; then
  clear_entry
  : > "$SCR/latency.txt"
  keys=0
  text=""
  while [ $keys -lt "$latency_keys" ]; do text="${text}nihao "; keys=$((keys + 6)); done
  xdotool type --delay 3 "$text"
  samples_at_least() { [ "$(wc -l < "$SCR/latency.txt")" -ge "$1" ]; }
  until_true 120 samples_at_least "$latency_keys" ||
    fail "only $(wc -l < "$SCR/latency.txt") latency samples"
  sort -n "$SCR/latency.txt" | awk '{ v[NR] = $1 } END {
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    i = int(NR * 0.99 + 0.999999); if (i < 1) i = 1
    printf "key-to-screen latency over %d keys: median %.3f ms, p99 %.3f ms, max %.3f ms\n", NR, m / 1000, v[i] / 1000, v[NR] / 1000
  }' | tee "$artefacts/latency.txt"
fi
echo "1 passed, 0 failed"
