# Sourced by the desktop tests: a private X session with vorn-input as the
# current IBus engine, set up the way a user's desktop has it: Xvfb on a
# free display, a private D-Bus session, ibus-daemon reading the user's
# component folder, the component registered with --register-input-source,
# `ibus engine vorn`. The steps are also there one by one, for a test that
# takes them in another order or with another daemon. A step that fails
# ends the test: exit 77 (skipped) when Xvfb cannot start, else exit 1 with
# the session's logs.
#
#   session_start VORN-INPUT DICT   all of it; the engine's latency log is
#                                   $SCR/latency.txt ($SESSION_XVFB_ARGS: more
#                                   options for Xvfb)
# One by one:
#   session_need TOOL...            fails unless every TOOL is installed
#   session_env [DICT]              SCR (a scratch folder), a fresh HOME and XDG
#                                   folders in it; with DICT, a resources folder
#                                   holding it (VORN_RESOURCE_DIR), else none
#   session_display                 Xvfb on a free display; DISPLAY
#   session_bus                     a private D-Bus session; DBUS_SESSION_BUS_ADDRESS
#   session_daemon COMPONENTS [OPTION...]
#                                   ibus-daemon reading COMPONENTS and the system's
#                                   folder, with OPTIONs (none: as a desktop starts
#                                   it, its default cache); SESSION_DAEMON_PID
#   session_register VORN-INPUT     the registration, and the daemon back after it
#   session_components              the user's component folder
# And for the tests themselves:
#   session_track PID               ends PID with the session
#   session_fail MESSAGE            prints MESSAGE and the session's logs, exits 1
#   until_true SECONDS COMMAND...   polls COMMAND every 25 ms
#   session_own_pids PATTERN        the processes of PATTERN that belong to this
#                                   session (other sessions on the machine may run
#                                   the same program): those with its folders
#   session_entry PROBE [EVENTS]    the probe's GTK entry window, up and focused; it
#                                   keeps its text in $SCR/entry.txt (EVENTS: the
#                                   probe's event log)
#   entry_is TEXT                   whether the entry holds TEXT
#   expect_entry TEXT WHAT          waits 5 s for TEXT, else fails saying WHAT gave
#                                   something else
#   clear_entry                     Ctrl+A, BackSpace, and waits for an empty entry
#   preferences_window              the preferences window's id, once it is up
# The session ends (every process it started, by PID, the daemon first) when
# the shell exits; VORN_E2E_KEEP=1 keeps the scratch folder.

