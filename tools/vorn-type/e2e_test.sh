#!/usr/bin/env bash
# vorn-type's scripted mode over the real dictionary, end to end through the
# C interface: a sentence typed and committed, the lone Shift tap switching
# to English and back, the charset toggle, and learning that survives a
# restart of the tool over the same user directory.
# Usage: e2e_test.sh VORN_TYPE BUILD_DICT WORKDIR
# The dictionary is $VORN_SYSTEM_DICT when set, else BUILD_DICT; without
# either the test is skipped (exit 77).
set -euo pipefail
tool=$1 build_dict=$2 work=$3
dict=${VORN_SYSTEM_DICT:-$build_dict}
if [ ! -f "$dict" ]; then
  echo "SKIP: no system dictionary at $dict"
  exit 77
fi
rm -rf "$work"
mkdir -p "$work"
fail() { echo "FAIL: $*"; exit 1; }
expect() {  # expect TEXT-TO-FIND OUTPUT
  grep -qF -- "$1" <<<"$2" || { echo "$2"; fail "missing: $1"; }
}
run() {  # run USER-DIR SCRIPT
  "$tool" --dict "$dict" --user-dir "$1" --script "$2"
}
# The candidates shown after the key line starting with "$1 |".
cands_after() { sed -n "s/^$1 | .*cands=\"\([^\"]*\)\".*/\1/p" <<<"$2" | tail -n 1; }

help=$("$tool" --help)
expect "--script" "$help"
expect "{shift}" "$help"
expect "Ctrl-T" "$help"

# A sentence typed letter by letter and committed with Space.
out=$(run "$work/u1" 'woshizhongguoren{space}')
expect "r | consumed=1 commit=- preedit=\"wo'shi'zhong'guo'r\"" "$out"
expect "{space} | consumed=1 commit=\"我是中国人\" preedit=\"\" caret=0 page=0/0" "$out"
expect 'text="我是中国人"' "$out"
[ "$(grep -c ' | ' <<<"$out")" -eq 17 ] || fail "expected one line per key"

# Two sentences, the second chosen by a digit and by its text.
out=$(run "$work/u1" 'nihao1 zhongguo{pick:中国}')
expect 'text="你好中国"' "$out"

# The lone Shift tap: the letters typed so far go out as they are, English
# keys reach the client untouched, the next tap comes back to Chinese.
out=$(run "$work/u1" 'ni{shift}abc{shift}hao{space}')
expect '{shift} | consumed=1 commit="ni" preedit="" caret=0 page=0/0 hl=0 cands="" mode=英' "$out"
expect 'badge="英"' "$out"
expect 'a | consumed=0 commit=- preedit=""' "$out"
expect 'mode=中 punct=中 charset=简 badge="中"' "$out"
expect 'text="niabc好"' "$out"
# A Shift held 500 ms is no tap.
out=$(run "$work/u1" 'ni{shift:500}')
expect '{shift:500} | consumed=0 commit=- preedit="ni"' "$out"

# Traditional characters through Ctrl+Shift+F, for every later key.
out=$(run "$work/u1" '{ctrl+shift+f}zhongguo{space}{ctrl+shift+f}')
expect 'charset=繁 badge="繁"' "$out"
expect 'commit="中國"' "$out"
expect 'charset=简 badge="简"' "$out"

# Learning survives a restart: a candidate from the middle of the first page
# is chosen once; the next process over the same directory offers it first.
first=$(run "$work/fresh" 'shi')
chosen=$(cands_after i "$first" | awk '{print $5}' | sed 's/^5\.//; s/(.*//')
[ -n "$chosen" ] || { echo "$first"; fail "no fifth candidate for shi"; }
top=$(cands_after i "$first" | awk '{print $1}')
[ "$top" != "1.$chosen" ] || fail "the chosen candidate was first already"
out=$(run "$work/learn" "shi{pick:$chosen}")
expect "commit=\"$chosen\"" "$out"
out=$(run "$work/learn" 'shi {stats}')
[ "$(cands_after i "$out" | awk '{print $1}')" = "1.$chosen" ] || { echo "$out"; fail "learning was lost: $chosen"; }
expect '"userCommits":1' "$out"
# A fresh directory knows nothing of it.
out=$(run "$work/fresh2" 'shi')
[ "$(cands_after i "$out" | awk '{print $1}')" = "$top" ] || fail "a fresh user directory learned something"

# Exported lexicon and a reset through the engine calls.
out=$(run "$work/learn" '{export}')
expect "# VornInput User Lexicon Export" "$out"
expect "$chosen	shi	1" "$out"

# Bad scripts and bad paths are refused with a message and a status.
set +e
"$tool" --dict "$dict" --user-dir "$work/u1" --script 'ni{nosuchkey}' >/dev/null 2>"$work/err"; status=$?
set -e
[ "$status" -eq 2 ] || fail "unknown token: status $status"
expect "unknown token {nosuchkey}" "$(cat "$work/err")"
set +e
"$tool" --dict "$work/none.vdict" --user-dir "$work/u1" --script 'ni' >/dev/null 2>"$work/err"; status=$?
set -e
[ "$status" -eq 1 ] || fail "missing dictionary: status $status"
expect "cannot create the engine" "$(cat "$work/err")"

