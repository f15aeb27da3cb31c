#!/bin/sh
# Makes fuzz/seeds/resizer_ntfs_copy/compressed_c4096.img: a 2 MiB NTFS volume at 4 KiB
# clusters whose compressed directory ntfs-3g filled: files of whole, partly used and
# incompressible compression units, one with a hole, one that ends inside its unit. The zero
# tail is cut (the fuzz target zero-fills up to the volume's size). Needs mkntfs and ntfs-3g
# (FUSE).
set -eu
out=${1:-fuzz/seeds/resizer_ntfs_copy/compressed_c4096.img}
work=$(mktemp -d)
trap 'fusermount -u "$work/mnt" 2>/dev/null || true; rm -rf "$work"' EXIT
truncate -s 2M "$work/disk.img"
mkntfs -F -Q -q -c 4096 "$work/disk.img"
mkdir "$work/mnt"
ntfs-3g -o compression "$work/disk.img" "$work/mnt"
(
    cd "$work/mnt"
    mkdir packed
    setfattr -h -n system.ntfs_attrib_be -v 0x00000810 packed
    yes "compressible line" | head -c 150000 > packed/lines.txt
    yes "short" | head -c 5000 > packed/short.txt
    head -c 70000 /dev/urandom > packed/random.bin
    yes "after a hole" | head -c 20000 | dd of=packed/holed.txt bs=4096 seek=40 status=none
    sync
)
fusermount -u "$work/mnt"
mkdir -p "$(dirname "$out")"
python3 - "$work/disk.img" "$out" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read().rstrip(b'\0')
open(sys.argv[2], 'wb').write(data + b'\0' * (-len(data) % 512))
PY
