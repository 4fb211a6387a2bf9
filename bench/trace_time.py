#!/usr/bin/env python3
"""Waits until a line matching REGEX appears in a growing trace file, from
line FROM on (1-based), and prints the wall-clock time (seconds since the
epoch, as bash's $EPOCHREALTIME) at which it was seen, checking every
millisecond; exits 1 after LIMIT seconds.
    trace_time.py TRACE FROM REGEX [LIMIT]"""
import os
import re
import sys
import time

path, first, pattern = sys.argv[1], int(sys.argv[2]), re.compile(sys.argv[3])
limit = time.time() + (float(sys.argv[4]) if len(sys.argv) > 4 else 600)
offset, line_no, pending = 0, 0, b""
while time.time() < limit:
    try:
        with open(path, "rb") as f:
            f.seek(offset)
            data = f.read()
    except FileNotFoundError:
        data = b""
    if data:
        offset += len(data)
        pending += data
        *lines, pending = pending.split(b"\n")
        for line in lines:
            line_no += 1
            if line_no >= first and pattern.search(line.decode("utf-8", "replace")):
                print("%.6f" % time.time())
                sys.exit(0)
    time.sleep(0.001)
sys.exit(1)
