#!/usr/bin/env bash
# Compares, inside the Linux guest of ../shared/tools/linux-guest with four disks on its IDE
# controller, what the discovery scan and the local disks report with what the guest kernel
# says of the same devices:
#   - a partition table written onto sdd behind the kernel's back appears in /proc/partitions
#     after the re-read of sdd's disk_u;
#   - every whole disk and virtual device of /proc/partitions is in the disk map with its size,
#     every partition in the partition map, which also holds the md arrays and device-mapper
#     maps (the file systems on them are volumes like those on partitions);
#   - H:C:T:L and vendor/model of each sdX equal /sys/block/sdX/device;
#   - the members of an md RAID 1 over sda1 and sdb1 (mdadm --detail) and of a striped
#     device-mapper map over sdc and sdd (dmsetup table) are the records marked RAID members.
# Run by hand (the guest is too slow for CI); the output of the last run is kept in
# discovery_check.txt beside this script. Needs qemu-system-x86, busybox-static, mdadm,
# dmsetup and sfdisk.
#   disk_admin/testing/guest/discovery_check.sh [BUILD_DIR]   (default build-check)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../../.." && pwd)
guest=${LINUX_GUEST:-$top/../../shared/tools/linux-guest}
[ -x "$guest" ] || guest=$top/../shared/tools/linux-guest
test_binary=$top/${1:-build-check}/disk_admin/disk_admin_test
[ -x "$test_binary" ] || { echo "build disk_admin_test first: $test_binary" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

for name in a b c d; do
    truncate -s 64M "sd$name.img"
done
for name in a b; do
    printf 'label: dos\n2048,40960,fd\n,,83\n' | sfdisk -q "sd$name.img"
done

cat >inside.sh <<'GUEST'
set -u
report() { /bin/disk_admin_test --gtest_also_run_disabled_tests --gtest_brief=1 \
    --gtest_filter="DaGuest.DISABLED_$1" 2>&1 | grep -E '^ours |FAILED|Failure' ; }

echo "== re-read"
printf 'label: dos\n2048,8192,83\n,,83\n' | sfdisk -q --no-reread --no-tell-kernel /dev/sdd
echo "before: $(awk '$4 ~ /^sdd/ { printf "%s ", $4 }' /proc/partitions)"
CORVALEN_GUEST_REREAD=/dev/sdd report Reread
echo "after: $(awk '$4 ~ /^sdd/ { printf "%s ", $4 }' /proc/partitions)"

echo "== devices"
[ -e /dev/md0 ] || mknod /dev/md0 b 9 0
mdadm --create /dev/md0 --run --level=1 --raid-devices=2 --metadata=1.0 /dev/sda1 /dev/sdb1 \
    >/dev/null 2>&1 || echo "mdadm --create failed"
half=$(( $(cat /sys/block/sdc/size) / 128 * 128 ))
dmsetup create stripe --table "0 $((half * 2)) striped 2 128 /dev/sdc 0 /dev/sdd 0" ||
    echo "dmsetup create failed"
mdadm --detail /dev/md0 | awk '/active sync/ { print "kernel member " $2 ":" $3 }'
dmsetup table stripe | tr ' ' '\n' | grep -E '^[0-9]+:[0-9]+$' | sed 's/^/kernel member /'
for d in /sys/block/sd* /sys/block/md* /sys/block/dm-*; do
    [ -e "$d/dev" ] && echo "kernel disk $(cat "$d/dev") $(cat "$d/size")"
done
for p in /sys/class/block/*; do
    [ -e "$p/partition" ] && echo "kernel part $(cat "$p/dev")"
done
for d in /sys/block/md* /sys/block/dm-*; do  # their volumes are volumes of the partition map
    [ -e "$d/dev" ] && echo "kernel part $(cat "$d/dev")"
done
for d in /sys/block/sd*; do
    hctl=$(basename "$(readlink "$d/device")")
    model=$(echo $(cat "$d/device/vendor") $(cat "$d/device/model"))
    echo "kernel hctl $(basename "$d") $hctl $model"
done
report ReportScan
dmsetup remove stripe
mdadm --stop /dev/md0 >/dev/null 2>&1
GUEST

"$guest" --ide --modules ide,md,dm --disk sda.img --disk sdb.img --disk sdc.img --disk sdd.img \
    --bin "$test_binary" --bin mdadm --bin dmsetup --bin sfdisk --mem 1024 inside.sh >out.txt ||
    { cat out.txt; echo "discovery_check: the guest run failed" >&2; exit 1; }
sed -i '/^\[ *[0-9.]*\] /d' out.txt  # kernel messages

status=0
check() {  # WHAT KIND
    grep "^kernel $2 " out.txt | sed 's/^kernel //' | sort >kernel.txt
    grep "^ours $2 " out.txt | sed 's/^ours //' | sort >ours.txt
    if [ -s kernel.txt ] && diff kernel.txt ours.txt >diff.txt; then
        echo "$1: equal ($(wc -l <kernel.txt) lines)"
    else
        echo "$1: DIFFERENT (< kernel, > ours)"; cat diff.txt; status=1
    fi
}
{
    echo "# Written by discovery_check.sh: the guest's output, then the comparison."
    cat out.txt
    echo "== comparison"
    check "disks and sizes" disk
    check "partitions" part
    check "bus addresses and models" hctl
    check "RAID members" member
    before=$(sed -n 's/^before: //p' out.txt)
    after=$(sed -n 's/^after: //p' out.txt)
    if [ "$before" = "sdd " ] && [ "$after" = "sdd sdd1 sdd2 " ]; then
        echo "re-read: the new table is in /proc/partitions"
    else
        echo "re-read: DIFFERENT (before '$before', after '$after')"; status=1
    fi
    [ $status = 0 ] && echo "discovery_check: all good"
} | tee "$here/discovery_check.txt"
grep -q "discovery_check: all good" "$here/discovery_check.txt"
