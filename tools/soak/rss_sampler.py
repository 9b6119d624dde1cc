#!/usr/bin/env python3
"""Samples the resident memory of the Wine process that runs one program.

  rss_sampler.py <exe name> <wine prefix> <out file>

Once a second it writes "<seconds since the program was first seen>
<VmRSS kB>" for the Linux process named after <exe name> whose command line
names it and whose environment has WINEPREFIX=<wine prefix> (the same test
as tools/bench/memory_sampler.py). Ends when that process has ended or on
SIGTERM.
"""
import os
import signal
import sys
import time

exe, prefix, out_path = sys.argv[1:4]
wanted_env = ("WINEPREFIX=" + prefix).encode()


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


def find():
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        cmdline = read(f"/proc/{name}/cmdline")
        if not cmdline or exe.encode() not in cmdline:
            continue
        comm = (read(f"/proc/{name}/comm") or b"").strip()
        if not comm or not exe.encode().startswith(comm):
            continue
        environ = read(f"/proc/{name}/environ") or b""
        if wanted_env in environ.split(b"\0"):
            return int(name)
    return None


def rss(pid):
    status = read(f"/proc/{pid}/status")
    if status is None:
        return None
    for line in status.splitlines():
        key, _, value = line.partition(b":")
        if key == b"VmRSS":
            return int(value.split()[0])
    return None


signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
pid = None
while pid is None:
    pid = find()
    if pid is None:
        time.sleep(0.1)
start = time.monotonic()
with open(out_path, "w", buffering=1) as out:
    while True:
        value = rss(pid)
        if value is None:
            break
        out.write(f"{time.monotonic() - start:.1f} {value}\n")
        time.sleep(1)
