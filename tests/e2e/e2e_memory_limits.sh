#!/usr/bin/env bash
# The real program under limits of its address space from 400 MB to 1.2 GB, a 100 MB
# tablature named on the command line: every run either shows the file or reports "Out of
# memory." in the error box, and the window then still answers: Exit ends it with code 0.
# A window left dead (painting that waits for a thread that could not be created) fails the
# run at Exit. Prints the table of limit and outcome. (Below 400 MB the file stops fitting
# near 300 MB, where the window's own painting may find no room; the failure's way is run
# by e2e_out_of_memory.)
source "$(dirname "$0")/xvfb_session.sh"

require_address_limit

big="$work/tab100m.txt"
{ yes "e|-----0-----|-----3-----|--2--|-----" || true; } | head -c $((100 * 1024 * 1024)) >"$big"

# window_named NAME: the id of a window whose name is exactly NAME, or nothing.
window_named() {
  local id
  for id in $(xdotool search --name "${1%% *}" 2>/dev/null); do
    [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$1" ] && { echo "$id"; return 0; }
  done
  return 0
}

# The width of the box of the insertion error, from a file with a NUL and no limit.
printf 'bin\0ary\n' >"$work/binary.dat"
"$ONDRIVEL" "$work/binary.dat" &
app_pid=$!
box=$(wait_for_window "Ondrivel V1.0") || fail "no error box for the binary file"
wait_idle "$box"
insertion_width=$(xdotool getwindowgeometry --shell "$box" | sed -n 's/^WIDTH=//p')
xdotool key Return
win=$(wait_for_window "$CAPTION") || fail "the main window did not come up after the insertion error"
eval "$(xdotool getwindowgeometry --shell "$win")"
xdotool mousemove --sync 1 1
exit_by_button "insertion error"

table=""
oom_width=""
# start_limited LIMIT: starts the program under the limit, its errors kept apart.
start_limited() {
  prlimit --as=$(($1 * 1024 * 1024)) "$ONDRIVEL" "$big" 2>"$work/errors" &
  app_pid=$!
}

for limit in 400 500 600 700 800 900 1000 1100 1200; do
  start_limited "$limit"
  retried=""
  outcome=""
  for _ in $(seq 300); do
    if ! kill -0 "$app_pid" 2>/dev/null; then
      # Now and then, on a loaded machine, Qt's X connection fails before the program runs
      # any code of its own (Qt then aborts: "could not connect to display"); that start is
      # tried once more. Any other end of the program fails the test.
      if [ -z "$retried" ] && grep -q "could not connect to display" "$work/errors"; then
        echo "$limit MB: Qt could not connect to the display; started again"
        retried=yes
        start_limited "$limit"
        continue
      fi
      cat "$work/errors" >&2
      fail "$limit MB: the program ended"
    fi
    box=$(window_named "Ondrivel V1.0")
    if [ -n "$box" ]; then
      # The box's text is told by its width, as the box sizes itself to it: "Out of memory."
      # is shorter than the insertion error, and every such box is as wide as the first.
      wait_idle "$box"
      width=$(xdotool getwindowgeometry --shell "$box" | sed -n 's/^WIDTH=//p')
      [ "$width" -lt "$insertion_width" ] ||
        fail "$limit MB: an error box $width pixels wide, not the shorter out-of-memory report"
      [ -z "$oom_width" ] || [ "$width" -eq "$oom_width" ] ||
        fail "$limit MB: an error box $width pixels wide, other than the first report's $oom_width"
      oom_width=$width
      xdotool key Return
      outcome="Out of memory."
      break
    fi
    [ -n "$(window_named "$CAPTION")" ] && { outcome="shown"; break; }
    sleep 0.1
  done
  [ -n "$outcome" ] || fail "$limit MB: neither the window nor an error box came up"
  win=$(wait_for_window "$CAPTION") || fail "$limit MB: the main window did not come up"
  eval "$(xdotool getwindowgeometry --shell "$win")"
  if [ "$outcome" = shown ]; then
    teal=0
    for _ in $(seq 50); do
      screenshot "$work/shot.png"
      crop "$work/shot.png" $((X + 12)) $((Y + 12)) 584 263 "$work/view.png"
      teal=$(count_colour "$work/view.png" 85 166 168 12%)
      [ "$teal" -gt 1000 ] && break
      sleep 0.1
    done
    [ "$teal" -gt 1000 ] || fail "$limit MB: the load succeeded but the view shows only $teal teal pixels"
  fi
  # Away from Exit first: a --sync move to where the pointer already is waits in vain.
  xdotool mousemove --sync 1 1
  exit_by_button "$limit MB, $outcome"
  table+="$limit MB -> $outcome, Exit 0"$'\n'
done
printf '%s' "$table"
echo "ok: every limit showed the file or reported the failure, and Exit ended the program with 0"
