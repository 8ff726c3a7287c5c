#!/usr/bin/env bash
# Builds a dictionary from the test lists with vorn-dict, then checks what
# info and lookup print. Usage: smoke_test.sh VORN_DICT TESTDATA WORKDIR
set -euo pipefail
tool=$1 data=$2 work=$3
mkdir -p "$work"
out=$work/small.vdict
fail() { echo "FAIL: $*"; exit 1; }
expect() {  # expect TEXT-TO-FIND OUTPUT
  grep -qF -- "$1" <<<"$2" || { echo "$2"; fail "missing: $1"; }
}

"$tool" --help | grep -q "vorn-dict build" || fail "help"

log=$("$tool" build --entries "$data/entries.tsv" --extra "$data/extra.tsv" --bigrams "$data/bigrams.tsv" \
  --s2t-chars "$data/s2t_chars.txt" --s2t-phrases "$data/s2t_phrases.txt" \
  --s2t-identity "$data/s2t_identity.txt" -o "$out")
expect "entries.tsv: 9 lines, 8 rows read, 1 lines skipped" "$log"
expect "bigrams.tsv: 4 lines, 3 rows read, 1 lines skipped" "$log"
expect "wrote: 9 entries" "$log"

info=$("$tool" info "$out")
expect "entries:         9" "$info"
expect "bigrams:         3" "$info"
expect ": ok" "$info"
expect "loads:           yes" "$info"

look=$("$tool" lookup "$out" --pinyin "zhong'guo" --initials zs --bigram 中国 人 --s2t 皇后的头发在中国后面 --max 5)
expect "中国" "$look"
expect "知识" "$look"
expect "bigram 中国 -> 人: -300" "$look"
expect "s2t 皇后的头发在中国后面 -> 皇后的頭髮在中國後面" "$look"

# A damaged body is reported, and lookup refuses the file.
cp "$out" "$work/bad.vdict"
printf '\xff' | dd of="$work/bad.vdict" bs=1 seek=4700 conv=notrunc status=none
info=$("$tool" info "$work/bad.vdict" || true)
expect "MISMATCH" "$info"
expect "loads:           Dictionary CRC32 checksum mismatch" "$info"
if "$tool" lookup "$work/bad.vdict" --pinyin zhong 2>/dev/null; then fail "lookup accepted a bad file"; fi

# Usage errors exit with status 2.
# The syllable inventory and the engine's spelling of tokens, one answer a line.
[ "$("$tool" syllables | wc -l)" -eq 418 ] || fail "syllables"
spelled=$(printf 'lu:e\nNV\nXian\nfoo\n' | "$tool" syllables --spell | tr '\n' ,)
[ "$spelled" = "lve,nv,xian,," ] || fail "syllables --spell: $spelled"

set +e
"$tool" build --entries "$data/entries.tsv" >/dev/null 2>&1; [ $? -eq 2 ] || fail "missing -o"
"$tool" frobnicate >/dev/null 2>&1; [ $? -eq 2 ] || fail "unknown command"
set -e
echo "vorn-dict smoke test passed"
