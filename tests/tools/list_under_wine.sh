#!/usr/bin/env bash
# The Windows cloner's --list under Wine: exit 0, and every line of the output one of the
# list's own forms. Skipped (77) when the machine shows no physical drive at all.
# Usage: list_under_wine.sh WINE_RUN CLONER_EXE
set -u
run=$1 exe=$2
out=$("$run" "$exe" --list 2>&1)
status=$?
if [ "$status" -ne 0 ]; then
  echo "--list ended with $status:"; echo "$out"; exit 1
fi
out=$(printf '%s\n' "$out" | tr -d '\r')
disk='^\\\\\.\\PhysicalDrive[0-9]+: .+, [0-9.]+ [A-Za-z]+ \([0-9]+ bytes\), sectors of [0-9]+ bytes, (USB|not USB)(, .+)?$'
part='^  [0-9]+ +.+ start [0-9]+, [0-9]+ sectors(, label ".*")?$'
fault='^  table fault: .+$'
disks=0
while IFS= read -r line; do
  if [[ $line =~ $disk ]]; then disks=$((disks + 1)); continue; fi
  [[ $line == "no disks found" || $line =~ $part || $line =~ $fault ]] && continue
  echo "a line of no known form: '$line'"; echo "$out"; exit 1
done <<< "$out"
if [ "$disks" -eq 0 ]; then
  if [ "$out" = "no disks found" ]; then
    echo "skipped: the machine under Wine shows no physical drive (\"no disks found\")"; exit 77
  fi
  echo "neither a disk nor \"no disks found\":"; echo "$out"; exit 1
fi
echo "$disks disks listed"
