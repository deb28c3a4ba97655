#!/usr/bin/env bash
# The find dialog of Search Text under the real X server: without a window manager, every
# Find Next that finds the string, however quick, leaves the main window active with the
# occurrence selected; under openbox, every opening puts the dialog's frame (not its client
# area) at the point a quarter into the main window.
source "$(dirname "$0")/xvfb_session.sh"

text="$work/needles.txt"
for i in 1 2 3 4 5 6; do echo "line $i holds a needle"; done >"$text"

# wait_for_focus WINDOW WHAT: the X input focus must come to WINDOW within two seconds.
wait_for_focus() {
  for _ in $(seq 40); do
    [ "$(xdotool getwindowfocus)" = "$1" ] && return 0
    sleep 0.05
  done
  fail "$2: the focus is on $(xdotool getwindowfocus) ($(xdotool getwindowname "$(xdotool getwindowfocus)" 2>/dev/null)), not on the main window $1"
}

# client_origin WINDOW: prints "X Y" of the window's client area on the screen.
client_origin() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} END{print x, y}'
}

# frame_geometry WINDOW: prints "X Y W H" of the window manager's frame around WINDOW
# (the window itself without a window manager).
frame_geometry() {
  local parent
  parent=$(xwininfo -id "$1" -tree | awk '/Parent window id/{print $4}')
  xwininfo -id "$parent" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4}
                                /Width:/{w=$2} /Height:/{h=$2} END{print x, y, w, h}'
}

# --- Without a window manager: activation after quick Find Next presses -----------------
"$ONDRIVEL" "$text" &
app_pid=$!
main=$(wait_for_window "$CAPTION")
read -r X Y <<<"$(client_origin "$main")"
# Search Text is Button5 at 74,0 in the command panel, whose corner is at 347,286.
xdotool mousemove --sync $((X + 347 + 74 + 37)) $((Y + 286 + 12)) click 1
dialog=$(wait_for_window "Find")
wait_for_focus "$dialog" "the dialog opened" 2>/dev/null || true
xdotool type --delay 40 needle
eval "$(xdotool getwindowgeometry --shell "$dialog")"
# Find Next stands at the dialog's top right.
xdotool mousemove --sync $((X + WIDTH - 45)) $((Y + 22))
for press in 1 2 3 4 5; do
  xdotool click 1
  wait_for_focus "$main" "Find Next press $press"
done
shot="$work/found.png"
screenshot "$shot"
read -r X Y <<<"$(client_origin "$main")"
crop "$shot" $((X + 12)) $((Y + 12)) 584 263 "$work/view.png"
# The selection is drawn in the highlight colour only while the view has the focus in the
# active window.
highlight=$(count_colour "$work/view.png" 48 140 198 15%)
[ "$highlight" -gt 100 ] || fail "the found occurrence is not drawn selected ($highlight highlight pixels)"
exit_by_button "find without a window manager"

# --- Under openbox: the dialog's frame at the point ----------------------------------------
if ! command -v openbox >/dev/null; then
  echo "openbox is not installed: the window-manager half of the test cannot run" >&2
  exit 77
fi
openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id" || fail "openbox did not start: $(cat "$work/openbox.log")"

"$ONDRIVEL" "$text" &
app_pid=$!
main=$(wait_for_window "$CAPTION")
# Framed and placed: the window manager has set the frame's extents and shows the window,
# and the program has handled the events that came of it.
for _ in $(seq 100); do
  xprop -id "$main" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '=' && xwininfo -id "$main" | grep -q IsViewable && break
  sleep 0.1
done
wait_idle "$main"
read -r fx fy fw fh <<<"$(frame_geometry "$main")"
px=$((fx + fw / 4))
py=$((fy + fh / 4))
read -r X Y <<<"$(client_origin "$main")"
for opening in first second; do
  # (--sync would wait for a move that does not come when the pointer is there already.)
  xdotool mousemove $((X + 347 + 74 + 37)) $((Y + 286 + 12)) click 1
  dialog=$(wait_for_window "Find")
  # The window manager frames the dialog after it is mapped, and the program then puts the
  # frame at the point: give it three seconds.
  for _ in $(seq 60); do
    read -r dx dy _ _ <<<"$(frame_geometry "$dialog")"
    [ "$dx,$dy" = "$px,$py" ] && break
    sleep 0.05
  done
  [ "$dx,$dy" = "$px,$py" ] || fail "$opening opening: the dialog's frame stands at $dx,$dy, not at $px,$py"
  xdotool key Escape
  for _ in $(seq 40); do
    xwininfo -id "$dialog" | grep -q "IsViewable" || break
    sleep 0.05
  done
done
exit_by_button "find under openbox"
kill "$wm_pid" 2>/dev/null || true
echo "ok: five quick Find Next presses left the main window active ($highlight highlight pixels); under openbox both openings framed the dialog at $px,$py"
