#!/bin/bash
# vorn-prefs over a scratch user directory: commands change the files as the
# window would, and a wrong command fails without changing anything.
set -euo pipefail
tool=$1
dir=$2
rm -rf "$dir"
mkdir -p "$dir"
user=$dir/VornInput

fail() { echo "FAIL: $*" >&2; exit 1; }

out=$("$tool" --user-dir "$user" 'step 每页候选词个数 up' 'type 例如 " com.example.Term "' 'click 添加')
grep -qx '  每页候选词个数：8 \[−|+\]' <<<"$out" || fail "stepper line: $out"
grep -qx '  `com.example.Term`  (移除)' <<<"$out" || fail "new row: $out"
"$tool" --user-dir "$user" --tab pinyin 'toggle "n = l"' 'pick 拼音方案 小鹤双拼' >/dev/null
grep -q '"page_size":8' "$user/config.json" || fail "page size not saved"
grep -q '"com.example.Term"' "$user/config.json" || fail "entry not saved"
grep -q '"fuzzy_flags":8' "$user/config.json" || fail "fuzzy flag not saved"
grep -q '"pinyin_schema":"xiaohe"' "$user/config.json" || fail "scheme not saved"

"$tool" --user-dir "$user" --tab phrases 'type 缩写 "#x"' 'type 上屏文本 t' 'click 添加' >/dev/null
grep -q '#x' "$user/custom_phrases.tsv" && fail "a comment code was added"

before=$(cat "$user/config.json")
if "$tool" --user-dir "$user" 'toggle nothing-like-this' >/dev/null 2>&1; then fail "unknown label accepted"; fi
[ "$before" = "$(cat "$user/config.json")" ] || fail "a failed command changed the settings"

printf 'tab appearance\nslide 字体大小 18\nquit\n' | "$tool" --user-dir "$user" -i | grep -q '字体大小：18 pt' \
  || fail "interactive slide"
out=$("$tool" --user-dir "$user" --tab screenshot 'record ctrl+x' 'record ctrl+opt+x')
grep -q '"screenshot_shortcut":{"keyCode":7,"carbonModifiers":6144}' "$user/config.json" || fail "chord not saved"
grep -q '在任意应用中按 Ctrl+Alt+X 即可截图' <<<"$out" || fail "hint after recording: $out"

out=$("$tool" --user-dir "$user" --tab lexicon 'save-to '"$dir/none.tsv" 'click 导出' 'click 清空')
[ -e "$dir/none.tsv" ] && fail "exported without an engine"
grep -qx '  (dim) 引擎未就绪' <<<"$out" || fail "clear without an engine: $out"
# A FIFO as the settings file: nothing waits on it; the first save sets it
# aside as config.json.bad and writes a regular file.
fifo_user=$dir/fifo
mkdir -p "$fifo_user"
mkfifo "$fifo_user/config.json"
timeout 20 "$tool" --user-dir "$fifo_user" 'step 每页候选词个数 up' >/dev/null || fail "a FIFO config.json hung or failed"
[ -p "$fifo_user/config.json.bad" ] || fail "the FIFO was not set aside"
[ -f "$fifo_user/config.json" ] && grep -q '"page_size":8' "$fifo_user/config.json" || fail "settings not saved beside the FIFO"

# Scratch folders left in $TMPDIR by runs that were killed: the next run
# removes those whose process is gone, and keeps a running one's and any
# folder of another name.
tmp=$dir/tmp
mkdir -p "$tmp"
sleep 0 & gone=$!; wait "$gone"
mkdir -p "$tmp/vorn_prefs_${gone}_Ab12Cd/Desktop" "$tmp/vorn_prefs_$$_Ab12Cd" "$tmp/vorn_prefs_other" "$tmp/keep_me"
TMPDIR=$tmp "$tool" --user-dir "$user" 'show' >/dev/null || fail "run with a scratch TMPDIR"
[ -e "$tmp/vorn_prefs_${gone}_Ab12Cd" ] && fail "the folder of a killed run was left"
[ -d "$tmp/vorn_prefs_$$_Ab12Cd" ] || fail "the folder of a running process was removed"
[ -d "$tmp/vorn_prefs_other" ] && [ -d "$tmp/keep_me" ] || fail "a folder of another name was removed"
left=$(find "$tmp" -maxdepth 1 -name "vorn_prefs_*_??????" | grep -v "_$$_" || true)
[ -z "$left" ] || fail "the run left its own scratch folder: $left"
echo ok
