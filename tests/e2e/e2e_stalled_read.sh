#!/usr/bin/env bash
# The real program reading a file whose every read stalls for 300 s (a FUSE file system in a
# mount namespace of the test's own): named on the command line, the window still comes up
# and answers, and Exit takes it away at once; picked in the file list, the window answers
# while the read waits, and the window manager's Alt+F4 takes it away. Each time the program ends with 0 once the
# file system is stopped.
source "$(dirname "$0")/own_mounts.sh"
source "$(dirname "$0")/xvfb_session.sh"
require_fuse

stalled="$work/stalled"

# await_stalled_read WHAT: waits until a thread of the program waits on the file system, so
# the checks that follow run while the read stalls.
await_stalled_read() {
  for _ in $(seq 100); do
    cat /proc/"$app_pid"/task/*/wchan 2>/dev/null | grep -q request_wait_answer && return 0
    sleep 0.1
  done
  fail "no thread of the program waits on the file system ($1)"
}

# On the command line: the window appears before the read ends.
mount_stall_fs "$stalled" --stall-read 300
"$ONDRIVEL" "$stalled/song.txt" &
app_pid=$!
win=$(wait_for_window "$CAPTION")
eval "$(xdotool getwindowgeometry --shell "$win")"
await_stalled_read "the file named on the command line"
wait_idle "$win"
exit_leaving_stall "a stalled read of the file named on the command line"

# Picked in the file list (its first row: the mount is a volume, whose root lists no [.] and
# [..]), under a window manager, whose Alt+F4 closes the window.
command -v openbox >/dev/null || { echo "skipped: openbox is missing for the Alt+F4 half"; exit 77; }
openbox --sm-disable >"$work/openbox.log" 2>&1 &
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.1
done
mount_stall_fs "$stalled" --stall-read 300
(cd "$stalled" && exec "$ONDRIVEL") &
app_pid=$!
win=$(wait_for_window "$CAPTION")
for _ in $(seq 100); do
  xprop -id "$win" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '=' && xwininfo -id "$win" | grep -q IsViewable && break
  sleep 0.1
done
wait_idle "$win"
eval "$(xdotool getwindowgeometry --shell "$win")"
xdotool mousemove --window "$win" --sync $((218 + 1 + 30)) $((286 + 1 + 1 + 6)) click 1
await_stalled_read "the file picked in the list"
wait_idle "$win"
# Keys typed meanwhile wait for the read; Alt+F4 does not.
xdotool type --delay 30 abc
xdotool key alt+F4
exit_leaving_stall "Alt+F4 during a stalled read of a file picked in the list" asked
echo "ok: with every read stalled, the window came up and answered, and Exit and Alt+F4 ended the program at once"
