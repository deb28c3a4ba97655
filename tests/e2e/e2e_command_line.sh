#!/usr/bin/env bash
# The real program's --help (-h) and --version: the text on standard output and exit code 0,
# with no display at all (so no window can have been opened); a file named --help or -h in
# the current folder is opened instead, as any other file named on the command line. Without
# a display that can be reached the program says so in one line and ends with 1. Qt's own
# options are words of the file name, a typed trailing blank no file has is dropped, and
# QT_QPA_PLATFORM still chooses Qt's platform.
source "$(dirname "$0")/xvfb_session.sh"
version=${ONDRIVEL_VERSION:?the version the program reports}

cd "$work"
status=0
out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$ONDRIVEL" --version 2>"$work/err") || status=$?
[ "$status" -eq 0 ] || fail "--version ended with $status: $(cat "$work/err")"
[ "$out" = "ondrivel $version" ] || fail "--version printed '$out'"
[ ! -s "$work/err" ] || fail "--version wrote to standard error: $(cat "$work/err")"

for option in --help -h; do
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$ONDRIVEL" "$option" 2>"$work/err") || status=$?
  [ "$status" -eq 0 ] || fail "$option ended with $status: $(cat "$work/err")"
  for text in "Usage: ondrivel [FILE]" "read-only viewer" "Ctrl+F" "F3" "Search Text" "man ondrivel"; do
    grep -qF -- "$text" <<<"$out" || fail "$option does not say '$text': $out"
  done
  [ ! -s "$work/err" ] || fail "$option wrote to standard error: $(cat "$work/err")"
done

# No display to be reached: none named, an X display nobody serves, a Wayland socket that is
# not there or that a compositor left behind, a platform asked for whose display is missing.
python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' "$XDG_RUNTIME_DIR/left-behind"
write_tab "$work/song.txt"
expected="ondrivel: cannot open a display (DISPLAY or WAYLAND_DISPLAY)"
while IFS='|' read -r what settings; do
  read -r -a assignments <<<"$settings"
  status=0
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "${assignments[@]}" "$ONDRIVEL" song.txt 2>"$work/err") \
    || status=$?
  [ "$status" -eq 1 ] || fail "without a display ($what) the program ended with $status: $(head -c 300 "$work/err")"
  [ "$(cat "$work/err")" = "$expected" ] || fail "without a display ($what) it said: $(head -c 300 "$work/err")"
  [ -z "$out" ] || fail "without a display ($what) it wrote to standard output: $out"
done <<'CASES'
nothing set|
an X display nobody serves|DISPLAY=:7773
a missing Wayland socket|WAYLAND_DISPLAY=nowhere
a Wayland socket left behind|WAYLAND_DISPLAY=left-behind
xcb asked for, no X display|QT_QPA_PLATFORM=xcb WAYLAND_DISPLAY=left-behind
CASES
# The check is the program's, not Qt's: its own platforms without a screen start as before
# (here killed by timeout after two seconds, status 124).
status=0
env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen timeout 2 "$ONDRIVEL" song.txt >/dev/null 2>"$work/err" \
  || status=$?
[ "$status" -eq 124 ] || fail "offscreen without a display ended with $status: $(head -c 300 "$work/err")"

# A file named --help is a file like any other: the window opens with it.
write_tab "$work/--help"
"$ONDRIVEL" --help >"$work/out" 2>&1 &
app_pid=$!
win=$(wait_for_window "$CAPTION")
eval "$(xdotool getwindowgeometry --shell "$win")"
shoot_view_until 'teal=$(count_colour "$work/view.png" 85 166 168 12%); [ "$teal" -gt 200 ]'
[ "$teal" -gt 200 ] || fail "the file named --help is not shown: only $teal teal pixels"
grep -q "Usage:" "$work/out" && fail "the usage text was printed although a file named --help is here"
exit_by_button "file named --help"

# Qt's own options are words of the file name like any other: Qt sees none of them. Each
# row names a file by those words, joined with one blank, and the window opens with it in
# the view and laid out left to right (Exit is clicked where it stands in that layout).
for row in "-reverse" "-style song.txt" "-platform song.txt" "-stylesheet song.txt" \
           "-platformpluginpath song.txt"; do
  write_tab "$work/$row"
  read -r -a words <<<"$row"
  "$ONDRIVEL" "${words[@]}" >"$work/out" 2>&1 &
  app_pid=$!
  win=$(wait_for_window "$CAPTION") || fail "ondrivel $row: no main window: $(cat "$work/out")"
  eval "$(xdotool getwindowgeometry --shell "$win")"
  shoot_view_until 'teal=$(count_colour "$work/view.png" 85 166 168 12%); [ "$teal" -gt 200 ]'
  [ "$teal" -gt 200 ] || fail "ondrivel $row: the file '$row' is not shown: only $teal teal pixels"
  exit_by_button "ondrivel $row"
  rm -f "$work/$row"
done

# A blank typed at the end of the name, when no file has it: the file without it opens.
write_tab "$work/song.txt"
"$ONDRIVEL" "song.txt " >"$work/out" 2>&1 &
app_pid=$!
win=$(wait_for_window "$CAPTION")
eval "$(xdotool getwindowgeometry --shell "$win")"
shoot_view_until 'teal=$(count_colour "$work/view.png" 85 166 168 12%); [ "$teal" -gt 200 ]'
[ "$teal" -gt 200 ] || fail "ondrivel 'song.txt ': song.txt is not shown: only $teal teal pixels"
exit_by_button "ondrivel 'song.txt '"

# Qt's configuration still comes from the environment: a platform named there is the one
# Qt looks for.
status=0
(ulimit -c 0; QT_QPA_PLATFORM=no-such-platform "$ONDRIVEL" >"$work/out" 2>&1) || status=$?
[ "$status" -ne 0 ] || fail "the program ran on the platform no-such-platform"
grep -q "no-such-platform" "$work/out" || fail "QT_QPA_PLATFORM was not read: $(cat "$work/out")"

# A file named -h is opened too, as the file named --help is.
write_tab "$work/-h"
"$ONDRIVEL" -h >"$work/out" 2>&1 &
app_pid=$!
win=$(wait_for_window "$CAPTION")
eval "$(xdotool getwindowgeometry --shell "$win")"
shoot_view_until 'teal=$(count_colour "$work/view.png" 85 166 168 12%); [ "$teal" -gt 200 ]'
[ "$teal" -gt 200 ] || fail "the file named -h is not shown: only $teal teal pixels"
grep -q "Usage:" "$work/out" && fail "the usage text was printed although a file named -h is here"
exit_by_button "file named -h"
echo "ok: --version, --help and -h print and end with 0 without a display; files named --help and -h are opened;" \
  "without a display the program says so and ends with 1; Qt's options name files; a typed trailing blank is dropped"
