#!/bin/bash
# Runs the real Zorvan.app on a virtual X display with an X11 tray (trayer) and drives it with
# xdotool, as a user would: the icon in a tray that starts 2 s after it (as at a login) and no
# window, the popover opened by a click and closed by a second, the context menu, the settings
# window (a check dragged, then Ctrl+Z), a second launch, Quit from the menu and SIGTERM.
# Screenshots go to the artifacts folder.
# Given a session manager (the test's xsmp_session_manager), it runs the desktop without a tray
# instead (see "Without a tray" below).
#
# Usage: tray_run.sh <Zorvan.app> <artifacts folder> [<session manager>]
# Needs xvfb-run, dbus-run-session, trayer, xdotool, ImageMagick's import and convert, and python3.
set -u

APP=$1
ARTIFACTS=$2
SESSION_TOOL=${3:-}

if [ "${TRAY_RUN_INNER:-}" != 1 ]; then
  export TRAY_RUN_INNER=1
  # The bus starts without the caller's XDG_RUNTIME_DIR (it would make a folder there); the run
  # gets one of its own below.
  exec /usr/bin/env -u XDG_RUNTIME_DIR /usr/bin/xvfb-run -a -s "-screen 0 1280x800x24" \
    /usr/bin/dbus-run-session -- /bin/bash "$0" "$@"
fi

mkdir -p "$ARTIFACTS"
WORK=$(mktemp -d)
export HOME=$WORK/home XDG_CONFIG_HOME=$WORK/home/.config XDG_RUNTIME_DIR=$WORK/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
EXE=$APP/Contents/MacOS/Zorvan
FAILURES=0
HAS_SETTINGS=0
TRAYER=
ZORVAN=

fail() {
  echo "FAIL: $*"
  FAILURES=$((FAILURES + 1))
}

