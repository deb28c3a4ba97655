#!/usr/bin/env bash
# Reload in the real program: a tablature changed by another program after it was shown
# is shown changed after F5 (the staff lines grow from two to six), the file named on the
# command line included.
source "$(dirname "$0")/xvfb_session.sh"

tab="$work/song.txt"
printf 'Verse\ne|---0---|\nB|---1---|\n' >"$tab"
"$ONDRIVEL" "$tab" &
app_pid=$!
win=$(wait_for_window "$CAPTION")
eval "$(xdotool getwindowgeometry --shell "$win")"

teal_height() {
  /usr/bin/convert "$work/view.png" -crop 500x263+0+0 +repage -fuzz 12% -fill black +opaque "rgb(85,166,168)" \
    -fill white -opaque "rgb(85,166,168)" -fuzz 0 -trim -format '%h' info: 2>/dev/null || echo 0
}
shoot_view_until '[ "$(teal_height)" -gt 10 ]'
two=$(teal_height)
[ "$two" -gt 10 ] || fail "the two staff lines do not show ($two pixels of teal)"

write_tab "$tab"   # six staff lines now
xdotool mousemove --sync $((X + 300)) $((Y + 100)) click 1
xdotool key F5
wait_idle "$win"
shoot_view_until '[ "$(teal_height)" -gt $((two * 2)) ]'
six=$(teal_height)
[ "$six" -gt $((two * 2)) ] || fail "after F5 the staff lines are $six pixels high, before $two: the change is not shown"
[ "$(count_colour "$work/view.png" 192 192 192 12%)" -gt 20 ] || fail "after F5 the caption line is not silver"

exit_by_button "reload"
echo "ok: the staff lines $two pixels high, $six after the file changed and F5"
