#!/usr/bin/env python3
"""What the cloner says the unreadable source sectors hit, judged by The Sleuth Kit.

Volumes are made by mkfs.fat and mtools, and by mkntfs and the ntfs-3g driver; bad
sectors go into a file's data, a fragmented file's second run, a folder, an MFT record
and free space. Every file TSK names for them is in the cloner's JSON report, and nothing
else; free space is never read, so never lost. The rescue mapfile is read by a parser of
its own here and, where it is installed, by ddrescuelog.

usage: loss_report_test.py KESTOVAR_CLONE      (exit 77 when the tools are missing)
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
START = 2048  # the partition's first LBA
SECTOR = 512


def run(*args, check=True, **kw):
    return subprocess.run(list(args), check=check, capture_output=True, text=True, **kw)


def need(*tools):
    missing = [t for t in tools if shutil.which(t) is None]
    if missing:
        print("missing", " ".join(missing))
        sys.exit(SKIP)


def make_disk(disk, part, type_code):
    """The partition image at START on a disk with an MBR and room after it."""
    size = os.path.getsize(part)
    with open(disk, "wb") as f:
        f.truncate(START * SECTOR + size + 1024 * 1024)
    run("sfdisk", "--no-reread", "-q", disk,
        input=f"label: dos\nstart={START}, size={size // SECTOR}, type={type_code}\n")
    with open(part, "rb") as src, open(disk, "r+b") as dst:
        dst.seek(START * SECTOR)
        shutil.copyfileobj(src, dst)


def tsk_owner(disk, unit):
    """The path TSK gives the owner of a data unit (a sector on FAT, a cluster on NTFS)."""
    found = run("ifind", "-o", str(START), "-d", str(unit), disk, check=False)
    inode = found.stdout.strip().splitlines()[0] if found.stdout.strip() else ""
    if found.returncode != 0 or not inode or "not found" in inode.lower():
        return None
    named = run("ffind", "-o", str(START), disk, inode, check=False).stdout.strip().splitlines()
    return named[0].lstrip("* ").strip() if named else None


def inode_of(disk, path):
    for line in run("fls", "-r", "-p", "-o", str(START), disk).stdout.splitlines():
        m = re.match(r"\S+ \*?\s*([0-9-]+):\t(.*)$", line)
        if m and m.group(2) == path:
            return m.group(1).split("-")[0]
    raise AssertionError(f"TSK does not list {path}")


def units_of(disk, inode, attribute=None):
    """The data units of an inode as TSK lists them; on NTFS those of one attribute."""
    text = run("istat", "-o", str(START), disk, str(inode)).stdout
    if attribute is not None:
        part = re.search(r"Type: " + re.escape(attribute) + r" \([0-9-]+\).*?Non-Resident.*?\n(.*?)(?:\nType:|\Z)",
                         text, re.S)
        assert part, f"no non-resident {attribute} for inode {inode}:\n{text}"
        text = part.group(1)
    else:
        text = text.split("Sectors:", 1)[1]
    return [int(n) for n in re.findall(r"\b\d+\b", text) if int(n) != 0]


def second_run(units):
    for i in range(1, len(units)):
        if units[i] != units[i - 1] + 1:
            return units[i:]
    raise AssertionError("the file is not fragmented")


def clone(work, disk, bad_lbas, name):
    faults = os.path.join(work, name + ".faults")
    with open(faults, "w") as f:
        f.write("".join(f"{lba}\n" for lba in bad_lbas))
    dst = os.path.join(work, name + ".dst")
    with open(dst, "wb") as f:
        f.truncate(os.path.getsize(disk))
    report, mapfile = dst + ".json", dst + ".map"
    done = run(tool, "--yes", "--fault-map", faults, "--report", report, "--mapfile", mapfile, disk, dst,
               check=False)
    assert done.returncode == 1, f"{name}: exit {done.returncode}\n{done.stdout}\n{done.stderr}"
    with open(report) as f:
        data = json.load(f)
    return data, (mapfile, read_mapfile(mapfile, os.path.getsize(disk))), done.stdout


def read_mapfile(path, disk_bytes):
    """The rescue domain as a per-sector status string, checked as the format wants it."""
    with open(path) as f:
        lines = [l for l in f.read().splitlines() if l.strip() and not l.startswith("#")]
    status = re.fullmatch(r"0x[0-9A-Fa-f]+\s+[?*/\-F G+]\s*(\s+\d+)?", lines[0])
    assert status, f"bad current-position line {lines[0]!r}"
    pos, out = 0, []
    for line in lines[1:]:
        m = re.fullmatch(r"0x([0-9A-Fa-f]+)\s+0x([0-9A-Fa-f]+)\s+([?*/\-+])", line)
        assert m, f"bad block line {line!r}"
        start, size = int(m.group(1), 16), int(m.group(2), 16)
        assert start == pos and size > 0 and size % SECTOR == 0, f"blocks not contiguous at {line!r}"
        assert not out or out[-1][1] != m.group(3), f"two neighbouring blocks of one status at {line!r}"
        out.append((start, m.group(3)))
        pos += size
    assert pos == disk_bytes, f"the mapfile covers {pos} bytes of {disk_bytes}"
    blocks = []
    for i, (start, st) in enumerate(out):
        end = out[i + 1][0] if i + 1 < len(out) else pos
        blocks.append((start // SECTOR, end // SECTOR, st))
    return blocks


def status_at(blocks, lba):
    return next(st for first, end, st in blocks if first <= lba < end)


def norm(path):
    # TSK writes NTFS root entries as "//name" and an index as the folder's ":$I30" stream.
    path = re.sub("/+", "/", path.replace("\\", "/")).lower()
    return re.sub(r":\$i30$", "", path).rstrip("/") or "/"


def fat_volume(work):
    part, disk = os.path.join(work, "fat.part"), os.path.join(work, "fat.img")
    with open(part, "wb") as f:
        f.truncate(40 * 1024 * 1024)
    run("mkfs.fat", "-F", "16", "-s", "4", "-h", str(START), "-n", "LOSS", part)
    rnd = lambda n: os.urandom(n)
    def put(name, data):
        src = os.path.join(work, "blob")
        with open(src, "wb") as f:
            f.write(data)
        run("mcopy", "-i", part, src, "::/" + name)
    run("mmd", "-i", part, "::/docs", "::/photos")
    put("docs/report.txt", rnd(65536))
    for n in "abc":
        put(n + ".bin", rnd(32768))
    run("mdel", "-i", part, "::/b.bin")
    put("frag.bin", rnd(98304))  # fills b.bin's gap and goes on after c.bin
    for i in range(1, 41):
        put(f"photos/picture_number_{i}.jpg", rnd(100))
    make_disk(disk, part, "6")

    report = units_of(disk, inode_of(disk, "docs/report.txt"))
    frag = second_run(units_of(disk, inode_of(disk, "frag.bin")))
    photos = units_of(disk, inode_of(disk, "photos"))
    free = os.path.getsize(part) // SECTOR - 64
    assert "Not Allocated" in run("blkstat", "-o", str(START), disk, str(free)).stdout
    # On FAT TSK's data unit is one sector.
    at = lambda unit: (unit, START + unit)
    # A sector of the first FAT: the second gives its entries, the rebuild goes on.
    return disk, {"file": at(report[len(report) // 2]), "frag": at(frag[2]), "folder": at(photos[1]),
                  "free": at(free), "fat": at(5)}


def check_map(name, mapped, bad, free, read_somewhere):
    mapfile, blocks = mapped
    if shutil.which("ddrescuelog"):
        # The separate tool reads the file as its own and lists the bad sectors it holds.
        listed = run("ddrescuelog", "-b", str(SECTOR), "-l-", mapfile).stdout.split()
        assert sorted(int(x) for x in listed) == sorted(bad), f"{name}: ddrescuelog lists {listed}, not {bad}"
    for lba in bad:
        assert status_at(blocks, lba) == "-", f"{name}: LBA {lba} is not '-' in the mapfile"
    for lba in free:
        assert status_at(blocks, lba) == "?", f"{name}: free LBA {lba} is not '?' in the mapfile"
    assert status_at(blocks, read_somewhere) == "+", f"{name}: LBA {read_somewhere} is not '+'"
    marked = sum(end - first for first, end, st in blocks if st == "-")
    assert marked == len(bad), f"{name}: {marked} bad sectors in the mapfile, {len(bad)} read bad"


def ntfs_volume(work):
    part, disk = os.path.join(work, "ntfs.part"), os.path.join(work, "ntfs.img")
    with open(part, "wb") as f:
        f.truncate(48 * 1024 * 1024)
    run("mkntfs", "-F", "-Q", "-q", "-s", "512", "-c", "4096", "-p", str(START), "-H", "255", "-S", "63", part)
    mnt = tempfile.mkdtemp(dir=work)
    if run("ntfs-3g", part, mnt, check=False).returncode != 0:
        print("cannot mount with ntfs-3g")
        sys.exit(SKIP)
    try:
        os.makedirs(os.path.join(mnt, "docs"))
        os.makedirs(os.path.join(mnt, "photos"))
        def put(name, n):
            with open(os.path.join(mnt, name), "wb") as f:
                f.write(os.urandom(n))
        put("docs/report.txt", 65536)
        # Small files, then one filling nearly all the rest; every other small one deleted
        # leaves only short free runs, so the next file is laid in pieces.
        for i in range(12):
            put(f"s{i}.bin", 16384)
        os.sync()
        st = os.statvfs(mnt)
        with open(os.path.join(mnt, "filler.bin"), "wb") as f:
            f.write(bytes(st.f_bavail * st.f_frsize - 256 * 1024))
        os.sync()
        for i in range(0, 12, 2):
            os.remove(os.path.join(mnt, f"s{i}.bin"))
        os.sync()
        put("frag.bin", 65536)
        for i in range(1, 81):
            put(f"photos/picture_number_{i:03}_with_a_long_name.jpg", 100)
    finally:
        run("umount", mnt, check=False)
        run("fusermount", "-u", mnt, check=False)
    make_disk(disk, part, "7")
    per = 4096 // SECTOR
    report_inode = inode_of(disk, "docs/report.txt")
    report = units_of(disk, report_inode, "$DATA")
    frag = second_run(units_of(disk, inode_of(disk, "frag.bin"), "$DATA"))
    photos = units_of(disk, inode_of(disk, "photos"), "$INDEX_ALLOCATION")
    # The last cluster TSK lists as unallocated, short of the backup boot sector's.
    free = max(int(l.split("|")[0]) for l in run("blkls", "-l", "-o", str(START), disk).stdout.splitlines()
               if re.fullmatch(r"\d+\|f", l) and int(l.split("|")[0]) < os.path.getsize(part) // 4096 - 1)
    # A sector inside the cluster, not its first, so that a whole-cluster guess would show.
    at = lambda unit: (unit, START + unit * per + 3)
    record = int(report_inode)
    mft = units_of(disk, "0", "$DATA")
    inside = record * 1024
    return disk, {"file": at(report[len(report) // 2]), "frag": at(frag[1]), "free": at(free),
                  "index": at(photos[0]),
                  "record": (mft[inside // 4096], START + mft[inside // 4096] * per + (inside % 4096) // SECTOR,
                             record)}


def raw_volume(work):
    """A partition of no file system: random data the cloner can only copy sector by sector."""
    part, disk = os.path.join(work, "raw.part"), os.path.join(work, "raw.img")
    with open(part, "wb") as f:
        f.write(os.urandom(4 * 1024 * 1024))
    make_disk(disk, part, "83")
    return disk, {"data": (None, START + 1000), "free": (None, START + 2000)}


# What a row's bad sectors hit, as The Sleuth Kit names it. A rebuilt row's report lists
# exactly those files; a row whose structure is lost is copied sector by sector, its
# losses the raw ranges and the structure that failed named.
ROWS = [
    # volume, row, bad targets, copy, the failed structure's kind
    ("fat", "data", ["file", "frag", "free"], "rebuilt", None),
    ("fat", "table", ["fat", "file"], "rebuilt", None),
    ("fat", "folder", ["folder"], "sector-by-sector", "folder"),
    ("ntfs", "data", ["file", "frag", "free"], "rebuilt", None),
    ("ntfs", "record", ["record"], "sector-by-sector", "mft-record"),
    ("ntfs", "index", ["index"], "sector-by-sector", "folder-index"),
    # No file system: the ranges only.
    ("raw", "data", ["data"], "raw", None),
]


def expected_structure(disk, kind, target):
    if kind == "mft-record":
        record = target[2]
        return (kind, record, norm(run("ffind", "-o", str(START), disk, str(record)).stdout.strip()))
    return (kind, None, norm(tsk_owner(disk, target[0])))


def tsk_key(owner):
    """What TSK names, as the report would: its FAT tables are the files $FAT1 and $FAT2."""
    fat = re.fullmatch(r"/*\$FAT(\d)", owner)
    return ("fat", int(fat.group(1))) if fat else ("file", norm(owner))


def report_key(entry):
    return ("fat", entry["fatCopy"]) if entry["kind"] == "fat" else (entry["kind"], norm(entry["path"]))


def judge_row(work, disk, targets, volume, row, names, copy, kind):
    name = f"{volume}-{row}"
    chosen = [targets[n] for n in names]
    bad = [t[1] for t in chosen]
    data, blocks, shown = clone(work, disk, bad, name)
    [part] = [p for p in data["partitions"] if p["partition"] == 1]
    assert part["copy"] == copy, f"{name}: partition copied {part['copy']}: {part['fault']}"
    free = [t[1] for n, t in zip(names, chosen) if n == "free"]
    # Free space of a rebuilt volume is never read, so never found unreadable.
    assert data["unreadableSectors"] == len(bad) - (len(free) if copy == "rebuilt" else 0), data
    if copy == "rebuilt":
        named = {tsk_key(o) for o in (tsk_owner(disk, t[0]) for t in chosen) if o is not None}
        reported = {report_key(e) for e in part["lost"]}
        assert named and reported == named, f"{name}: TSK names {sorted(named)}, the report {sorted(reported)}"
        for e in part["lost"]:
            assert e["sectors"] == 1 and e["bytesLost"] == SECTOR, e
            assert e["firstLba"] in bad, e
            if e["kind"] == "file":
                assert f"file {e['path']}: {SECTOR} bytes lost" in shown, shown
        assert not [e for e in part["lost"] if e["firstLba"] in free], f"{name}: free space reported lost"
        assert part["structure"] == [], part
        check_map(name, blocks, [b for b in bad if b not in free], free, START)
    elif copy == "raw":
        assert part["fault"] is None and part["structure"] == [], part
        assert [(e["kind"], e["firstLba"], e["sectors"], e["path"]) for e in part["lost"]] == \
            [("raw", bad[0], 1, None)], part
        check_map(name, blocks, bad, [], targets["free"][1])
    else:
        assert part["fault"], part
        assert [(e["kind"], e["firstLba"], e["sectors"]) for e in part["lost"]] == [("raw", bad[0], 1)], part
        got = [(e["kind"], e.get("record"), norm(e["path"] or "")) for e in part["structure"]]
        want = [expected_structure(disk, kind, chosen[0])]
        assert got == want, f"{name}: the report names {got}, TSK {want}"
        said = [l for l in shown.splitlines() if "read when the rebuild gave up: " in l]
        assert len(said) == 1 and part["structure"][0]["path"] in said[0], f"{name}: {shown}"
        # A sector-by-sector copy reads the free space too.
        check_map(name, blocks, bad, [], targets["free"][1])
    print(f"{name}: ok")


if __name__ == "__main__":
    tool = sys.argv[1]
    need("blkls", "blkstat", "mkfs.fat", "mcopy", "mmd", "mdel", "mkntfs", "ntfs-3g", "ifind", "ffind", "istat", "fls",
         "sfdisk")
    work = tempfile.mkdtemp(prefix="kv_loss_")
    try:
        volumes = {"fat": fat_volume(work), "raw": raw_volume(work)}
        if not os.path.exists("/dev/fuse"):
            print("no /dev/fuse: the NTFS rows are skipped")
        else:
            volumes["ntfs"] = ntfs_volume(work)
        for volume, row, names, copy, kind in ROWS:
            if volume in volumes:
                judge_row(work, *volumes[volume], volume, row, names, copy, kind)
        if "ntfs" not in volumes:
            sys.exit(SKIP)
    finally:
        if not os.environ.get("KV_KEEP"):
            subprocess.run(["rm", "-rf", work])
    print("ok")
