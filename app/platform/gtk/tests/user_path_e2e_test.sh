#!/bin/bash
# vorn-input on the path a new user takes on an X desktop, not a shortcut:
# a fresh HOME; the IBus daemon started as a desktop starts it (its default
# registry cache, its own panel, the user's component folder named in
# IBUS_COMPONENT_PATH but not there yet); the registration run.sh does
# (vorn-input --register-input-source); the engine chosen; pinyin typed into
# a GTK entry. Then, against that running engine: the panel's mode
# indicator (screenshots), a malformed SetSurroundingText call (the process
# lives on and still types), `vorn-input --preferences` (the window opens in
# the running engine, screenshot) and a page-size change there, which the
# next candidate window shows; then the engine process crashes and the next
# keys reach a new one. Artefacts: panel-mode-zh.png,
# panel-mode-en.png, preferences.png, candidates-page-size.png.
# Exit 77 (skipped) only when Xvfb cannot start or there is no dictionary.
#   user_path_e2e_test.sh VORN-INPUT PROBE DICT ARTEFACTS
set -u
exe=$1 probe=$2 dict=${VORN_SYSTEM_DICT:-$3} artefacts=$4

if [ ! -f "$dict" ]; then echo "SKIP: no system dictionary at $dict"; exit 77; fi
for tool in Xvfb xdotool dbus-daemon ibus-daemon ibus gdbus gsettings; do
  command -v $tool >/dev/null || { echo "FAIL: $tool is missing (scripts/install-deps.sh installs it)"; exit 1; }
done

SCR=$(mktemp -d)
mkdir -p "$artefacts"
export HOME=$SCR/home XDG_CONFIG_HOME=$SCR/home/.config XDG_CACHE_HOME=$SCR/home/.cache \
       XDG_RUNTIME_DIR=$SCR/home/run XDG_DATA_HOME=$SCR/home/.local/share XDG_STATE_HOME=$SCR/home/.local/state
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$SCR/resources"
chmod 700 "$XDG_RUNTIME_DIR"
ln -s "$(readlink -f "$dict")" "$SCR/resources/system.vdict"
export NO_AT_BRIDGE=1 GTK_IM_MODULE=ibus LANG=C.UTF-8 VORN_RESOURCE_DIR=$SCR/resources
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
unset IBUS_ADDRESS IBUS_COMPONENT_PATH XCTestConfigurationFilePath

