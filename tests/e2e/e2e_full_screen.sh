#!/usr/bin/env bash
# Full screen and the bare view in the real program under a window manager (openbox): F11
# makes the main window as large as the screen and F11 again puts it back where it was; F9
# collapses the bottom panel, so the black view reaches down to the status bar, and F9
# again opens it at its height.
source "$(dirname "$0")/xvfb_session.sh"
command -v openbox >/dev/null || { echo "SKIP: openbox is not installed (scripts/setup test installs it)"; exit 77; }

openbox >"$work/openbox.log" 2>&1 &
wm_pid=$!
trap 'kill "$wm_pid" 2>/dev/null || true; cleanup' EXIT
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done

tab="$work/song.txt"
write_tab "$tab"
"$ONDRIVEL" "$tab" &
app_pid=$!
win=$(wait_for_window "$CAPTION")
xdotool windowactivate --sync "$win"
wait_idle "$win"
geometry() { xdotool getwindowgeometry --shell "$win" | grep -E '^(X|Y|WIDTH|HEIGHT)=' | tr '\n' ' '; }
before=$(geometry)
# Under a window manager xdotool's position of a framed window is off by the frame; the X
# server's absolute position of the client area is what clicks and pixels need.
X=$(xwininfo -id "$win" | sed -n 's/.*Absolute upper-left X: *//p')
Y=$(xwininfo -id "$win" | sed -n 's/.*Absolute upper-left Y: *//p')
xdotool mousemove --sync $((X + 300)) $((Y + 100)) click 1

wait_geometry() {  # wait_geometry WANTED
  for _ in $(seq 100); do
    [ "$(geometry)" = "$1" ] && return 0
    sleep 0.1
  done
  return 1
}
xdotool key F11
wait_geometry "X=0 Y=0 WIDTH=1280 HEIGHT=1024 " || fail "after F11 the window is at $(geometry), not over the 1280x1024 screen"
xdotool key F11
wait_geometry "$before" || fail "after F11 again the window is at $(geometry), before it was at $before"

# The bottom panel's place, 330 pixels down the window (the folder tree): black once the
# view reaches down over it.
panes_black() {
  screenshot "$work/shot.png"
  [ "$(pixel "$work/shot.png" $((X + 100)) $((Y + 330)))" = "0,0,0" ]
}
panes_black && fail "the bottom panel's place is black before F9"
xdotool key F9
for _ in $(seq 50); do panes_black && break; sleep 0.1; done
panes_black || fail "after F9 the bottom panel still shows ($(pixel "$work/shot.png" $((X + 100)) $((Y + 330))))"
xdotool key F9
for _ in $(seq 50); do panes_black || break; sleep 0.1; done
panes_black && fail "after F9 again the bottom panel did not come back"

exit_by_button "full screen"
echo "ok: full screen and back to $before; the bottom panel collapsed by F9 and opened again"