cleanup() {
  [ -n "$ZORVAN" ] && kill -KILL "$ZORVAN" 2>/dev/null
  [ -n "$TRAYER" ] && kill "$TRAYER" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

shot() { import -window root "$ARTIFACTS/tray-$1.png"; }

# Unique colours in a region of the screen: 1 when it is plain panel background.
colours() {
  import -window root -crop "$1" +repage "$WORK/crop.png"
  convert "$WORK/crop.png" -format %k info:
}

# Visible windows of the application, one "id x y width height name" per line.
app_windows() {
  for id in $(xdotool search --onlyvisible --class Zorvan 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$id")"
    echo "$id $X $Y $WIDTH $HEIGHT $(xdotool getwindowname "$id" 2>/dev/null)"
  done
}

# The panel's own window (the popover, of the same size and name, is not open when this is asked).
panel_window() { app_windows | awk '$4 == 360 && $5 == 530 && $6 == "Zorvan"' | head -1; }

# Waits up to $2 tenths of a second for the command $1 to succeed.
wait_for() {
  for _ in $(seq "$2"); do
    eval "$1" && return 0
    sleep 0.1
  done
  return 1
}

# The stored sidebar width, as its line of the preferences file.
sidebar_width() { grep -o '"com.zorvan.settingsSidebarWidth": *[0-9.]*' "$XDG_CONFIG_HOME/zorvan/Zorvan.json" 2>/dev/null; }
event_log() { find "$HOME" -name events.log 2>/dev/null | head -1; }
# The wall-clock time in milliseconds of the last event $1 in the log; nothing when there is none.
event_time() {
  local log
  log=$(event_log)
  [ -n "$log" ] || return 1
  grep "\"code\":\"$1\"" "$log" | tail -1 | grep -o '"time":[0-9]*' | cut -d: -f2
}
now_ms() { date +%s%3N; }
# How long a launch without a tray waits for one (kTrayGrace in MenuBarController.h), in ms.
TRAY_GRACE_MS=5000

start_app() {
  "$EXE" >"$WORK/out.txt" 2>&1 &
  ZORVAN=$!
}

# The tray: a 200-pixel panel at the top right; the first icon sits at its right end.
start_tray() {
  trayer --edge top --align right --widthtype pixel --width 200 --height 28 \
    --transparent false --tint 0xdddddd >/dev/null 2>&1 &
  TRAYER=$!
}
ICON_X=1268
ICON_Y=14
ICON_BOX=24x24+1256+2
LEFT_OF_ICON=24x24+1230+2

# === Without a tray ============================================================================
# The desktop has no tray at launch: once the wait for one has ended, one line on standard error
# and the panel in a window titled "Zorvan" that closing hides and another launch brings back
# (with the settings window); a tray that appears later gets the icon. Then a log-out through the
# session manager ends the program as the session does (save, then die), and the window is shot
# once more in Japanese and dark.
if [ -n "$SESSION_TOOL" ]; then
  settings_window() { app_windows | awk '$4 >= 700 && $5 >= 500' | head -1; }
  # What the window manager's close button sends: WM_DELETE_WINDOW.
  close_window() {
    python3 - "$1" <<'PY'
import ctypes, sys
x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                           ctypes.c_void_p]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]
display = x11.XOpenDisplay(None)
event = Event()
event.xclient.type = 33  # ClientMessage
event.xclient.window = int(sys.argv[1])
event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
event.xclient.format = 32
event.xclient.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
x11.XSendEvent(display, int(sys.argv[1]), 0, 0, ctypes.byref(event))
x11.XFlush(display)
x11.XCloseDisplay(display)
PY
  }

  "$SESSION_TOOL" "$WORK/session-address" >"$WORK/session.txt" 2>&1 &
  SESSION=$!
  trap 'kill "$SESSION" 2>/dev/null; cleanup' EXIT
  wait_for '[ -s "$WORK/session-address" ]' 50 || fail "the session manager did not listen"
  SESSION_MANAGER=$(cat "$WORK/session-address")
  export SESSION_MANAGER

  start_app
  wait_for '[ -n "$(panel_window)" ]' 300 || fail "no panel window without a tray"
  wait_for 'grep -q "^registered" "$WORK/session.txt"' 50 ||
    fail "the application did not join the session"
  # The window came with the end of the wait, not before: its app.panel at least the grace after
  # app.start (the wait starts after that line; a few ms for the two clocks' rounding).
  START_MS=$(event_time app.start)
  PANEL_MS=$(event_time app.panel)
  WAITED=$((${PANEL_MS:-0} - ${START_MS:-0}))
  echo "panel window $WAITED ms after app.start"
  [ -n "$START_MS" ] && [ -n "$PANEL_MS" ] && [ "$WAITED" -ge $((TRAY_GRACE_MS - 50)) ] ||
    fail "the panel window did not wait for a tray"
  sleep 1
  shot no-tray-window
  echo "standard error: $(cat "$WORK/out.txt")"
  [ "$(wc -l <"$WORK/out.txt")" = 1 ] && grep -q "no system tray" "$WORK/out.txt" ||
    fail "standard error is not the one line about the missing tray"

  close_window "$(panel_window | cut -d' ' -f1)"
  wait_for '[ -z "$(panel_window)" ]' 30 || fail "closing did not hide the panel window"
  kill -0 "$ZORVAN" 2>/dev/null || fail "closing the panel window ended the application"

  "$EXE" >"$WORK/second.txt" 2>&1 &
  SECOND=$!
  wait_for '! kill -0 $SECOND 2>/dev/null' 50 || fail "the second launch did not end"
  wait "$SECOND" || fail "the second launch ended with $?"
  wait_for '[ -n "$(panel_window)" ]' 50 || fail "another launch did not bring the panel back"
  wait_for '[ -n "$(settings_window)" ]' 50 || fail "another launch did not show the settings"
  sleep 1
  shot no-tray-second-launch

  start_tray
  wait_for '[ "$(colours $ICON_BOX)" -gt 1 ]' 100 || fail "no icon once a tray appeared"
  sleep 0.5
  shot no-tray-then-tray

  kill -USR1 "$SESSION"
  wait_for '! kill -0 $ZORVAN 2>/dev/null' 100 || fail "the log-out did not end the application"
  wait "$ZORVAN"
  STATUS=$?
  ZORVAN=
  [ "$STATUS" = 0 ] || fail "the log-out ended with $STATUS"
  wait_for '! kill -0 $SESSION 2>/dev/null' 50 || fail "the session manager kept a client"
  echo "session manager: $(tr '\n' ' ' <"$WORK/session.txt")"
  grep -q "^die" "$WORK/session.txt" || fail "the session manager never told it to die"
  LOG=$(event_log)
  grep -q '"code":"app.quit_request","metrics":{"menu":0' "$LOG" || fail "no app.quit_request"
  [ "$(grep -c '"code":"app.stop"' "$LOG")" = 1 ] || fail "no app.stop after the log-out"
  unset SESSION_MANAGER

  kill "$TRAYER"
  wait "$TRAYER" 2>/dev/null
  TRAYER=
  mkdir -p "$XDG_CONFIG_HOME/zorvan"
  printf '{"com.zorvan.appLanguage": "ja", "com.zorvan.appearanceMode": "dark"}\n' \
    >"$XDG_CONFIG_HOME/zorvan/Zorvan.json"
  start_app
  wait_for '[ -n "$(panel_window)" ]' 300 || fail "no panel window in Japanese"
  sleep 1
  shot no-tray-window-ja-dark
  kill -TERM "$ZORVAN"
  wait "$ZORVAN"
  STATUS=$?
  ZORVAN=
  [ "$STATUS" = 0 ] || fail "SIGTERM ended with $STATUS"

  if [ "$FAILURES" -gt 0 ]; then
    echo "$FAILURES failures"
    exit 1
  fi
  echo "run without a tray passed"
  exit 0