PIDS=()
cleanup() {
  [ -n "${DAEMON_PID:-}" ] && kill "$DAEMON_PID" 2>/dev/null
  for ((i=${#PIDS[@]}-1; i>=0; i--)); do kill "${PIDS[$i]}" 2>/dev/null; done
  wait 2>/dev/null
  [ -n "${DBUS_PID:-}" ] && kill "$DBUS_PID" 2>/dev/null
  if [ -n "${VORN_E2E_KEEP:-}" ]; then echo "kept $SCR"; else rm -rf "$SCR"; fi
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  for log in ibus.log probe.log register.log preferences.log; do
    [ -s "$SCR/$log" ] && { echo "--- $log"; tail -n 30 "$SCR/$log"; }
  done
  exit 1
}
until_true() {  # until_true SECONDS COMMAND...: polls every 25 ms
  local tries=$(( $1 * 40 )); shift
  for _ in $(seq "$tries"); do "$@" && return 0; sleep 0.025; done
  return 1
}

exec 3>"$SCR/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset > "$SCR/xvfb.log" 2>&1 &
PIDS+=($!); exec 3>&-
until_true 10 test -s "$SCR/display" || { echo "SKIP: Xvfb cannot start here"; cat "$SCR/xvfb.log"; exit 77; }
export DISPLAY=:$(cat "$SCR/display")
read -r DBUS_SESSION_BUS_ADDRESS DBUS_PID < <(dbus-daemon --session --fork --print-address=1 --print-pid=1 | paste -sd' ')
export DBUS_SESSION_BUS_ADDRESS

# The panel's property panel always shown: the mode indicator is visible
# without a system tray.
gsettings set org.freedesktop.ibus.panel show 2 2>/dev/null

# 1. The daemon as a desktop starts it: default cache, its panel.
components=$XDG_DATA_HOME/ibus/component
IBUS_COMPONENT_PATH=$components:/usr/share/ibus/component ibus-daemon --xim --replace --verbose > "$SCR/ibus.log" 2>&1 &
DAEMON_PID=$!
daemon_ready() { ls "$XDG_CONFIG_HOME"/ibus/bus/*-unix-"${DISPLAY#:}" >/dev/null 2>&1 && ibus list-engine >/dev/null 2>&1; }
until_true 10 daemon_ready || fail "ibus-daemon did not come up"
[ -d "$components" ] && fail "the component folder existed before the registration"

# 2. The registration run.sh does; the restarted daemon lists the engine.
"$exe" --register-input-source > "$SCR/register.log" 2>&1 || fail "registration exited $?"
until_true 10 daemon_ready || fail "ibus-daemon did not come back after the registration"
ibus list-engine | grep -q '^ *vorn ' || fail "the daemon does not list vorn after the registration"
echo "ok: the daemon with its default cache lists vorn after the registration"

# 3. Choose it (the panel may set its own first engine meanwhile).
current() { ibus engine 2>/dev/null; }
choose() { ibus engine vorn 2>/dev/null && sleep 0.5 && [ "$(current)" = vorn ]; }
until_true 10 choose || fail "ibus engine vorn did not take (ibus engine: $(current))"
# The daemon starts vorn-input --ibus, which keeps the engine in a child
# process of its own (started again should it crash).
supervisor_pid() { pgrep -o -f -- "^$exe --ibus"; }
engine_pid() { local s; s=$(supervisor_pid) && pgrep -P "$s" | head -1; }
until_true 10 test -n "$(engine_pid)" || fail "the daemon did not start vorn-input --ibus"
ENGINE=$(engine_pid)

# 4. Typing into a GTK entry.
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
xdotool key space
expect_entry "你好" "nihao, Space"

# 5. The mode indicator of the panel, in both modes: a Shift tap to English
#    and one back (the panel shows the engine's properties once they change).
xdotool key shift
sleep 0.8
"$probe" capture "$artefacts/panel-mode-en.png" || fail "no screenshot"
xdotool key shift
sleep 0.8
"$probe" capture "$artefacts/panel-mode-zh.png" || fail "no screenshot"
echo "screenshots: $artefacts/panel-mode-zh.png $artefacts/panel-mode-en.png"

# 6. A malformed SetSurroundingText (a text whose attribute list holds a
#    text) sent straight to the engine object: refused, the process lives.
clear_entry
address=$(sed -n 's/^IBUS_ADDRESS=//p' "$XDG_CONFIG_HOME"/ibus/bus/*-unix-"${DISPLAY#:}")
bad="<('IBusText', @a{sv} {}, 'ab', <('IBusAttrList', @a{sv} {}, [<('IBusText', @a{sv} {}, 'x', <('IBusAttrList', @a{sv} {}, @av [])>)>])>)>"
# The engine objects are numbered as the daemon asked for them: call each
# until one exists.
for object in $(seq 1 20); do
  answer=$(gdbus call --address "$address" --dest org.vorn.inputmethod \
             --object-path /org/freedesktop/IBus/Engine/Vorn/$object \
             --method org.freedesktop.IBus.Engine.SetSurroundingText "$bad" 0 0 2>&1)
  echo "$answer" | grep -q "does not exist" || break
done
echo "malformed SetSurroundingText answered: $answer"
sleep 0.3
kill -0 "$ENGINE" 2>/dev/null || fail "vorn-input ended after a malformed SetSurroundingText"
echo "$answer" | grep -q "InvalidArgs" || fail "the malformed call was not refused: $answer"
xdotool type --delay 40 zhongguo
xdotool key space
expect_entry "中国" "the engine types on after the malformed call"

# 7. vorn-input --preferences against the running engine: its window opens
#    in that process; no second process stays.
"$exe" --preferences > "$SCR/preferences.log" 2>&1 || fail "vorn-input --preferences exited $?"
window=$(xdotool search --sync --name '^Vorn输入法偏好设置$' | head -1)
[ -n "$window" ] || fail "no preferences window"
[ "$(xdotool getwindowpid "$window" 2>/dev/null)" = "$ENGINE" ] || fail "the preferences window is not the running engine's"
pgrep -f -- "^$exe --preferences" >/dev/null && fail "vorn-input --preferences stayed"
# Out of the entry's way (no window manager here places it).
xdotool windowmove --sync "$window" 530 330 >/dev/null 2>&1
sleep 0.5
"$probe" capture "$artefacts/preferences.png" || fail "no screenshot"
echo "ok: --preferences opened the running engine's window ($artefacts/preferences.png)"

# 8. A page-size change in that window shows in the next candidate window.
page_size() { sed -n 's/.*"page_size":\([0-9]*\).*/\1/p' "$XDG_DATA_HOME/VornInput/config.json"; }
before=$(page_size)
echo "page size before: $before"
# The candidate window's width for "shi" at a page size: the bar below the
# entry, measured on the screenshot (the screen is black around it; the
# preferences window is further right).
bar_width() {  # bar_width PNG: the right end of what is not black on the row 10 pixels below the entry
  local points=()
  for x in $(seq 200 2 1000); do points+=("$x" 250); done
  "$probe" pixels "$1" "${points[@]}" | tail -n +2 |
    awk '{ if ($1 != "000000") last = 200 + (NR - 1) * 2 } END { print last }'
}
type_shi_and_capture() {  # type_shi_and_capture PNG
  xdotool search --name '^vorn-entry$' windowfocus --sync >/dev/null 2>&1
  sleep 0.3
  xdotool type --delay 40 shi
  sleep 0.5
  "$probe" capture "$1" || fail "no screenshot"
  xdotool key Escape
  sleep 0.2
}
type_shi_and_capture "$SCR/candidates-before.png"
wide=$(bar_width "$SCR/candidates-before.png")

# Back to the window: the stepper's "−" (its place in the window as the
# general page lays it out: after the heading and the Shift picker), four
# times.
xdotool windowfocus --sync "$window" >/dev/null 2>&1
sleep 0.3
eval "$(xdotool getwindowgeometry --shell "$window")"
minus_x=$((X + ${VORN_E2E_MINUS_X:-376})) minus_y=$((Y + ${VORN_E2E_MINUS_Y:-157}))
for _ in 1 2 3 4; do xdotool mousemove "$minus_x" "$minus_y" click 1; sleep 0.15; done
"$probe" capture "$SCR/stepped.png"
until_true 5 test "$(page_size)" != "$before" || fail "the page size stayed $before (screen: $SCR/stepped.png)"
after=$(page_size)
echo "page size after: $after"
type_shi_and_capture "$artefacts/candidates-page-size.png"
narrow=$(bar_width "$artefacts/candidates-page-size.png")
echo "candidate window width: $wide at page size $before, $narrow at page size $after"
[ -n "$wide" ] && [ -n "$narrow" ] && [ "$narrow" -lt "$wide" ] || fail "the candidate window did not shrink with the page size"

# 9. The engine process crashes: the next keys reach a new one, with no
#    choice by the user (IBus itself would leave the keys unconverted).
clear_entry
kill -ABRT "$ENGINE"  # as an abort ends it (an assertion; sanitizers leave SIGABRT alone)
new_engine() { local e; e=$(engine_pid) && [ -n "$e" ] && [ "$e" != "$ENGINE" ]; }
until_true 10 new_engine || fail "no new engine process after the crash"
until_true 10 test "$(current)" = vorn || fail "vorn is not the current engine after the restart ($(current))"
xdotool search --name '^vorn-entry$' windowfocus --sync >/dev/null 2>&1
sleep 0.3
xdotool type --delay 40 nihao
xdotool key space
expect_entry "你好" "typing after the engine process crashed and was started again"
echo "1 passed, 0 failed"