SESSION_PIDS=()
session_track() { SESSION_PIDS+=("$1"); }
session_end() {
  [ -n "${SESSION_DAEMON_PID:-}" ] && kill "$SESSION_DAEMON_PID" 2>/dev/null
  for ((i=${#SESSION_PIDS[@]}-1; i>=0; i--)); do kill "${SESSION_PIDS[$i]}" 2>/dev/null; done
  wait 2>/dev/null
  [ -n "${DBUS_PID:-}" ] && kill "$DBUS_PID" 2>/dev/null
  if [ -n "${SCR:-}" ]; then
    if [ -n "${VORN_E2E_KEEP:-}" ]; then echo "kept $SCR"; else rm -rf "$SCR"; fi
  fi
}
trap session_end EXIT

session_fail() {
  echo "FAIL: $*"
  for log in install.log ibus.log probe.log register.log preferences.log; do
    [ -s "$SCR/$log" ] && { echo "--- $log"; tail -n 30 "$SCR/$log"; }
  done
  exit 1
}

until_true() {
  local tries=$(( $1 * 40 )); shift
  for _ in $(seq "$tries"); do "$@" && return 0; sleep 0.025; done
  return 1
}

session_own_pids() {
  local p
  for p in $(pgrep -f -- "$1"); do
    tr '\0' '\n' < "/proc/$p/environ" 2>/dev/null | grep -qxF "XDG_CONFIG_HOME=$XDG_CONFIG_HOME" && echo "$p"
  done
}

session_daemon_ready() {
  ls "$XDG_CONFIG_HOME"/ibus/bus/*-unix-"${DISPLAY#:}" >/dev/null 2>&1 && ibus list-engine >/dev/null 2>&1
}

session_entry() {
  "$1" entry "$SCR/entry.txt" ${2:+"$2"} > "$SCR/probe.log" 2>&1 &
  session_track $!
  until_true 10 grep -q READY "$SCR/probe.log" || session_fail "the test window did not start"
  xdotool search --sync --name '^vorn-entry$' windowfocus --sync >/dev/null 2>&1
  sleep 0.3
}

entry_is() { [ "$(cat "$SCR/entry.txt" 2>/dev/null)" = "$1" ]; }
expect_entry() {
  until_true 5 entry_is "$1" || session_fail "the entry holds '$(cat "$SCR/entry.txt")', expected '$1' ($2)"
  echo "ok: $2 gives '$1'"
}
clear_entry() {
  xdotool key --delay 30 ctrl+a BackSpace
  until_true 5 entry_is "" || session_fail "the entry was not cleared"
}
preferences_window() { xdotool search --sync --name '^Vorn输入法偏好设置$' | head -1; }

session_need() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/install-deps.sh installs it)"; exit 1; }
  done
}

session_env() {
  local dict=${1:-}
  SCR=$(mktemp -d)
  export HOME=$SCR/home XDG_CONFIG_HOME=$SCR/home/.config XDG_CACHE_HOME=$SCR/home/.cache \
         XDG_RUNTIME_DIR=$SCR/home/run XDG_DATA_HOME=$SCR/home/.local/share XDG_STATE_HOME=$SCR/home/.local/state
  mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR" "$XDG_DATA_HOME" "$XDG_STATE_HOME"
  chmod 700 "$XDG_RUNTIME_DIR"
  if [ -n "$dict" ]; then
    mkdir -p "$SCR/resources"
    ln -s "$(readlink -f "$dict")" "$SCR/resources/system.vdict"
    export VORN_RESOURCE_DIR=$SCR/resources
  else
    unset VORN_RESOURCE_DIR
  fi
  export NO_AT_BRIDGE=1 GTK_IM_MODULE=ibus LANG=C.UTF-8
  # The daemon starts the engine; leak reports of the desktop libraries are noise there.
  export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
  unset IBUS_ADDRESS IBUS_COMPONENT_PATH XCTestConfigurationFilePath
}

session_display() {
  exec 3>"$SCR/display"
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset ${SESSION_XVFB_ARGS:-} > "$SCR/xvfb.log" 2>&1 &
  session_track $!
  exec 3>&-
  until_true 10 test -s "$SCR/display" || { echo "SKIP: Xvfb cannot start here"; cat "$SCR/xvfb.log"; exit 77; }
  export DISPLAY=:$(cat "$SCR/display")
}

session_bus() {
  read -r DBUS_SESSION_BUS_ADDRESS DBUS_PID < <(dbus-daemon --session --fork --print-address=1 --print-pid=1 | paste -sd' ')
  export DBUS_SESSION_BUS_ADDRESS
}

session_components() { echo "$XDG_DATA_HOME/ibus/component"; }

session_daemon() {
  local components=$1; shift
  IBUS_COMPONENT_PATH=$components:/usr/share/ibus/component \
    ibus-daemon "$@" --replace --verbose > "$SCR/ibus.log" 2>&1 &
  SESSION_DAEMON_PID=$!
  until_true 10 session_daemon_ready || session_fail "ibus-daemon did not come up"
}

session_register() {
  "$1" --register-input-source > "$SCR/register.log" 2>&1 || session_fail "registration exited $?"
  until_true 10 session_daemon_ready || session_fail "ibus-daemon did not come back after the registration"
}

session_start() {
  session_need Xvfb xdotool dbus-daemon ibus-daemon ibus
  session_env "$2"
  export VORN_IBUS_LATENCY_LOG=$SCR/latency.txt
  session_display
  session_bus
  session_daemon "$(session_components)" --panel=disable --emoji-extension=disable --config=disable --cache=none
  session_register "$1"
  until_true 10 ibus engine vorn || session_fail "ibus engine vorn failed"
}