fi
# === End of the run without a tray =============================================================

# --- A tray that starts after the program: the icon, and no window --------------------------
# trayer starts 2 s after Zorvan, as a desktop's panel does when it starts alongside the login's
# autostart entries, but never before app.start, right after which the program asks for a tray:
# a slow start still leaves the tray late, and a quick one still well within the wait (5 s).
LAUNCH_MS=$(now_ms)
start_app
wait_for '[ -n "$(event_time app.start)" ]' 300 || fail "no app.start"
START_MS=$(event_time app.start)
while [ "$(now_ms)" -lt $((LAUNCH_MS + 2000)) ]; do sleep 0.1; done
start_tray
echo "trayer started $(($(now_ms) - START_MS)) ms after app.start"
# Whatever the end of the wait does has happened by the grace and a margin after app.start; the
# popover's round trip below then shows that the program's event loop ran past that moment. The
# screen is looked at only then, so that the tray and the program starting have the CPU to
# themselves.
while [ "$(now_ms)" -lt $((START_MS + TRAY_GRACE_MS + 3000)) ]; do sleep 0.2; done
wait_for '[ "$(colours $ICON_BOX)" -gt 1 ]' 300 || fail "no icon in a tray that came late"
[ -z "$(panel_window)" ] || fail "a panel window opened although the tray came in time"
sleep 1
shot icon

# --- Popover: a click opens it, a second closes it --------------------------------------------
popover() { app_windows | awk '$4 == 360 && $5 == 530' | head -1; }
xdotool mousemove $ICON_X $ICON_Y click 1
wait_for '[ -n "$(popover)" ]' 50 || fail "the popover did not open"
sleep 0.5
shot popover
echo "popover: $(popover)"
xdotool mousemove $ICON_X $ICON_Y click 1
wait_for '[ -z "$(popover)" ]' 30 || fail "a second click did not close the popover"
sleep 0.5
[ -z "$(popover)" ] || fail "the click that closed the popover opened it again"
[ -z "$(panel_window)" ] || fail "a panel window opened although the tray came in time"
grep -q "no system tray" "$WORK/out.txt" && fail "the line about a missing tray although it came"
shot late-tray-after-grace

# --- Context menu --------------------------------------------------------------------------------
menu() { app_windows | awk '$5 < 200 && $4 > 40 && $4 < 400' | head -1; }
xdotool mousemove $ICON_X $ICON_Y click 3
wait_for '[ -n "$(menu)" ]' 30 || fail "no context menu"
sleep 0.3
shot context-menu
[ -z "$(popover)" ] || fail "the right click opened the panel"
xdotool key Escape
wait_for '[ -z "$(menu)" ]' 30 || fail "the context menu stayed"

