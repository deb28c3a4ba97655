#!/usr/bin/env bash
# The real program started on files that are not plain text files: a FIFO with no writer
# and /dev/zero each open the window at once with an empty view (a file that cannot be
# opened) and no box; a name that is not valid UTF-8 reaches the loader as its exact bytes.
source "$(dirname "$0")/xvfb_session.sh"

mkfifo "$work/fifo"
printf 'a Latin-1 name\nwith two lines\n' >"$work/caf"$'\xe9'".txt"

# run_on FILE: starts the program on FILE, waits for its window, checks that no box came
# up, counts the silver pixels of its view into $silver once the view is painted (black),
# and ends it with Exit (exit code 0).
run_on() {
  "$ONDRIVEL" "$1" &
  app_pid=$!
  local win
  win=$(wait_for_window "$CAPTION") ||
    fail "no window for $1: the program hangs or ended"
  eval "$(xdotool getwindowgeometry --shell "$win")"
  wait_idle "$win"
  for w in $(xdotool search --onlyvisible --name "Ondrivel V1.0" 2>/dev/null); do
    [ "$(xdotool getwindowname "$w")" = "Ondrivel V1.0" ] && fail "a box came up for $1"
  done
  shoot_view_until '[ "$(count_colour "$work/view.png" 0 0 0 12%)" -gt 100000 ]'
  silver=$(count_colour "$work/view.png" 192 192 192 12%)
  exit_by_button "$1"
}

run_on "$work/fifo"
[ "$silver" -lt 5 ] || fail "$silver silver pixels for the FIFO: the view is not empty"
run_on /dev/zero
[ "$silver" -lt 5 ] || fail "$silver silver pixels for /dev/zero: the view is not empty"
run_on "$work/caf"$'\xe9'".txt"
[ "$silver" -gt 50 ] || fail "only $silver silver pixels: the file with the Latin-1 name was not shown"
echo "ok: FIFO and /dev/zero show an empty view at once, the Latin-1 name opens ($silver silver pixels)"
