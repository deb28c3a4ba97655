#!/usr/bin/env bash
# The next song in the real program: with a file from the command line shown (nothing
# selected in the list), Alt+Down loads the next file of its folder, Alt+Up the one before
# (the folders above the first file are passed over, at the ends nothing happens); status
# panel 0 names each, read over AT-SPI as a screen reader reads it. The keyboard focus
# stays in the view.
for tool in dbus-run-session /usr/bin/python3 /usr/libexec/at-spi-bus-launcher; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (scripts/setup test installs it)"; exit 77; }
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null \
  || { echo "SKIP: python3-pyatspi is not installed (scripts/setup test installs it)"; exit 77; }
if [ -z "${ONDRIVEL_E2E_BUS:-}" ]; then
  ONDRIVEL_E2E_BUS=1 exec dbus-run-session -- bash "$0" "$@" 2> >(grep -v 'fd limit' >&2)
fi
source "$(dirname "$0")/xvfb_session.sh"

folder="$work/songs"
mkdir -p "$folder/[b] folder"
printf 'first song\n' >"$folder/a.txt"
printf 'second song\n' >"$folder/c.txt"
printf 'third song\n' >"$folder/d.txt"
cd "$folder"
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$ONDRIVEL" a.txt &
app_pid=$!
win=$(wait_for_window "$CAPTION")
eval "$(xdotool getwindowgeometry --shell "$win")"
xdotool mousemove --sync $((X + 300)) $((Y + 100)) click 1
wait_idle "$win"

status() { /usr/bin/python3 "$(dirname "$0")/status_text.py"; }
# expect_status KEY WANTED: presses KEY and waits for panel 0 to read WANTED.
expect_status() {
  xdotool key "$1"
  wait_idle "$win"
  local shown=""
  for _ in $(seq 30); do
    shown=$(status)
    [ "$shown" = "$2" ] && return 0
    sleep 0.1
  done
  fail "after $1 the status bar reads '$shown', not '$2'"
}
[ "$(status)" = "a.txt " ] || fail "at the start the status bar reads '$(status)'"
expect_status alt+Down "$folder/c.txt"
expect_status alt+Down "$folder/d.txt"
expect_status alt+Down "$folder/d.txt"   # the last file: nothing happens
expect_status alt+Up "$folder/c.txt"
expect_status alt+Up "$folder/a.txt"
expect_status alt+Up "$folder/a.txt"     # above it only folders, which are passed over
# The keys left the focus in the view: Ctrl+A there selects the text shown, which goes to
# the primary selection.
if command -v xclip >/dev/null; then
  xdotool key ctrl+a
  wait_idle "$win"
  selected=$(timeout 10 xclip -o -selection primary 2>/dev/null || true)
  [ "$selected" = "first song" ] || fail "Ctrl+A after the walk selected '$selected': the focus left the view"
fi
exit_by_button "next song"
echo "ok: Alt+Down and Alt+Up walked a.txt, c.txt, d.txt and back, the folders passed over"
