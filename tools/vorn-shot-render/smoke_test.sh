#!/usr/bin/env bash
# vorn-shot-render end to end: a selection with a mark of every tool written
# as export, overlay and toolbar; a capture read back from a PNG; refusals
# of bad scripts and of an export without a selection; whole sessions from
# the hot key to the pasteboard's PNG or the saved file, with clicks on the
# placed toolbar.
# Usage: smoke_test.sh VORN_SHOT_RENDER WORKDIR
set -euo pipefail
tool=$1 work=$2
rm -rf "$work"
mkdir -p "$work"
fail() { echo "FAIL: $*"; exit 1; }
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8}'; }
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

# A session at scale 2: the hot key, a selection, marks through the placed
# toolbar's tools, colours and widths, then its copy button.
cat >"$work/copy.txt" <<'SCRIPT'
press 100 80; drag 500 300; release 500 300
toolbar tool.rectangle; press 120 100; drag 300 200; release 300 200
toolbar color.3; toolbar width.2; toolbar tool.arrow; press 320 280; drag 480 120; release 480 120
toolbar undo; toolbar tool.ellipse; press 320 100; drag 480 200; release 480 200
toolbar copy
SCRIPT
out=$("$tool" --pattern 800x600 --scale 2 --session --script "$work/copy.txt" \
  -o "$work/copied.png" --overlay "$work/session_overlay.png")
grep -q "session: 1 overlay, capture 1600x1200 at scale 2, primary copy_to_clipboard" <<<"$out" || fail "session: $out"
# 10 points below the selection (600 - 300 - 10 - 36, y upwards); centred
# it would start at 300 - 648 / 2 = -24, so it keeps 6 points from the edge.
grep -q "toolbar placed at 6,254 648x36" <<<"$out" || fail "toolbar placement: $out"
grep -q "pasteboard public.png public.tiff" <<<"$out" || fail "pasteboard: $out"
grep -q "copied 800x440" <<<"$out" || fail "copied size: $out"
grep -q 'toast "截图已复制到剪贴板" 1.6 s' <<<"$out" || fail "copy toast: $out"
grep -q "sound Tink" <<<"$out" || fail "copy sound: $out"
is_png "$work/copied.png"
[ "$(png_size "$work/copied.png")" = "800x440" ] || fail "copied PNG is $(png_size "$work/copied.png")"
[ "$(png_size "$work/session_overlay.png")" = "1600x1200" ] || fail "session overlay size"

# A session over a PNG file whose primary action saves: Return opens the
# save panel, completed with -o; the file is the selection at the capture's scale.
out=$("$tool" --capture "$work/export.png" --scale 2 --session --action save_to_file \
  -e "press 10 20; drag 310 220; release 310 220; key r; press 20 30; drag 100 100; release 100 100; key return" \
  -o "$work/saved.png")
grep -q "primary save_to_file" <<<"$out" || fail "save action: $out"
grep -q 'save panel "VornShot_[0-9]\{8\}_[0-9]\{6\}.png"' <<<"$out" || fail "save panel: $out"
grep -q "saved 600x400" <<<"$out" || fail "saved: $out"
grep -q 'toast "已保存 saved.png" 1.8 s' <<<"$out" || fail "save toast: $out"
[ "$(png_size "$work/saved.png")" = "600x400" ] || fail "saved PNG is $(png_size "$work/saved.png")"

# A selection at the bottom puts the toolbar above it; Escape copies nothing.
out=$("$tool" --pattern 800x600 --session -e "press 300 500; drag 500 590; release 500 590" -e "key escape")
grep -q "toolbar placed at 76,110 648x36" <<<"$out" || fail "toolbar above: $out"
grep -q "session ended with nothing copied or saved" <<<"$out" || fail "escape: $out"

if "$tool" --pattern 200x100 -e "toolbar copy" 2>/dev/null; then fail "toolbar outside a session"; fi
if "$tool" --pattern 200x100 --action save_to_file -e "move 1 1" 2>/dev/null; then fail "--action without --session"; fi
if "$tool" --pattern 400x300 --session -e "toolbar copy" -o "$work/bad.png" 2>/dev/null; then
  fail "a hidden toolbar took a click"
fi
if "$tool" --pattern 400x300 --session -e "press 10 10; drag 200 200; release 200 200; key escape; key r" \
  2>/dev/null; then fail "a command after the session ended"; fi
if "$tool" --pattern 400x300 --session -e "press 10 10; drag 200 200; release 200 200; key escape" \
  -o "$work/bad.png" 2>/dev/null; then fail "a cancelled session gave a file"; fi
[ ! -e "$work/bad.png" ] || fail "a refused render wrote a file"
echo "ok"
