#!/usr/bin/env bash
# The program's boxes under a window manager (openbox): the About box and the message boxes
# stand centred on the screen by their frames, not by their client areas; About brings back
# an About box the user minimised, shown and in front; a message box is wide enough for the
# window manager to show its whole caption; the main window's icon name (the task bar's
# button) is the program's title.
source "$(dirname "$0")/xvfb_session.sh"

if ! command -v openbox >/dev/null; then
  echo "skipped: openbox is not installed"
  exit 77
fi
openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id" || fail "openbox did not start: $(cat "$work/openbox.log")"
TITLE="Ondrivel V1.0"
read -r screen_w screen_h <<<"$(xdpyinfo | awk '/dimensions:/{split($2, d, "x"); print d[1], d[2]}')"

# frame_geometry WINDOW: prints "X Y W H" of the window manager's frame around WINDOW.
frame_geometry() {
  local parent
  parent=$(xwininfo -id "$1" -tree | awk '/Parent window id/{print $4}')
  xwininfo -id "$parent" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4}
                                /Width:/{w=$2} /Height:/{h=$2} END{print x, y, w, h}'
}

# wait_framed WINDOW: until the window manager has framed WINDOW and shows it.
wait_framed() {
  for _ in $(seq 100); do
    xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '=' && xwininfo -id "$1" | grep -q IsViewable && return 0
    sleep 0.05
  done
  fail "window $1 was not framed and shown"
}

# wait_active WINDOW WHAT
wait_active() {
  for _ in $(seq 60); do
    [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ] && return 0
    sleep 0.05
  done
  fail "$2: the active window is $(xdotool getactivewindow 2>/dev/null), not $1"
}

# expect_centred WINDOW WHAT: the frame of WINDOW comes to stand centred on the screen.
expect_centred() {
  local fx fy fw fh
  wait_framed "$1"
  for _ in $(seq 60); do
    read -r fx fy fw fh <<<"$(frame_geometry "$1")"
    [ "$fx,$fy" = "$(((screen_w - fw) / 2)),$(((screen_h - fh) / 2))" ] && return 0
    sleep 0.05
  done
  fail "$2: the frame (${fw}x$fh) stands at $fx,$fy, not at $(((screen_w - fw) / 2)),$(((screen_h - fh) / 2))"
}

# window_named NAME: the newest window whose name is exactly NAME.
window_named() {
  local id found=
  for _ in $(seq 100); do
    for id in $(xdotool search --name "${1%% *}" 2>/dev/null); do
      [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$1" ] && [ "$id" != "${2:-}" ] && found=$id
    done
    [ -n "$found" ] && { echo "$found"; return 0; }
    sleep 0.1
  done
  fail "no window named '$1' appeared"
}

# caption_width WINDOW: how wide the caption's ink is in the title bar of the active WINDOW:
# the white text between the window's icon on the left and its three buttons on the right.
caption_width() {
  local fx fy fw fh
  read -r fx fy fw fh <<<"$(frame_geometry "$1")"
  screenshot "$work/bar.png"
  /usr/bin/convert "$work/bar.png" -crop "$((fw - 84))x16+$((fx + 22))+$((fy + 1))" +repage \
    -channel R -separate +channel -threshold 85% "$work/ink.png"
  /usr/bin/convert "$work/ink.png" -trim -format '%w' info: 2>/dev/null
}

# The whole caption as openbox draws it, in a window wide enough for it.
xmessage -title "$TITLE" -geometry 600x60+0+0 "the caption in full" >/dev/null 2>&1 &
ref_pid=$!
reference=$(window_named "$TITLE")
wait_framed "$reference"
wait_active "$reference" "the reference window"
full=$(caption_width "$reference")
kill "$ref_pid"
wait "$ref_pid" 2>/dev/null || true
[ "$full" -gt 40 ] || fail "the reference caption is only $full pixels wide"

write_tab "$work/tab.txt"
"$ONDRIVEL" "$work/tab.txt" &
app_pid=$!
main=$(wait_for_window "$CAPTION")
wait_framed "$main"
wait_idle "$main"
icon_name=$(xprop -id "$main" _NET_WM_ICON_NAME)
[ "$icon_name" = "_NET_WM_ICON_NAME(UTF8_STRING) = \"$TITLE\"" ] || fail "the main window's icon name: $icon_name"
eval "$(xwininfo -id "$main" | awk '/Absolute upper-left X/{print "X=" $4} /Absolute upper-left Y/{print "Y=" $4}')"

# About (Button3 at 0,0 of the command panel, whose corner is at 347,286).
xdotool mousemove $((X + 347 + 37)) $((Y + 286 + 12)) click 1
about=$(wait_for_window "About")
expect_centred "$about" "the About box"
xdotool windowminimize "$about"
for _ in $(seq 60); do
  xwininfo -id "$about" | grep -q IsViewable || break
  sleep 0.05
done
xwininfo -id "$about" | grep -q IsViewable && fail "the About box was not minimised"
xdotool mousemove $((X + 347 + 37)) $((Y + 286 + 12)) click 1
for _ in $(seq 60); do
  xwininfo -id "$about" | grep -q IsViewable && break
  sleep 0.05
done
xwininfo -id "$about" | grep -q IsViewable || fail "About did not bring back the minimised About box"
wait_active "$about" "About on the minimised box"
xdotool key Return  # OK hides the box

# Find Notes (Button2 at 74,24) shows "Processing Tablature", then "Processing Completed".
xdotool mousemove $((X + 347 + 74 + 37)) $((Y + 286 + 24 + 12)) click 1
first=$(window_named "$TITLE")
expect_centred "$first" "the first message box"
wait_active "$first" "the first message box"
shown=$(caption_width "$first")
[ "$shown" = "$full" ] || fail "the message box's caption is cut: $shown pixels of ink, in full $full"
xdotool key Return
second=$(window_named "$TITLE" "$first")
expect_centred "$second" "the second message box"
wait_active "$second" "the second message box"
xdotool key Return
wait_idle "$main"
exit_by_button "under openbox"
kill "$wm_pid" 2>/dev/null || true
echo "ok: About and both message boxes centred by their frames; a minimised About box came back; the caption shows in full ($full pixels); icon name $TITLE"
