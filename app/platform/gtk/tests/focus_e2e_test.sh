#!/bin/bash
# Composed text stays in the field it was typed in when the focus moves.
# Windows of the test probe with two fields each, side by side: "vorn-one"
# (A, B) and "vorn-two" (C, D); "vorn-three" (E, F) opened for each closing.
# `ceshi` is typed and left composing, then the focus moves, in turn:
#   click   from A by a click into B, in the same window
#   ctrltab from A by Ctrl+Tab, to B (plain Tab moves the candidate
#           highlight while composing)
#   window  from A to the other window, by a click into C
#   close   from E: its window closes, then C gets the focus (as a window
#           manager would give it)
# and two that end the composition where it is (A keeps the focus):
#   inside  a click into A itself (GTK commits the preedit, then resets)
#   key     Ctrl+A, which the engine lets through (GTK resets for it)
# Afterwards the field typed in holds the text once, as its composition
# showed or as typed (a closed window's field may hold nothing), and no
# other field holds text or a preedit; typing in the field that got the
# focus starts a composition of its own. ROUNDS (6) rounds of the six;
# then two moves between the preferences window's phrase fields (below).
# Prints how many moves kept the text, sent it elsewhere, lost or changed
# it; leaves the screen after the first click in ARTEFACTS/focus-moved.png
# and after each phrase in ARTEFACTS/focus-preferences-*.png.
# Exit 77 (skipped) only when Xvfb cannot start or there is no dictionary.
#   focus_e2e_test.sh VORN-INPUT PROBE DICT ARTEFACTS [ROUNDS]
set -u
exe=$1 probe=$2 dict=$3 artefacts=$4 rounds=${5:-6}

if [ ! -f "$dict" ]; then echo "SKIP: no dictionary at $dict"; exit 77; fi
. "$(dirname "$0")/ibus_session.sh"
session_start "$exe" "$dict"
mkdir -p "$artefacts"

# The probe's fields are 300 by 40 pixels, side by side 10 apart, from the
# window's top left corner (no window manager: no decorations); the
# candidate window opens below the caret, clear of the field to the right.
field_width=300 field_height=40 field_gap=10
declare -A WINDOW_X WINDOW_Y WINDOW_PID
open_window() {  # open_window NAME X Y FIELD FIELD
  local name=$1
  WINDOW_X[$name]=$2 WINDOW_Y[$name]=$3
  "$probe" fields "vorn-$name" "$2" "$3" "$SCR/$4" "$SCR/$5" > "$SCR/$name.log" 2>&1 &
  WINDOW_PID[$name]=$!
  session_track $!
  until_true 10 grep -q READY "$SCR/$name.log" || session_fail "the window vorn-$name did not start"
  xdotool search --sync --name "^vorn-$name\$" >/dev/null 2>&1
}
# The window of each field and its place in it.
declare -A FIELD_WINDOW FIELD_COLUMN
FIELD_WINDOW=([A]=one [B]=one [C]=two [D]=two [E]=three [F]=three)
FIELD_COLUMN=([A]=0 [B]=1 [C]=0 [D]=1 [E]=0 [F]=1)
click_field() {  # click_field FIELD: focuses its window, then clicks into it
  local w=${FIELD_WINDOW[$1]}
  xdotool search --name "^vorn-$w\$" windowfocus --sync >/dev/null 2>&1
  xdotool mousemove $(( WINDOW_X[$w] + FIELD_COLUMN[$1] * (field_width + field_gap) + field_width / 2 )) \
    $(( WINDOW_Y[$w] + field_height / 2 )) click 1
}
text_of() { cat "$SCR/$1" 2>/dev/null; }
preedit_of() { cat "$SCR/$1.preedit" 2>/dev/null; }
preedit_is() { [ "$(preedit_of "$1")" = "$2" ]; }
# The whole of `typed` composed (apostrophes between syllables aside).
composed() { [ "$(preedit_of "$1" | tr -d "'")" = "$typed" ]; }
# Keys the engine has answered with a commit or a preedit: lines of its
# latency log (ibus_session.sh).
answered() { wc -l < "$SCR/latency.txt" 2>/dev/null || echo 0; }
answered_since() { [ "$(answered)" -ge $(( $1 + $2 )) ]; }  # answered_since MARK COUNT
preedit_gone() { [ -z "$(preedit_of "$1")" ]; }
is_empty() { [ -z "$(text_of "$1")" ] && [ -z "$(preedit_of "$1")" ]; }
fields_empty() { local f; for f in "$@"; do is_empty "$f" || return 1; done; }
# Clears the fields of the open windows (Ctrl+A, BackSpace in each).
clear_fields() {
  local f
  for f in "$@"; do
    is_empty "$f" && continue
    click_field "$f"
    sleep 0.1
    xdotool key --delay 30 Escape ctrl+a BackSpace
  done
  until_true 10 fields_empty "$@" || session_fail "the fields were not cleared: $(summary)"
}
summary() {
  local f out=""
  for f in A B C D E F; do out+="$f=[$(text_of "$f")|$(preedit_of "$f")] "; done
  echo "$out"
}

open_window one 100 100 A B
open_window two 100 300 C D

kept=0 elsewhere=0 lost=0 other=0 moves=0 failures=()
typed=ceshi
# One move: compose, move the focus, judge where the text went.
move() {  # move WAY
  local way=$1 first others=(B C D) target preedit
  clear_fields A B C D
  if [ "$way" = close ]; then
    open_window three 100 500 E F
    first=E others=(A B C D F)
  else
    first=A
  fi
  click_field "$first"
  sleep 0.2
  xdotool type --delay 40 "$typed"
  until_true 10 composed "$first" || session_fail "$first does not compose $typed: $(summary)"
  preedit=$(preedit_of "$first")
  case $way in
    click)   click_field B; target=B ;;
    ctrltab) xdotool key ctrl+Tab; target=B ;;
    window)  click_field C; target=C ;;
    inside)  click_field A; target=A ;;
    key)     xdotool key ctrl+a; target=A ;;
    close)   # then the focus goes to another window, as a window manager gives it
             kill -USR1 "${WINDOW_PID[three]}"
             wait "${WINDOW_PID[three]}" 2>/dev/null
             click_field C; target=C ;;
  esac
  # The field left has ended its composition (a closed one is gone); late
  # commits land within a moment more.
  [ "$way" = close ] || until_true 10 preedit_gone "$first" ||
    failures+=("$way: $first still shows the preedit '$(preedit_of "$first")'")
  sleep 0.6
  if [ "$way" = click ] && [ ! -f "$artefacts/focus-moved.png" ]; then
    "$probe" capture "$artefacts/focus-moved.png" && echo "screenshot: $artefacts/focus-moved.png"
  fi
  moves=$((moves + 1))
  local text elsewhere_text="" f
  text=$(text_of "$first")
  for f in "${others[@]}"; do
    [ -n "$(text_of "$f")" ] && elsewhere_text+="$f=$(text_of "$f") "
    [ -n "$(preedit_of "$f")" ] && elsewhere_text+="$f(preedit)=$(preedit_of "$f") "
  done
  if [ -n "$elsewhere_text" ]; then
    elsewhere=$((elsewhere + 1))
    failures+=("$way: went elsewhere: $elsewhere_text(preedit in $first was '$preedit')")
  elif [ "$text" = "$preedit" ] || [ "$text" = "$typed" ] || { [ "$way" = close ] && [ -z "$text" ]; }; then
    kept=$((kept + 1))
  elif [ -z "$text" ]; then
    lost=$((lost + 1))
    failures+=("$way: lost (preedit in $first was '$preedit')")
  else
    other=$((other + 1))
    failures+=("$way: $first holds '$text' (its preedit was '$preedit')")
  fi
  # The field that got the focus starts a composition of its own.
  if [ -z "$elsewhere_text" ]; then
    xdotool type --delay 40 bu
    until_true 10 preedit_is "$target" bu ||
      failures+=("$way: typing bu in $target shows '$(preedit_of "$target")'")
    xdotool key Escape
  fi
}

