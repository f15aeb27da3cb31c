#!/usr/bin/env python3
"""Rearranges an NTFS image for tests, in place.

usage: ntfs-fixture.py IMAGE scatter-mft RUNS GAP
       ntfs-fixture.py IMAGE old-layout

scatter-mft keeps the clusters of records 0-15 where they are and moves up to RUNS of the
following $MFT clusters, in order, into free clusters chosen in ascending order so that at least
GAP used clusters lie between two chosen ones (so that each moved cluster is a run of its own,
also once the free space between is packed away). It rewrites the runlist of record 0 (and its
copy in $MFTMirr) and $Bitmap, and prints the number of runs the $MFT's $DATA then has.

old-layout gives the volume the layout of the first NTFS versions: $MFTMirr moves from the
middle cluster to a free one, and the middle cluster, still marked in $Bitmap and owned by no
file, holds a copy of the boot sector. It prints the middle cluster's number.
"""
import struct
import sys


def fail(text):
    sys.exit("fragment-mft: " + text)


image, command = sys.argv[1], sys.argv[2]
f = open(image, "r+b")
boot = bytearray(f.read(512))
sector = struct.unpack_from("<H", boot, 0x0B)[0]
cluster = sector * boot[0x0D]
mft_lcn, mirr_lcn = struct.unpack_from("<QQ", boot, 0x30)
per = struct.unpack_from("<b", boot, 0x40)[0]
record_bytes = per * cluster if per > 0 else 1 << -per


def read(offset, n):
    f.seek(offset)
    return bytearray(f.read(n))


def write(offset, data):
    f.seek(offset)
    f.write(bytes(data))


def unfix(rec):
    usa, count = struct.unpack_from("<HH", rec, 4)
    usn = rec[usa:usa + 2]
    for i in range(1, count):
        end = i * sector - 2
        if rec[end:end + 2] != usn:
            fail("torn record")
        rec[end:end + 2] = rec[usa + 2 * i:usa + 2 * i + 2]
    return rec


def fix(rec):
    usa, count = struct.unpack_from("<HH", rec, 4)
    usn = rec[usa:usa + 2]
    for i in range(1, count):
        end = i * sector - 2
        rec[usa + 2 * i:usa + 2 * i + 2] = rec[end:end + 2]
        rec[end:end + 2] = usn
    return rec


def attributes(rec):
    at = struct.unpack_from("<H", rec, 0x14)[0]
    while struct.unpack_from("<I", rec, at)[0] != 0xFFFFFFFF:
        length = struct.unpack_from("<I", rec, at + 4)[0]
        yield at, struct.unpack_from("<I", rec, at)[0], length
        at += length


def data_attribute(rec):
    for at, kind, _ in attributes(rec):
        if kind == 0x80 and rec[at + 8] == 1 and rec[at + 9] == 0:
            return at
    fail("no unnamed non-resident $DATA")


def decode(rec, at):
    p = at + struct.unpack_from("<H", rec, at + 0x20)[0]
    runs, lcn = [], 0
    while rec[p]:
        ln, lo = rec[p] & 15, rec[p] >> 4
        length = int.from_bytes(rec[p + 1:p + 1 + ln], "little")
        lcn += int.from_bytes(rec[p + 1 + ln:p + 1 + ln + lo], "little", signed=True)
        runs.append((lcn, length))
        p += 1 + ln + lo
    return runs


def number_bytes(value, signed):
    n = 1
    while True:
        try:
            return value.to_bytes(n, "little", signed=signed)
        except OverflowError:
            n += 1


def encode(runs):
    out, last = bytearray(), 0
    for lcn, length in runs:
        a, b = number_bytes(length, False), number_bytes(lcn - last, True)
        out += bytes([len(b) << 4 | len(a)]) + a + b
        last = lcn
    return out + b"\0"


