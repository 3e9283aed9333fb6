#!/usr/bin/env bash
# The shipped Windows cloner under Wine clones an image file onto an image file through
# the system's file calls: an MBR made by sfdisk with a FAT16 volume made by mkfs.fat
# and mtools and a partition without a file system, onto a larger blank image; once
# small, once a sparse 5 GiB image with the volume past 4 GiB. The
# destination is judged by sfdisk (same table), fsck.fat -n (clean) and mtools (same
# files), its raw partition byte for byte; the source stays as it was. Then what the
# shipped cloner refuses: the simulated machine's options, a device name, a disk Wine
# does not have, and the source as its own destination.
# Usage: clone_files_under_wine.sh WINE_RUN SHIPPED.exe
set -u
run=$1 exe=$2
export PATH=$PATH:/usr/sbin:/sbin
for tool in sfdisk mkfs.fat fsck.fat mcopy mdir truncate sha256sum cmp dd stat winepath; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is missing"; exit 77; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/kv-clone-wine.XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAILED: $*"; failed=1; }

# clone_case NAME DISK_SIZE FAT_START RAW_START: a FAT16 volume of 40960 sectors and a raw
# partition of 16384, cloned onto a blank image 16 MiB larger.
clone_case() {
  local name=$1 size=$2 fat=$3 raw=$4
  source=$work/$name.img destination=$work/$name-destination.img
  truncate -s "$size" "$source"
  printf 'label: dos\nstart=%s, size=40960, type=e\nstart=%s, size=16384, type=83\n' "$fat" "$raw" | sfdisk -q "$source"
  mkfs.fat -F 16 -n WINECLONE --offset "$fat" "$source" 20480 >/dev/null 2>&1
  mkdir -p "$work/tree/DOCS"
  printf 'cloned under Wine\n' >"$work/tree/README.TXT"
  seq 1 60000 >"$work/tree/DOCS/NUMBERS.TXT"
  mcopy -s -i "$source@@$((fat * 512))" "$work/tree/README.TXT" "$work/tree/DOCS" ::/
  # The raw partition's bytes, which only a sector copy brings across.
  seq 100000 160000 | dd of="$source" bs=512 seek="$raw" conv=notrunc status=none
  truncate -s "$(( $(stat -c %s "$source") + (16 << 20) ))" "$destination"
  before=$(fingerprint)

  out=$("$run" "$exe" --yes --verify --copy-disk-id "$(winepath -w "$source")" "$(winepath -w "$destination")" 2>&1)
  status=$?
  out=$(tr -d '\r' <<<"$out")
  [ "$status" = 0 ] || fail "$name: the clone ended with $status"
  grep -qx 'Clone complete !' <<<"$out" || fail "$name: no \"Clone complete !\""
  [ "$failed" = 0 ] || printf '%s\n' "$out"

  [ "$(dump "$source")" = "$(dump "$destination")" ] ||
    { fail "$name: the tables differ"; diff <(dump "$source") <(dump "$destination"); }
  dd if="$destination" of="$work/fat.img" bs=1M iflag=skip_bytes,count_bytes skip=$((fat * 512)) \
     count=$((40960 * 512)) status=none
  fsck=$(fsck.fat -n "$work/fat.img" 2>&1) || fail "$name: fsck.fat -n: $fsck"
  rm -rf "$work/back" && mkdir -p "$work/back"
  mcopy -s -i "$work/fat.img" ::/README.TXT ::/DOCS "$work/back/" || fail "$name: mcopy from the destination"
  cmp -s "$work/tree/README.TXT" "$work/back/README.TXT" || fail "$name: README.TXT differs"
  cmp -s "$work/tree/DOCS/NUMBERS.TXT" "$work/back/DOCS/NUMBERS.TXT" || fail "$name: DOCS/NUMBERS.TXT differs"
  [ "$(mdir -/ -b -i "$work/fat.img" :: | sort)" = "$(mdir -/ -b -i "$source@@$((fat * 512))" :: | sort)" ] ||
    fail "$name: the file trees differ"
  cmp -s <(dd if="$source" bs=512 skip="$raw" count=16384 status=none) \
         <(dd if="$destination" bs=512 skip="$raw" count=16384 status=none) || fail "$name: the raw partition differs"
  [ "$(fingerprint)" = "$before" ] || fail "$name: the source changed"
}
# The source's bytes: all of a small image; of the sparse one, every area anything was
# written to (reading 5 GiB of holes would take most of the test's time).
fingerprint() {
  if [ "$(stat -c %s "$source")" -le $((64 << 20)) ]; then sha256sum <"$source"; return; fi
  { dd if="$source" bs=1M count=16 status=none
    dd if="$source" bs=512 skip="$fat" count=40960 status=none; } | sha256sum
}
dump() { sfdisk --dump "$1" | sed -e '/^device:/d' -e 's/^[^ ]*\.img\([0-9]\)/part\1/'; }

clone_case small 32M 2048 43008
# Sparse, with the volume past 4 GiB: the 32-bit program's file offsets are 64-bit.
clone_case large 5G 9437184 2048
source=$work/small.img destination=$work/small-destination.img
before=$(sha256sum <"$source")

# The usage names the disks this build opens, and none of the simulated machine's options.
help=$("$run" "$exe" --help | tr -d '\r')
grep -qF 'an image file or \\.\PhysicalDriveN' <<<"$help" || fail "--help does not name \\\\.\\PhysicalDriveN"
for option in --dock --fault-map --destination-fault-map SIGHUP; do
  ! grep -qF -- "$option" <<<"$help" || fail "--help names $option"
done

# exit status, then a text standard error must hold
refusals=(
  "2|unknown option --dock|--yes --dock SRC DST"
  "2|unknown option --fault-map|--yes --fault-map SRC SRC DST"
  "3|names a device, not an image file|--yes SRC \\\\.\\C:"
  "3|is no disk of this machine|--yes \\\\.\\PhysicalDrive0 DST"
  "3|the source and the destination are the same file|--yes SRC SRC"
)
cp "$destination" "$work/kept.img"
for row in "${refusals[@]}"; do
  IFS='|' read -r want says args <<<"$row"
  args=${args//SRC/$(winepath -w "$source")}
  args=${args//DST/$(winepath -w "$destination")}
  # shellcheck disable=SC2086  # the row's words are the arguments
  "$run" "$exe" $args >"$work/out" 2>"$work/err" </dev/null
  got=$?
  [ "$got" = "$want" ] || fail "'$args' ended with $got, not $want"
  grep -qF -- "$says" "$work/err" || { fail "'$args' did not say \"$says\":"; cat "$work/err"; }
done
cmp -s "$destination" "$work/kept.img" || fail "a refused run changed the destination"
[ "$(sha256sum <"$source")" = "$before" ] || fail "a refused run changed the source"
[ "$failed" = 0 ] && echo "image file -> image file under Wine (32 MiB, and 5 GiB with a volume past 4 GiB): table, fsck.fat, files and raw partition equal; ${#refusals[@]} refusals"
exit $failed
