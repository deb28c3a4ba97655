#!/usr/bin/env bash
# Zoom in the real program: Ctrl+= and Ctrl+Plus make the staff lines taller and keep their
# colour, Ctrl+0 brings back the starting size, Ctrl+Minus and Ctrl+wheel step too.
source "$(dirname "$0")/xvfb_session.sh"

tab="$work/song.txt"
write_tab "$tab"
"$ONDRIVEL" "$tab" &
app_pid=$!
win=$(wait_for_window "$CAPTION")
eval "$(xdotool getwindowgeometry --shell "$win")"

# The height of the box around the staff lines' teal pixels in the view (0 without any).
teal_height() {
  /usr/bin/convert "$work/view.png" -fuzz 12% -fill black +opaque "rgb(85,166,168)" -fill white -opaque "rgb(85,166,168)" \
    -fuzz 0 -trim -format '%h' info: 2>/dev/null || echo 0
}
teal_count() { count_colour "$work/view.png" 85 166 168 12%; }
# measure: waits for the view to settle on a teal box other than $1, then sets height.
measure() {
  local previous=$1
  shoot_view_until '[ "$(teal_height)" -gt 1 ] && [ "$(teal_height)" != "$previous" ]'
  height=$(teal_height)
}

measure 0
normal=$height
[ "$normal" -gt 40 ] || fail "the six staff lines are only $normal pixels high at the start"

xdotool mousemove --sync $((X + 300)) $((Y + 150)) click 1
xdotool key ctrl+equal ctrl+equal ctrl+plus ctrl+equal   # 10 -> 11 -> 12 -> 14 -> 16 points
wait_idle "$win"
measure "$normal"
large=$height
[ "$large" -gt $((normal * 14 / 10)) ] || fail "after four steps up the staff lines are $large pixels high, at first $normal"
[ "$(teal_count)" -gt 200 ] || fail "the staff lines lost their colour in the zoom"

xdotool key ctrl+minus
wait_idle "$win"
measure "$large"
smaller=$height
[ "$smaller" -lt "$large" ] && [ "$smaller" -gt "$normal" ] ||
  fail "Ctrl+Minus gave $smaller pixels, between $normal and $large expected"

xdotool key ctrl+0
wait_idle "$win"
measure "$smaller"
[ "$height" -eq "$normal" ] || fail "Ctrl+0 gave $height pixels, at the start $normal"

# Ctrl with the wheel turned up over the view: one step larger.
xdotool keydown ctrl click 4 keyup ctrl
wait_idle "$win"
measure "$normal"
[ "$height" -gt "$normal" ] || fail "Ctrl+wheel up gave $height pixels, at the start $normal"
[ "$(teal_count)" -gt 200 ] || fail "the staff lines lost their colour in the wheel's zoom"

exit_by_button "zoom"
echo "ok: staff lines $normal px high, $large after four steps, $smaller after Ctrl+Minus, back after Ctrl+0, larger by the wheel"
