#!/usr/bin/env python3
"""Reads an strace log of one tool's run and tells how it read its source, and what those
reads would cost on a hard disk.

Usage: read_trace.py TRACE SOURCE OUT_CSV WORKLOAD TOOL
TRACE is `strace -f -qq -y -e trace=read,pread64,readv,preadv,preadv2,lseek,openat,close`
output; only requests on SOURCE (any path naming the same file) count. Appends one row:
workload,tool,requests,contiguous,backward,bytes,travel_bytes,model_s

The hard-disk model takes the requests in the order the tool made them: one that starts
where the previous one ended costs its transfer only; any other costs a seek growing
with the distance, from 4 ms next door to 12 ms across the whole source (the square root
of the distance's share, as a head's acceleration makes it), plus the transfer at
150 MB/s. Read-ahead, caches and queueing are left out on purpose: the model ranks the
order in which tools ask, not any one disk.
"""
import math
import os
import re
import sys

SEEK_MIN_S = 0.004
SEEK_MAX_S = 0.012
RATE = 150e6

# pid? name(fd<path>, ...) = result
LINE = re.compile(r"^(?:\[pid\s+)?(\d+)?\]?\s*(\w+)\((\d+)<([^>]*)>(.*)\)\s+=\s+(-?\d+)")


def main():
    trace, source, out, workload, tool = sys.argv[1:6]
    try:
        real = os.path.realpath(source)
        size = os.path.getsize(source)
    except OSError:
        real, size = source, 0
    positions = {}  # (pid, fd) -> offset of the next plain read
    requests = contiguous = backward = total = travel = 0
    model = 0.0
    last_end = None
    with open(trace, errors="replace") as f:
        for line in f:
            m = LINE.match(line.strip())
            if not m:
                continue
            pid, call, fd, path, args, result = m.groups()
            key = (pid, fd)
            result = int(result)
            if call == "lseek" and result >= 0:
                positions[key] = result
                continue
            if call in ("close", "openat"):
                positions.pop(key, None)
                continue
            if os.path.realpath(path) != real and path != real:
                continue
            if result <= 0:
                continue
            if call in ("pread64", "preadv", "preadv2"):
                offset = int(args.rsplit(",", 1)[-1].strip().split()[0])
            elif call in ("read", "readv"):
                offset = positions.get(key, 0)
                positions[key] = offset + result
            else:
                continue
            requests += 1
            total += result
            cost = result / RATE
            if last_end is not None and offset == last_end:
                contiguous += 1
            else:
                start = 0 if last_end is None else last_end
                distance = abs(offset - start)
                travel += distance
                if last_end is not None and offset < last_end:
                    backward += 1
                share = min(1.0, distance / size) if size else 1.0
                cost += SEEK_MIN_S + (SEEK_MAX_S - SEEK_MIN_S) * math.sqrt(share)
            model += cost
            last_end = offset + result
    with open(out, "a") as f:
        f.write(f"{workload},{tool},{requests},{contiguous},{backward},{total},{travel},{model:.3f}\n")


if __name__ == "__main__":
    main()