for round in $(seq "$rounds"); do
  for way in click ctrltab window close inside key; do move "$way"; done
  echo "round $round: $kept kept, $elsewhere elsewhere, $lost lost, $other changed of $moves"
done

# The preferences window (in the engine's own process): its custom phrase
# fields, the code and the text side by side. The code field composes
# `ceshi`, the focus moves away (a click into the text field, then Ctrl+Tab
# and a click there), `bu` and Return there, then "添加": the phrase saved
# shows where each went.
# Places in the window as the page lays it out.
phrases=$XDG_DATA_HOME/VornInput/custom_phrases.tsv
"$exe" --preferences > "$SCR/preferences.log" 2>&1 || session_fail "vorn-input --preferences exited $?"
preferences=$(preferences_window)
[ -n "$preferences" ] || session_fail "no preferences window"
xdotool windowmove --sync "$preferences" 500 250 >/dev/null 2>&1
sleep 0.5
at() { xdotool mousemove $((500 + $1)) $((250 + $2)) click 1; sleep 0.3; }
xdotool windowfocus --sync "$preferences" >/dev/null 2>&1
at 65 148  # the page
# Phrases saved with the typed letters as their code (apostrophes between
# syllables aside) and `bu` as their text.
saved_phrases() {
  awk -F '\t' -v code="$typed" '{ c = $1; gsub("\047", "", c) } c == code && $2 == "bu" { n++ } END { print n + 0 }' \
    "$phrases" 2>/dev/null
}
saved_at_least() { [ "$(saved_phrases)" -ge "$1" ]; }
added=0
for way in click ctrltab; do
  at 288 111  # the code field
  mark=$(answered)
  xdotool type --delay 40 "$typed"
  until_true 10 answered_since "$mark" ${#typed} || session_fail "the engine did not answer the keys of $typed"
  case $way in
    click)   at 550 111 ;;
    ctrltab) xdotool key ctrl+Tab; sleep 0.3; at 550 111 ;;  # (Ctrl+Tab goes on to the button)
  esac
  mark=$(answered)
  xdotool type --delay 40 bu
  xdotool key Return
  until_true 10 answered_since "$mark" 3 || session_fail "the engine did not answer bu and Return"
  sleep 0.2
  at 673 111  # 添加
  moves=$((moves + 1)) added=$((added + 1))
  if until_true 10 saved_at_least "$added"; then
    kept=$((kept + 1))
  else
    failures+=("preferences, $way: the phrase saved is not '$typed' for 'bu': $(tail -n 2 "$phrases" 2>/dev/null | tr '\t\n' '> ')")
  fi
  "$probe" capture "$artefacts/focus-preferences-$way.png"
  echo "preferences, $way: $kept kept of $moves"
done
echo "composed text after $moves focus moves: kept $kept, elsewhere $elsewhere, lost $lost, changed $other"
if [ ${#failures[@]} -gt 0 ]; then
  printf '  %s\n' "${failures[@]}"
  session_fail "${#failures[@]} of $moves focus moves did not keep the composed text where it was typed"
fi
echo "1 passed, 0 failed"