# Each cause of a failed creation is named, found by the tool's own checks.
refused() {  # refused DICT USER-DIR: the message of a refused creation
  local status
  set +e
  timeout 20 "$tool" --dict "$1" --user-dir "$2" --script 'ni' >/dev/null 2>"$work/err"; status=$?
  set -e
  [ "$status" -eq 1 ] || fail "creation over $1 and $2 was not refused: status $status (124: it waited)"
  cat "$work/err"
}
expect "the dictionary \"$work/none.vdict\" does not exist" "$(refused "$work/none.vdict" "$work/u1")"
printf 'not a dictionary' >"$work/bad.vdict"
expect "is not a sound Vorn dictionary" "$(refused "$work/bad.vdict" "$work/u1")"
expect "the user directory \"$work/bad.vdict\" is not a directory" "$(refused "$dict" "$work/bad.vdict")"
mkdir -p "$work/damaged"
printf 'VNUSER01\001\000\000\000\000\000\000\000{}' >"$work/damaged/user_lexicon.vusr"
expect "the user lexicon snapshot \"$work/damaged/user_lexicon.vusr\" is damaged" "$(refused "$dict" "$work/damaged")"
mkdir -p "$work/damaged2/user_lexicon.wal"
expect "the user lexicon file \"$work/damaged2/user_lexicon.wal\" cannot be read" "$(refused "$dict" "$work/damaged2")"
# A FIFO, a link and a file far past the log's bound in the log's place:
# refused at once, each named, and left as it was.
mkdir -p "$work/kinds1" "$work/kinds2" "$work/kinds3"
mkfifo "$work/kinds1/user_lexicon.wal"
expect "user_lexicon.wal\" cannot be read: not a regular file" "$(refused "$dict" "$work/kinds1")"
[ -p "$work/kinds1/user_lexicon.wal" ] || fail "the FIFO was not left in place"
printf 'victim' >"$work/victim"
ln -s "$work/victim" "$work/kinds2/user_lexicon.wal"
expect "user_lexicon.wal\" cannot be read: a symbolic link" "$(refused "$dict" "$work/kinds2")"
[ "$(cat "$work/victim")" = victim ] || fail "the link's target was changed"
truncate -s 3G "$work/kinds3/user_lexicon.wal"
expect "user_lexicon.wal\" is 3221225472 bytes, larger than the engine reads (64 MiB); the engine left it as it is" "$(refused "$dict" "$work/kinds3")"
[ "$(stat -c %s "$work/kinds3/user_lexicon.wal")" = 3221225472 ] || fail "the large log was changed"

# Settings files that cannot be used: the engine runs on defaults and the
# tool names each file on standard error.
mkdir -p "$work/settings"
mkfifo "$work/settings/config.json"
ln -s "$work/victim" "$work/settings/custom_phrases.tsv"
timeout 20 "$tool" --dict "$dict" --user-dir "$work/settings" --script 'ni' >/dev/null 2>"$work/err" \
  || fail "unusable settings files stopped the tool"
expect "$work/settings/config.json: not a regular file; the default settings are in force" "$(cat "$work/err")"
expect "$work/settings/custom_phrases.tsv: a symbolic link, which the engine does not follow; no custom phrases are in force" \
  "$(cat "$work/err")"
[ -p "$work/settings/config.json" ] || fail "the settings FIFO was not left in place"

# Two engines on one user directory: the second is refused and says why;
# the first, still typing, keeps what it learned.
mkdir -p "$work/busy"
mkfifo "$work/keys"
"$tool" --dict "$dict" --user-dir "$work/busy" --script - <"$work/keys" >"$work/first.out" 2>&1 &
first=$!
exec 3>"$work/keys"  # its keys, until this end is closed
printf 'nihao{space}\n' >&3
# Wait for its lock by reading /proc/locks: probing with flock would itself
# hold the directory for a moment, and an engine starting in that moment
# would be refused.
busy_ino=$(stat -c %i "$work/busy")
held() {
  awk -v ino="$busy_ino" '$2 == "FLOCK" && $4 == "WRITE" { n = split($6, f, ":"); if (f[n] == ino) found = 1 }
                          END { exit !found }' /proc/locks
}
for _ in $(seq 100); do
  if held; then break; fi
  sleep 0.1
done
flock -n -s "$work/busy" true && fail "the first engine never held its directory"
expect "is in use by another engine" "$(refused "$dict" "$work/busy")"
exec 3>&-  # the end of its keys: it finishes and lets go
wait "$first" || fail "the first engine failed: $(cat "$work/first.out")"
expect 'text="你好"' "$(cat "$work/first.out")"
out=$(run "$work/busy" '{stats}')
expect '"userCommits":1' "$out"

# Escape followed 10 ms later by a letter is Escape and that letter (it was
# read as Alt with the letter, the Escape lost). Timing through a terminal
# is at the scheduler's mercy: three tries.
esc_ok=no
for _ in 1 2 3; do
  screen=$({ sleep 0.5; printf 'ni'; sleep 0.3; printf '\033'; sleep 0.01; printf 'a'; sleep 0.3; printf '\003'; } |
    script -qfec "$tool --dict '$dict' --user-dir '$work/tty'" /dev/null 2>&1 || true)
  if grep -q 'last key: Esc' <<<"$screen" && grep -q 'last key: a ' <<<"$screen" &&
    ! grep -q 'Alt-a' <<<"$screen"; then
    esc_ok=yes
    break
  fi
done
[ "$esc_ok" = yes ] || { echo "$screen" | tail -c 2000; fail "Escape followed by a letter was not read as two keys"; }

echo "vorn-type end to end: ok"
