#!/usr/bin/env bash
# The real program under a limit of its address space: a 700 MB file whose document cannot
# fit is picked in the file list, the load runs out of memory, the error box (caption
# "Ondrivel V1.0", stop icon) comes up, the program goes on, and the next loads work.
# std::terminate instead would end the process before any box could show. The box's text
# is told from the insertion error's by its width: "Out of memory." is the shorter text.
# The big file is loaded from the list, once the window is up, and not from the command
# line: a load that fills the address space during start-up leaves the threads Qt starts
# with the window no room, which makes the rest of the run a matter of luck.
source "$(dirname "$0")/xvfb_session.sh"

require_address_limit

folder="$work/files"
mkdir "$folder"
# 7,000,000 lines of 100 bytes. The program runs in well under 600 MB of address space;
# 700 MB holds a part of the document but never its 268 million characters at full
# capacity, which take 800 MB.
{ yes "$(printf "h%.0s" $(seq 99))" || true; } | head -n 7000000 >"$folder/huge.txt"
printf 'after the failure\n' >"$folder/small.txt"
printf 'bin\0ary\n' >"$folder/binary.dat"

(cd "$folder" && exec prlimit --as=$((${ONDRIVEL_AS_LIMIT_MB:-700} * 1024 * 1024)) "$ONDRIVEL") &
app_pid=$!
win=$(wait_for_window "$CAPTION") || fail "the main window did not come up"
eval "$(xdotool getwindowgeometry --shell "$win")"
main_x=$X
main_y=$Y

# box_after KEY: types KEY into the file list (a new search, after the 500 ms pause) and
# prints the id of the error box that comes up. The pause is the list's own rule for when
# typing starts a new search, a span of time and no state to wait for, so it is slept.
box_after() {
  sleep 0.6
  xdotool type --delay 60 "$1"
  wait_for_window "Ondrivel V1.0" || fail "no error box after typing $1"
}

# close_box: Enter closes the box; waits until it has gone.
close_box() {
  xdotool key Return
  for _ in $(seq 50); do
    [ "$(xdotool search --onlyvisible --name "Ondrivel V1.0" 2>/dev/null | while read -r w; do xdotool getwindowname "$w"; done | grep -cx "Ondrivel V1.0")" -eq 0 ] && return
    sleep 0.1
  done
  fail "the error box did not close"
}

# A click into the file list (its first row is [.], which reads nothing), then "h" loads
# huge.txt.
xdotool mousemove --sync $((main_x + 218 + 1 + 30)) $((main_y + 286 + 1 + 1 + 6)) click 1
box=$(box_after h)
kill -0 "$app_pid" 2>/dev/null || fail "the program ended instead of reporting the failure"
eval "$(xdotool getwindowgeometry --shell "$box")"
oom_width=$WIDTH
shot="$work/box.png"
# xwd -root shows a box that has a parent window as black under a bare X server; import
# reads what is really on the screen.
import -window root "$shot"
crop "$shot" "$X" "$Y" "$WIDTH" "$HEIGHT" "$work/box-only.png"
[ -n "${ONDRIVEL_SHOT:-}" ] && cp "$work/box-only.png" "${ONDRIVEL_SHOT%.png}-box.png"
red=$(count_colour "$work/box-only.png" 220 40 40 25%)
[ "$red" -gt 30 ] || fail "only $red red pixels in the box: no stop icon"
close_box
kill -0 "$app_pid" 2>/dev/null || fail "the program ended after the error box"

# The next loads: "b" loads binary.dat, which the view refuses at its NUL; then "s" loads
# small.txt.
box=$(box_after b)
insertion_width=$(xdotool getwindowgeometry --shell "$box" | sed -n 's/^WIDTH=//p')
[ "$oom_width" -lt "$insertion_width" ] ||
  fail "the first box ($oom_width pixels wide) was not the shorter out-of-memory report ($insertion_width for the insertion error)"
close_box
sleep 0.6  # the list's pause before a new search, as in box_after
xdotool type --delay 60 s
X=$main_x
Y=$main_y
after="$work/after.png"
silver=0
for _ in $(seq 50); do
  screenshot "$after"
  crop "$after" $((X + 12)) $((Y + 12)) 584 263 "$work/view.png"
  silver=$(count_colour "$work/view.png" 192 192 192 12%)
  # small.txt's one short line: some silver, far less than a view full of lines.
  [ "$silver" -gt 20 ] && [ "$silver" -lt 2000 ] && break
  sleep 0.1
done
[ -n "${ONDRIVEL_SHOT:-}" ] && cp "$after" "$ONDRIVEL_SHOT"
[ "$silver" -gt 20 ] && [ "$silver" -lt 2000 ] || fail "$silver silver pixels: small.txt was not shown after the failure"

exit_by_button "out of memory"
echo "ok: out-of-memory box ($oom_width pixels wide, stop icon of $red red pixels); insertion error box ($insertion_width wide) next; small.txt loaded after them ($silver silver pixels); exit code 0"
