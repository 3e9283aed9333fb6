#!/usr/bin/env bash
# Benchmarks kestovar-clone against the tools users would pick instead, on images made
# here at run time, and prints one table of medians (also written as CSV and a PNG chart
# into the work folder), then the instruction count of one fixed small clone.
#
# Environment:
#   KV_BENCH_SCALE=small   divide every size (and the small-file count) by 16
#   KV_BENCH_REPS=N        timed repetitions after one warm-up (default 3)
#   KV_BENCH_DIR=DIR       work folder (default build/bench)
#   KV_BENCH_CLONE=FILE    a kestovar-clone already built (default: built by the native preset)
#   KV_BENCH_ONLY=REGEX    run only the workloads whose name matches
#   KV_BENCH_KEEP=1        keep the images of a previous run made at the same scale
#   KV_BENCH_CACHE=MODE    cold: the page cache is dropped before every timed run (the
#                          default where /proc/sys/vm/drop_caches is writable), as a clone
#                          of a real disk finds it; warm: the run's source is read once,
#                          untimed, just before every timed run
#
# Every run starts from the same cache state, whichever tool ran before it; destinations
# are made afresh and `sync` runs between runs, untimed, so no run pays for another's writes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bench=$root/bench
work=${KV_BENCH_DIR:-$root/build/bench}
reps=${KV_BENCH_REPS:-3}
scale=${KV_BENCH_SCALE:-full}
only=${KV_BENCH_ONLY:-.}
cache=${KV_BENCH_CACHE:-}
if [ -z "$cache" ]; then
  cache=warm; [ -w /proc/sys/vm/drop_caches ] && cache=cold
fi
case $cache in
  cold) [ -w /proc/sys/vm/drop_caches ] || { echo "KV_BENCH_CACHE=cold needs a writable /proc/sys/vm/drop_caches" >&2; exit 2; } ;;
  warm) ;;
  *) echo "KV_BENCH_CACHE: cold or warm" >&2; exit 2 ;;
esac
export PATH=$PATH:/usr/sbin:/sbin
case $scale in
  small) div=16 ;;
  full|'') div=1 ;;
  *) echo "KV_BENCH_SCALE: small or full" >&2; exit 2 ;;
esac

# --- packages ---------------------------------------------------------------------------
need=(binutils strace partclone fsarchiver ntfs-3g dosfstools mtools gnuplot-nox valgrind fdisk e2fsprogs python3 time)
missing=()
for p in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  echo "installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# --- the program under test -------------------------------------------------------------
clone=${KV_BENCH_CLONE:-}
if [ -z "$clone" ]; then
  (cd "$root" && cmake --preset native >/dev/null && cmake --build --preset native --target kestovar-clone >/dev/null)
  clone=$root/build/native/tools/kestovar-clone
fi
[ -x "$clone" ] || { echo "no kestovar-clone at $clone" >&2; exit 1; }

mkdir -p "$work"
# The program as users get it, without debug sections (a cold start would read them), and
# a copy of its own, so that a rebuild during the run changes nothing.
strip -o "$work/kestovar-clone" "$clone"
clone=$work/kestovar-clone
img=$work/images
mkdir -p "$img"
stamp="scale=$scale $(sha1sum "$0" | cut -c1-12)"
if [ "${KV_BENCH_KEEP:-0}" != 1 ] || [ "$(cat "$img/made_by" 2>/dev/null)" != "$stamp" ]; then
  rm -rf "$img"; mkdir -p "$img"; echo "$stamp" >"$img/made_by"
fi
raw=$work/raw.csv
log=$work/tools.log
: >"$raw"; : >"$log"; : >"$work/warm.csv"; : >"$work/reads.csv"
export KV_BENCH_LOG=$log
notes=()

mnt=; loops=()
cleanup() {
  if [ -n "$mnt" ]; then umount "$mnt" 2>/dev/null || fusermount -u "$mnt" 2>/dev/null || :; rmdir "$mnt" 2>/dev/null || :; fi
  for l in "${loops[@]}"; do losetup -d "$l" 2>/dev/null || :; done
  rm -rf "$work/out"
}
trap cleanup EXIT

