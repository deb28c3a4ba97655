#!/usr/bin/env bash
# The real program under a limit of its address space, started on a 700 MB file whose
# document cannot fit: the load runs out of memory, the error box (caption "Ondrivel V1.0",
# stop icon) comes up before the main window, the program goes on, and the next loads work.
# std::terminate instead would end the process before any box could show. The box's text
# is told from the insertion error's by its width: "Out of memory." is the shorter text.
source "$(dirname "$0")/xvfb_session.sh"

if ldd "$ONDRIVEL" | grep -q libasan; then
  echo "skipped: AddressSanitizer reserves terabytes of address space, so prlimit --as cannot work"
  exit 77
fi
command -v prlimit >/dev/null || { echo "skipped: prlimit is missing"; exit 77; }

folder="$work/files"
mkdir "$folder"
# 7,000,000 lines of 100 bytes. The program starts in well under 500 MB of address space;
# 700 MB holds a part of the document but never its 268 million characters at full
# capacity, which take 800 MB.
{ yes "$(printf "h%.0s" $(seq 99))" || true; } | head -n 7000000 >"$folder/huge.txt"
printf 'after the failure\n' >"$folder/small.txt"
printf 'bin\0ary\n' >"$folder/binary.dat"

(cd "$folder" && exec prlimit --as=$((${ONDRIVEL_AS_LIMIT_MB:-700} * 1024 * 1024)) "$ONDRIVEL" huge.txt) &
app_pid=$!
box=$(wait_for_window "Ondrivel V1.0") || fail "no error box came up (the process $(kill -0 $app_pid 2>/dev/null && echo runs || echo ended))"
xdotool search --onlyvisible --name Copyright >/dev/null 2>&1 && fail "the main window showed before the error box was closed"
eval "$(xdotool getwindowgeometry --shell "$box")"
oom_width=$WIDTH
shot="$work/box.png"
screenshot "$shot"
crop "$shot" "$X" "$Y" "$WIDTH" "$HEIGHT" "$work/box-only.png"
[ -n "${ONDRIVEL_SHOT:-}" ] && cp "$work/box-only.png" "${ONDRIVEL_SHOT%.png}-box.png"
red=$(count_colour "$work/box-only.png" 220 40 40 25%)
[ "$red" -gt 30 ] || fail "only $red red pixels in the box: no stop icon"
xdotool key Return

win=$(wait_for_window "$CAPTION")
kill -0 "$app_pid" 2>/dev/null || fail "the program ended after the error box"
eval "$(xdotool getwindowgeometry --shell "$win")"

# The next loads: a click into the file list (its first row is [.], which reads nothing),
# then "b" loads binary.dat, which the view refuses at its NUL; after a pause that starts a
# new search, "s" loads small.txt.
xdotool mousemove --sync $((X + 218 + 1 + 30)) $((Y + 286 + 1 + 1 + 6)) click 1
xdotool type --delay 60 b
box=$(wait_for_window "Ondrivel V1.0") || fail "no error box for binary.dat"
insertion_width=$(xdotool getwindowgeometry --shell "$box" | sed -n 's/^WIDTH=//p')
[ "$oom_width" -lt "$insertion_width" ] ||
  fail "the first box ($oom_width pixels wide) was not the shorter out-of-memory report ($insertion_width for the insertion error)"
xdotool key Return
for _ in $(seq 50); do
  [ "$(xdotool search --onlyvisible --name "Ondrivel V1.0" 2>/dev/null | while read -r w; do xdotool getwindowname "$w"; done | grep -cx "Ondrivel V1.0")" -eq 0 ] && break
  sleep 0.1
done
sleep 0.6
xdotool type --delay 60 s
after="$work/after.png"
silver=0
for _ in $(seq 50); do
  screenshot "$after"
  crop "$after" $((X + 12)) $((Y + 12)) 584 263 "$work/view.png"
  silver=$(count_colour "$work/view.png" 192 192 192 12%)
  # small.txt's one short line: some silver, far less than a view full of lines.
  [ "$silver" -gt 20 ] && [ "$silver" -lt 2000 ] && break
  sleep 0.1
done
[ -n "${ONDRIVEL_SHOT:-}" ] && cp "$after" "$ONDRIVEL_SHOT"
[ "$silver" -gt 20 ] && [ "$silver" -lt 2000 ] || fail "$silver silver pixels: small.txt was not shown after the failure"

exit_by_button "out of memory"
echo "ok: out-of-memory box ($oom_width pixels wide, stop icon of $red red pixels) before the main window; insertion error box ($insertion_width wide) next; small.txt loaded after them ($silver silver pixels); exit code 0"
