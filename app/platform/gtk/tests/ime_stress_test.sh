#!/bin/bash
# Fast typing into a GTK entry through IBus and vorn-input while the machine
# is busy: clauses of the development sets typed with xdotool, each as its
# letters, Space and Return, keys a few milliseconds apart (as a busy X
# server bunches a person's keys, or as pasted keystrokes come), with busy
# processes of the test's own loading every CPU. Every clause must reach
# the entry exactly as the engine converts it (vorn-type with the same keys
# on a fresh user directory), and promptly: its text and its Return within
# VORN_STRESS_DEADLINE_MS (2000) of the window getting its Space from the X
# server, and within 3 s more of xdotool sending it. A commit held back
# until a later key shows as a clause that is late. Prints the engine's
# key-to-commit latency over every key typed, and each key's way through
# IBus: from the window getting it to the entry's change it makes.
#   ime_stress_test.sh VORN-INPUT PROBE VORN-TYPE DICT DEVSET-DIR ARTEFACTS
# VORN_STRESS_CLAUSES (300) clauses; VORN_STRESS_LOAD busy processes
# (default: one per CPU the test may use and two more); VORN_STRESS_DELAYS
# the key delays in ms, used in turn (4 8 12).
# Exit 77 (skipped) only when Xvfb cannot start or there is no dictionary.
set -u
exe=$1 probe=$2 vorn_type=$3 dict=${VORN_SYSTEM_DICT:-$4} devset=$5 artefacts=$6
clauses=${VORN_STRESS_CLAUSES:-300}

# The CPUs the test may use: the cores it may run on, or fewer under a CPU
# quota of its control group or one above it (a container's CPU limit, which
# nproc does not see: one busy process per core of a machine whose
# container has one CPU starves the desktop itself, and a clause then comes
# late only because the X server could not even send its keys).
usable_cpus() {
  local cpus=$(nproc) controllers path dir quota period
  while IFS=: read -r _ controllers path; do
    case ",$controllers," in
      ,,) dir=/sys/fs/cgroup ;;
      *,cpu,*) dir=/sys/fs/cgroup/$controllers; [ -d "$dir" ] || dir=/sys/fs/cgroup/cpu ;;
      *) continue ;;
    esac
    while :; do
      quota="" period=""
      if [ -r "$dir$path/cpu.max" ]; then
        read -r quota period < "$dir$path/cpu.max"
      elif [ -r "$dir$path/cpu.cfs_quota_us" ]; then
        quota=$(cat "$dir$path/cpu.cfs_quota_us") period=$(cat "$dir$path/cpu.cfs_period_us" 2>/dev/null)
      fi
      if [[ $quota =~ ^[0-9]+$ && $period =~ ^[0-9]+$ ]] && [ "$quota" -gt 0 ] && [ "$period" -gt 0 ]; then
        quota=$(( (quota + period - 1) / period ))
        [ "$quota" -lt "$cpus" ] && cpus=$quota
      fi
      [ -z "$path" ] || [ "$path" = / ] && break
      path=$(dirname "$path")
    done
  done < /proc/self/cgroup
  echo "$cpus"
}
load=${VORN_STRESS_LOAD:-$(( $(usable_cpus) + 2 ))}
delays=(${VORN_STRESS_DELAYS:-4 8 12})
deadline_us=$(( ${VORN_STRESS_DEADLINE_MS:-2000} * 1000 ))
send_slack_us=$(( deadline_us + 3000000 ))

if [ ! -f "$dict" ]; then echo "SKIP: no system dictionary at $dict"; exit 77; fi
. "$(dirname "$0")/ibus_session.sh"
mkdir -p "$artefacts"

# The clauses: those of the GIMP manual and of the GNOME help taken in turn,
# keys without the syllables' spaces, at most 30 keys each (under the
# sanitizers a long clause typed this fast keeps the engine busy for
# seconds, which is throughput, not a stall).
# No auto-repeat: a key whose release xdotool sends late under the load
# would repeat in the X server, a fault of the typist, not of the path.
SESSION_XVFB_ARGS=-r session_start "$exe" "$dict"; rc=$?
[ $rc -eq 0 ] || exit $rc
paste <(cut -f2 "$devset/clauses.tsv") <(cut -f2 "$devset/gnome_help.tsv") | tr '\t' '\n' | tr -d ' ' |
  awk 'length($0) > 0 && length($0) <= 30' | head -n "$clauses" > "$SCR/keys.txt"
