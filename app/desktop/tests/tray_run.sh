#!/bin/bash
# Runs the real Zorvan.app on a virtual X display with an X11 tray (trayer) and drives it with
# xdotool, as a user would: the icon in the tray, the popover opened by a click and closed by a
# second, the context menu, the settings window, a second launch, Quit from the menu and SIGTERM.
# Screenshots go to the artifacts folder.
#
# Usage: tray_run.sh <Zorvan.app> <artifacts folder>
# Needs xvfb-run, dbus-run-session, trayer, xdotool, ImageMagick's import and convert, and python3.
set -u

APP=$1
ARTIFACTS=$2

if [ "${TRAY_RUN_INNER:-}" != 1 ]; then
  export TRAY_RUN_INNER=1
  # The bus starts without the caller's XDG_RUNTIME_DIR (it would make a folder there); the run
  # gets one of its own below.
  exec /usr/bin/env -u XDG_RUNTIME_DIR /usr/bin/xvfb-run -a -s "-screen 0 1280x800x24" \
    /usr/bin/dbus-run-session -- /bin/bash "$0" "$APP" "$ARTIFACTS"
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

start_app() {
  "$EXE" >"$WORK/out.txt" 2>&1 &
  ZORVAN=$!
}

# The tray: a 200-pixel panel at the top right; the first icon sits at its right end.
trayer --edge top --align right --widthtype pixel --width 200 --height 28 \
  --transparent false --tint 0xdddddd >/dev/null 2>&1 &
TRAYER=$!
sleep 1
ICON_X=1268
ICON_Y=14
ICON_BOX=24x24+1256+2
LEFT_OF_ICON=24x24+1230+2

# --- The icon ---------------------------------------------------------------------------------
start_app
wait_for '[ "$(colours $ICON_BOX)" -gt 1 ]' 100 || fail "no icon in the tray"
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