# --- Settings window from the context menu ------------------------------------------------------
settings() { app_windows | awk '$4 >= 700 && $5 >= 500' | head -1; }
open_menu_item() {  # $1: 1 for the first item, 2 for the last
  xdotool mousemove $ICON_X $ICON_Y click 3
  wait_for '[ -n "$(menu)" ]' 30 || return 1
  read -r _ MX MY MW MH _ <<<"$(menu)"
  if [ "$1" = 1 ]; then
    xdotool mousemove $((MX + MW / 2)) $((MY + 12)) click 1
  else
    xdotool mousemove $((MX + MW / 2)) $((MY + MH - 12)) click 1
  fi
}
open_menu_item 1 || fail "no context menu for Settings"
if wait_for '[ -n "$(settings)" ]' 50; then
  sleep 1
  read -r SID SX SY SW SH STITLE <<<"$(settings)"
  HAS_SETTINGS=1
  echo "settings window: $SW x $SH, title \"$STITLE\""
  [ -n "$STITLE" ] || fail "the settings window has no title"
  shot settings
  # The sidebar's resize handle is the strip just right of the sidebar (260 wide at first): drag
  # it 60 pixels to the right.
  BEFORE=$(sidebar_width)
  HANDLE_Y=$((SY + SH / 2))
  xdotool mousemove $((SX + 266)) $HANDLE_Y mousedown 1 mousemove $((SX + 286)) $HANDLE_Y \
    mousemove $((SX + 306)) $HANDLE_Y mousemove $((SX + 326)) $HANDLE_Y mouseup 1
  sleep 0.5
  shot settings-resized
  # Ctrl+Q in the settings window closes the window, not the application.
  xdotool windowactivate --sync "$SID" 2>/dev/null || xdotool windowfocus --sync "$SID"
  xdotool key ctrl+q
  wait_for '[ -z "$(settings)" ]' 30 || fail "Ctrl+Q did not close the settings window"
  kill -0 "$ZORVAN" 2>/dev/null || fail "Ctrl+Q ended the application"
  sleep 0.5
  AFTER=$(sidebar_width)
  echo "sidebar width before: ${BEFORE:-none}, after: ${AFTER:-none}"
  [ -n "$AFTER" ] && [ "$AFTER" != "$BEFORE" ] || fail "dragging the handle stored no new width"
else
  echo "no settings window in this build"
fi

# --- Ctrl+Z in the settings window undoes a dragged check order ---------------------------------
# The stored order of checks, the default when none is stored.
check_order() {
  python3 - "$XDG_CONFIG_HOME/zorvan/Zorvan.json" <<'PY'
import json, sys
try:
    order = json.load(open(sys.argv[1])).get("order")
except (OSError, ValueError):
    order = None
print(",".join(order or "profiles privacy extensions certificates disk agents preferences history".split()))
PY
}
if [ "$HAS_SETTINGS" = 1 ]; then
  open_menu_item 1 || fail "no context menu for Settings"
  wait_for '[ -n "$(settings)" ]' 50 || fail "the settings window did not open again"
  sleep 1
  read -r SID SX SY _ <<<"$(settings)"
  xdotool windowactivate --sync "$SID" 2>/dev/null || xdotool windowfocus --sync "$SID"
  BEFORE=$(check_order)
  # The sidebar's check rows are 28 high from 241 below the window's top: drag the first
  # (Profiles) onto the upper half of the fifth (Disk), so that it lands before it.
  ROW_X=$((SX + 60))
  xdotool mousemove $ROW_X $((SY + 241)) mousedown 1
  for Y in 250 265 280 300 320 335 347; do
    sleep 0.15
    xdotool mousemove $ROW_X $((SY + Y))
  done
  sleep 0.3
  xdotool mouseup 1
  wait_for '[ "$(check_order)" != "$BEFORE" ]' 30 || fail "dragging a check row changed no order"
  echo "check order dragged: $(check_order)"
  shot settings-dragged
  xdotool key ctrl+z
  wait_for '[ "$(check_order)" = "$BEFORE" ]' 30 || fail "Ctrl+Z did not bring the order back"
  echo "check order after Ctrl+Z: $(check_order)"
  xdotool key ctrl+q
  wait_for '[ -z "$(settings)" ]' 30 || fail "Ctrl+Q did not close the settings window"
