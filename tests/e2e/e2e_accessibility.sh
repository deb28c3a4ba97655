#!/usr/bin/env bash
# The real program as a screen reader reads it over AT-SPI (python3-pyatspi, on a private
# session bus of dbus-run-session with at-spi2-core's accessibility bus): the drive box's
# name and value, no unnamed object of unknown role, entries of the tree and the list focused
# only while their view has the focus, and the font chooser's named style list.
for tool in dbus-run-session /usr/bin/python3 /usr/libexec/at-spi-bus-launcher; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (scripts/setup test installs it)"; exit 77; }
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null \
  || { echo "SKIP: python3-pyatspi is not installed (scripts/setup test installs it)"; exit 77; }
# A session bus of our own, so no other test's or user's accessibility bus is involved.
if [ -z "${ONDRIVEL_E2E_BUS:-}" ]; then
  ONDRIVEL_E2E_BUS=1 exec dbus-run-session -- bash "$0" "$@" 2> >(grep -v 'fd limit' >&2)
fi
source "$(dirname "$0")/xvfb_session.sh"

folder="$work/tabs"
mkdir "$folder"
write_tab "$folder/song.txt"
cd "$folder"
# Qt asks the bus whether a screen reader runs; here the check itself is the reader.
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$ONDRIVEL" song.txt &
app_pid=$!
win=$(wait_for_window "$CAPTION")
eval "$(xdotool getwindowgeometry --shell "$win")"
wait_idle "$win"
/usr/bin/python3 "$(dirname "$0")/a11y_check.py" tabs || fail "the accessible tree has faults (above)"
exit_by_button "accessibility"
echo "ok: drive box, status bar, focus states of tree and list entries and the style list read back over AT-SPI"
