#!/bin/bash
# The installed program as IBus finds it: `cmake --install` into a scratch
# prefix (and once more with DESTDIR, which must change only where the files
# land), an IBus daemon (default registry cache) reading that prefix's
# component folder lists vorn; choosing it starts the installed vorn-input,
# which finds its dictionary among the installed resources (no
# VORN_RESOURCE_DIR) and types into a GTK entry.
# Exit 77 (skipped) only when Xvfb cannot start or there is no dictionary.
#   install_e2e_test.sh BUILD-DIR PROBE DICT
set -u
build=$1 probe=$2 dict=${VORN_SYSTEM_DICT:-$3}

if [ ! -f "$dict" ]; then echo "SKIP: no system dictionary at $dict"; exit 77; fi
. "$(dirname "$0")/ibus_session.sh"
# No resources folder: the installed program finds its dictionary itself.
session_env
fail() { session_fail "$@"; }

# 1. Install, staged and not.
prefix=$SCR/prefix
DESTDIR=$SCR/stage cmake --install "$build" --prefix "$prefix" > "$SCR/install.log" 2>&1 || fail "staged install failed"
cmake --install "$build" --prefix "$prefix" >> "$SCR/install.log" 2>&1 || fail "install failed"
for f in bin/vorn-input share/ibus/component/vorn.xml share/icons/hicolor/scalable/apps/vorn-input.svg \
         share/applications/vorn-input-preferences.desktop; do
  [ -f "$prefix/$f" ] || fail "not installed: $f"
  cmp -s "$prefix/$f" "$SCR/stage$prefix/$f" || fail "DESTDIR changed $f"
done
component=$prefix/share/ibus/component/vorn.xml
grep -q "<exec>$prefix/bin/vorn-input --ibus</exec>" "$component" || fail "the component does not start the installed program"
grep -q "<setup>$prefix/bin/vorn-input --preferences</setup>" "$component" || fail "the component has no setup entry"
grep -q "^Exec=$prefix/bin/vorn-input --preferences$" "$prefix/share/applications/vorn-input-preferences.desktop" ||
  fail "the desktop entry does not open the preferences"
if [ ! -f "$prefix/share/vorn-input/system.vdict" ]; then
  # A build without its own dictionary (VORN_SYSTEM_DICT=OFF): put the given one where the install puts it.
  echo "note: this build installs no dictionary; using $dict"
  mkdir -p "$prefix/share/vorn-input" && cp "$dict" "$prefix/share/vorn-input/system.vdict"
fi
echo "ok: installed into $prefix (and staged under DESTDIR)"

# 2. A desktop session whose daemon reads the prefix's component folder.
session_display
session_bus
session_daemon "$prefix/share/ibus/component" --panel=disable --emoji-extension=disable
ibus list-engine | grep -q '^ *vorn ' || fail "ibus list-engine does not show vorn"
echo "ok: ibus list-engine shows $(ibus list-engine | grep '^ *vorn ' | sed 's/^ *//')"

current() { ibus engine 2>/dev/null; }
choose() { ibus engine vorn 2>/dev/null && sleep 0.3 && [ "$(current)" = vorn ]; }
until_true 10 choose || fail "ibus engine vorn did not take"
until_true 10 pgrep -f -- "^$prefix/bin/vorn-input --ibus" >/dev/null || fail "the daemon did not start the installed program"

session_entry "$probe"
xdotool type --delay 40 nihao
xdotool key space
until_true 5 entry_is "你好" || fail "the entry holds '$(cat "$SCR/entry.txt")', expected 你好"
echo "ok: the installed engine types 你好"
echo "1 passed, 0 failed"
