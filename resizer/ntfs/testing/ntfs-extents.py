#!/usr/bin/env python3
"""Files whose data runs fill several attribute extents, and a look at those extents.

usage: ntfs-extents.py write DIR CLUSTER
       ntfs-extents.py scan IMAGE K

write fills DIR (an ntfs-3g mount) with sparse files of one-cluster data runs between holes:
written backwards with holes of one to three clusters, and three files written in turns, each
with its own stride. Their runlists spread over four or five extension records, their
attribute lists lie outside the base records, and ntfs-3g ends some extents with a hole and
makes some last extents only a few runs long.

scan reads the extents of every $DATA of IMAGE's *.bin files (through ntfsinfo) and prints two
counts for clusters K times as large: extents that would have no cluster of their own ("empty"),
extents that are not their attribute's last and end in a hole inside a larger cluster that the
next extent continues ("shared"), and the empty ones of files whose attribute list lies outside
the base record ("listed").
"""
import os
import re
import subprocess
import sys


def write(directory, cluster):
    for index, (pairs, data, hole) in enumerate([(700, 1, 1), (600, 1, 2), (500, 2, 1),
                                                 (500, 1, 3)]):
        f = os.open(os.path.join(directory, "rev%d.bin" % index), os.O_WRONLY | os.O_CREAT,
                    0o644)
        for i in reversed(range(pairs)):
            os.pwrite(f, os.urandom(cluster * data), i * (data + hole) * cluster)
        os.close(f)
    files = [os.open(os.path.join(directory, "turn%d.bin" % j), os.O_WRONLY | os.O_CREAT, 0o644)
             for j in range(3)]
    for i in range(700):
        for j, f in enumerate(files):
            os.pwrite(f, os.urandom(cluster), i * (j + 2) * cluster)
    for f in files:
        os.close(f)


def extents(image, inode):
    info = subprocess.run(["ntfsinfo", "-v", "-i", inode, image], capture_output=True,
                          text=True).stdout
    found = []
    listed = False
    for block in info.split("Dumping attribute")[1:]:
        if block.startswith(" $ATTRIBUTE_LIST"):
            listed = re.search(r"Resident:\s+No", block) is not None
        if not block.startswith(" $DATA"):
            continue
        lowest = int(re.search(r"Lowest VCN\s+(\d+)", block).group(1))
        highest = int(re.search(r"Highest VCN:\s+(\d+)", block).group(1))
        runs = re.findall(r"\t\t\t0x[0-9a-f]+\t\t(\S+)\t+0x[0-9a-f]+", block)
        found.append((lowest, highest, bool(runs) and runs[-1] == "<HOLE>"))
    return found, listed


def scan(image, k):
    listing = subprocess.run(["ntfsls", "-l", "-F", "-i", image], capture_output=True,
                             text=True).stdout
    empty = shared = listed = 0
    for line in listing.splitlines():
        m = re.match(r"\s*(\d+)\s+.*\s(\S+\.bin)$", line)
        if not m:
            continue
        found, outside = extents(image, m.group(1))
        for i, (lowest, highest, hole) in enumerate(found):
            if highest // k < -(-lowest // k):
                empty += 1
                listed += outside
            elif i + 1 < len(found) and hole and (highest + 1) % k != 0:
                shared += 1
    print("empty=%d shared=%d listed=%d" % (empty, shared, listed))


if sys.argv[1] == "write":
    write(sys.argv[2], int(sys.argv[3]))
else:
    scan(sys.argv[2], int(sys.argv[3]))
