#!/bin/bash
# The preferences window with no input method running, then the engine
# while that window's process holds the user directory: `vorn-input
# --preferences` opens its own window (screenshot); the IBus daemon starts
# the engine, which says on standard error and in a toast that the user
# directory is in use (screenshot) and lets keys through; closing the window
# ends its process, and within a second the engine converts again; a second
# --preferences opens the engine's own window. Artefacts:
# preferences-alone.png, engine-waiting.png.
# Exit 77 (skipped) only when Xvfb cannot start or there is no dictionary.
#   preferences_alone_e2e_test.sh VORN-INPUT PROBE DICT ARTEFACTS
set -u
exe=$1 probe=$2 dict=${VORN_SYSTEM_DICT:-$3} artefacts=$4

if [ ! -f "$dict" ]; then echo "SKIP: no system dictionary at $dict"; exit 77; fi
. "$(dirname "$0")/ibus_session.sh"
session_env "$dict"
mkdir -p "$artefacts"
fail() { session_fail "$@"; }
own_pids() { session_own_pids "$@"; }

session_display
session_bus

# 1. No daemon, no engine: the window in a process of its own.
"$exe" --preferences > "$SCR/preferences.log" 2>&1 &
PREFS=$!
session_track $PREFS
window=$(preferences_window)
[ "$(xdotool getwindowpid "$window")" = "$PREFS" ] || fail "the window is not the --preferences process's"
sleep 0.5
"$probe" capture "$artefacts/preferences-alone.png" || fail "no screenshot"
echo "ok: --preferences without an input method opened its own window"

# 2. The daemon and the registration; the daemon starts the engine, which
#    finds the user directory held by the window's process.
session_daemon "$(session_components)" --panel=disable --emoji-extension=disable
session_register "$exe"
session_entry "$probe"
current() { ibus engine 2>/dev/null; }
choose() { ibus engine vorn 2>/dev/null && sleep 0.3 && [ "$(current)" = vorn ]; }
until_true 10 choose || fail "ibus engine vorn did not take"
until_true 10 grep -q "is in use by another engine" "$SCR/ibus.log" || fail "the engine did not say that the user directory is in use"
sleep 0.5
"$probe" capture "$artefacts/engine-waiting.png" || fail "no screenshot"
xdotool type --delay 40 nihao
until_true 5 entry_is "nihao" || fail "keys did not pass through while the engine waited ('$(cat "$SCR/entry.txt")')"
echo "ok: the engine waits for the user directory and says so: $(grep -a -m1 'is in use' "$SCR/ibus.log")"

# 3. The window closes: its process ends, the engine starts.
xdotool windowclose "$window" >/dev/null 2>&1
until_true 5 bash -c "! kill -0 $PREFS 2>/dev/null" || fail "the --preferences process stayed after its window closed"
until_true 5 grep -q "is free again; the engine started" "$SCR/ibus.log" || fail "the engine did not start once the directory was free"
xdotool search --name '^vorn-entry$' windowfocus --sync >/dev/null 2>&1
xdotool key --delay 30 ctrl+a BackSpace
until_true 5 entry_is "" || fail "the entry was not cleared"
xdotool type --delay 40 nihao
xdotool key space
until_true 5 entry_is "你好" || fail "the entry holds '$(cat "$SCR/entry.txt")', expected 你好 once the engine started"
echo "ok: the engine started when the directory came free and types 你好"

# 4. Now --preferences goes to the engine.
"$exe" --preferences > "$SCR/preferences2.log" 2>&1 || fail "the second --preferences exited $?"
window=$(preferences_window)
engine=$(own_pids "^$exe --ibus" | sort -n | tail -1)
[ "$(xdotool getwindowpid "$window")" = "$engine" ] || fail "the second window is not the engine's"
echo "ok: a later --preferences opens the engine's window"
echo "1 passed, 0 failed"
