#!/usr/bin/env bash
# vorn-shot-render end to end: a selection with a mark of every tool written
# as export, overlay and toolbar; a capture read back from a PNG; refusals
# of bad scripts and of an export without a selection.
# Usage: smoke_test.sh VORN_SHOT_RENDER WORKDIR
set -euo pipefail
tool=$1 work=$2
rm -rf "$work"
mkdir -p "$work"
fail() { echo "FAIL: $*"; exit 1; }
is_png() { [ "$(head -c 8 "$1" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || fail "$1 is not a PNG"; }

cat >"$work/session.txt" <<'SCRIPT'
# a selection, then one mark of every tool in several colours and widths
press 100 80; drag 700 500; release 700 500
tool r; press 120 100; drag 300 200; release 300 200
tool o; color 1; press 320 100; drag 500 200; release 500 200
tool a; color 2; width 2; press 120 300; drag 300 220; release 300 220
tool p; color 3; width 0; press 320 300; drag 360 260; drag 420 320; release 420 320
tool m; width 1; press 120 400; drag 400 420; release 400 420
tool t; color 4; click 450 380
type 你好 Vorn
enter
SCRIPT
out=$("$tool" --pattern 800x600 --scale 2 --script "$work/session.txt" \
  -o "$work/export.png" --overlay "$work/overlay.png" --toolbar "$work/toolbar.png")
grep -q "selection 100,80 600x420, 6 marks" <<<"$out" || fail "selection: $out"
grep -q "export 1200x840" <<<"$out" || fail "export size: $out"
grep -q "overlay 1600x1200" <<<"$out" || fail "overlay size: $out"
grep -q "toolbar 648x36 points" <<<"$out" || fail "toolbar size: $out"
for f in export overlay toolbar; do is_png "$work/$f.png"; done

# The export read back as a display of scale 1: its size in points.
out=$("$tool" --capture "$work/export.png" -e "press 0 0; drag 1200 840; release 1200 840; key c cmd" \
  -o "$work/again.png")
grep -q "selection 0,0 1200x840, 0 marks" <<<"$out" || fail "capture read back: $out"
grep -q "request: copy" <<<"$out" || fail "command-C not passed on: $out"
is_png "$work/again.png"

if "$tool" --pattern 200x100 -e "jump 1 2" -o "$work/bad.png" 2>/dev/null; then fail "unknown command accepted"; fi
if "$tool" --pattern 200x100 -e "press 1" -o "$work/bad.png" 2>/dev/null; then fail "short command accepted"; fi
if "$tool" --pattern 200x100 -e "type hello" -o "$work/bad.png" 2>/dev/null; then fail "typing without a field"; fi
if "$tool" --pattern 200x100 -o "$work/bad.png" 2>/dev/null; then fail "export without a selection"; fi
if "$tool" -o "$work/bad.png" 2>/dev/null; then fail "no capture accepted"; fi
[ ! -e "$work/bad.png" ] || fail "a refused render wrote a file"
echo "ok"
