#!/usr/bin/env python3
"""Runs one command and appends one CSV row of what it cost.

Usage: measure.py OUT_CSV WORKLOAD TOOL REP -- COMMAND...
Columns: workload,tool,rep,status,wall_s,user_s,sys_s,maxrss_kib,
         read_bytes,write_bytes,rchar,wchar
The I/O counters are read from /proc/<pid>/io while the child is a zombie (waited on
with WNOWAIT), so they include every process it waited for; then it is reaped with
wait4 for its resource usage. The wall time ends after a `sync` that follows the command:
a tool is done when its copy is on the destination, not when its writes sit in the cache.
With KV_BENCH_TRACE=FILE the command runs under strace, its reads logged to FILE for
read_trace.py (such a run's times are not comparable).
"""
import os
import sys
import time


def read_io(pid):
    io = {}
    try:
        with open(f"/proc/{pid}/io") as f:
            for line in f:
                key, _, value = line.partition(":")
                io[key.strip()] = int(value)
    except OSError:
        pass
    return io


def main():
    if len(sys.argv) < 7 or sys.argv[5] != "--":
        sys.exit("usage: measure.py OUT_CSV WORKLOAD TOOL REP -- COMMAND...")
    out, workload, tool, rep = sys.argv[1:5]
    rss_file = out + ".rss"
    cmd = ["/usr/bin/time", "-f", "%M", "-o", rss_file] + sys.argv[6:]
    trace = os.environ.get("KV_BENCH_TRACE")
    if trace:
        cmd = ["strace", "-f", "-qq", "-y", "-o", trace,
               "-e", "trace=read,pread64,readv,preadv,preadv2,lseek,close"] + cmd
    start = time.monotonic()
    pid = os.fork()
    if pid == 0:
        try:
            devnull = os.open(os.devnull, os.O_RDWR)
            os.dup2(devnull, 0)
            log = os.open(os.environ.get("KV_BENCH_LOG", os.devnull),
                          os.O_WRONLY | os.O_CREAT | os.O_APPEND, 0o644)
            os.dup2(log, 1)
            os.dup2(log, 2)
            os.execvp(cmd[0], cmd)
        finally:
            os._exit(127)
    os.waitid(os.P_PID, pid, os.WEXITED | os.WNOWAIT)
    os.sync()
    wall = time.monotonic() - start
    io = read_io(pid)
    _, status, ru = os.wait4(pid, 0)
    code = os.waitstatus_to_exitcode(status)
    try:
        with open(rss_file) as f:
            maxrss = int(f.read().strip().splitlines()[-1])
        os.remove(rss_file)
    except (OSError, ValueError, IndexError):
        maxrss = -1
        code = code or 1
    row = [workload, tool, rep, str(code), f"{wall:.4f}", f"{ru.ru_utime:.4f}",
           f"{ru.ru_stime:.4f}", str(maxrss),
           str(io.get("read_bytes", -1)), str(io.get("write_bytes", -1)),
           str(io.get("rchar", -1)), str(io.get("wchar", -1))]
    with open(out, "a") as f:
        f.write(",".join(row) + "\n")
    sys.exit(0 if code == 0 else 1)


if __name__ == "__main__":
    main()
