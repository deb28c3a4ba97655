#!/usr/bin/env bash
# The real program's --help and --version: the text on standard output and exit code 0,
# with no display at all (so no window can have been opened); and a file named --help in
# the current folder is opened instead, as any other file named on the command line.
source "$(dirname "$0")/xvfb_session.sh"
version=${ONDRIVEL_VERSION:?the version the program reports}

cd "$work"
status=0
out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$ONDRIVEL" --version 2>"$work/err") || status=$?
[ "$status" -eq 0 ] || fail "--version ended with $status: $(cat "$work/err")"
[ "$out" = "ondrivel $version" ] || fail "--version printed '$out'"
[ ! -s "$work/err" ] || fail "--version wrote to standard error: $(cat "$work/err")"

out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$ONDRIVEL" --help 2>"$work/err") || status=$?
[ "$status" -eq 0 ] || fail "--help ended with $status: $(cat "$work/err")"
for text in "Usage: ondrivel [FILE]" "read-only viewer" "Ctrl+F" "F3" "Search Text" "man ondrivel"; do
  grep -qF -- "$text" <<<"$out" || fail "--help does not say '$text': $out"
done
[ ! -s "$work/err" ] || fail "--help wrote to standard error: $(cat "$work/err")"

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
echo "ok: --version and --help print and end with 0 without a display; a file named --help is opened; Qt's options name files; a typed trailing blank is dropped"