mib() { echo $(( $1 / div )); }   # a full-scale size in MiB, scaled

# --- image making -----------------------------------------------------------------------
# Incompressible content, so that no tool gains from the data being trivial.
put_random() { head -c "$(( $2 * 1048576 ))" /dev/urandom >"$1"; }

# NAME SIZE_MIB USED_MIB FILE_MIB: an NTFS volume filled with files of FILE_MIB each,
# written by ntfscp, so no mount is needed.
make_ntfs_large() {
  local out=$img/$1.part size=$2 used=$3 each=$4 i n
  [ -s "$out" ] && return 0
  truncate -s "${size}M" "$out.tmp"
  mkntfs -F -Q -q -p 2048 -H 255 -S 63 -L bench "$out.tmp" >/dev/null 2>&1
  n=$(( used / each ))
  for i in $(seq 1 "$n"); do
    put_random "$work/chunk" "$each"
    ntfscp -q "$out.tmp" "$work/chunk" "/big$i.bin" >/dev/null
  done
  rm -f "$work/chunk"
  mv "$out.tmp" "$out"
}

# NAME SIZE_MIB COUNT: an NTFS volume holding COUNT small files (1-16 KiB) in folders of
# 1000, written through the FUSE driver. Fails when the driver cannot mount here.
make_ntfs_small() {
  local out=$img/$1.part size=$2 count=$3
  [ -s "$out" ] && return 0
  [ -e /dev/fuse ] || return 1
  truncate -s "${size}M" "$out.tmp"
  mkntfs -F -Q -q -p 2048 -H 255 -S 63 -L bench "$out.tmp" >/dev/null 2>&1
  mnt=$(mktemp -d)
  ntfs-3g "$out.tmp" "$mnt" 2>/dev/null || { rmdir "$mnt"; mnt=; return 1; }
  python3 - "$mnt" "$count" <<'PY'
import os, random, sys
root, count = sys.argv[1], int(sys.argv[2])
rnd = random.Random(7)
blob = os.urandom(16384)
for i in range(count):
    d = os.path.join(root, "d%03d" % (i // 1000))
    if i % 1000 == 0:
        os.mkdir(d)
    with open(os.path.join(d, "f%06d.txt" % i), "wb") as f:
        f.write(blob[: rnd.randint(1024, 16384)])
PY
  umount "$mnt" 2>/dev/null || fusermount -u "$mnt"
  rmdir "$mnt"; mnt=
  mv "$out.tmp" "$out"
}

# NAME SIZE_MIB DATA_MIB AGED: an NTFS volume filled, through the FUSE driver, with this
# machine's own trees (/usr/share, /usr/include, /usr/lib, in a fixed order) up to DATA_MIB
# of file data: real names, sizes and folder shapes. AGED=1 then uses it for a while: 40 %
# of the files (chosen by a seeded generator) deleted and as much again written from the
# trees' remaining files, so that free space and files are scattered as on a used disk.
make_ntfs_tree() {
  local out=$img/$1.part size=$2 data=$3 aged=$4
  [ -s "$out" ] && return 0
  [ -e /dev/fuse ] || return 1
  truncate -s "${size}M" "$out.tmp"
  mkntfs -F -Q -q -p 2048 -H 255 -S 63 -L bench "$out.tmp" >/dev/null 2>&1
  mnt=$(mktemp -d)
  ntfs-3g "$out.tmp" "$mnt" 2>/dev/null || { rmdir "$mnt"; mnt=; return 1; }
  python3 - "$mnt" "$data" "$aged" <<'PY'
import os, random, shutil, sys
root, budget, aged = sys.argv[1], int(sys.argv[2]) << 20, sys.argv[3] == "1"
def sources():
    for top in ("/usr/share", "/usr/include", "/usr/lib"):
        for d, dirs, files in os.walk(top):
            dirs.sort()
            for f in sorted(files):
                p = os.path.join(d, f)
                if os.path.isfile(p) and not os.path.islink(p):
                    yield p
feed = sources()
def fill(limit, into):
    made, used = [], 0
    for p in feed:
        try:
            n = os.path.getsize(p)
            if used + n > limit:
                if n > limit // 64:
                    continue
                break
            q = os.path.join(into, p.lstrip("/"))
            os.makedirs(os.path.dirname(q), exist_ok=True)
            shutil.copyfile(p, q)
        except OSError:
            continue
        made.append(q); used += n
    return made, used
files, used = fill(budget, root)
if aged:
    rnd = random.Random(40)
    gone = rnd.sample(files, len(files) * 2 // 5)
    freed = 0
    for q in gone:
        freed += os.path.getsize(q); os.remove(q)
    fill(freed, os.path.join(root, "later"))
PY
  umount "$mnt" 2>/dev/null || fusermount -u "$mnt"
  rmdir "$mnt"; mnt=
  mv "$out.tmp" "$out"
}

# NAME SIZE_MIB USED_MIB FILE_MIB: a FAT32 volume filled with files by mcopy.
make_fat32() {
  local out=$img/$1.part size=$2 used=$3 each=$4 i n
  [ -s "$out" ] && return 0
  truncate -s "${size}M" "$out.tmp"
  mkfs.fat -F 32 -h 2048 -i 4b563031 -n BENCH "$out.tmp" >/dev/null
  n=$(( used / each ))
  for i in $(seq 1 "$n"); do
    put_random "$work/chunk" "$each"
    mcopy -i "$out.tmp" "$work/chunk" "::/big$i.bin"
  done
  rm -f "$work/chunk"
  mv "$out.tmp" "$out"
}

# NAME SIZE_MIB USED_MIB: an ext4 volume filled from a folder at creation.
make_ext4() {
  local out=$img/$1.part size=$2 used=$3 d=$work/ext4tree i
  [ -s "$out" ] && return 0
  rm -rf "$d"; mkdir -p "$d"
  for i in $(seq 1 8); do put_random "$d/f$i.bin" $(( used / 8 > 0 ? used / 8 : 1 )); done
  mkfs.ext4 -q -F -d "$d" "$out.tmp" "${size}M"
  rm -rf "$d"
  mv "$out.tmp" "$out"
}

# DISK TYPE PART...: a disk image holding the partitions one after another from 1 MiB,
# each 1 MiB aligned, with an MBR of the given types (one type per partition).
make_disk() {
  local out=$1; shift
  local types=$1; shift
  [ -s "$out" ] && return 0
  local start=2048 total=2048 p sectors t script=
  for p in "$@"; do total=$(( total + $(stat -c %s "$p") / 512 )); done
  truncate -s $(( (total + 2048) * 512 )) "$out.tmp"
  local i=0
  for p in "$@"; do
    i=$(( i + 1 ))
    t=$(echo "$types" | cut -d, -f"$i")
    sectors=$(( $(stat -c %s "$p") / 512 ))
    script+="start=$start, size=$sectors, type=$t"$'\n'
    start=$(( start + sectors ))
  done
  printf 'label: dos\nunit: sectors\n%s' "$script" | sfdisk -q "$out.tmp" >/dev/null
  start=2048
  for p in "$@"; do
    dd if="$p" of="$out.tmp" bs=1M seek=$(( start / 2048 )) conv=notrunc,sparse status=none
    start=$(( start + $(stat -c %s "$p") / 512 ))
  done
  mv "$out.tmp" "$out"
}

# --- running ----------------------------------------------------------------------------
out=$work/out
fresh() { rm -rf "$out"; mkdir -p "$out"; }

# The source of the next timed run: what `settle` reads in the warm mode.
source_file=

# The same cache state before every timed run, whatever ran before.
settle() {
  # The file system goes on freeing the output the previous run left (deleted just before)
  # after sync returns: measured, that cost the next run up to twice its time.
  sync; sleep 2; sync
  if [ "$cache" = cold ]; then
    echo 3 >/proc/sys/vm/drop_caches
  elif [ -n "$source_file" ]; then
    cat "$source_file" >/dev/null
  fi
}

# WORKLOAD TOOL REP COMMAND...: one timed run (REP "warm" is run and not kept).
timed() {
  local w=$1 t=$2 r=$3; shift 3
  local dest=$raw; [ "$r" = warm ] && dest=$work/warm.csv
  echo "== $w $t $r: $*" >>"$log"
  settle
  # The warm-up, whose times are not kept, runs traced: how the tool reads its source.
  local trace=
  [ "$r" = warm ] && [ -n "$source_file" ] && command -v strace >/dev/null && trace=$work/trace.log
  if ! KV_BENCH_TRACE=$trace python3 "$bench/measure.py" "$dest" "$w" "$t" "$r" -- "$@"; then
    echo "  $w: $t failed (see $log)" >&2
    rm -f "$work/trace.log"
    return 1
  fi
  if [ -n "$trace" ]; then
    python3 "$bench/read_trace.py" "$trace" "$source_file" "$work/reads.csv" "$w" "$t"
    rm -f "$trace"
  fi
}

# WORKLOAD REP: the machine's own limit for the workload, a plain sequential copy of as
# many bytes as kestovar-clone wrote in its warm-up (the used data and the new metadata).
reference_copy() {
  local w=$1 r=$2 bytes
  if [ "$r" = warm ]; then
    bytes=$(awk -F, -v w="$w" '$1 == w && $2 == "kestovar-clone" { b = $12 } END { printf "%.0f", b }' "$work/warm.csv")
    [ "$bytes" -gt 0 ] || { rm -f "$work/reference.bin"; return 0; }
    head -c "$bytes" /dev/urandom >"$work/reference.bin"
  fi
  [ -s "$work/reference.bin" ] || return 0
  source_file=$work/reference.bin
  fresh; timed "$w" "sequential copy" "$r" dd if="$work/reference.bin" of="$out/r.img" bs=1M status=none || :; sync
}

# WORKLOAD FSTYPE PART DISK: every contender on one partition-level workload. DISK is the
# partition wrapped into a one-partition MBR disk for kestovar-clone, so it clones the
# same data as the partition tools.
run_partition_workload() {
  local w=$1 fs=$2 part=$3 disk=$4 r size dsize fsa_off=
  size=$(stat -c %s "$part"); dsize=$(stat -c %s "$disk")
  echo "-- $w"
  for r in warm $(seq 1 "$reps"); do
    source_file=$disk
    fresh; truncate -s "$dsize" "$out/disk.img"
    timed "$w" kestovar-clone "$r" "$clone" --yes "$disk" "$out/disk.img" || :; sync
    # The same clone read back and checked: its extra time against "sequential copy",
    # which writes as many bytes as the clone did.
    fresh; truncate -s "$dsize" "$out/disk.img"
    timed "$w" "kestovar-clone --verify" "$r" "$clone" --yes --verify "$disk" "$out/disk.img" || :; sync
    # The same clone fitted onto a disk twice the size: its extra time is the measuring
    # pass before the confirmation (every rebuild prepared once more) and the larger
    # volume's metadata.
    fresh; truncate -s "$((dsize * 2))" "$out/disk.img"
    timed "$w" "kestovar-clone --fit x2" "$r" "$clone" --yes --fit "$disk" "$out/disk.img" || :; sync
    reference_copy "$w" "$r"
    source_file=$part
    fresh; timed "$w" "dd conv=sparse" "$r" dd if="$part" of="$out/p.img" bs=1M conv=sparse status=none || :; sync
    fresh; timed "$w" "dd" "$r" dd if="$part" of="$out/p.img" bs=1M status=none || :; sync
    # A file target has no device size to check, hence -C; it is made beforehand, as
    # the tool now and then fails to create it itself.
    fresh; truncate -s "$size" "$out/p.img"
    timed "$w" "partclone.$fs -b" "$r" "partclone.$fs" -b -q -C -s "$part" -O "$out/p.img" || :; sync
    if [ "$fs" = ntfs ]; then
      fresh; truncate -s "$size" "$out/p.img"
      timed "$w" "ntfsclone" "$r" ntfsclone --overwrite "$out/p.img" "$part" || :; sync
    fi
    if [ -n "$fsa_ok" ] && [ -z "$fsa_off" ]; then
      fresh; truncate -s "$size" "$out/p.img"
      local src dst fsa_opt=; [ "$fs" = ntfs ] && fsa_opt=-x
      src=$(losetup -r -f --show "$part"); loops+=("$src")
      dst=$(losetup -f --show "$out/p.img"); loops+=("$dst")
      # NTFS is behind the tool's experimental switch (-x); it mounts the source to
      # read it, so it stops here when the mount is not allowed.
      if timed "$w" "fsarchiver savefs" "$r" fsarchiver savefs $fsa_opt "$out/a.fsa" "$src"; then
        sync
        source_file=$out/a.fsa
        timed "$w" "fsarchiver restfs" "$r" fsarchiver restfs "$out/a.fsa" "id=0,dest=$dst" || :; sync
      else
        fsa_off=1
        notes+=("$w: fsarchiver skipped, savefs cannot mount the volume here (see $log)")
      fi
      losetup -d "$src" "$dst"; loops=()
    fi
  done
}

# WORKLOAD DISK: the whole-disk workload; only the disk-level tools take a whole disk.
run_disk_workload() {
  local w=$1 disk=$2 r dsize
  dsize=$(stat -c %s "$disk")
  echo "-- $w"
  for r in warm $(seq 1 "$reps"); do
    source_file=$disk
    fresh; truncate -s "$dsize" "$out/disk.img"
    timed "$w" kestovar-clone "$r" "$clone" --yes "$disk" "$out/disk.img" || :; sync
    # The same clone read back and checked: its extra time against "sequential copy",
    # which writes as many bytes as the clone did.
    fresh; truncate -s "$dsize" "$out/disk.img"
    timed "$w" "kestovar-clone --verify" "$r" "$clone" --yes --verify "$disk" "$out/disk.img" || :; sync
    # The same clone fitted onto a disk twice the size: its extra time is the measuring
    # pass before the confirmation (every rebuild prepared once more) and the larger
    # volume's metadata.
    fresh; truncate -s "$((dsize * 2))" "$out/disk.img"
    timed "$w" "kestovar-clone --fit x2" "$r" "$clone" --yes --fit "$disk" "$out/disk.img" || :; sync
    reference_copy "$w" "$r"
    source_file=$disk
    fresh; timed "$w" "dd conv=sparse" "$r" dd if="$disk" of="$out/d.img" bs=1M conv=sparse status=none || :; sync
    fresh; timed "$w" "dd" "$r" dd if="$disk" of="$out/d.img" bs=1M status=none || :; sync
  done
}

# fsarchiver works on block devices: it runs only where loop devices can be attached.
fsa_ok=
if command -v fsarchiver >/dev/null && [ "$(id -u)" -eq 0 ] && losetup -f >/dev/null 2>&1; then
  fsa_ok=1
else
  notes+=("fsarchiver skipped: it needs loop devices (root and losetup)")
fi

# Full-size images take tens of GiB together: each goes once measured, unless kept.
drop() { [ "${KV_BENCH_KEEP:-0}" = 1 ] || rm -f "$@"; }

partition() {  # WORKLOAD FSTYPE MBR_TYPE MAKER ARGS...
  local w=$1 fs=$2 type=$3 maker=$4; shift 4
  echo "$w" | grep -Eq "$only" || return 0
  echo "making $w"
  "$maker" "$w" "$@"
  make_disk "$img/$w.disk" "$type" "$img/$w.part"
  run_partition_workload "$w" "$fs" "$img/$w.part" "$img/$w.disk"
  drop "$img/$w.part" "$img/$w.disk"
}


partition "ntfs-4G-30pct" ntfs 7 make_ntfs_large "$(mib 4096)" "$(mib 1229)" "$(mib 64)"
w="ntfs-4G-100k-files"
if echo "$w" | grep -Eq "$only"; then
  echo "making $w"
  if make_ntfs_small "$w" "$(mib 4096)" $(( 100000 / div )); then
    make_disk "$img/$w.disk" 7 "$img/$w.part"
    run_partition_workload "$w" ntfs "$img/$w.part" "$img/$w.disk"
    drop "$img/$w.part" "$img/$w.disk"
  else
    notes+=("$w skipped: the ntfs-3g FUSE driver cannot mount here")
  fi
fi
for kind in fresh aged; do
  w="ntfs-8G-tree-$kind"
  echo "$w" | grep -Eq "$only" || continue
  echo "making $w"
  if make_ntfs_tree "$w" "$(mib 8192)" "$(mib 3900)" "$([ $kind = aged ] && echo 1 || echo 0)"; then
    make_disk "$img/$w.disk" 7 "$img/$w.part"
    run_partition_workload "$w" ntfs "$img/$w.part" "$img/$w.disk"
    drop "$img/$w.part" "$img/$w.disk"
  else
    notes+=("$w skipped: the ntfs-3g FUSE driver cannot mount here")
  fi
done
partition "fat32-4G-30pct" fat c make_fat32 "$(mib 4096)" "$(mib 1229)" "$(mib 64)"
w="mbr-fat32+ntfs+ext4"
if echo "$w" | grep -Eq "$only"; then
  echo "making $w"
  make_fat32 disk-fat "$(mib 1024)" "$(mib 307)" "$(mib 64)"
  make_ntfs_large disk-ntfs "$(mib 2048)" "$(mib 614)" "$(mib 64)"
  make_ext4 disk-ext4 "$(mib 1024)" "$(mib 307)"
  make_disk "$img/$w.disk" c,7,83 "$img/disk-fat.part" "$img/disk-ntfs.part" "$img/disk-ext4.part"
  run_disk_workload "$w" "$img/$w.disk"
  drop "$img"/disk-*.part "$img/$w.disk"
fi
for g in 1 2 4; do
  partition "ntfs-8G-used-${g}G" ntfs 7 make_ntfs_large "$(mib 8192)" "$(mib $(( g * 1024 )))" "$(mib 64)"
done

echo
echo "kestovar-clone against its peers ($scale scale, $cache cache, median of $reps after a warm-up; MiB = 2^20 bytes)"
echo "read/written: bytes through read/write calls; disk read/written: bytes that reached storage"
echo "reads: the warm-up's requests on the source (traced), the share going backwards, and"
echo "  the hard-disk model of those requests in order (4-12 ms a seek, 150 MB/s)"
python3 "$bench/report.py" "$raw" "$work/results.csv" "$work/results.png" "$work/reads.csv"
for n in "${notes[@]}"; do echo "note: $n"; done
echo "table: $work/results.csv  chart: $work/results.png  tool output: $log"

# --- instruction count ------------------------------------------------------------------
# A fixed 64 MiB FAT32 disk whose files come from a seeded generator, so the count only
# moves when the engine does.
echo
cg=$work/callgrind
mkdir -p "$cg"
if [ ! -s "$cg/fat64.disk" ]; then
  rm -f "$cg"/*
  truncate -s 64M "$cg/fat64.part"
  mkfs.fat -F 32 -h 2048 -i 4b563032 -n FIXED "$cg/fat64.part" >/dev/null
  mkdir -p "$cg/tree"
  python3 - "$cg/tree" <<'PY'
import os, random, sys
rnd = random.Random(42)
for i in range(40):
    with open(os.path.join(sys.argv[1], "f%02d.bin" % i), "wb") as f:
        f.write(rnd.randbytes(rnd.randint(1, 512) * 1024))
PY
  MTOOLS_SKIP_CHECK=1 mcopy -m -s -i "$cg/fat64.part" "$cg/tree" ::/
  rm -rf "$cg/tree"
  ( img=$cg; make_disk "$cg/fat64.disk" c "$cg/fat64.part" )
fi
truncate -s 0 "$cg/dest.img"; truncate -s "$(stat -c %s "$cg/fat64.disk")" "$cg/dest.img"
valgrind --tool=callgrind --callgrind-out-file="$cg/callgrind.out" \
  "$clone" --yes "$cg/fat64.disk" "$cg/dest.img" >"$cg/clone.log" 2>&1
ir=$(awk '/^(summary|totals):/ { print $2; exit }' "$cg/callgrind.out")
echo "instructions (callgrind Ir) for kestovar-clone on a fixed 64 MiB FAT32 disk: $ir"
rm -f "$cg/dest.img"
