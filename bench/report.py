#!/usr/bin/env python3
"""Turns the raw rows of measure.py into the median table, its CSV and a bar chart.

Usage: report.py RAW_CSV OUT_CSV OUT_PNG [READS_CSV]
The reference of every ratio is kestovar-clone on the same workload; a tool with two
steps (save, restore) also gets a row for their sum, per repetition. READS_CSV (from
read_trace.py) adds each tool's source requests, backward jumps and hard-disk model time.
"""
import csv
import os
import shutil
import statistics
import subprocess
import sys

REF = "kestovar-clone"
FIELDS = ["wall_s", "user_s", "sys_s", "maxrss_kib", "read_bytes", "write_bytes",
          "rchar", "wchar"]


def load(path):
    rows = {}
    order = []
    with open(path) as f:
        for r in csv.reader(f):
            if not r or r[0] == "workload":
                continue
            workload, tool, rep, status = r[0], r[1], r[2], int(r[3])
            values = [float(v) for v in r[4:12]]
            key = (workload, tool)
            if key not in rows:
                rows[key] = {}
                order.append(key)
            rows[key][rep] = (status, values)
    return rows, order


def add_sums(rows, order):
    # fsarchiver savefs + restfs: one more row holding the sum of both steps per rep.
    for workload, tool in list(order):
        if not tool.endswith(" savefs"):
            continue
        base = tool[: -len(" savefs")]
        rest = rows.get((workload, base + " restfs"))
        if not rest:
            continue
        total = {}
        for rep, (st, v) in rows[(workload, tool)].items():
            if rep in rest:
                st2, v2 = rest[rep]
                summed = [a + b for a, b in zip(v, v2)]
                summed[3] = max(v[3], v2[3])  # peak memory does not add up
                total[rep] = (st or st2, summed)
        key = (workload, base + " total")
        rows[key] = total
        order.insert(order.index((workload, base + " restfs")) + 1, key)


def load_reads(path):
    reads = {}
    if not path or not os.path.exists(path):
        return reads
    with open(path) as f:
        for r in csv.reader(f):
            if len(r) == 8 and r[0] != "workload":
                reads[(r[0], r[1])] = [int(r[2]), int(r[3]), int(r[4]), int(r[5]),
                                       int(r[6]), float(r[7])]
    return reads


def mib(b):
    return "-" if b < 0 else f"{b / 1048576:.1f}"


def main():
    raw, out_csv, out_png = sys.argv[1:4]
    reads = load_reads(sys.argv[4] if len(sys.argv) > 4 else None)
    rows, order = load(raw)
    add_sums(rows, order)
    table = []
    for workload, tool in order:
        reps = rows[(workload, tool)]
        ok = [v for st, v in reps.values() if st == 0]
        failed = len(reps) - len(ok)
        if not ok:
            table.append((workload, tool, None, failed))
            continue
        med = [statistics.median(col) for col in zip(*ok)]
        table.append((workload, tool, med, failed))
    ref = {w: m for w, t, m, _ in table if t == REF and m}

    head = ["workload", "tool", "wall s", "user s", "sys s", "peak RSS MiB",
            "read MiB", "written MiB", "disk read MiB", "disk written MiB",
            "wall / kestovar", "requests", "backward %", "HDD model s", "HDD / kestovar",
            "note"]
    lines = []
    with open(out_csv, "w", newline="") as f:
        w = csv.writer(f)
        w.writerow(["workload", "tool", "wall_s", "user_s", "sys_s", "maxrss_kib",
                    "rchar", "wchar", "read_bytes", "write_bytes", "wall_ratio",
                    "source_requests", "contiguous", "backward", "source_bytes",
                    "travel_bytes", "hdd_model_s", "failed_reps"])
        for workload, tool, m, failed in table:
            note = f"{failed} failed" if failed else ""
            rd = reads.get((workload, tool))
            if rd and rd[0] == 0:
                rd = None
            rref = reads.get((workload, REF))
            trace_csv = rd if rd else [""] * 6
            if rd:
                trace_cells = [str(rd[0]), f"{100.0 * rd[2] / rd[0]:.1f}", f"{rd[5]:.2f}",
                               f"{rd[5] / rref[5]:.2f}" if rref and rref[5] > 0 else "-"]
            else:
                trace_cells = ["-"] * 4
            if m is None:
                w.writerow([workload, tool] + [""] * 9 + trace_csv + [failed])
                lines.append([workload, tool] + ["-"] * 9 + trace_cells + ["failed"])
                continue
            r = ref.get(workload)
            ratio = f"{m[0] / r[0]:.2f}" if r and r[0] > 0 else "-"
            w.writerow([workload, tool, f"{m[0]:.4f}", f"{m[1]:.4f}", f"{m[2]:.4f}",
                        int(m[3]), int(m[6]), int(m[7]), int(m[4]), int(m[5]),
                        ratio] + trace_csv + [failed])
            lines.append([workload, tool, f"{m[0]:.3f}", f"{m[1]:.3f}", f"{m[2]:.3f}",
                          f"{m[3] / 1024:.1f}", mib(m[6]), mib(m[7]), mib(m[4]),
                          mib(m[5]), ratio] + trace_cells + [note])
    widths = [max(len(str(x)) for x in col) for col in zip(head, *lines)]
    def fmt(cells):
        return "| " + " | ".join(str(c).ljust(wd) for c, wd in zip(cells, widths)) + " |"
    print(fmt(head))
    print("|" + "|".join("-" * (wd + 2) for wd in widths) + "|")
    for l in lines:
        print(fmt(l))

    if not shutil.which("gnuplot"):
        print("gnuplot missing: no chart", file=sys.stderr)
        return
    # One cluster of bars per workload, one bar per tool: median wall time. The
    # partclone programs for each file system share one bar colour.
    def family(t):
        return "partclone -b" if t.startswith("partclone.") else t
    table = [(w, family(t), m, f) for w, t, m, f in table]
    workloads = list(dict.fromkeys(w for w, _, _, _ in table))
    tools = list(dict.fromkeys(t for _, t, m, _ in table
                               if m and not t.endswith((" savefs", " restfs"))))
    if not tools:
        print("no results: no chart", file=sys.stderr)
        return
    dat = os.path.splitext(out_png)[0] + ".dat"
    with open(dat, "w") as f:
        f.write("workload " + " ".join('"%s"' % t for t in tools) + "\n")
        for wl in workloads:
            vals = []
            for t in tools:
                m = next((m for w, tt, m, _ in table if w == wl and tt == t), None)
                vals.append(f"{m[0]:.4f}" if m else "NaN")
            f.write('"%s" ' % wl + " ".join(vals) + "\n")
    script = f"""
set terminal pngcairo size 1400,700 noenhanced
set output '{out_png}'
set title 'Median wall time per workload (lower is better)'
set ylabel 'seconds'
set style data histograms
set style histogram clustered gap 1
set style fill solid 0.8 border -1
set xtics rotate by -20
set key outside right top
set grid ytics
set yrange [0:*]
plot for [i=2:{len(tools) + 1}] '{dat}' using i:xtic(1) title columnhead(i)
"""
    r = subprocess.run(["gnuplot"], input=script, text=True, capture_output=True)
    if r.returncode != 0:
        # pngcairo is not in every gnuplot build; the plain png terminal always is.
        script = script.replace("pngcairo", "png")
        subprocess.run(["gnuplot"], input=script, text=True, check=False)


if __name__ == "__main__":
    main()