mapfile -t keys < "$SCR/keys.txt"
[ ${#keys[@]} -eq "$clauses" ] || session_fail "only ${#keys[@]} clauses in $devset"

# What the engine itself makes of the same keys, clause by clause.
for k in "${keys[@]}"; do printf '%s{space}{enter}' "$k"; done > "$SCR/script.txt"
mkdir -p "$SCR/vorn-type"
VORN_SYSTEM_DICT=$dict "$vorn_type" --user-dir "$SCR/vorn-type" --script - < "$SCR/script.txt" > "$SCR/vorn-type.log" 2>&1 ||
  session_fail "vorn-type exited $?: $(tail -3 "$SCR/vorn-type.log")"
expected_text=$(sed -n 's/^text="\(.*\)"$/\1/p' "$SCR/vorn-type.log")
mapfile -t expected < <(printf '%b' "$expected_text")
[ ${#expected[@]} -eq "$clauses" ] || session_fail "vorn-type gave ${#expected[@]} clauses, not $clauses"

# The entry; its events come through a pipe, each with the time it happened.
mkfifo "$SCR/events"
exec {events}<>"$SCR/events"
session_entry "$probe" "$SCR/events"

# The load: busy processes of the test's own, ended with the session.
for ((i = 0; i < load; i++)); do
  ( while :; do :; done ) &
  session_track $!
done

failures=0 worst=0
# The engine's keys since FROM (µs): ms after FROM that each key reached
# the engine, that its update left it and that its handling ended.
engine_view() {
  awk -v from="$1" '$2 >= from - 600000 { printf "%d>%d>%d ", ($2 - from) / 1000, ($2 + $1 - from) / 1000, ($2 + $3 - from) / 1000 }' \
    "$SCR/latency.txt"
}
: > "$SCR/latency.txt"
: > "$SCR/window-events.txt"
: > "$artefacts/stress-clauses.txt"
mapfile -t letters < <(sed 's/./& /g' "$SCR/keys.txt")
# One xdotool for all the keys, reading its commands as they come.
exec {xdo}> >(exec xdotool - > "$SCR/xdotool.log" 2>&1)
session_track $!
started=${EPOCHREALTIME/./}
for ((n = 0; n < clauses; n++)); do
  delay=${delays[$((n % ${#delays[@]}))]}
  # The Space goes out after the letters, each followed by the delay; taken
  # as then, a little early if anything (xdotool's own time is not counted).
  sent_at=$(( ${EPOCHREALTIME/./} + ${#keys[$n]} * delay * 1000 ))
  echo "key --delay $delay ${letters[$n]} space Return" >&$xdo
  # The window's events up to its Return: the last change is the clause.
  # Due: within the deadline of the window getting the Space from the X
  # server, and (should the window not even get it) of its sending.
  text_at=0 key_at=0 got="" late="" trail=()
  due=$(( sent_at + send_slack_us ))
  while :; do
    left=$(( due - ${EPOCHREALTIME/./} ))
    [ $left -le 0 ] && { late=1; break; }
    printf -v timeout '%d.%06d' $((left / 1000000)) $((left % 1000000))
    IFS=' ' read -r -t "$timeout" -u "$events" kind at text || { late=1; break; }
    echo "$kind $at $text" >> "$SCR/window-events.txt"
    trail+=("$kind $(( (at - sent_at) / 1000 )) $text")
    case $kind in
      K) if [ "$text" = space ] && [ $key_at -eq 0 ]; then
           key_at=$at
           [ $(( at + deadline_us )) -lt $due ] && due=$(( at + deadline_us ))
         fi ;;
      C) [ -n "$text" ] && text_at=$at ;;
      E) got=$text; break ;;
    esac
  done
  if [ -n "$late" ]; then
    # Whatever arrives later, or only with the next key: how late it was.
    came="nothing came within 20 s more"
    while IFS=' ' read -r -t 20 -u "$events" kind at text; do
      echo "$kind $at $text" >> "$SCR/window-events.txt"
      trail+=("$kind $(( (at - sent_at) / 1000 )) $text")
      [ "$kind" = K ] && [ "$text" = space ] && [ $key_at -eq 0 ] && key_at=$at
      [ "$kind" = E ] && { came="it came $(( (at - sent_at) / 1000 )) ms after the Space was sent"; break; }
    done
    echo "FAIL: clause $((n + 1)) (${keys[$n]}, keys ${delay} ms apart) did not reach the entry in time:" \
         "$( [ $key_at -gt 0 ] && echo "the window had its Space $(( (key_at - sent_at) / 1000 )) ms after it was sent;" ||
             echo "the window never had its Space;" ) $came"
    echo "  the window's events (K key, P preedit, C text, E Return; ms after the Space was sent):"
    printf '    %s\n' "${trail[@]}"
    echo "  the engine's keys (in > update out > handled, ms after the Space was sent): $(engine_view $sent_at)"
    failures=$((failures + 1))
    [ $failures -ge 3 ] && break
    continue
  fi
  from=$(( key_at > 0 ? key_at : sent_at ))
  waited=$(( (text_at > 0 ? text_at : at) - from ))
  [ $waited -gt $worst ] && worst=$waited
  if [ $(( at - from )) -gt $(( deadline_us / 2 )) ]; then
    echo "slow: clause $((n + 1)) (${keys[$n]}, keys ${delay} ms apart) took $(( (at - from) / 1000 )) ms;" \
         "the window's events (ms after the Space was sent): $(printf '%s | ' "${trail[@]}")" \
         "the engine's keys (in > update out > handled): $(engine_view $sent_at)"
  fi
  # Keys, text, ms from sending the Space to the window's Return, ms from
  # the window's Space to its Return.
  printf '%s\t%s\t%d\t%d\n' "${keys[$n]}" "$got" $(( (at - sent_at) / 1000 )) $(( (at - from) / 1000 )) \
    >> "$artefacts/stress-clauses.txt"
  if [ "$got" != "${expected[$n]}" ]; then
    echo "FAIL: clause $((n + 1)) (${keys[$n]}) gave '$got', the engine's own conversion is '${expected[$n]}'"
    failures=$((failures + 1))
    [ $failures -ge 3 ] && break
  fi
done
elapsed=$(( (${EPOCHREALTIME/./} - started) / 1000 ))
echo "typed $n clauses ($(wc -l < "$SCR/latency.txt") keys with a commit or preedit update) in $elapsed ms" \
     "under $load busy processes; the slowest reached the entry $(( worst / 1000 )) ms after the window had its Space"
sort -n "$SCR/latency.txt" | awk '{ v[NR] = $1 } END {
  if (NR == 0) exit
  m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
  i = int(NR * 0.99 + 0.999999); if (i < 1) i = 1
  printf "key-to-commit latency under load over %d keys: median %.3f ms, p99 %.3f ms, max %.3f ms\n", NR, m / 1000, v[i] / 1000, v[NR] / 1000
}' | tee "$artefacts/stress-latency.txt"
# Through IBus: each key from the window getting it to the entry's change
# it makes (a letter's preedit, Space's commit, Return's activation), the
# keys of a clause and its changes taken in order; a clause whose changes
# do not pair with its keys is left out (and counted).
awk -v unpaired_file="$SCR/unpaired.txt" '
  BEGIN { n = 0 }
  function take(at) { print at - key[0]; for (i = 1; i < n; i++) { key[i - 1] = key[i]; name[i - 1] = name[i] } n-- }
  $1 == "K" { key[n] = $2; name[n++] = $3; next }
  n == 0 { next }
  $1 == "P" && NF > 2 && name[0] != "space" && name[0] != "Return" { take($2); next }
  $1 == "C" && NF > 2 { if (name[0] == "space") take($2); else { unpaired++; n = 0 } next }
  $1 == "E" { if (n == 1 && name[0] == "Return") take($2); else { unpaired++; n = 0 } }
  END { print unpaired + 0 > unpaired_file }' "$SCR/window-events.txt" | sort -n | awk -v unpaired="$SCR/unpaired.txt" '
  { v[NR] = $1 } END {
    if (NR == 0) exit
    getline left < unpaired
    i = int(NR * 0.99 + 0.999999); if (i < 1) i = 1
    printf "window-to-entry latency through IBus over %d keys: median %.1f ms, p99 %.1f ms, max %.1f ms (%d clauses left out)\n",
      NR, ((NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) / 1000, v[i] / 1000, v[NR] / 1000, left
  }' | tee -a "$artefacts/stress-latency.txt"
if [ $failures -gt 0 ]; then
  for log in ibus.log probe.log; do [ -s "$SCR/$log" ] && { echo "--- $log"; tail -n 20 "$SCR/$log"; }; done
  echo "0 passed, 1 failed"
  exit 1
fi
echo "1 passed, 0 failed"
