#!/usr/bin/env bash
# vorn-render end to end: a bar from JSON in every theme and orientation, a
# badge, a toast, refusals of bad input, and a bar typed through the engine
# when a system dictionary is at hand ($VORN_SYSTEM_DICT, else BUILD_DICT).
# Usage: smoke_test.sh VORN_RENDER BUILD_DICT WORKDIR
set -euo pipefail
tool=$1 build_dict=$2 work=$3
rm -rf "$work"
mkdir -p "$work"
fail() { echo "FAIL: $*"; exit 1; }
is_png() { [ "$(head -c 8 "$1" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || fail "$1 is not a PNG"; }

cat >"$work/r.json" <<'JSON'
{"preeditText": "ni'hao", "candidates": ["你好", {"text": "你", "comment": "nǐ"}],
 "totalPages": 2, "hasNextPage": true}
JSON
for theme in system_vibrancy sogou_blue ink_dark warm_paper; do
  for o in horizontal vertical; do
    "$tool" bar --json "$work/r.json" --theme "$theme" --orientation "$o" -o "$work/$theme-$o.png" >/dev/null
    is_png "$work/$theme-$o.png"
  done
done
"$tool" badge 中 -o "$work/badge.png" >/dev/null && is_png "$work/badge.png"
out=$("$tool" toast "已保存" -o "$work/toast.png") && is_png "$work/toast.png"
grep -q "toast frame" <<<"$out" || fail "toast frame not reported"

echo '[1, 2]' >"$work/bad.json"
if "$tool" bar --json "$work/bad.json" -o "$work/bad.png" 2>/dev/null; then fail "array accepted"; fi
echo '{"candidates": [{"text": 3}]}' >"$work/bad2.json"
if "$tool" bar --json "$work/bad2.json" -o "$work/bad2.png" 2>/dev/null; then fail "numeric text accepted"; fi
if "$tool" bar --json "$work/r.json" --theme neon -o "$work/x.png" 2>/dev/null; then fail "unknown theme accepted"; fi
[ ! -e "$work/bad.png" ] || fail "a refused render wrote a file"

dict=${VORN_SYSTEM_DICT:-$build_dict}
if [ -f "$dict" ]; then
  out=$("$tool" bar --type nihao --dict "$dict" -o "$work/typed.png")
  grep -q "composition \"ni'hao\"" <<<"$out" || fail "typed composition: $out"
  is_png "$work/typed.png"
else
  echo "note: no system dictionary, typing not checked"
fi
echo "OK"
