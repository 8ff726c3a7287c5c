#!/usr/bin/env bash
# Installs what is needed and builds everything (the system dictionary
# included). With an X display: registers vorn-input as an IBus engine for
# this user, (re)starts the IBus daemon so that it reads the user's
# component folder, and makes Vorn the current input method. Without a
# display: opens vorn-type, the typing tool over the engine's C interface,
# in the terminal (arguments go to it; see: bash scripts/run.sh --help).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORN_TESTS=OFF -DVORN_BENCH=OFF >/dev/null
cmake --build build/release -j "$(nproc)"

if [ -z "${DISPLAY:-}" ] || ! xdotool getdisplaygeometry >/dev/null 2>&1; then
  echo "No X display here: opening the terminal typing tool vorn-type instead of the input method."
  exec build/release/tools/vorn-type/vorn-type --dict build/release/system.vdict "$@"
fi

data_home=${XDG_DATA_HOME:-$HOME/.local/share}
export IBUS_COMPONENT_PATH="$data_home/ibus/component:${IBUS_COMPONENT_PATH:-/usr/share/ibus/component}"
# --cache=refresh: the daemon reads the component folders afresh whenever it
# starts (also when the registration below restarts it), never a registry
# cache written before the user's folder existed.
ibus-daemon --daemonize --xim --replace --cache=refresh
for _ in $(seq 200); do ibus list-engine >/dev/null 2>&1 && break; sleep 0.05; done
build/release/app/vorn-input --register-input-source
# The daemon's panel, starting with it, sets its own first engine and may
# cancel ours: ask again until vorn is the current engine and stays so.
current() { ibus engine 2>/dev/null; }
for _ in $(seq 40); do
  if ibus engine vorn 2>/dev/null; then
    sleep 0.5
    [ "$(current)" = vorn ] && break
  fi
  sleep 0.25
done
[ "$(current)" = vorn ] || { echo "IBus did not make vorn the current engine (ibus engine: $(current))" >&2; exit 1; }
echo "Vorn输入法 is the current IBus input method (engine \"vorn\"; applications need GTK_IM_MODULE=ibus"
echo "or XMODIFIERS=@im=ibus). Switch to it with: ibus engine vorn   and back with: ibus engine xkb:us::eng"
echo "(or choose it in your desktop's input-source menu). Type pinyin, Space commits, a Shift tap toggles English."
