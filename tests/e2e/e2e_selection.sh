#!/usr/bin/env bash
# The X primary selection of the real program: a mouse drag and a keyboard selection in the
# view put their text there for a middle-click paste elsewhere, with LF line breaks; and a
# select-all of a 100 MB document makes no text until a program asks for it (the peak of
# the program's memory grows only when xclip reads the selection).
source "$(dirname "$0")/xvfb_session.sh"
command -v xclip >/dev/null || { echo "skipped: xclip is missing"; exit 77; }

primary() { timeout 60 xclip -o -selection primary 2>/dev/null; }
peak_kb() { sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$app_pid/status"; }

# ---- A small file: a drag over two lines, then Shift+End on the first.
small="$work/two.txt"
printf 'first line of the file\nsecond line\nthird\n' >"$small"
"$ONDRIVEL" "$small" &
app_pid=$!
win=$(wait_for_window "$CAPTION") || fail "the main window did not come up"
eval "$(xdotool getwindowgeometry --shell "$win")"
# The text starts at 13,12 of the window. From the start of the first line to far right of
# the second (lines are 12 to 19 pixels high, so 22 pixels down lies in the second).
xdotool mousemove --sync $((X + 13)) $((Y + 15)) mousedown 1 mousemove --sync $((X + 300)) $((Y + 12 + 22)) \
  mouseup 1
text=""
for _ in $(seq 50); do
  text=$(primary) && [ -n "$text" ] && break
  sleep 0.1
done
[ "$text" = "$(printf 'first line of the file\nsecond line')" ] || fail "after the drag the primary selection held '$text'"
# A click at the start of the first line, then Shift+End.
xdotool mousemove --sync $((X + 13)) $((Y + 15)) click 1
xdotool key shift+End
for _ in $(seq 50); do
  text=$(primary)
  [ "$text" = "first line of the file" ] && break
  sleep 0.1
done
[ "$text" = "first line of the file" ] || fail "after Shift+End the primary selection held '$text'"
exit_by_button "small file"

# ---- 100 MB: Ctrl+A offers the selection; its 200 MB of text are made when xclip asks.
big="$work/big.txt"
{ yes "$(printf "e|-%.0s" $(seq 13))" || true; } | head -c $((100 * 1024 * 1024)) | head -n -1 >"$big"
"$ONDRIVEL" "$big" &
app_pid=$!
win=$(wait_for_window "$CAPTION") || fail "the main window did not come up with the big file"
eval "$(xdotool getwindowgeometry --shell "$win")"
xdotool mousemove --sync $((X + 100)) $((Y + 100)) click 1
wait_idle "$win"
before=$(peak_kb)
xdotool key ctrl+a
wait_idle "$win"
selected=$(peak_kb)
[ $((selected - before)) -lt $((50 * 1024)) ] ||
  fail "the peak memory grew by $(((selected - before) / 1024)) MB on Ctrl+A: the text was made before anyone asked"
bytes=$(primary | wc -c)
[ "$bytes" -eq "$(stat -c %s "$big")" ] || fail "xclip got $bytes bytes of the selection, not the file's $(stat -c %s "$big")"
asked=$(peak_kb)
[ $((asked - selected)) -gt $((150 * 1024)) ] ||
  fail "the peak memory grew by only $(((asked - selected) / 1024)) MB when the text was asked for"
exit_by_button "big file"
echo "ok: drag and Shift+End set the primary selection; Ctrl+A on 100 MB added $(((selected - before) / 1024)) MB, xclip's request $(((asked - selected) / 1024)) MB for $bytes bytes"
