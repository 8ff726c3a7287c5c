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
. "$(dirname "$0")/ibus_session.sh"
session_need Xvfb xdotool dbus-daemon ibus-daemon ibus
session_env "$dict"
mkdir -p "$artefacts"
export VORN_IBUS_LATENCY_LOG=$SCR/latency.txt
fail() { session_fail "$@"; }

# 1. X server on a free display. 2. Private session bus.
session_display
session_bus

# 3. The IBus daemon, reading the user's component folder as well.
components=$(session_components)
session_daemon "$components" --panel=disable --emoji-extension=disable --config=disable --cache=none

# 4. Registration: the component file, the daemon re-reads it.
session_register "$exe"
[ -f "$components/vorn.xml" ] || fail "no component file in $components"
ibus list-engine | grep -q '^ *vorn ' || { ibus list-engine | tail -5; fail "the daemon does not list the engine"; }

# 5. Choose the engine: the daemon starts vorn-input --ibus.
until_true 10 ibus engine vorn || fail "ibus engine vorn failed"

# 6. The test window.
session_entry "$probe"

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
