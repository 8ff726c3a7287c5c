#!/bin/bash
# The screenshot tool on a real X session: a private Xvfb with a window of
# a known pattern (pixel (x, y) of the window is red x, green y, blue 0x80),
# vorn-input running on it, the hot key and the pointer driven by xdotool.
# Checks that Return copies the selection to the CLIPBOARD as image/png
# with the selection's size and the pattern's pixels at its corners; that
# a rectangle drawn with the toolbar's rectangle tool is in the copy; that
# the toolbar's save button saves the same pixels through the file chooser
# as a PNG file; that the pointer resting on a toolbar button shows its
# tooltip; that the keyboard goes back to the window that had it after a
# save and after a cancelled save dialog. Leaves screenshots of the overlay
# with its selection, a rectangle, the toolbar and a tooltip, and of the
# desktop after the save and after the cancel, in ARTEFACTS.
# With VORN_SHOT_WM=PROGRAM (openbox, xfwm4, ...) the desktop has that
# window manager; without, none. With VORN_SHOT_TIMING_RUNS=N it also
# times N hot-key presses until the overlay is on screen and reports the
# median. Exit 77 (skipped) only when Xvfb cannot start.
#   shot_e2e_test.sh VORN-INPUT PROBE ARTEFACTS
set -u
exe=$1 probe=$2 artefacts=$3
size=${VORN_SHOT_SCREEN:-1280x800}
for tool in Xvfb xdotool xclip xwininfo; do
  command -v $tool >/dev/null || { echo "FAIL: $tool is missing (scripts/install-deps.sh installs it)"; exit 1; }
done

SCR=$(mktemp -d)
mkdir -p "$artefacts"
export HOME=$SCR/home XDG_CONFIG_HOME=$SCR/home/.config XDG_CACHE_HOME=$SCR/home/.cache \
       XDG_RUNTIME_DIR=$SCR/home/run XDG_DATA_HOME=$SCR/home/.local/share
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR" "$XDG_DATA_HOME" "$SCR/resources"
chmod 700 "$XDG_RUNTIME_DIR"
export NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory GDK_BACKEND=x11 LANG=C.UTF-8
export VORN_RESOURCE_DIR=$SCR/resources DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0

