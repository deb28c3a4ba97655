#!/usr/bin/env bash
# The input monkey: random clicks, drags and keys over the real program's main window and
# whatever windows of it are up (message boxes, the find and font dialogs, the About box),
# for ONDRIVEL_MONKEY_SECONDS (default 60). The actions come from bash's RANDOM seeded with
# ONDRIVEL_MONKEY_SEED (default: from the clock; printed), so a run is replayed by giving its
# seed. It fails on a sanitizer report, on a hang (no answer to a ping for 10 s) and on a
# non-zero exit; an Exit the monkey clicks itself ends the program with 0 and it is started
# again. The program runs in a folder of small files of its own; "*" in the tree is never
# typed, as it reads every folder of the file system, which holds the window by design.
source "$(dirname "$0")/xvfb_session.sh"
PING=${ONDRIVEL_PING:?path of the x_ping probe}
seconds=${ONDRIVEL_MONKEY_SECONDS:-60}
seed=${ONDRIVEL_MONKEY_SEED:-$(( $(date +%s) % 1000000 ))}
echo "monkey seed $seed, $seconds s (replay: ONDRIVEL_MONKEY_SEED=$seed)"
RANDOM=$seed

folder="$work/files"
mkdir -p "$folder/sub/deeper"
write_tab "$folder/tab.txt"
for i in $(seq 40); do write_tab /dev/stdout; done >"$folder/long tab.txt"
printf 'plain words and 123 numbers\r\nsecond line\r\n' >"$folder/words.txt"
printf 'bin\0ary\n' >"$folder/binary.dat"
printf 'caf\xe9 \xe2\x80\xae mixed\n' >"$folder/caf$(printf '\xe9').txt"
: >"$folder/empty.txt"
write_tab "$folder/sub/inner.txt"
log="$work/program.log"

starts=0
start_program() {
  (cd "$folder" && exec "$ONDRIVEL" "$@") >>"$log" 2>&1 &
  app_pid=$!
  starts=$((starts + 1))
  win=$(wait_for_window "$CAPTION") || fail "seed $seed: the main window did not come up"
}

check_log() {
  if grep -qE "ERROR: AddressSanitizer|runtime error:|ERROR: LeakSanitizer|SUMMARY: (Address|Undefined|Leak)Sanitizer" "$log"; then
    sed -n '1,80p' "$log" >&2
    fail "seed $seed: a sanitizer report after $actions actions (last: $last)"
  fi
}

# The program ended by itself: with 0 when the monkey clicked Exit, else a failure.
ended() {
  local status=0
  wait "$app_pid" || status=$?
  app_pid=
  check_log
  [ "$status" -eq 0 ] || { tail -n 40 "$log" >&2; fail "seed $seed: exit code $status after $actions actions (last: $last)"; }
}

windows() { xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null || true; }

keys=(Tab shift+Tab Return Escape space Up Down Left Right Prior Next Home End BackSpace Delete
      ctrl+a ctrl+c shift+Down shift+End shift+Right ctrl+Home ctrl+End plus minus F1 alt+f
      a b c d e f s t w 1 2 3 0 bar)
# Places of the main window's controls (window coordinates): the view, the tree, the list,
# the drive box, the buttons, the radio buttons. Not Exit: the clicks anywhere find it often
# enough, and every Exit costs a start.
spots=("300 130" "100 330" "270 300" "270 386" "384 298" "458 298" "532 298" "458 322" "532 322"
       "370 358" "370 374")

