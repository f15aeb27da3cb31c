#!/bin/sh
# Makes fuzz/seeds/ntfs/encrypted.img: a 2 MiB NTFS volume (mkntfs) with files ntfs-3g stored
# through efs_raw and marked encrypted with a hand-built key blob (one of 100 bytes, one of
# 70,000, one with only a recovery list), next to plain files with named streams, a sparse file,
# a reparse point and an object id. The zero tail is cut (the fuzz target zero-fills up to the
# volume's size). Needs mkntfs, ntfs-3g (FUSE), setfattr and python3.
set -eu
out=${1:-fuzz/seeds/ntfs/encrypted.img}
work=$(mktemp -d)
trap 'fusermount -u "$work/mnt" 2>/dev/null || true; rm -rf "$work"' EXIT
truncate -s 2M "$work/disk.img"
mkntfs -F -Q -q "$work/disk.img"
mkdir "$work/mnt"
python3 - "$work" <<'PY'
import os, struct, sys
work = sys.argv[1]
def blob(dec, rec):
    def lst(n):
        out = struct.pack('<I', n)
        for i in range(n):
            e = bytearray(0x40)
            struct.pack_into('<IIII', e, 0, 0x40, 0x10, 8, 0x38)
            struct.pack_into('<I', e, 0x18, 3)
            struct.pack_into('<I', e, 0x20, 0x18)
            struct.pack_into('<II', e, 0x28, 8, 8)
            e[0x30:0x40] = bytes([0xA5] * 16)
            out += bytes(e)
        return out
    b = bytearray(0x48)
    if dec:
        struct.pack_into('<I', b, 0x40, len(b)); b += lst(dec)
    if rec:
        struct.pack_into('<I', b, 0x44, len(b)); b += lst(rec)
    struct.pack_into('<I', b, 0, len(b))
    return bytes(b)
for name, size, dec, rec in (('e100', 100, 1, 0), ('e70k', 70000, 1, 1), ('erec', 10, 0, 2)):
    stored = os.urandom((size + 511) // 512 * 512)
    open(os.path.join(work, name + '.raw'), 'wb').write(stored + struct.pack('<H', len(stored) - size))
    open(os.path.join(work, name + '.efs'), 'w').write('0x' + blob(dec, rec).hex())
PY
ntfs-3g -o efs_raw "$work/disk.img" "$work/mnt"
for f in e100 e70k erec; do
    cat "$work/$f.raw" > "$work/mnt/$f"
    setfattr -n user.ntfs.efsinfo -v "$(cat "$work/$f.efs")" "$work/mnt/$f"
done
fusermount -u "$work/mnt"
ntfs-3g -o streams_interface=windows "$work/disk.img" "$work/mnt"
(
    cd "$work/mnt"
    printf main > named; printf alt > named:x; : > named:empty
    truncate -s 300000 sparse
    dd if=/dev/urandom of=sparse bs=4096 seek=20 count=2 conv=notrunc 2>/dev/null
    printf x > tgt; touch link
    setfattr -h -n system.ntfs_reparse_data -v 0x0c0000a018000000000006000600060001000000740067007400740067007400 link
    printf obj > oid; setfattr -n system.ntfs_object_id -v 0x00112233445566778899aabbccddeeff oid
    mkdir dir; printf ds > dir:ds
)
fusermount -u "$work/mnt"
python3 - "$work/disk.img" "$out" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read().rstrip(b'\0')
open(sys.argv[2], 'wb').write(data + b'\0' * (-len(data) % 512))
PY
