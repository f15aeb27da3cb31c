#!/usr/bin/env bash
# Records how a Linux kernel reads the layouts of layouts.txt: each layout is written with sfdisk
# onto a 64 MiB image, all images are attached to the guest of ../shared/tools/linux-guest
# (this machine's kernel reads no partition tables of images), and the partitions the guest's
# kernel lists in sysfs are written to kernel_partitions.txt as "layout number start sectors"
# (512-byte sectors; an extended partition shows as 2 sectors). Run by hand after a change of
# layouts.txt; the tests compare the partition walker's trees with the committed result.
#   kernel_partitions.sh [path of linux-guest]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
guest=${1:-$here/../../../../shared/tools/linux-guest}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
names=()
disks=()
while IFS='|' read -r name script; do
  case $name in '#'* | '') continue ;; esac
  truncate -s 64M "$work/$name.img"
  printf "label: dos\n$script" | sfdisk -q --no-reread --no-tell-kernel "$work/$name.img"
  names+=("$name")
  disks+=(--disk "$work/$name.img")
done <"$here/layouts.txt"
cat >"$work/list.sh" <<'GUEST'
for d in /sys/block/vd*; do
  for p in "$d"/vd*; do
    [ -e "$p/start" ] && echo "$(basename "$d") $(cat "$p/partition") $(cat "$p/start") $(cat "$p/size")"
  done
done
GUEST
"$guest" "${disks[@]}" "$work/list.sh" >"$work/out.txt"
{
  echo "# Partitions a Linux guest kernel reads from layouts.txt (written by kernel_partitions.sh)."
  letters=abcdefghijklmnopqrstuvwxyz
  for i in "${!names[@]}"; do
    grep "^vd${letters:$i:1} " "$work/out.txt" | sort -k2,2n |
      awk -v name="${names[$i]}" '{ print name, $2, $3, $4 }'
  done
} >"$here/kernel_partitions.txt"
