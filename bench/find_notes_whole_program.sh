#!/usr/bin/env bash
# Find Notes in the whole program, as a user meets it: FILE opened from the command line
# under a private Xvfb, the program pinned to CPUS. Once the load is idle its resident memory
# is read, Find Notes is clicked and both messages answered; then the on-CPU time of its
# threads from the click to the second message, and its resident memory once idle again.
#
#   ONDRIVEL=build/src/app/ondrivel ONDRIVEL_PING=build/tests/e2e/x_ping \
#     bench/find_notes_whole_program.sh FILE 8,9
# prints: cpu_s=... rss_before_MiB=... rss_after_MiB=...
file=${1:?file to open}
cpus=${2:-8,9}
source "$(dirname "$0")/../tests/e2e/xvfb_session.sh"

clocks() { cat /proc/"$app_pid"/task/*/schedstat | awk '{s += $1} END {print s}'; }
rss_kib() { awk '/^VmRSS/{print $2}' /proc/"$app_pid"/status; }
window_named() {
  local id
  for _ in $(seq 600); do
    for id in $(xdotool search --name "${1%% *}" 2>/dev/null); do
      [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$1" ] && [ "$id" != "${2:-}" ] && { echo "$id"; return 0; }
    done
    sleep 0.02
  done
  fail "no window named '$1'"
}

taskset -c "$cpus" "$ONDRIVEL" "$file" &
app_pid=$!
main=$(wait_for_window "$CAPTION")
wait_idle "$main"
sleep 1
wait_idle "$main"
before=$(rss_kib)
eval "$(xwininfo -id "$main" | awk '/Absolute upper-left X/{print "X=" $4} /Absolute upper-left Y/{print "Y=" $4}')"
start=$(clocks)
# Find Notes: Button2 at 74,24 of the command panel, whose corner is at 347,286.
xdotool mousemove $((X + 347 + 74 + 37)) $((Y + 286 + 24 + 12)) click 1
first=$(window_named "Ondrivel V1.0")
wait_idle "$first"
xdotool key Return
second=$(window_named "Ondrivel V1.0" "$first")
end=$(clocks)
wait_idle "$second"
xdotool key Return
wait_idle "$main"
sleep 1
wait_idle "$main"
after=$(rss_kib)
awk -v c=$((end - start)) -v b="$before" -v a="$after" \
  'BEGIN {printf "cpu_s=%.3f rss_before_MiB=%.1f rss_after_MiB=%.1f\n", c / 1e9, b / 1024, a / 1024}'
click_exit
await_end "the program did not end after Exit" "find notes"
