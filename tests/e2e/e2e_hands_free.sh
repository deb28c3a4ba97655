#!/usr/bin/env bash
# Hands-free scrolling in the real program: Ctrl+Space starts it, the text moves up a few
# pixels at a time (never a whole line at once at the slowest speed), Ctrl+Shift+Down makes
# it faster, Esc stops it where it is; a note shows in the view's corner. The screen saver is
# held off over the session bus while it runs: a stand-in service on a private bus hears
# one Inhibit and one UnInhibit, and another pair for a start by middle click ended by the
# program's end. Where the session bus is missing it scrolls all the same.
for tool in dbus-run-session /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (scripts/setup test installs it)"; exit 77; }
done
/usr/bin/python3 -c 'from gi.repository import Gio' 2>/dev/null \
  || { echo "SKIP: python3-gi is not installed (scripts/setup test installs it)"; exit 77; }
if [ -z "${ONDRIVEL_E2E_BUS:-}" ]; then
  ONDRIVEL_E2E_BUS=1 exec dbus-run-session -- bash "$0" "$@" 2> >(grep -v 'fd limit' >&2)
fi
source "$(dirname "$0")/xvfb_session.sh"

calls="$work/screensaver.log"
: >"$calls"
/usr/bin/python3 "$(dirname "$0")/fake_screen_saver.py" "$calls" >"$work/service.out" &
service_pid=$!
trap 'kill "$service_pid" 2>/dev/null || true; cleanup' EXIT
for _ in $(seq 100); do
  grep -q ready "$work/service.out" && break
  sleep 0.1
done
grep -q ready "$work/service.out" || fail "the stand-in screen-saver service did not start"

# Ten lines of text, then staff lines: the top of the teal shows how far the text has moved.
song="$work/song.txt"
{
  for i in $(seq 10); do echo "verse line $i"; done
  for i in $(seq 300); do echo "e|--$i--|-----|"; done
} >"$song"

# The top row of the teal pixels in the view left of its scroll bar, from a screenshot taken
# now (the box around them, "WxH+X+Y"); one pipeline, as the loops below sample it often.
teal_top() {
  local box
  box=$(xwd -root -silent | /usr/bin/convert xwd:- -crop "500x263+$((X + 12))+$((Y + 12))" +repage -fuzz 12% \
    -fill black +opaque "rgb(85,166,168)" -fill white -opaque "rgb(85,166,168)" -fuzz 0 -format '%@' info: \
    2>/dev/null) || box=+-1
  echo "${box##*+}"
}
count_calls() { grep -c "^$1" "$calls" || true; }
wait_calls() {  # wait_calls WHAT COUNT
  for _ in $(seq 100); do
    [ "$(count_calls "$1")" -ge "$2" ] && return 0
    sleep 0.1
  done
  return 0
}

"$ONDRIVEL" "$song" &
app_pid=$!
win=$(wait_for_window "$CAPTION")
eval "$(xdotool getwindowgeometry --shell "$win")"
for _ in $(seq 100); do
  top0=$(teal_top)
  [ "$top0" -gt 100 ] && break
  sleep 0.1
done
[ "$top0" -gt 100 ] || fail "the staff lines start at $top0 in the view, below the ten verse lines expected"

xdotool mousemove --sync $((X + 300)) $((Y + 40)) click 1
xdotool key ctrl+space
wait_idle "$win"
screenshot "$work/shot.png"
crop "$work/shot.png" $((X + 12)) $((Y + 12)) 584 263 "$work/view.png"
note=$(count_colour "$work/view.png" 255 255 220 3%)
[ "$note" -gt 300 ] || fail "no note in the view's corner after Ctrl+Space ($note pixels of its colour)"
# The first move seen is a few pixels: the slowest speed moves about 4 pixels a second.
top=$top0
for _ in $(seq 200); do
  top=$(teal_top)
  [ "$top" -lt "$top0" ] && break
done
first=$((top0 - top))
[ "$first" -ge 1 ] && [ "$first" -lt 8 ] || fail "at the slowest speed the first move seen was $first pixels"

for _ in $(seq 7); do xdotool key ctrl+shift+Down; done
for _ in $(seq 100); do
  [ "$(teal_top)" -lt $((top - 48)) ] && break
done
[ "$(teal_top)" -lt $((top - 48)) ] || fail "at the fastest speed the text did not move on (teal at $(teal_top))"

xdotool key Escape
wait_idle "$win"
stopped=$(teal_top)
sleep 1
[ "$(teal_top)" -eq "$stopped" ] || fail "the text moved on after Esc: teal at $stopped, then $(teal_top)"
[ "$stopped" -lt "$top0" ] || fail "after Esc the text is back at the start"
wait_calls UnInhibit 1
[ "$(count_calls Inhibit)" -eq 1 ] && [ "$(count_calls UnInhibit)" -eq 1 ] ||
  fail "the screen saver heard: $(tr '\n' '/' <"$calls")"
grep -q '^Inhibit Ondrivel .* -> 1$' "$calls" && grep -q '^UnInhibit 1$' "$calls" ||
  fail "the screen saver heard: $(tr '\n' '/' <"$calls")"

# A middle click starts it again; the program's end releases the screen saver.
xdotool mousemove --sync $((X + 300)) $((Y + 40)) click 2
wait_calls Inhibit 2
[ "$(count_calls Inhibit)" -eq 2 ] || fail "a middle click did not start the scrolling: $(tr '\n' '/' <"$calls")"
exit_by_button "hands-free scrolling"
wait_calls UnInhibit 2
grep -q '^UnInhibit 2$' "$calls" || fail "the program's end did not release the screen saver: $(tr '\n' '/' <"$calls")"

# Without a session bus: it scrolls, and nothing reaches any bus. The address names a
# socket that is not there: with none at all, Qt's accessibility bridge would have libdbus
# start a bus of its own (autolaunch), which this test is not about.
DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" "$ONDRIVEL" "$song" &
app_pid=$!
win=$(wait_for_window "$CAPTION")
for _ in $(seq 100); do
  [ "$(teal_top)" -gt 100 ] && break
  sleep 0.1
done
xdotool mousemove --sync $((X + 300)) $((Y + 40)) click 1
for _ in $(seq 7); do xdotool key ctrl+shift+Down; done
for _ in $(seq 100); do
  [ "$(teal_top)" -lt $((top0 - 16)) ] && break
  sleep 0.1
done
[ "$(teal_top)" -lt $((top0 - 16)) ] || fail "without a session bus the text did not move (teal at $(teal_top))"
exit_by_button "hands-free scrolling without a bus"
[ "$(count_calls Inhibit)" -eq 2 ] || fail "a program without a bus reached the screen saver: $(tr '\n' '/' <"$calls")"
kill "$service_pid" 2>/dev/null || true

echo "ok: first move $first px, moved from $top0 to $stopped and stopped by Esc; the screen saver heard $(tr '\n' '/' <"$calls")"
