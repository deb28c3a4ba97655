#!/usr/bin/env bash
# Shared set-up of the end-to-end tests: a private Xvfb server, and helpers to wait for a
# window, take a screenshot and read a pixel. Sourced by the e2e_*.sh tests.
set -euo pipefail

ONDRIVEL=${ONDRIVEL:?path of the ondrivel binary}
PING=${ONDRIVEL_PING:?path of the x_ping probe}
work=$(mktemp -d)
export XDG_RUNTIME_DIR="$work/xdg"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM

# A display number of our own, taken by Xvfb itself (-displayfd): two tests started at once
# that each looked for a free number would pick the same one, and the second would then talk
# to the first one's server. Xvfb writes the number once it accepts connections.
# -noreset: a server resets when its last client leaves and refuses the connections made
# meanwhile, so a program started just after a probe such as xdpyinfo has left could not
# connect ("could not connect to display").
Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
display=$(head -n 1 "$work/display")
[ -n "$display" ] || { echo "Xvfb did not start: $(cat "$work/xvfb.log")" >&2; exit 1; }
export DISPLAY=":$display"

cleanup() {
  [ -n "${app_pid:-}" ] && kill "$app_pid" 2>/dev/null || true
  # A FUSE file system that stalls: killed outright (a stalled answer holds it), then its
  # mount taken down, so that nothing waits on it any more.
  [ -n "${fs_pid:-}" ] && stop_stall_fs
  kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

for _ in $(seq 100); do
  xdpyinfo >/dev/null 2>&1 && break
  sleep 0.1
done

# wait_for_window NAME: prints the id of the first window whose name is exactly NAME.
# (xdotool takes the name as a pattern and ignores case, so it only narrows the search.)
wait_for_window() {
  local name=$1 id
  for _ in $(seq 200); do
    for id in $(xdotool search --name "${name%% *}" 2>/dev/null); do
      if [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$name" ]; then
        echo "$id"
        return 0
      fi
    done
    sleep 0.1
  done
  echo "no window named '$name' appeared; windows: $(for w in $(xdotool search --name . 2>/dev/null); do xdotool getwindowname $w; done | tr "\n" "/")" >&2
  return 1
}

# wait_idle WINDOW: returns once the program that owns WINDOW has handled every event that
# reached it before (it answers the window manager's ping from its event loop, after them).
wait_idle() {
  "$PING" "$1" 10000 || fail "the program did not answer a ping within 10 seconds"
}

screenshot() {
  xwd -root -silent | /usr/bin/convert xwd:- "$1"
}

# shoot_view_until CONDITION: screenshots into $work/shot.png, the view (584 x 263 at 12,12 of
# the main window at $X,$Y) cropped into $work/view.png, until the shell CONDITION holds, for
# at most ten seconds; the last shots stay for the checks that follow. The window is painted
# some time after it is mapped, so every check of what it shows waits for it this way.
shoot_view_until() {
  for _ in $(seq 100); do
    screenshot "$work/shot.png"
    crop "$work/shot.png" $((X + 12)) $((Y + 12)) 584 263 "$work/view.png"
    eval "$1" && return 0
    sleep 0.1
  done
  return 0
}

# pixel FILE X Y: prints the pixel as "R,G,B".
pixel() {
  /usr/bin/convert "$1" -format '%[fx:int(255*p{'"$2,$3"'}.r)],%[fx:int(255*p{'"$2,$3"'}.g)],%[fx:int(255*p{'"$2,$3"'}.b)]' info:
}

# count_colour FILE R G B [FUZZ]: how many pixels lie within FUZZ (default 0%) of this
# colour. Text is drawn antialiased, so its colour is best counted with some fuzz. (The
# matching pixels are made transparent and counted in the alpha channel: painting the others
# black first would count every pixel when the colour is black.)
count_colour() {
  /usr/bin/convert "$1" -alpha off -fuzz "${5:-0%}" -transparent "rgb($2,$3,$4)" -alpha extract -negate \
    -format '%[fx:mean*w*h]' info: | xargs printf '%.0f\n'
}

# crop FILE X Y W H OUT
crop() {
  /usr/bin/convert "$1" -crop "${4}x${5}+${2}+${3}" +repage "$6"
}

# The main window's caption, which the tests wait for.
CAPTION="Ondrivel v1.0   (C) 2026 Ondrivel developers"

# write_tab FILE: a short six-string tablature: a caption line, then six staff lines.
write_tab() {
  cat >"$1" <<'TAB'
Intro riff, played twice
e|-----0-----|-----3-----|
B|---1---1---|---0---0---|
G|-2-------2-|-0-------0-|
D|-----------|-----------|
A|-3---------|-----------|
E|-----------|-3---------|
TAB
}

# exit_by_button WHAT: clicks Exit (Button4 at 148,74 in the command panel, whose corner
# is at 347,286 of the window at X,Y) and checks that the program in $app_pid ends with 0.
exit_by_button() {
  click_exit
  await_end "the program did not end after Exit ($1)" "$1"
}

# click_exit: clicks Exit in the main window at X,Y. Off the button first: a --sync move to
# where the pointer already is waits for a move that never comes (about 15 s), as when the
# same window stood there before.
click_exit() {
  xdotool mousemove 0 0
  xdotool mousemove --sync $((X + 347 + 148 + 37)) $((Y + 286 + 74 + 12)) click 1
}

# await_end FAILURE WHAT: waits up to ten seconds for the program in $app_pid to end (fails
# with FAILURE if it does not) and checks that it ended with 0.
await_end() {
  for _ in $(seq 100); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$app_pid" 2>/dev/null && fail "$1"
  local status=0
  wait "$app_pid" || status=$?
  app_pid=
  [ "$status" -eq 0 ] || fail "exit code $status ($2)"
}

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# require_address_limit: skips the test (exit 77) where a limit of the address space cannot
# work: under AddressSanitizer, which reserves terabytes of it, or without prlimit.
require_address_limit() {
  if ldd "$ONDRIVEL" | grep -q libasan; then
    echo "skipped: AddressSanitizer reserves terabytes of address space, so prlimit --as cannot work"
    exit 77
  fi
  command -v prlimit >/dev/null || { echo "skipped: prlimit is missing"; exit 77; }
}

# require_fuse: skips the test (exit 77) where a FUSE file system cannot be mounted by the
# stall_fs.py helper; otherwise sets FUSE_PYTHON to the Python that has fusepy.
require_fuse() {
  [ -c /dev/fuse ] || { echo "skipped: /dev/fuse is missing"; exit 77; }
  FUSE_PYTHON=/usr/bin/python3
  [ -x "$FUSE_PYTHON" ] || FUSE_PYTHON=python3
  "$FUSE_PYTHON" -c 'import fusepy' 2>/dev/null || "$FUSE_PYTHON" -c 'import fuse; fuse.FUSE' 2>/dev/null \
    || { echo "skipped: fusepy (python3-fusepy) is missing"; exit 77; }
}

# exit_leaving_stall WHAT [asked]: clicks Exit (unless the end was asked for already) while a thread of the program in $app_pid waits on
# the stalled file system. A FUSE request that its file system has taken cannot be broken
# off, not even by SIGKILL, so the process lingers until the answer comes; but its window
# must go at once. The file system is then stopped, and the program must end with 0.
exit_leaving_stall() {
  [ "${2:-}" = asked ] || click_exit
  local gone=
  for _ in $(seq 100); do
    if ! xdotool search --name "${CAPTION%% *}" >/dev/null 2>&1; then
      gone=1
      break
    fi
    sleep 0.1
  done
  [ -n "$gone" ] || fail "the window did not go after Exit ($1)"
  stop_stall_fs
  await_end "the program did not end once the file system was gone ($1)" "$1"
}

# stop_stall_fs: kills the file system outright (a stalled answer holds it), which fails
# whatever waits on it, and takes its mount down.
stop_stall_fs() {
  kill -KILL "$fs_pid" 2>/dev/null || true
  wait "$fs_pid" 2>/dev/null || true
  fs_pid=
  grep ' fuse stallfs ' /proc/self/mountinfo | cut -d' ' -f5 | while read -r m; do
    fusermount -u -z "$m" 2>/dev/null || umount -l "$m" 2>/dev/null || true
  done
}

# mount_stall_fs FOLDER ARGS...: mounts stall_fs.py at FOLDER (made here) and waits until it
# is mounted; the test's clean-up kills it and takes it down again.
mount_stall_fs() {
  local folder=$1
  shift
  mkdir -p "$folder"
  "$FUSE_PYTHON" "$(dirname "${BASH_SOURCE[0]}")/stall_fs.py" "$folder" "$@" >"$work/fs.log" 2>&1 &
  fs_pid=$!
  for _ in $(seq 100); do
    grep -qF " $folder " /proc/self/mountinfo && return 0
    sleep 0.1
  done
  fail "the FUSE file system did not mount: $(cat "$work/fs.log")"
}
