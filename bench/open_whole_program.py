#!/usr/bin/env python3
"""Times whole programs opening a file given on their command line, as a user feels it.

Each program runs under a private Xvfb server, pinned to the given cores, with the file as
its one argument. Its threads' on-CPU clocks (/proc/PID/task/*/schedstat) are read every few
milliseconds; once they stop moving for --idle seconds the program counts as idle, and the
time to the last tick (wall, from the start) and the CPU time of all its threads are taken,
with its peak resident memory (VmHWM). The programs are run in alternating turns, so a
machine that slows down or speeds up meets all of them alike.

  bench/open_whole_program.py --pairs 7 --cpus 12,13 FILE 'ondrivel=build/src/app/ondrivel' 'glogg=glogg'
"""
import argparse
import os
import shlex
import signal
import statistics
import subprocess
import sys
import time


def thread_clocks(pid):
    total = 0
    try:
        tasks = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return None
    for task in tasks:
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        except (OSError, ValueError, IndexError):
            pass
    return total


def peak_resident(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) * 1024
    except OSError:
        pass
    return 0


def run_once(command, path, cpus, display, idle, limit):
    env = dict(os.environ, DISPLAY=display)
    env.pop("QT_QPA_PLATFORM", None)
    argv = ["taskset", "-c", cpus] + shlex.split(command) + [path]
    start = time.monotonic()
    process = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               start_new_session=True)
    last_clock, last_change, peak = 0, start, 0
    while True:
        time.sleep(0.002)
        now = time.monotonic()
        clock = thread_clocks(process.pid)
        if clock is None or process.poll() is not None:
            break
        peak = max(peak, peak_resident(process.pid))
        if clock != last_clock:
            last_clock, last_change = clock, now
        elif now - last_change >= idle and now - start > idle:
            break
        if now - start > limit:
            break
    os.killpg(process.pid, signal.SIGKILL)
    process.wait()
    return last_change - start, last_clock / 1e9, peak


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--pairs", type=int, default=7)
    parser.add_argument("--cpus", default="12,13")
    parser.add_argument("--idle", type=float, default=0.4, help="seconds without a clock tick that count as idle")
    parser.add_argument("--limit", type=float, default=120.0)
    parser.add_argument("file")
    parser.add_argument("programs", nargs="+", help="NAME=COMMAND")
    args = parser.parse_args()
    display = ":%d" % (90 + os.getpid() % 400)
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1.0)
    programs = [p.split("=", 1) for p in args.programs]
    results = {name: [] for name, _ in programs}
    try:
        for _, command in programs:  # a first run of each, not counted: the server and the caches warm up
            run_once(command, args.file, args.cpus, display, args.idle, args.limit)
        for turn in range(args.pairs):
            order = programs if turn % 2 == 0 else list(reversed(programs))
            for name, command in order:
                results[name].append(run_once(command, args.file, args.cpus, display, args.idle, args.limit))
    finally:
        xvfb.terminate()
        xvfb.wait()
    for name, runs in results.items():
        walls = [r[0] for r in runs]
        cpu = [r[1] for r in runs]
        peaks = [r[2] / 2**20 for r in runs]
        print(f"{name}: wall to idle {statistics.median(walls):.3f} s [{min(walls):.3f}-{max(walls):.3f}], "
              f"cpu {statistics.median(cpu):.3f} s [{min(cpu):.3f}-{max(cpu):.3f}], "
              f"peak {statistics.median(peaks):.0f} MiB")
    sys.stdout.flush()


if __name__ == "__main__":
    main()
