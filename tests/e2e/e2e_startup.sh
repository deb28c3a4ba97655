#!/usr/bin/env bash
# The real program under Xvfb: opens a tablature named on the command line, shows it in
# teal and silver on black, and Exit ends it with code 0.
source "$(dirname "$0")/xvfb_session.sh"

tab="$work/song.txt"
write_tab "$tab"

"$ONDRIVEL" "$tab" &
app_pid=$!
win=$(wait_for_window "$CAPTION")

# The view fills 588 x 267 pixels at 10,10 of the window at its design size.
eval "$(xdotool getwindowgeometry --shell "$win")"
view_counts() {
  teal=$(count_colour "$work/view.png" 85 166 168 12%)
  silver=$(count_colour "$work/view.png" 192 192 192 12%)
  black=$(count_colour "$work/view.png" 0 0 0)
  [ "$teal" -gt 200 ] && [ "$silver" -gt 20 ] && [ "$black" -gt 100000 ]
}
shoot_view_until view_counts
[ -n "${ONDRIVEL_SHOT:-}" ] && cp "$work/shot.png" "$ONDRIVEL_SHOT"
[ "$teal" -gt 200 ] || fail "only $teal teal pixels of staff lines in the view"
[ "$silver" -gt 20 ] || fail "only $silver silver pixels of the caption line in the view"
[ "$black" -gt 100000 ] || fail "only $black black pixels: the view is not black"

exit_by_button "startup"
echo "ok: window shown, $teal teal, $silver silver and $black black pixels in the view, Exit ended it with 0"
