#!/usr/bin/env python3
"""Writes two restart pages ("RSTR", version 1.1, system page 4096, one client "NTFS" with both
LSNs set, update-sequence protected) at log positions 0 and 4096 of an NTFS image whose $LogFile
starts at the given byte offset. Used once to make fuzz/seeds/ntfs/compressed_restart.img:

  truncate -s 2200000 s.img && mkntfs -F -Q -c 1024 s.img
  ntfs-3g -o compression s.img m; (in m:) mkdir c; setfattr -n system.ntfs_attrib_be -v 0x00000810 c
  300 lines of text > c/text; 3000 random bytes > c/rand; truncate -s 200000 sparse; 'tail' >> sparse
  echo data > plain; fusermount -u m
  make_ntfs_restart_seed.py s.img $((LCN of $LogFile from ntfsinfo -i 2 -v * 1024)) LOGSIZE
"""
import struct
import sys


def page(log_size):
    p = bytearray(4096)
    struct.pack_into("<4sHHQIIHHH", p, 0, b"RSTR", 30, 9, 0, 4096, 4096, 48, 1, 1)
    struct.pack_into("<H", p, 30, 4)
    area = 48
    seq_bits = 67 - log_size.bit_length()
    struct.pack_into("<QHHHHIHHQ", p, area, 0x1000, 1, 0xFFFF, 0, 0, seq_bits, 64 + 160, 64,
                     log_size)
    struct.pack_into("<HH", p, area + 36, 0x30, 0x40)
    client = area + 64
    struct.pack_into("<QQHHH", p, client, 0x2000, 0x1800, 0xFFFF, 0xFFFF, 0)
    struct.pack_into("<I", p, client + 28, 8)
    p[client + 32:client + 40] = "NTFS".encode("utf-16-le")
    # Update sequence: number 5, the last two bytes of each 512-byte stride saved in the array.
    number = 5
    struct.pack_into("<H", p, 30, number)
    for i in range(1, 9):
        end = i * 512 - 2
        p[30 + 2 * i:32 + 2 * i] = p[end:end + 2]
        struct.pack_into("<H", p, end, number)
    return bytes(p)


def main():
    image, start, log_size = sys.argv[1], int(sys.argv[2], 0), int(sys.argv[3], 0)
    with open(image, "r+b") as f:
        for at in (0, 4096):
            f.seek(start + at)
            f.write(page(log_size))


if __name__ == "__main__":
    main()
