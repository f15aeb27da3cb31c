#!/bin/sh
# Makes fuzz/seeds/ntfs/dirs.img: a 2 MiB NTFS volume (mkntfs, 4 KiB index blocks) whose
# directories ntfs-3g filled: one spanning several index blocks, a deep chain, mixed-case and
# Unicode names, hard links. The zero tail is cut (the fuzz target zero-fills up to the volume's
# size). Needs mkntfs and ntfs-3g (FUSE).
set -eu
out=${1:-fuzz/seeds/ntfs/dirs.img}
work=$(mktemp -d)
trap 'fusermount -u "$work/mnt" 2>/dev/null || true; rm -rf "$work"' EXIT
truncate -s 2M "$work/disk.img"
mkntfs -F -Q -q "$work/disk.img"
mkdir "$work/mnt"
ntfs-3g "$work/disk.img" "$work/mnt"
(
    cd "$work/mnt"
    mkdir wide deep mixed
    i=0
    while [ $i -lt 150 ]; do : > "wide/a_rather_long_file_name_$i"; i=$((i + 1)); done
    mkdir -p deep/a/b/c/d/e && echo leaf > deep/a/b/c/d/e/leaf
    touch mixed/abc mixed/ABC mixed/Abd "mixed/$(printf '\303\251t\303\251')"
    ln mixed/abc mixed/link
)
fusermount -u "$work/mnt"
python3 - "$work/disk.img" "$out" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read().rstrip(b'\0')
open(sys.argv[2], 'wb').write(data + b'\0' * (-len(data) % 512))
PY