fi

# --- A second launch hands over and leaves ------------------------------------------------------
"$EXE" >"$WORK/second.txt" 2>&1 &
SECOND=$!
wait_for '! kill -0 $SECOND 2>/dev/null' 50 || fail "the second launch did not end"
wait "$SECOND"
STATUS=$?
[ "$STATUS" = 0 ] || fail "the second launch ended with $STATUS"
[ ! -s "$WORK/second.txt" ] || fail "the second launch wrote: $(cat "$WORK/second.txt")"
if [ "$HAS_SETTINGS" = 1 ]; then
  wait_for '[ -n "$(settings)" ]' 50 || fail "the second launch did not show the settings window"
fi
sleep 0.5
[ "$(colours $LEFT_OF_ICON)" = 1 ] || fail "a second icon in the tray"
shot second-launch
if [ -n "$(settings)" ]; then
  echo "second launch: the settings window shows"
  xdotool windowfocus --sync "$(settings | cut -d' ' -f1)"
  xdotool key ctrl+q
  wait_for '[ -z "$(settings)" ]' 30 || fail "the settings window stayed open"
fi

# --- Quit from the context menu -----------------------------------------------------------------
open_menu_item 2 || fail "no context menu for Quit"
wait_for '! kill -0 $ZORVAN 2>/dev/null' 100 || fail "Quit did not end the application"
wait "$ZORVAN"
STATUS=$?
ZORVAN=
[ "$STATUS" = 0 ] || fail "Quit ended with $STATUS"
LOG=$(event_log)
grep -q '"code":"app.quit_request","metrics":{"menu":1' "$LOG" || fail "no app.quit_request menu 1"
[ "$(grep -c '"code":"app.stop"' "$LOG")" = 1 ] || fail "no app.stop after Quit"

# --- SIGTERM, this time in Japanese and dark -------------------------------------------------------
PREFS_FILE=$XDG_CONFIG_HOME/zorvan/Zorvan.json
python3 - "$PREFS_FILE" <<'PY'
import json, os, sys
path = sys.argv[1]
stored = json.load(open(path)) if os.path.exists(path) else {}
stored.update({"com.zorvan.appLanguage": "ja", "com.zorvan.appearanceMode": "dark"})
json.dump(stored, open(path, "w"))
PY
start_app
wait_for '[ "$(colours $ICON_BOX)" -gt 1 ]' 100 || fail "no icon after the restart"
sleep 1
xdotool mousemove $ICON_X $ICON_Y click 1
wait_for '[ -n "$(popover)" ]' 50 || fail "the popover did not open in Japanese"
sleep 0.5
shot popover-ja-dark
xdotool key Escape
wait_for '[ -z "$(popover)" ]' 30 || fail "Escape did not close the popover"
sleep 0.4
xdotool mousemove $ICON_X $ICON_Y click 3
wait_for '[ -n "$(menu)" ]' 30 && sleep 0.3 && shot context-menu-ja-dark
xdotool key Escape
kill -TERM "$ZORVAN"
wait "$ZORVAN"
STATUS=$?
ZORVAN=
[ "$STATUS" = 0 ] || fail "SIGTERM ended with $STATUS"
grep -q '"code":"app.quit_request","metrics":{"menu":0' "$LOG" || fail "no app.quit_request menu 0"
[ "$(grep -c '"code":"app.stop"' "$LOG")" = 2 ] || fail "no app.stop after SIGTERM"
[ "$(grep -c '"code":"app.start"' "$LOG")" = 2 ] || fail "the second launch logged a start"

if [ "$FAILURES" -gt 0 ]; then
  echo "$FAILURES failures"
  exit 1
fi
echo "tray run passed"