PIDS=()
cleanup() {
  for ((i=${#PIDS[@]}-1; i>=0; i--)); do kill "${PIDS[$i]}" 2>/dev/null; done
  wait 2>/dev/null
  if [ -n "${VORN_E2E_KEEP:-}" ]; then echo "kept $SCR"; else rm -rf "$SCR"; fi
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  [ -s "$SCR/vorn.log" ] && { echo "--- vorn.log"; tail -n 30 "$SCR/vorn.log"; }
  exit 1
}
until_true() {  # until_true SECONDS COMMAND...: polls every 10 ms
  local tries=$(( $1 * 100 )); shift
  for _ in $(seq "$tries"); do "$@" && return 0; sleep 0.01; done
  return 1
}
overlay_shown() { xwininfo -root -children 2>/dev/null | grep -q '"vorn-screenshot"'; }
overlay_gone() { ! overlay_shown; }

exec 3>"$SCR/display"
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset > "$SCR/xvfb.log" 2>&1 &
PIDS+=($!); exec 3>&-
until_true 10 test -s "$SCR/display" || { echo "SKIP: Xvfb cannot start here"; exit 77; }
export DISPLAY=:$(cat "$SCR/display")
if [ -n "${VORN_SHOT_WM:-}" ]; then
  $VORN_SHOT_WM > "$SCR/wm.log" 2>&1 &
  PIDS+=($!)
  wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
  until_true 10 wm_running || fail "the window manager $VORN_SHOT_WM did not start"
fi

# The pattern at (100, 100), 400 x 300.
"$probe" pattern 100 100 400 300 > "$SCR/pattern.log" 2>&1 &
pattern_pid=$!
PIDS+=($pattern_pid)
until_true 10 grep -q READY "$SCR/pattern.log" || fail "the pattern window did not come up"

"$exe" > "$SCR/vorn.log" 2>&1 &
PIDS+=($!)

# The hot key (Control-Option-A: Control-Alt-A here) opens the overlay
# once vorn-input has grabbed it.
press_hot_key() { xdotool key ctrl+alt+a; until_true 1 overlay_shown; }
# The drag of the first selection below again, in fewer steps: the same
# 200 x 150 selection.
select_again() {
  xdotool mousemove --sync 150 140 mousedown 1 mousemove --sync 250 200 mousemove --sync 350 290 mouseup 1
}
until_true 10 press_hot_key || fail "the hot key opened no overlay"

# A drag from (150, 140) to (350, 290): a 200 x 150 selection whose top
# left pixel is the pattern's (50, 40).
xdotool mousemove --sync 150 140 mousedown 1 mousemove --sync 200 180 mousemove --sync 300 250 \
        mousemove --sync 350 290 mouseup 1
sleep 0.3
"$probe" capture "$artefacts/overlay-selection.png" || fail "no screenshot of the overlay"

xdotool key Return
until_true 5 overlay_gone || fail "Return did not close the overlay"
check_copy() {  # check_copy NAME EXPECTED...: the clipboard's PNG at the corners and (100, 75)
  local name=$1; shift
  until_true 5 sh -c "xclip -selection clipboard -t TARGETS -o 2>/dev/null | grep -qx image/png" ||
    fail "$name: the clipboard offers no image/png (targets: $(targets | tr '\n' ' '))"
  xclip -selection clipboard -t image/png -o > "$SCR/$name.png" || fail "$name: xclip could not read the PNG"
  cp "$SCR/$name.png" "$artefacts/$name.png"
  mapfile -t got < <("$probe" pixels "$SCR/$name.png" 0 0 199 0 0 149 199 149 50 75 100 75)
  [ "${got[*]}" = "$*" ] || fail "$name: got ${got[*]}, expected $*"
}
targets() { xclip -selection clipboard -t TARGETS -o 2>/dev/null; }
until_true 5 sh -c "xclip -selection clipboard -t TARGETS -o 2>/dev/null | grep -qx image/png" ||
  fail "the clipboard offers no image/png (targets: $(targets | tr '\n' ' '))"
targets | grep -qx image/tiff || fail "the clipboard offers no image/tiff"
xclip -selection clipboard -t image/png -o > "$SCR/copied.png" || fail "xclip could not read the PNG"
cp "$SCR/copied.png" "$artefacts/copied.png"
mapfile -t got < <("$probe" pixels "$SCR/copied.png" 0 0 199 0 0 149 199 149 50 75 100 75)
expect=(200x150 322880 F92880 32BD80 F9BD80 647380 967380)
[ "${got[*]}" = "${expect[*]}" ] || fail "copied PNG: got ${got[*]}, expected ${expect[*]}"
echo "PASS: copy of a 200x150 selection"

# The same selection with a rectangle from the toolbar's rectangle tool
# (the toolbar sits under the selection; its second button) from (200,
# 180) to (300, 250): its red 4-point edge runs down the copy's x = 50.
xclip -selection clipboard -i /dev/null
until_true 10 press_hot_key || fail "the hot key opened no overlay the second time"
select_again
sleep 0.2
xdotool mousemove --sync 56 318 click 1
xdotool mousemove --sync 200 180 mousedown 1 mousemove --sync 250 210 mousemove --sync 300 250 mouseup 1
sleep 0.3
"$probe" capture "$artefacts/overlay-rectangle.png" || fail "no screenshot of the overlay"
# The pointer resting on the save button (fourth from the right) shows
# its tooltip: a small window of vorn-input's beside the pointer.
visible_ours() { xdotool search --onlyvisible --class vorn-input 2>/dev/null | sort; }
before_hover=$(visible_ours)
xdotool mousemove --sync 540 318 sleep 0.1 mousemove --sync 542 318
tooltip() {
  for w in $(comm -13 <(echo "$before_hover") <(visible_ours)); do
    eval "$(xdotool getwindowgeometry --shell "$w")"
    [ "$HEIGHT" -lt 80 ] && [ "$Y" -gt 318 ] && [ "$Y" -lt 420 ] && { echo "$w"; return 0; }
  done
  return 1
}
until_true 5 tooltip > /dev/null || fail "no tooltip over the save button"
"$probe" capture "$artefacts/overlay-tooltip.png" || fail "no screenshot of the tooltip"
echo "PASS: the save button shows its tooltip"
xdotool key Return
until_true 5 overlay_gone || fail "Return did not close the overlay after drawing"
check_copy rectangle 200x150 322880 F92880 32BD80 F9BD80 FF3B30 967380
echo "PASS: a rectangle drawn with the toolbar's tool is in the copy"

# Saving: the toolbar's save button (its fourth button from the right)
# opens the file chooser in the Desktop folder with the default name;
# Return there writes the file.
mkdir -p "$HOME/Desktop"
until_true 10 press_hot_key || fail "the hot key opened no overlay the third time"
select_again
sleep 0.2
xdotool mousemove --sync 542 318 click 1
until_true 5 overlay_gone || fail "the save button did not close the overlay"
chooser() { xdotool search --onlyvisible --name '存储截图' 2>/dev/null | head -1; }
has_chooser() { test -n "$(chooser)"; }
no_chooser() { ! has_chooser; }
until_true 5 has_chooser || fail "no file chooser"
sleep 0.5
xdotool mousemove --window "$(chooser)" 50 50 windowfocus --sync "$(chooser)" key Return
saved_file() { ls "$HOME"/Desktop/*.png 2>/dev/null | head -1; }
has_saved() { test -n "$(saved_file)"; }
until_true 5 has_saved || fail "no PNG in the Desktop folder ($(ls "$HOME/Desktop"))"
sleep 0.2
cp "$(saved_file)" "$artefacts/saved.png"
mapfile -t got < <("$probe" pixels "$(saved_file)" 0 0 199 0 0 149 199 149 50 75 100 75)
[ "${got[*]}" = "${expect[*]}" ] || fail "saved PNG: got ${got[*]}, expected ${expect[*]}"
echo "PASS: save of the selection as $(basename "$(saved_file)")"

# The keyboard goes back to the window that had it before the hot key,
# after a save and after a cancelled save dialog: what is typed then
# reaches that window's entry. (Without a window manager the dialog that
# closes leaves the focus on no window unless it is given back.)
kill "$pattern_pid"  # the pattern, always on top, would hide what is typed in the pictures
"$probe" entry "$SCR/entry.txt" > "$SCR/entry.log" 2>&1 &
PIDS+=($!)
until_true 10 grep -q READY "$SCR/entry.log" || fail "the entry window did not come up"
entry_window=$(xdotool search --name '^vorn-entry$' | head -1)
xdotool windowactivate --sync "$entry_window" 2>/dev/null || xdotool windowfocus --sync "$entry_window"
sleep 0.2
typed=""
for how in save cancel; do
  until_true 10 press_hot_key || fail "$how: the hot key opened no overlay"
  select_again
  sleep 0.2
  xdotool mousemove --sync 542 318 click 1
  until_true 5 has_chooser || fail "$how: no file chooser"
  sleep 0.5
  if [ "$how" = save ]; then
    rm -f "$HOME"/Desktop/*.png
    xdotool mousemove --window "$(chooser)" 50 50 windowfocus --sync "$(chooser)" key Return
    until_true 5 has_saved || fail "focus test: no PNG saved"
  else
    xdotool windowfocus --sync "$(chooser)" key Escape
  fi
  until_true 5 no_chooser || fail "$how: the file chooser stayed"
  sleep 0.3
  xdotool type --delay 40 "$how"
  typed+=$how
  has_typed() { [ "$(cat "$SCR/entry.txt" 2>/dev/null)" = "$typed" ]; }
  until_true 3 has_typed ||
    fail "after the $how, typing did not reach the window that had the keyboard (entry: '$(cat "$SCR/entry.txt")'; focus: $(xdotool getwindowfocus), expected $entry_window)"
  "$probe" capture "$artefacts/focus-after-$how.png" || fail "no screenshot after the $how"
  echo "PASS: after the $how the keyboard is back in the window that had it"
done

# Timing: from the hot key to the overlay on screen, Escape between runs.
runs=${VORN_SHOT_TIMING_RUNS:-0}
if [ "$runs" -gt 0 ]; then
  times=()
  for _ in $(seq "$runs"); do
    start=$(date +%s%N)
    xdotool key ctrl+alt+a
    until_true 5 overlay_shown || fail "timing: no overlay"
    times+=($(( ($(date +%s%N) - start) / 1000000 )))
    xdotool key Escape
    until_true 5 overlay_gone || fail "timing: Escape did not close the overlay"
    sleep 0.1
  done
  median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}')
  echo "TIMING: hot key to overlay on a $size screen, $runs runs: median ${median} ms (all: ${times[*]})"
fi
