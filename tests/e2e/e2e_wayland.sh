#!/usr/bin/env bash
# The real program on Wayland, natively through Qt's Wayland platform: under a headless weston
# (pixman, so it can take screenshots) with no X display at all, the window opens with the
# tablature named on the command line and the compositor's screenshot shows teal staff lines
# on the view's black; the program writes nothing to standard error, so none of its X-only
# questions (the X server's focus, the window manager's frame) complains there.
source "$(dirname "$0")/xvfb_session.sh"

for tool in weston weston-screenshooter timeout; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is missing (scripts/setup test installs weston)"; exit 77; }
done
plugins=$(find /usr/lib/*/qt6/plugins/platforms -name 'libqwayland-generic.so' 2>/dev/null | head -1)
[ -n "$plugins" ] || { echo "skipped: Qt's Wayland platform is missing (scripts/setup test installs qt6-wayland)"; exit 77; }

unset DISPLAY
export WAYLAND_DISPLAY=ondrivel-test
weston --backend=headless-backend.so --use-pixman --width=1024 --height=768 --socket="$WAYLAND_DISPLAY" \
  --debug --idle-time=0 >"$work/weston.log" 2>&1 &
weston_pid=$!
trap 'kill "$weston_pid" 2>/dev/null || true; cleanup' EXIT
for _ in $(seq 100); do
  [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] && break
  sleep 0.1
done
[ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] || fail "weston did not start: $(tail -5 "$work/weston.log")"

write_tab "$work/song.txt"
QT_QPA_PLATFORM=wayland "$ONDRIVEL" "$work/song.txt" >"$work/out" 2>"$work/err" &
app_pid=$!

# The screenshot, until the teal lines show. The compositor places the window, so the view is
# found as the screen's large black area: the box around the black pixels that remain once
# everything thinner than 21 pixels (text, lines) is opened away. Inside it, the staff lines
# are counted with the fuzz of antialiased text (the window's own blue-green is near their
# teal, so they are not counted outside).
mkdir "$work/shots"
teal=0
box=none
for _ in $(seq 50); do
  kill -0 "$app_pid" 2>/dev/null || fail "the program ended on Wayland: $(head -c 500 "$work/err")"
  rm -f "$work/shots"/*.png
  (cd "$work/shots" && timeout 10 weston-screenshooter >/dev/null 2>&1) || true
  shot=$(ls "$work/shots"/wayland-screenshot-*.png 2>/dev/null | head -1)
  if [ -n "$shot" ]; then
    box=$(/usr/bin/convert "$shot" -alpha off -fuzz 0% -transparent black -alpha extract -negate \
            -morphology Open Square:10 -trim -format '%wx%h%O' info: 2>/dev/null)
    if [[ "$box" =~ ^([0-9]+)x([0-9]+) ]] && [ "${BASH_REMATCH[1]}" -ge 400 ] && [ "${BASH_REMATCH[2]}" -ge 200 ]; then
      /usr/bin/convert "$shot" -crop "$box" +repage "$work/view.png"
      teal=$(count_colour "$work/view.png" 85 166 168 12%)
      [ "$teal" -gt 200 ] && break
    fi
  fi
  sleep 0.2
done
[ -n "$shot" ] || fail "weston-screenshooter took no screenshot: $(tail -5 "$work/weston.log")"
[[ "$box" =~ ^([0-9]+)x([0-9]+) ]] && [ "${BASH_REMATCH[1]}" -ge 400 ] && [ "${BASH_REMATCH[2]}" -ge 200 ] \
  || fail "no black view of at least 400 x 200 on the screen (the black area is $box)"
[ "$teal" -gt 200 ] || fail "no staff lines on the view's black: $teal teal pixels in $box"
kill -0 "$app_pid" 2>/dev/null || fail "the program ended on Wayland: $(head -c 500 "$work/err")"
[ ! -s "$work/err" ] || fail "the program wrote to standard error on Wayland: $(head -c 500 "$work/err")"
kill "$app_pid"
wait "$app_pid" 2>/dev/null || true
app_pid=
echo "ok: on Wayland (weston, no X display) the window shows the tablature: $teal teal pixels on the" \
  "black view at $box; nothing on standard error"
