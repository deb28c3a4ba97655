#!/usr/bin/env bash
# A whole session of the real program under strace: it starts with no session bus and with
# a runtime folder that is missing or not named at all, shows a file, is clicked and typed
# at, and ends by Exit. It creates and writes no file or folder (but the X socket,
# /dev/shm and /proc/self), and starts no program: no bus daemon is autolaunched, and the
# runtime folder is not created.
source "$(dirname "$0")/xvfb_session.sh"
command -v strace >/dev/null || { echo "skipped: strace is missing"; exit 77; }

folder="$work/tabs"
mkdir "$folder" "$work/home" "$work/tmp"
write_tab "$folder/song.txt"
printf 'la la la\n' >"$folder/words.txt"

# check_trace PREFIX: fails on any create, write or program start in the traces PREFIX.PID.
check_trace() {
  python3 - "$1" <<'PY' || fail "the session wrote behind the user's back ($2)"
import glob, re, sys
allowed = ("/tmp/.X11-unix/", "/dev/shm/", "/proc/self/")
changing = {"mkdir", "mkdirat", "rmdir", "creat", "unlink", "unlinkat", "rename", "renameat",
            "renameat2", "link", "linkat", "symlink", "symlinkat", "chmod", "fchmodat", "chown",
            "lchown", "fchownat", "truncate", "mknod", "mknodat", "utime", "utimes", "utimensat",
            "setxattr", "lsetxattr", "removexattr", "lremovexattr"}
call = re.compile(r'^(\w+)\((.*)\)\s+=\s+(-?\d+|\?)')
bad = []
files = sorted(glob.glob(sys.argv[1] + ".*"), key=lambda f: int(f.rsplit(".", 1)[1]))
for number, name in enumerate(files):
    for line in open(name, errors="replace"):
        m = call.match(line)
        if not m:
            continue
        what, args, result = m.groups()
        paths = re.findall(r'"((?:[^"\\]|\\.)*)"', args)
        path = paths[0] if paths else ""
        if what == "execve" and number > 0:
            bad.append(line.strip())  # any program started, or tried, by the program
        if result.startswith("-") or path.startswith(allowed):
            continue
        if what in changing:
            bad.append(line.strip())
        elif what in ("open", "openat", "openat2") and re.search(r"O_(CREAT|WRONLY|RDWR|TRUNC)", args):
            bad.append(line.strip())
for line in bad[:20]:
    print("  " + line)
sys.exit(1 if bad else 0)
PY
}

run_session() {
  local what=$1
  shift
  rm -f "$work"/trace.*
  # LeakSanitizer cannot work under ptrace: on the sanitizer build it is off here.
  (cd "$folder" && exec env -u DBUS_SESSION_BUS_ADDRESS "$@" HOME="$work/home" TMPDIR="$work/tmp" \
     ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
     strace -f -ff -qq -o "$work/trace" -e trace=%file,%process "$ONDRIVEL" song.txt) &
  app_pid=$!
  win=$(wait_for_window "$CAPTION")
  eval "$(xdotool getwindowgeometry --shell "$win")"
  wait_idle "$win"
  # A click on words.txt in the file list, the find dialog opened and closed, the whole
  # text selected and copied.
  xdotool mousemove --sync $((X + 218 + 1 + 30)) $((Y + 286 + 1 + 1 + 48)) click 1
  wait_idle "$win"
  xdotool key ctrl+f
  sleep 0.5
  xdotool key Escape
  xdotool mousemove --sync $((X + 100)) $((Y + 100)) click 1
  xdotool key ctrl+a ctrl+c
  wait_idle "$win"
  # Exit, as exit_by_button does; strace waits for every program started under it, so a
  # daemon started by the program keeps it running: the traces then tell what it was.
  xdotool mousemove 0 0
  xdotool mousemove --sync $((X + 347 + 148 + 37)) $((Y + 286 + 74 + 12)) click 1
  for _ in $(seq 100); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
  local status=0
  if kill -0 "$app_pid" 2>/dev/null; then
    # The program is the first process traced; strace gone, it would run on untraced.
    local program
    program=$(ls "$work"/trace.* | sed 's/.*\.//' | sort -n | head -n 1)
    kill -KILL "$app_pid" "$program" 2>/dev/null || true
    status=still-running
  fi
  wait "$app_pid" || [ "$status" != 0 ] || status=$?
  app_pid=
  check_trace "$work/trace" "$what"
  [ "$status" = 0 ] || fail "exit code $status after Exit ($what)"
  [ ! -e "$work/missing" ] || fail "the runtime folder was created ($what)"
  [ -z "$(ls -A "$work/tmp")" ] || fail "a runtime folder was made in the temporary folder ($what): $(ls -A "$work/tmp")"
  [ -z "$(ls -A "$work/home")" ] || fail "files were left in the home folder ($what): $(ls -A "$work/home")"
}

run_session "runtime folder missing" XDG_RUNTIME_DIR="$work/missing"
run_session "runtime folder not named" -u XDG_RUNTIME_DIR
echo "ok: two whole sessions under strace created and wrote nothing and started no program"
