#!/usr/bin/env bash
# The real program under Xvfb: opens a tablature named on the command line, shows it in
# teal and silver on black, and Exit ends it with code 0.
source "$(dirname "$0")/xvfb_session.sh"

tab="$work/song.txt"
cat >"$tab" <<'TAB'
Intro riff, played twice
e|-----0-----|-----3-----|
B|---1---1---|---0---0---|
G|-2-------2-|-0-------0-|
D|-----------|-----------|
A|-3---------|-----------|
E|-----------|-3---------|
TAB

"$ONDRIVEL" "$tab" &
app_pid=$!
win=$(wait_for_window "Ondrivel v1.0   (C) 2026 Ondrivel developers")
sleep 1
shot="$work/shot.png"
screenshot "$shot"
[ -n "${ONDRIVEL_SHOT:-}" ] && cp "$shot" "$ONDRIVEL_SHOT"

# The view fills 588 x 267 pixels at 10,10 of the window at its design size.
eval "$(xdotool getwindowgeometry --shell "$win")"
crop "$shot" $((X + 12)) $((Y + 12)) 584 263 "$work/view.png"
teal=$(count_colour "$work/view.png" 85 166 168 12%)
silver=$(count_colour "$work/view.png" 192 192 192 12%)
black=$(count_colour "$work/view.png" 0 0 0)
[ "$teal" -gt 200 ] || fail "only $teal teal pixels of staff lines in the view"
[ "$silver" -gt 20 ] || fail "only $silver silver pixels of the caption line in the view"
[ "$black" -gt 100000 ] || fail "only $black black pixels: the view is not black"

# Exit: Button4 sits at 148,74 in the command panel, whose corner is at 347,286 in the window.
xdotool mousemove --sync $((X + 347 + 148 + 37)) $((Y + 286 + 74 + 12)) click 1
for _ in $(seq 100); do
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$app_pid" 2>/dev/null && fail "the program did not end after Exit"
status=0
wait "$app_pid" || status=$?
app_pid=
[ "$status" -eq 0 ] || fail "exit code $status"
echo "ok: window shown, $teal teal, $silver silver and $black black pixels in the view, Exit ended it with 0"
