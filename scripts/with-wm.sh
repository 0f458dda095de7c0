#!/usr/bin/env bash
# Runs a command on the current X display under a real desktop: the icewm window manager with
# its task bar. Waits until the window manager has taken the screen, runs the command, stops the
# window manager, and ends with the command's status. Meant to be run by xvfb-run:
#   xvfb-run -a -s "-screen 0 1280x1024x24" scripts/with-wm.sh ctest --output-on-failure
set -uo pipefail
if [ -z "${DISPLAY:-}" ]; then
  echo "with-wm.sh: no DISPLAY" >&2
  exit 2
fi
# A fixed, quiet configuration: task bar at the bottom, no start-up programs, no theme fetched
# from the user's home.
cfg=$(mktemp -d)
trap 'rm -rf "$cfg"' EXIT
cat >"$cfg/preferences" <<'PREFS'
TaskBarAtTop=0
TaskBarAutoHide=0
ShowTaskBar=1
TaskBarShowClock=0
TaskBarShowAPMStatus=0
TaskBarShowMailboxStatus=0
TaskBarShowCPUStatus=0
TaskBarShowNetStatus=0
ShowWelcome=0
FocusMode=1
PREFS
: >"$cfg/startup"
ICEWM_PRIVCFG=$cfg icewm --config="$cfg/preferences" >"$cfg/log" 2>&1 &
wm=$!
# The window manager has taken the screen when the root window names its check window.
for _ in $(seq 1 300); do
  if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
    break
  fi
  sleep 0.1
done
if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
  echo "with-wm.sh: the window manager did not start" >&2
  head -5 "$cfg/log" >&2
  kill "$wm" 2>/dev/null
  exit 2
fi
# Its task bar reserves the bottom of the screen once it is mapped.
for _ in $(seq 1 50); do
  xprop -root _NET_WORKAREA 2>/dev/null | grep -q '=' && break
  sleep 0.1
done
"$@"
status=$?
kill "$wm" 2>/dev/null
wait "$wm" 2>/dev/null
exit $status
