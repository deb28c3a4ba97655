#!/usr/bin/env bash
# The real program under Xvfb, started in a folder of a few files: a mouse click on the
# tablature's row in the file list shows it in teal, where the welcome text was before;
# typing a name's first letters into the list loads that file.
source "$(dirname "$0")/xvfb_session.sh"

folder="$work/tabs"
mkdir "$folder"
write_tab "$folder/song.txt"
printf 'la la la\nand again, with no staff line\n' >"$folder/words.txt"
printf 'zz\n' >"$folder/zz.txt"

(cd "$folder" && exec "$ONDRIVEL") &
app_pid=$!
win=$(wait_for_window "$CAPTION")
eval "$(xdotool getwindowgeometry --shell "$win")"

# The view fills 588 x 267 pixels at 10,10 of the window; staff lines are teal (85,166,168).
view_colours() {
  crop "$1" $((X + 12)) $((Y + 12)) 584 263 "$work/view.png"
  teal=$(count_colour "$work/view.png" 85 166 168 12%)
  silver=$(count_colour "$work/view.png" 192 192 192 12%)
}

# await_view SHOT TEST: takes screenshots into SHOT until TEST (on $teal and $silver) holds,
# for at most five seconds; the last one stays for the checks that follow.
await_view() {
  for _ in $(seq 50); do
    screenshot "$1"
    view_colours "$1"
    eval "$2" && return 0
    sleep 0.1
  done
  return 0
}

before="$work/before.png"
await_view "$before" '[ "$silver" -gt 20 ]'
[ "$teal" -eq 0 ] || fail "$teal teal pixels in the view before anything was loaded"
[ "$silver" -gt 20 ] || fail "only $silver silver pixels: the welcome text is not shown"

# FileListBox1 fills Panel4 (at 218,286 of the window) but its 1-pixel bevel; its rows,
# 13 to 16 pixels high below a 1-pixel frame, read [.], [..], song.txt, words.txt, zz.txt.
# 35 pixels below the frame lies inside the third row for every such height (from 32 to 38).
xdotool mousemove --sync $((X + 218 + 1 + 30)) $((Y + 286 + 1 + 1 + 35)) click 1
after="$work/after.png"
await_view "$after" '[ "$teal" -gt 200 ]'
[ -n "${ONDRIVEL_SHOT:-}" ] && cp "$after" "$ONDRIVEL_SHOT"
view_colours "$after"
[ "$teal" -gt 200 ] || fail "only $teal teal pixels after the click on song.txt's row"
[ "$silver" -gt 20 ] || fail "only $silver silver pixels: the tablature's first line is missing"
clicked_teal=$teal

# The list has the keyboard focus now: "w" selects and loads words.txt, which has no staff line.
xdotool type --delay 60 w
typed="$work/typed.png"
await_view "$typed" '[ "$teal" -eq 0 ]'
[ "$teal" -eq 0 ] || fail "$teal teal pixels after typing w: words.txt was not loaded"
[ "$silver" -gt 20 ] || fail "only $silver silver pixels after typing w"

kill "$app_pid"
wait "$app_pid" 2>/dev/null || true
app_pid=
echo "ok: no teal before, $clicked_teal teal pixels after the click on song.txt, none after typing w"
