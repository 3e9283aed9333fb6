#!/usr/bin/env bash
# The shipped Windows cloner under Wine clones an image file onto an image file through
# the system's file calls: an MBR made by sfdisk with a FAT16 volume made by mkfs.fat
# and mtools and a partition without a file system, onto a larger blank image. The
# destination is judged by sfdisk (same table), fsck.fat -n (clean) and mtools (same
# files), its raw partition byte for byte; the source stays as it was. Then what the
# shipped cloner refuses: the simulated machine's options, a device name, a disk Wine
# does not have, and the source as its own destination.
# Usage: clone_files_under_wine.sh WINE_RUN SHIPPED.exe
set -u
run=$1 exe=$2
export PATH=$PATH:/usr/sbin:/sbin
for tool in sfdisk mkfs.fat fsck.fat mcopy mdir truncate sha256sum cmp dd winepath; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is missing"; exit 77; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/kv-clone-wine.XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAILED: $*"; failed=1; }

source=$work/source.img destination=$work/destination.img
truncate -s 32M "$source"
printf 'label: dos\nstart=2048, size=40960, type=e\nstart=43008, size=16384, type=83\n' | sfdisk -q "$source"
mkfs.fat -F 16 -n WINECLONE --offset 2048 "$source" 20480 >/dev/null 2>&1
mkdir -p "$work/tree/DOCS"
printf 'cloned under Wine\n' >"$work/tree/README.TXT"
seq 1 60000 >"$work/tree/DOCS/NUMBERS.TXT"
mcopy -s -i "$source@@1M" "$work/tree/README.TXT" "$work/tree/DOCS" ::/
# The raw partition's bytes, which only a sector copy brings across.
seq 100000 160000 | dd of="$source" bs=512 seek=43008 conv=notrunc status=none
truncate -s 48M "$destination"
before=$(sha256sum <"$source")

out=$("$run" "$exe" --yes --verify --copy-disk-id "$(winepath -w "$source")" "$(winepath -w "$destination")" 2>&1)
status=$?
out=$(tr -d '\r' <<<"$out")
[ "$status" = 0 ] || fail "the clone ended with $status"
grep -qx 'Clone complete !' <<<"$out" || fail "no \"Clone complete !\""
[ "$failed" = 0 ] || printf '%s\n' "$out"

dump() { sfdisk --dump "$1" | sed -e '/^device:/d' -e 's/^[^ ]*\.img\([0-9]\)/part\1/'; }
[ "$(dump "$source")" = "$(dump "$destination")" ] || { fail "the tables differ"; diff <(dump "$source") <(dump "$destination"); }
dd if="$destination" of="$work/fat.img" bs=512 skip=2048 count=40960 status=none
fsck=$(fsck.fat -n "$work/fat.img" 2>&1) || fail "fsck.fat -n: $fsck"
mkdir -p "$work/back"
mcopy -s -i "$work/fat.img" ::/README.TXT ::/DOCS "$work/back/" || fail "mcopy from the destination"
cmp -s "$work/tree/README.TXT" "$work/back/README.TXT" || fail "README.TXT differs"
cmp -s "$work/tree/DOCS/NUMBERS.TXT" "$work/back/DOCS/NUMBERS.TXT" || fail "DOCS/NUMBERS.TXT differs"
[ "$(mdir -/ -b -i "$work/fat.img" :: | sort)" = "$(mdir -/ -b -i "$source@@1M" :: | sort)" ] || fail "the file trees differ"
cmp -s <(dd if="$source" bs=512 skip=43008 count=16384 status=none) \
       <(dd if="$destination" bs=512 skip=43008 count=16384 status=none) || fail "the raw partition differs"
[ "$(sha256sum <"$source")" = "$before" ] || fail "the source changed"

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
[ "$failed" = 0 ] && echo "image file -> image file under Wine: table, fsck.fat, files and raw partition equal; ${#refusals[@]} refusals"
exit $failed
