#!/usr/bin/env python3
"""Samples the memory of the Wine processes that run one program.

  memory_sampler.py <exe name> <wine prefix> <out file>

Every 5 ms it reads VmRSS and VmHWM from /proc/<pid>/status of each Linux
process named after <exe name> whose command line names it and whose
environment has
WINEPREFIX=<wine prefix>; new processes are looked for every 100 ms. It
writes one line per process, "<pid> <start tick> <max VmRSS kB> <VmHWM kB>",
when that process ends or when the sampler is stopped (SIGTERM).
"""
import os
import signal
import sys
import time

exe, prefix, out_path = sys.argv[1:4]
wanted_env = ("WINEPREFIX=" + prefix).encode()
seen = {}  # pid -> [start tick, max rss, hwm]
finished = []


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


def scan():
    for name in os.listdir("/proc"):
        if not name.isdigit() or int(name) in seen:
            continue
        cmdline = read(f"/proc/{name}/cmdline")
        if not cmdline or exe.encode() not in cmdline:
            continue
        # Wine names the process after the .exe (cut to 15 bytes); the
        # launcher processes on the way there have other names.
        comm = (read(f"/proc/{name}/comm") or b"").strip()
        if not comm or not exe.encode().startswith(comm):
            continue
        environ = read(f"/proc/{name}/environ") or b""
        if wanted_env not in environ.split(b"\0"):
            continue
        stat = read(f"/proc/{name}/stat")
        if stat:
            start = int(stat.rsplit(b")", 1)[1].split()[19])
            seen[int(name)] = [start, 0, 0]


def sample():
    for pid in list(seen):
        status = read(f"/proc/{pid}/status")
        if status is None:
            finished.append((pid, *seen.pop(pid)))
            continue
        for line in status.splitlines():
            key, _, value = line.partition(b":")
            if key == b"VmRSS":
                seen[pid][1] = max(seen[pid][1], int(value.split()[0]))
            elif key == b"VmHWM":
                seen[pid][2] = max(seen[pid][2], int(value.split()[0]))


def finish(*_):
    with open(out_path, "w") as out:
        for pid, start, rss, hwm in finished + [(p, *v) for p, v in seen.items()]:
            out.write(f"{pid} {start} {rss} {hwm}\n")
    sys.exit(0)


signal.signal(signal.SIGTERM, finish)
tick = 0
while True:
    if tick % 20 == 0:
        scan()
    sample()
    tick += 1
    time.sleep(0.005)
