# Sourced by the desktop tests: a private X session with vorn-input as the
# current IBus engine, set up the way a user's desktop has it (the same
# steps as ime_e2e_test.sh): Xvfb on a free display, a private D-Bus session,
# ibus-daemon reading the user's component folder, the component registered
# with --register-input-source, `ibus engine vorn`.
#
#   session_start VORN-INPUT DICT   sets SCR (scratch folder), DISPLAY,
#                                   DBUS_SESSION_BUS_ADDRESS; the engine's
#                                   latency log is $SCR/latency.txt; returns 77 when
#                                   Xvfb cannot start, 1 on any other failure
#                                   ($SESSION_XVFB_ARGS: more options for Xvfb)
#   session_track PID               ends PID with the session
#   session_fail MESSAGE            prints MESSAGE and the session's logs, exits 1
#   until_true SECONDS COMMAND...   polls COMMAND every 25 ms
# The session ends (every process it started, by PID) when the shell exits;
# VORN_E2E_KEEP=1 keeps the scratch folder.

SESSION_PIDS=()
session_track() { SESSION_PIDS+=("$1"); }
session_end() {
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
  for log in ibus.log probe.log register.log; do
    [ -s "$SCR/$log" ] && { echo "--- $log"; tail -n 30 "$SCR/$log"; }
  done
  exit 1
}

until_true() {
  local tries=$(( $1 * 40 )); shift
  for _ in $(seq "$tries"); do "$@" && return 0; sleep 0.025; done
  return 1
}

session_daemon_ready() {
  ls "$XDG_CONFIG_HOME"/ibus/bus/*-unix-"${DISPLAY#:}" >/dev/null 2>&1 && ibus list-engine >/dev/null 2>&1
}

session_start() {
  local exe=$1 dict=$2
  for tool in Xvfb xdotool dbus-daemon ibus-daemon ibus; do
    command -v $tool >/dev/null || { echo "FAIL: $tool is missing (scripts/install-deps.sh installs it)"; return 1; }
  done
  SCR=$(mktemp -d)
  export XDG_CONFIG_HOME=$SCR/home/.config XDG_CACHE_HOME=$SCR/home/.cache \
         XDG_RUNTIME_DIR=$SCR/home/run XDG_DATA_HOME=$SCR/home/.local/share XDG_STATE_HOME=$SCR/home/.local/state
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR" "$XDG_DATA_HOME" "$XDG_STATE_HOME" "$SCR/resources"
  chmod 700 "$XDG_RUNTIME_DIR"
  ln -s "$(readlink -f "$dict")" "$SCR/resources/system.vdict"
  export NO_AT_BRIDGE=1 GTK_IM_MODULE=ibus LANG=C.UTF-8 VORN_RESOURCE_DIR=$SCR/resources
  export VORN_IBUS_LATENCY_LOG=$SCR/latency.txt
  # The daemon starts the engine; leak reports of the desktop libraries are noise there.
  export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
  unset IBUS_ADDRESS XCTestConfigurationFilePath

  exec 3>"$SCR/display"
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset ${SESSION_XVFB_ARGS:-} > "$SCR/xvfb.log" 2>&1 &
  session_track $!
  exec 3>&-
  until_true 10 test -s "$SCR/display" || { echo "SKIP: Xvfb cannot start here"; cat "$SCR/xvfb.log"; return 77; }
  export DISPLAY=:$(cat "$SCR/display")

  read -r DBUS_SESSION_BUS_ADDRESS DBUS_PID < <(dbus-daemon --session --fork --print-address=1 --print-pid=1 | paste -sd' ')
  export DBUS_SESSION_BUS_ADDRESS

  local components=$XDG_DATA_HOME/ibus/component
  IBUS_COMPONENT_PATH=$components:/usr/share/ibus/component \
    ibus-daemon --panel=disable --emoji-extension=disable --config=disable --cache=none --replace --verbose \
    > "$SCR/ibus.log" 2>&1 &
  session_track $!
  until_true 10 session_daemon_ready || { echo "FAIL: ibus-daemon did not come up"; return 1; }

  "$exe" --register-input-source > "$SCR/register.log" 2>&1 || { echo "FAIL: registration exited $?"; return 1; }
  until_true 10 session_daemon_ready || { echo "FAIL: ibus-daemon did not come back after the registration"; return 1; }
  until_true 10 ibus engine vorn || { echo "FAIL: ibus engine vorn failed"; return 1; }
}