start_program "$folder/tab.txt"
actions=0
last="start"
end=$((SECONDS + seconds))
while [ "$SECONDS" -lt "$end" ]; do
  kill -0 "$app_pid" 2>/dev/null || { ended; start_program; continue; }
  mapfile -t ids < <(windows)
  [ "${#ids[@]}" -gt 0 ] || { sleep 0.1; continue; }
  target=${ids[$((RANDOM % ${#ids[@]}))]}
  eval "$(xdotool getwindowgeometry --shell "$target" 2>/dev/null || echo X=0 Y=0 WIDTH=1 HEIGHT=1)"
  choice=$((RANDOM % 100))
  if [ "$choice" -lt 25 ]; then
    spot=(${spots[$((RANDOM % ${#spots[@]}))]})
    eval "$(xdotool getwindowgeometry --shell "$win" 2>/dev/null || echo X=0 Y=0)"
    last="click at ${spot[0]},${spot[1]} of the main window"
    xdotool mousemove $((X + spot[0])) $((Y + spot[1])) click 1
  elif [ "$choice" -lt 50 ]; then
    x=$((X + RANDOM % WIDTH)); y=$((Y + RANDOM % HEIGHT)); button=$((RANDOM % 10 < 8 ? 1 : RANDOM % 2 + 2))
    repeat=$((RANDOM % 5 == 0 ? 2 : 1))
    last="click $button x$repeat at $x,$y"
    xdotool mousemove "$x" "$y" click --repeat "$repeat" "$button"
  elif [ "$choice" -lt 58 ]; then
    x=$((X + RANDOM % WIDTH)); y=$((Y + RANDOM % HEIGHT))
    x2=$((X + RANDOM % WIDTH)); y2=$((Y + RANDOM % HEIGHT))
    last="drag $x,$y to $x2,$y2"
    xdotool mousemove "$x" "$y" mousedown 1 mousemove "$x2" "$y2" mouseup 1
  elif [ "$choice" -lt 92 ]; then
    key=${keys[$((RANDOM % ${#keys[@]}))]}
    last="key $key"
    xdotool key "$key"
  else
    word=$(printf '%s' "tab|e-3" | cut -c1-$((RANDOM % 7 + 1)))
    last="type $word"
    xdotool type --delay 20 "$word"
  fi
  actions=$((actions + 1))
  if [ $((actions % 5)) -eq 0 ] && kill -0 "$app_pid" 2>/dev/null && ! "$PING" "$win" 10000; then
    # No answer: the program may be ending after an Exit the monkey clicked; give it the
    # time to end, else it hangs.
    for _ in $(seq 100); do
      kill -0 "$app_pid" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$app_pid" 2>/dev/null; then
      command -v gdb >/dev/null && gdb -batch -p "$app_pid" -ex "thread apply all bt 30" 2>/dev/null | grep -E "^(#|Thread)" >&2
      tail -n 20 "$log" >&2
      fail "seed $seed: no answer to a ping for 10 s after $actions actions (last: $last)"
    fi
    ended
    start_program
    continue
  fi
  check_log
done

# The end: every box closed, then the main window asked to close, as its Exit button does
# (the monkey's drags of the splitters may have moved the button).
# Without a window manager the keys go to the window under the pointer, and a window that a
# modal box blocks drops them: each window is raised and pointed at before its Escape, so the
# modal one among them gets its own.
for _ in $(seq 20); do
  kill -0 "$app_pid" 2>/dev/null || break
  for box in $(windows); do
    eval "$(xdotool getwindowgeometry --shell "$box" 2>/dev/null || echo X=0 Y=0 WIDTH=2 HEIGHT=2)"
    xdotool windowraise "$box" mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) key Escape 2>/dev/null || true
  done
  "$PING" "$win" 10000 || true  # the Escape handled (a box closed) before the close is asked
  "$PING" --close "$win"
  for _ in $(seq 10); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
done
if kill -0 "$app_pid" 2>/dev/null; then
  [ -n "${ONDRIVEL_SHOT:-}" ] && screenshot "$ONDRIVEL_SHOT"
  fail "seed $seed: the program did not end at Exit after the run; its windows: $(for w in $(windows); do
    xdotool getwindowname "$w"; done | tr '\n' '/')"
fi
ended
echo "ok: seed $seed, $actions actions in $seconds s, $starts start(s), no sanitizer report, no hang, exit code 0"
