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
. "$(dirname "$0")/ibus_session.sh"
session_need Xvfb xdotool dbus-daemon ibus-daemon ibus gdbus gsettings
session_env "$dict"
mkdir -p "$artefacts"
fail() { session_fail "$@"; }
own_pids() { session_own_pids "$@"; }

session_display
session_bus

# The panel's property panel always shown: the mode indicator is visible
# without a system tray.
gsettings set org.freedesktop.ibus.panel show 2 2>/dev/null

# 1. The daemon as a desktop starts it: default cache, its panel.
components=$(session_components)
session_daemon "$components" --xim
[ -d "$components" ] && fail "the component folder existed before the registration"

# 2. The registration run.sh does; the restarted daemon lists the engine.
session_register "$exe"
ibus list-engine | grep -q '^ *vorn ' || fail "the daemon does not list vorn after the registration"
echo "ok: the daemon with its default cache lists vorn after the registration"

# 3. Choose it (the panel may set its own first engine meanwhile).
current() { ibus engine 2>/dev/null; }
choose() { ibus engine vorn 2>/dev/null && sleep 0.5 && [ "$(current)" = vorn ]; }
until_true 10 choose || fail "ibus engine vorn did not take (ibus engine: $(current))"
# The daemon starts vorn-input --ibus, which keeps the engine in a child
# process of its own (started again should it crash).
# The supervisor: ours whose parent is not a vorn-input.
supervisor_pid() {
  local p parent
  for p in $(own_pids "^$exe --ibus"); do
    parent=$(ps -o ppid= -p "$p" | tr -d ' ')
    [ "$(ps -o comm= -p "$parent" 2>/dev/null)" = vorn-input ] && continue
    echo "$p"; return 0
  done
  return 1
}
engine_pid() { local s; s=$(supervisor_pid) && pgrep -P "$s" | head -1; }
has_engine() { [ -n "$(engine_pid)" ]; }
until_true 10 has_engine || fail "the daemon did not start vorn-input --ibus"
ENGINE=$(engine_pid)

# 4. Typing into a GTK entry.
session_entry "$probe"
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

# 6b. Another client of the bus calls the engine object's Destroy (and a
#     key event, and the factory's Destroy): refused, as only the IBus
#     daemon may call the engine and its factory; conversion goes on and
#     `ibus engine` still says vorn.
clear_entry
destroy=$(gdbus call --address "$address" --dest org.vorn.inputmethod \
            --object-path /org/freedesktop/IBus/Engine/Vorn/$object \
            --method org.freedesktop.IBus.Service.Destroy 2>&1)
echo "Destroy from another client answered: $destroy"
echo "$destroy" | grep -q "AccessDenied" || fail "another client's Destroy was not refused: $destroy"
key=$(gdbus call --address "$address" --dest org.vorn.inputmethod \
        --object-path /org/freedesktop/IBus/Engine/Vorn/$object \
        --method org.freedesktop.IBus.Engine.ProcessKeyEvent 120 53 0 2>&1)
echo "$key" | grep -q "AccessDenied" || fail "another client's key event was not refused: $key"
factory=$(gdbus call --address "$address" --dest org.vorn.inputmethod \
            --object-path /org/freedesktop/IBus/Factory \
            --method org.freedesktop.IBus.Service.Destroy 2>&1)
echo "$factory" | grep -q "AccessDenied" || fail "another client's Destroy of the factory was not refused: $factory"
[ "$(current)" = vorn ] || fail "ibus engine no longer says vorn: $(current)"
xdotool type --delay 40 zhongguo
xdotool key space
expect_entry "中国" "the engine converts after another client's Destroy"

# 7. vorn-input --preferences against the running engine: its window opens
#    in that process; no second process stays.
"$exe" --preferences > "$SCR/preferences.log" 2>&1 || fail "vorn-input --preferences exited $?"
window=$(preferences_window)
[ -n "$window" ] || fail "no preferences window"
[ "$(xdotool getwindowpid "$window" 2>/dev/null)" = "$ENGINE" ] || fail "the preferences window is not the running engine's"
[ -n "$(own_pids "^$exe --preferences")" ] && fail "vorn-input --preferences stayed"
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
page_size_changed() { [ "$(page_size)" != "$before" ]; }
until_true 5 page_size_changed || fail "the page size stayed $before (screen: $SCR/stepped.png)"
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
# A new engine process (under a sanitizer on a busy machine it takes a while
# to start and take its place again).
until_true 30 new_engine || fail "no new engine process after the crash"
vorn_is_current() { [ "$(current)" = vorn ]; }
until_true 30 vorn_is_current || fail "vorn is not the current engine after the restart ($(current))"
xdotool search --name '^vorn-entry$' windowfocus --sync >/dev/null 2>&1
sleep 0.3
xdotool type --delay 40 nihao
xdotool key space
expect_entry "你好" "typing after the engine process crashed and was started again"
echo "1 passed, 0 failed"
