#!/usr/bin/env python3
"""Scatters the $MFT of an NTFS image over free clusters, one cluster per run.

usage: fragment-mft.py IMAGE RUNS GAP

Keeps the clusters of records 0-15 where they are and moves up to RUNS of the following $MFT
clusters, in order, into free clusters chosen in ascending order so that at least GAP used
clusters lie between two chosen ones (so that each moved cluster is a run of its own, also once
the free space between is packed away). Rewrites the runlist of record 0 (and its copy in
$MFTMirr) and $Bitmap. Prints the number of runs the $MFT's $DATA then has.
"""
import struct
import sys


def fail(text):
    sys.exit("fragment-mft: " + text)


image, wanted, gap = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
f = open(image, "r+b")
boot = f.read(512)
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
total = struct.unpack_from("<Q", boot, 0x28)[0] // boot[0x0D]


def used(c):
    return bitmap[c // 8] >> (c % 8) & 1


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
    bitmap[old // 8] &= ~(1 << (old % 8)) & 0xFF
    bitmap[new // 8] |= 1 << (new % 8)
clusters[keep:keep + len(moving)] = targets
runs = []
for c in clusters:
    if runs and runs[-1][0] + runs[-1][1] == c:
        runs[-1] = (runs[-1][0], runs[-1][1] + 1)
    else:
        runs.append((c, 1))

# The new runlist in record 0; the attributes after $DATA move with its length.
mapping = encode(runs)
pairs = struct.unpack_from("<H", record0, at + 0x20)[0]
old_length = struct.unpack_from("<I", record0, at + 4)[0]
new_length = (pairs + len(mapping) + 7) & ~7
in_use, allocated = struct.unpack_from("<II", record0, 0x18)
if in_use - old_length + new_length > allocated:
    fail("%d runs do not fit record 0" % len(runs))
tail = record0[at + old_length:in_use]
body = record0[at:at + pairs] + mapping
body += bytes(new_length - len(body))
struct.pack_into("<I", body, 4, new_length)
record0[at:] = body + tail + bytes(allocated - (at + new_length + len(tail)))
struct.pack_into("<I", record0, 0x18, in_use - old_length + new_length)
fix(record0)
write(mft_lcn * cluster, record0)
write(mirr_lcn * cluster, record0)
for i, lcn in enumerate(bitmap_clusters):
    write(lcn * cluster, bitmap[i * cluster:(i + 1) * cluster])
print(len(runs))