record0 = unfix(read(mft_lcn * cluster, record_bytes))
at = data_attribute(record0)
clusters = [lcn + i for lcn, length in decode(record0, at) for i in range(length)]
keep = max(1, 16 * record_bytes // cluster)


def record(n):
    offset = n * record_bytes
    return unfix(read(clusters[offset // cluster] * cluster + offset % cluster, record_bytes))


bitmap_runs = decode(record(6), data_attribute(record(6)))
bitmap_clusters = [lcn + i for lcn, length in bitmap_runs for i in range(length)]
bitmap = bytearray()
for lcn in bitmap_clusters:
    bitmap += read(lcn * cluster, cluster)
total_sectors = struct.unpack_from("<Q", boot, 0x28)[0]
total = total_sectors // boot[0x0D]


def used(c):
    return bitmap[c // 8] >> (c % 8) & 1




def set_bit(c, value):
    if value:
        bitmap[c // 8] |= 1 << (c % 8)
    else:
        bitmap[c // 8] &= ~(1 << (c % 8)) & 0xFF


def rewrite_runs(rec, at, runs):
    """Puts the runlist into the non-resident attribute at `at`; the attributes after it move."""
    mapping = encode(runs)
    pairs = struct.unpack_from("<H", rec, at + 0x20)[0]
    old_length = struct.unpack_from("<I", rec, at + 4)[0]
    new_length = (pairs + len(mapping) + 7) & ~7
    in_use, allocated = struct.unpack_from("<II", rec, 0x18)
    if in_use - old_length + new_length > allocated:
        fail("%d runs do not fit the record" % len(runs))
    tail = rec[at + old_length:in_use]
    body = rec[at:at + pairs] + mapping
    body += bytes(new_length - len(body))
    struct.pack_into("<I", body, 4, new_length)
    rec[at:] = body + tail + bytes(allocated - (at + new_length + len(tail)))
    struct.pack_into("<I", rec, 0x18, in_use - old_length + new_length)


def write_record(n, rec):
    """Writes record n (0-3) to the $MFT and to $MFTMirr at `mirr`."""
    fixed = fix(bytearray(rec))
    offset = n * record_bytes
    write(clusters[offset // cluster] * cluster + offset % cluster, fixed)
    write(mirr * cluster + offset, fixed)


def scatter_mft(wanted, gap):
    moving = clusters[keep:keep + wanted]
    targets, between = [], 0
    for c in range(total):
        if used(c):
            between += 1
        elif between >= gap and len(targets) < len(moving):
            targets.append(c)
            between = 0
    if len(targets) < len(moving):
        fail("only %d free clusters with %d used ones between" % (len(targets), gap))
    for old, new in zip(moving, targets):
        write(new * cluster, read(old * cluster, cluster))
        set_bit(old, False)
        set_bit(new, True)
    runs = []
    for c in clusters[:keep] + targets + clusters[keep + len(moving):]:
        if runs and runs[-1][0] + runs[-1][1] == c:
            runs[-1] = (runs[-1][0], runs[-1][1] + 1)
        else:
            runs.append((c, 1))
    rewrite_runs(record0, at, runs)
    write_record(0, record0)
    return len(runs)


def old_layout():
    middle = total // 2
    mirror = record(1)
    data = data_attribute(mirror)
    runs = decode(mirror, data)
    if runs[0][0] != middle or len(runs) != 1:
        fail("$MFTMirr is not at the middle cluster")
    length = runs[0][1]
    free = 0
    while any(used(c) for c in range(free, free + length + 2)):
        free += 1
    target = free + 1
    if target + length > total:
        fail("no room for $MFTMirr")
    write(target * cluster, read(middle * cluster, length * cluster))
    for c in range(length):
        set_bit(target + c, True)
        set_bit(middle + c, c == 0)
    rewrite_runs(mirror, data, [(target, length)])
    global mirr
    mirr = target
    write_record(1, mirror)
    struct.pack_into("<Q", boot, 0x38, target)
    write(0, boot)
    write((total_sectors) * sector, boot)
    middle_boot = bytearray(cluster)
    middle_boot[:512] = boot
    write(middle * cluster, middle_boot)
    return middle


mirr = mirr_lcn
if command == "scatter-mft":
    answer = scatter_mft(int(sys.argv[3]), int(sys.argv[4]))
elif command == "old-layout":
    answer = old_layout()
else:
    fail("unknown command " + command)
for i, lcn in enumerate(bitmap_clusters):
    write(lcn * cluster, bitmap[i * cluster:(i + 1) * cluster])
print(answer)
