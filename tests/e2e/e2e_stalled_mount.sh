#!/usr/bin/env bash
# The real program with a FUSE file system mounted whose statfs never answers (300 s): the
# window appears, the drive box drops down and answers, and Exit takes the window away at
# once (the program ends with 0 when the file system is stopped). Then started inside a
# mounted folder whose listing never answers: the window appears all the same, its file
# list empty, and Exit ends it as before.
# The mount lives in a mount namespace of the test's own, so no other program sees it.
source "$(dirname "$0")/own_mounts.sh"
source "$(dirname "$0")/xvfb_session.sh"
require_fuse

folder="$work/tabs"
mkdir "$folder"
write_tab "$folder/song.txt"
mount_stall_fs "$work/stalled" --stall-statfs 300

(cd "$folder" && exec "$ONDRIVEL" song.txt) &
app_pid=$!
win=$(wait_for_window "$CAPTION")
eval "$(xdotool getwindowgeometry --shell "$win")"
wait_idle "$win"

# The drive box (123 x 19 at 2,3 of its panel, the bottom 24 pixels of the file list's
# panel at 218,286 of the window) drops down, reads the volumes again, answers, and goes up.
xdotool mousemove --sync $((X + 218 + 1 + 2 + 60)) $((Y + 286 + 95 + 3 + 9)) click 1
wait_idle "$win"
xdotool key Escape
wait_idle "$win"
exit_leaving_stall "a mount whose statfs never answers"

mount_stall_fs "$work/stalled" --stall-readdir 300
(cd "$work/stalled" && exec "$ONDRIVEL") &
app_pid=$!
win=$(wait_for_window "$CAPTION")
eval "$(xdotool getwindowgeometry --shell "$win")"
wait_idle "$win"
exit_leaving_stall "started in a folder whose listing never answers"
echo "ok: with a mount whose statfs stalls, the window came up, the drive box answered and Exit ended the program; started in a folder whose listing stalls, likewise"
