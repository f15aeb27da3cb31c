#!/usr/bin/env bash
# Writes the fuzz seeds that real tools make (Info-ZIP's zip, the program's message compiler,
# font compiler and resource packer, xxd) into <seed root>/<target>/.
#   make_seeds.sh <seed root> <compiled dravo.msg> <resource archive> <quelcode.qmf>
#                 <font compiler> <X11 font directory> <source tree> <keyboard.kbd>
#                 <keyboard layout with dead keys> <folder of the toolkit's generated pictures>
set -euo pipefail
root=$1
catalog=$2
resources=$3
fonts=$4
fontc=$5
x11fonts=$6
source=$7
keyboard=$8
deadkeys=$9
artdir=${10}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# --- zip archives -------------------------------------------------------------------------
zipdir=$root/zip
mkdir -p "$zipdir" "$work/in/sub"
(
  cd "$work/in"
  printf 'Hello, archive.\n' >hello.txt
  for i in $(seq 1 40); do printf 'line %d of a text that deflates well\n' "$i"; done >sub/lines.txt
  printf '\x00\x01\x02\x03\xfe\xff' >sub/bytes.bin
  touch -d '2020-01-02 03:04:05 UTC' hello.txt sub/lines.txt sub/bytes.bin sub
  zip -q -X -9 "$work/deflated.zip" hello.txt sub/lines.txt sub/bytes.bin
  zip -q -X -0 "$work/stored.zip" hello.txt sub/bytes.bin
  zip -q -X -9 -r "$work/tree.zip" sub
  # Written to a pipe, zip puts sizes and CRC in data descriptors (flag bit 3).
  zip -q -X -9 - hello.txt sub/lines.txt | cat >"$work/streamed.zip"
  zip -q -X -9 -z "$work/comment.zip" hello.txt <<<'an archive comment'
)
cp "$work"/{deflated,stored,tree,streamed,comment}.zip "$zipdir/"
cp "$resources" "$zipdir/resources.zip"
# An end record with no entries.
printf 'PK\x05\x06\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0' >"$zipdir/no_entries.zip"

# --- archives behind other data -------------------------------------------------------------
# Input of the zip_appended target: u16 prefix length, u8 trailer length, then the archive.
appdir=$root/zip_appended
mkdir -p "$appdir"
printf '\x00\x10\x00' | cat - "$work/deflated.zip" >"$appdir/prefix_4096"
printf '\x07\x00\x40' | cat - "$work/stored.zip" >"$appdir/prefix_7_trailer_64"
printf '\xff\xff\xff' | cat - "$work/streamed.zip" >"$appdir/prefix_65535_trailer_255"
printf '\x00\x00\x00' | cat - "$work/tree.zip" >"$appdir/plain"
printf '\x00\x80\x00' | cat - "$resources" >"$appdir/resources_behind_32768"

# --- message catalogs ---------------------------------------------------------------------
catdir=$root/catalog
mkdir -p "$catdir"
cp "$catalog" "$catdir/dravo.msg"
# Three messages: the empty text, "Hi" and "Hi" again (texts may be shared).
printf '\x03\0\0\0\x08\0\0\0\0\0\0\0\x02\0\0\0\x02\0\0\0\0\0H\0i\0\0\0' >"$catdir/three.msg"
# Two messages out of order: "\u20ac!" then the empty text at the end of the area.
printf '\x02\0\0\0\x08\0\0\0\x00\0\0\0\x06\0\0\0\xac\x20!\0\0\0\0\0' >"$catdir/two.msg"

# --- XML documents ------------------------------------------------------------------------
xmldir=$root/xml
mkdir -p "$xmldir"
# The resource document as the program carries it, and documents rewritten by libxml2.
unzip -p "$resources" dravo.xml >"$xmldir/dravo.xml" || rm -f "$xmldir/dravo.xml"
here=$(dirname "$0")
for f in "$here"/seeds/xml/*.xml "$xmldir/dravo.xml"; do
  [ -f "$f" ] || continue
  xmllint --format "$f" >"$xmldir/xmllint_$(basename "$f")"
  xmllint --c14n "$f" >"$xmldir/c14n_$(basename "$f")"
done

# --- keyboard layouts ---------------------------------------------------------------------
kbddir=$root/keyboard_layout
mkdir -p "$kbddir"
cp "$keyboard" "$kbddir/keyboard.kbd"
cp "$deadkeys" "$kbddir/dead_keys.kbd"

# --- bitmap font containers ---------------------------------------------------------------
fontdir=$root/font_container
mkdir -p "$fontdir"
cp "$fonts" "$fontdir/quelcode.qmf"
# One face with a few glyphs in two blocks, as the font compiler makes it.
cat >"$work/one_face.fonts" <<'LIST'
copyright "Public domain font.  Share and enjoy."
face 1 "Small" weight 400 fixed 0 height 16 ascent 13 default 0x3F
  from 75dpi/helvR14-ISO8859-1.pcf.gz 0x3F-0x42 0x6A 0xC5
  from misc/7x14.pcf.gz 0x25CF
LIST
"$fontc" "$work/one_face.fonts" "$x11fonts" "$fontdir/one_face.qmf"

# --- toolkit streams ------------------------------------------------------------------------
# The stored graphs of the stream tests, made by xxd from their hex listings; the first byte
# (1) puts a container at tag 0, as the listings expect.
streamdir=$root/toolkit_stream
mkdir -p "$streamdir"
for listing in "$source"/toolkit/stream/testdata/object_graph*.hex; do
  { printf '\x01'; sed 's/#.*//' "$listing" | xxd -r -p; } >"$streamdir/$(basename "$listing" .hex)"
done

# --- text editor ---------------------------------------------------------------------------
# Edit scripts that insert Debian's licence texts (as UTF-16) in pieces, with wrapping on at a
# few widths and a search for a word of each, ending before the stream part.
textdir=$root/toolkit_text
mkdir -p "$textdir"
for licence in /usr/share/common-licenses/GPL-2 /usr/share/common-licenses/Apache-2.0 \
               /usr/share/common-licenses/BSD /usr/share/common-licenses/Artistic; do
  [ -f "$licence" ] || continue
  python3 - "$licence" "$textdir/$(basename "$licence")" <<'PY'
import struct, sys
text = open(sys.argv[1], encoding='utf-8', errors='replace').read()[:3000]
out = bytearray(b'\x01\x01\x28')
pos = 0
for i in range(0, len(text), 31):
    piece = text[i:i + 31].encode('utf-16-le')
    units = len(piece) // 2
    out += bytes([0]) + struct.pack('<H', pos) + bytes([0, units]) + piece
    pos += units
word = text.split()[0].encode('utf-16-le')[:14]
out += bytes([2]) + struct.pack('<H', 0) + bytes([4, len(word) // 2]) + word
out += bytes([0xFF])
open(sys.argv[2], 'wb').write(out)
PY
done

# --- MBR disks ------------------------------------------------------------------------------
# Input of the mbr target: flags (bit 0 4096-byte sectors, bit 1 sparse list), the disk's
# sectors (40 bits), sectors per track, highest head, then 512-byte records (see mbr_fuzz.cpp).
# The tables come from sfdisk scripts, and from the same chains damaged with dd.
mbrdir=$root/mbr
mkdir -p "$mbrdir"
# le VALUE BYTES: the value as that many little-endian bytes.
le() {
  local i
  for ((i = 0; i < $2; i++)); do
    printf "\\$(printf %03o $((($1 >> (8 * i)) & 255)))"
  done
}
# signed IMAGE: the sectors that end with 0x55 0xAA.
signed() {
  LC_ALL=C grep -obUaP '\x55\xaa' "$1" | awk -F: '$1 % 512 == 510 { print ($1 - 510) / 512 }'
}
# sparse_seed IMAGE FLAGS SECTORS OUT: the image's table sectors as a sparse list.
sparse_seed() {
  {
    printf "\\$(printf %03o "$2")"
    le "$3" 5
    printf '\077\376'
    for s in $(signed "$1"); do
      le "$s" 4
      dd if="$1" bs=512 skip="$s" count=1 status=none
    done
  } >"$4"
}
# poke IMAGE OFFSET BYTES...: writes the bytes (decimal) at the offset.
poke() {
  local image=$1 offset=$2
  shift 2
  local b
  for b in "$@"; do printf "\\$(printf %03o "$b")"; done |
    dd of="$image" bs=1 seek="$offset" conv=notrunc status=none
}
mbr_image() {
  truncate -s 64M "$work/$1.img"
  printf "$2" | sfdisk -q "$work/$1.img"
}
mbr_image primaries 'label: dos\nstart=2048, size=20480, type=7\nstart=22528, size=20480, type=b\nstart=43008, size=20480, type=c\nstart=63488, type=83\n'
mbr_image chain 'label: dos\nstart=2048, size=16384, type=7\nstart=20480, type=5\nstart=22528, size=4096, type=83\nstart=45056, size=4096, type=b\nstart=55296, size=4096, type=17\n'
mbr_image lba 'label: dos\nstart=2048, size=8192, type=c\nstart=10240, size=40960, type=f\nstart=51200, type=1c\nstart=12288, size=4096, type=e\nstart=18432, type=16\n'
for name in loop empty_first empty_last distant; do cp "$work/chain.img" "$work/$name.img"; done
# EBRs of the chain at 20480, 43008 and 53248 (the extended partition begins at 20480).
poke "$work/loop.img" $((53248 * 512 + 0x1CE)) 0 0 0 0 5 0 0 0 0 0x58 0 0 2 0 0 0
poke "$work/empty_first.img" $((20480 * 512 + 0x1BE)) 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0
poke "$work/empty_last.img" $((53248 * 512 + 0x1BE)) 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0
# The second EBR moved to 26624: its partition 18432 sectors on, the first EBR linking there.
dd if="$work/chain.img" of="$work/distant.img" bs=512 skip=43008 seek=26624 count=1 conv=notrunc \
  status=none
dd if=/dev/zero of="$work/distant.img" bs=512 seek=43008 count=1 conv=notrunc status=none
poke "$work/distant.img" $((26624 * 512 + 0x1C6)) 0 0x48 0 0
poke "$work/distant.img" $((20480 * 512 + 0x1CE + 8)) 0 0x18 0 0 0 0x58 0 0
for name in primaries chain lba loop empty_first empty_last distant; do
  sparse_seed "$work/$name.img" 2 131072 "$mbrdir/$name"
done
# The same tables on a disk of 4096-byte sectors and on one beyond 2^32 sectors.
sparse_seed "$work/chain.img" 3 16384 "$mbrdir/chain_4096"
sparse_seed "$work/primaries.img" 2 $((1 << 33)) "$mbrdir/primaries_8g_sectors"
# A small whole image: 48 sectors, tables at 0, 16 and 29, geometry 4 sectors and 2 heads.
truncate -s 24K "$work/small.img"
printf 'label: dos\nstart=4, size=10, type=83\nstart=16, type=5\nstart=18, size=6, type=7\nstart=30, size=6, type=b\n' |
  sfdisk -q "$work/small.img"
{
  printf '\000'
  le 48 5
  printf '\004\001'
  dd if="$work/small.img" bs=512 count=30 status=none
} >"$mbrdir/small_image"

# --- MBR disks through the disk-administration layer's walker ---------------------------------
# Input of the da_mbr_walk target: the mbr target's (bits 2-3 of the flags choose which tables
# the write-back marks modified). The mbr seeds' sfdisk and dd-damaged chains, with EBR loops,
# links past the disk and past 2^32 sectors, and a GPT disk of 4096-byte sectors.
walkdir=$root/da_mbr_walk
mkdir -p "$walkdir"
cp "$mbrdir"/* "$walkdir/"
for name in chain lba; do
  sparse_seed "$work/$name.img" 6 131072 "$walkdir/${name}_no_marks"
  sparse_seed "$work/$name.img" 14 131072 "$walkdir/${name}_marked_below_root"
done
for name in self_loop past_disk past_2_32 gpt_4096; do cp "$work/chain.img" "$work/$name.img"; done
# The second EBR (43008) links to itself (22528 past the first).
poke "$work/self_loop.img" $((43008 * 512 + 0x1CE + 8)) 0 0x58 0 0
# The first EBR links 2^31 sectors on, past the disk's end.
poke "$work/past_disk.img" $((20480 * 512 + 0x1CE + 8)) 0 0 0 0x80
sparse_seed "$work/self_loop.img" 2 131072 "$walkdir/self_loop"
sparse_seed "$work/past_disk.img" 2 131072 "$walkdir/past_disk"
# The first EBR links 0xFFFFF000 sectors on: past 2^32 on a disk of 2^33 sectors.
poke "$work/past_2_32.img" $((20480 * 512 + 0x1CE + 8)) 0 0xF0 0xFF 0xFF
sparse_seed "$work/past_2_32.img" 2 $((1 << 33)) "$walkdir/past_2_32"
# A protective MBR (0xEE) on a disk of 4096-byte sectors.
poke "$work/gpt_4096.img" $((0x1BE + 4)) 0xEE
sparse_seed "$work/gpt_4096.img" 3 16384 "$walkdir/gpt_4096"

# --- Sector 0 of the local disks, the BIOS disk order, the discovery scan's text ----------------
# da_sector0: a flag byte (bit 0: 4096-byte sectors) and sector 0 of sfdisk tables.
s0dir=$root/da_sector0
mkdir -p "$s0dir"
for name in primaries chain lba gpt_4096; do
  { printf '\000'; dd if="$work/$name.img" bs=512 count=1 status=none; } >"$s0dir/$name"
done
truncate -s 4G "$work/geometry.img"
printf '63,4000000,83\n4000063,300000,7\n,,c\n' | sfdisk -q "$work/geometry.img"
{ printf '\000'; dd if="$work/geometry.img" bs=512 count=1 status=none; } >"$s0dir/multi_cylinder"
{ printf '\001'; dd if="$work/chain.img" bs=512 count=1 status=none; } >"$s0dir/chain_4096"
rm -f "$work/geometry.img"
# da_browser: the mbr target's input form. The sfdisk chains as sparse lists of their table
# sectors (the active and hidden primaries, the 0xBC partition, an 0x0F extended partition with
# logicals), and sgdisk GPT disks as their first 34 sectors (protective MBR, header, entries),
# one with a partition past sector 2^32.
brdir=$root/da_browser
mkdir -p "$brdir"
for name in primaries chain lba; do
  sparse_seed "$work/$name.img" 2 131072 "$brdir/$name"
done
truncate -s 64M "$work/browser.img"
printf 'label: dos\nstart=2048, size=8192, type=6, bootable\nstart=10240, size=40960, type=f\nstart=12288, size=8192, type=83\nstart=22528, size=8192, type=7\nstart=51200, size=4096, type=1b\nstart=55296, size=4096, type=bc\n' |
  sfdisk -q "$work/browser.img"
sparse_seed "$work/browser.img" 2 131072 "$brdir/flags_and_types"
gpt_seed() {
  { printf '\000'; le "$2" 5; printf '\077\376'; dd if="$1" bs=512 count=34 status=none; } >"$3"
}
rm -f "$work/gpt.img" && truncate -s 64M "$work/gpt.img"
sgdisk -q -o -n 1:2048:+8M -t 1:0700 -n 2:0:+16M -t 2:8300 "$work/gpt.img" >/dev/null
gpt_seed "$work/gpt.img" 131072 "$brdir/gpt"
rm -f "$work/gpt.img" && truncate -s 3T "$work/gpt.img"
sgdisk -q -o -n 1:2048:6143 -n 2:$(((1 << 32) + 2048)):+64M "$work/gpt.img" >/dev/null
gpt_seed "$work/gpt.img" $((3 << 31)) "$brdir/gpt_past_2_32"
rm -f "$work/gpt.img" "$work/browser.img"
# da_bios_table: the length of the table, a table of two entries with its Adler-32, a command
# line with the checksum list.
btdir=$root/da_bios_table
mkdir -p "$btdir"
python3 - "$btdir" <<'PY'
import sys, zlib, struct
out = sys.argv[1]
def table(n, spoil=False):
    body = b"BIOS" + bytes([n]) + b"\0\0\0\0" + b"".join(
        bytes([0x0C, 254, 0xFF, i]) + bytes(49) for i in range(n))
    s = zlib.adler32(body) ^ (1 if spoil else 0)
    return body[:5] + struct.pack("<I", s) + body[9:]
for name, t, line in (("two", table(2), b"quiet MBRCRCS=0a1b2c3d,deadbeef root=/dev/ram0"),
                      ("spoiled", table(2, True), b"mbrcrcs=0a1b2c3d"),
                      ("empty", table(0), b"MBRCRCS=")):
    t = t[:255]
    open(f"{out}/{name}", "wb").write(bytes([len(t)]) + t + line)
PY
# da_device_text: /proc/partitions as kernels write it, with devfs and controller names.
dtdir=$root/da_device_text
mkdir -p "$dtdir"
printf 'major minor  #blocks  name\n\n   8        0  488386584 sda\n   8        1     524288 sda1\n 259        0  500107608 nvme0n1\n 259        1     523264 nvme0n1p1\n 179        0   31166976 mmcblk0\n   7        0      65536 loop0\n 253        0   20971520 dm-0\n   9        0    1048576 md0\n' >"$dtdir/modern"
printf 'major minor  #blocks  name\n\n   3     0   39082680 ide/host0/bus0/target0/lun0/disc\n   3     1    1048576 ide/host0/bus0/target0/lun0/part1\n  72     0   35561280 ida/c0d0\n  72     1    1048576 ida/c0d0p1\n 114     0   78156288 ataraid/d0\n  43     0    1048576 nda\n' >"$dtdir/devfs"

# da_commands: a mode byte (bit 0: real operations), then steps of an op, an argument kind and
# the argument (see da_commands_fuzz.cpp); the command tests' scripts over the target's sfdisk
# layouts: selections by property, BIOS number, partition number and the table walk; options,
# recording and its replay; verify mode and the callers' blocks.
cmdir=$root/da_commands
mkdir -p "$cmdir"
printf '\001\051\002\051\062\001\201\061\001\001\060\001\005\023\001\000\023\001\000\360\224\000' \
  >"$cmdir/selections"
printf '\000\167\001\372\360\320\000\255\001\001\143\001\100\170\001\310\037\001\000\360\304\000' \
  >"$cmdir/options"
printf '\001\061\001\001\060\001\001\076\003\006N\000E\000W\000\211\001\001\155\003\002x\000\211\001\000' \
  >"$cmdir/verify_blocks"

# --- FAT volumes --------------------------------------------------------------------------
# Input of the fat target: the leading part of a volume image (see fat_fuzz.cpp). Volumes made
# by mkfs.fat with trees put in by mcopy, cut after the last sector in use.
fatdir=$root/fat
mkdir -p "$fatdir" "$work/fattree/Long Directory Name/sub"
printf 'readme\n' >"$work/fattree/readme.txt"
printf 'upper\n' >"$work/fattree/UPPER.TXT"
head -c 9000 /dev/zero | tr '\0' 'x' >"$work/fattree/Long Directory Name/a rather long file name.dat"
printf 'deep\n' >"$work/fattree/Long Directory Name/sub/deep file"
fat_seed() {
  local name=$1 size=$2 options=$3 keep=$4
  rm -f "$work/$name.img"
  truncate -s "$size" "$work/$name.img"
  PATH="$PATH:/usr/sbin:/sbin" mkfs.fat $options -n SEED "$work/$name.img" >/dev/null
  (cd "$work/fattree" && MTOOLS_SKIP_CHECK=1 mcopy -s -i "$work/$name.img" ./* ::)
  head -c "$keep" "$work/$name.img" >"$fatdir/$name"
}
fat_seed fat12 1M '-F 12 -s 1' 65536
fat_seed fat16 16M '-F 16 -s 4' 98304
fat_seed fat32 34M '-F 32 -s 1' 655360
# The resizer's FAT target reads the same volumes.
mkdir -p "$root/resizer_fat" "$root/resizer_fat_copy"
cp "$fatdir"/* "$root/resizer_fat/"
cp "$fatdir"/* "$root/resizer_fat_copy/"
# The copy target takes the kind, size and cluster size of the copy from the input's last
# byte: the same volumes once more, asking for a FAT32 copy with clusters of the layout's choice.
for f in "$fatdir"/*; do
  name=$(basename "$f")
  cp "$f" "$root/resizer_fat_copy/$name-to-fat32"
  printf '\x0d' | dd of="$root/resizer_fat_copy/$name-to-fat32" bs=1 conv=notrunc status=none \
    seek=$(($(stat -c %s "$f") - 1))
done

# --- Removable media -----------------------------------------------------------------------
# Input of the removable_probe target: a flag byte (1: floppy drive) and the medium's first
# sectors: floppies by mkfs.fat -C (1440 KiB, 21 sectors per track), sticks with a whole-device
# FAT, an MBR primary and a logical partition in an extended one (tables by sfdisk).
rpdir=$root/removable_probe
mkdir -p "$rpdir"
rp_seed() {
  local name=$1 flag=$2 image=$3
  { printf "\\x$flag"; head -c 98304 "$image"; } >"$rpdir/$name"
}
PATH="$PATH:/usr/sbin:/sbin" mkfs.fat -C "$work/rp-floppy.img" 1440 >/dev/null
rp_seed floppy-1440 01 "$work/rp-floppy.img"
PATH="$PATH:/usr/sbin:/sbin" mkfs.fat -C -g 2/21 "$work/rp-floppy21.img" 1680 >/dev/null
rp_seed floppy-21 01 "$work/rp-floppy21.img"
truncate -s 8M "$work/rp-whole.img"
PATH="$PATH:/usr/sbin:/sbin" mkfs.fat -F 12 "$work/rp-whole.img" >/dev/null
rp_seed stick-whole 00 "$work/rp-whole.img"
truncate -s 8M "$work/rp-primary.img"
printf 'label: dos\n63,16000,1\n' | PATH="$PATH:/usr/sbin:/sbin" sfdisk -q "$work/rp-primary.img"
PATH="$PATH:/usr/sbin:/sbin" mkfs.fat -F 12 --offset 63 "$work/rp-primary.img" 8000 >/dev/null
rp_seed stick-primary 00 "$work/rp-primary.img"
truncate -s 8M "$work/rp-logical.img"
printf 'label: dos\n32,16000,5\n64,15000,1\n' | PATH="$PATH:/usr/sbin:/sbin" sfdisk -q "$work/rp-logical.img"
PATH="$PATH:/usr/sbin:/sbin" mkfs.fat -F 12 --offset 64 "$work/rp-logical.img" 7500 >/dev/null
rp_seed stick-logical 00 "$work/rp-logical.img"

# --- Drive-letter namespace ---------------------------------------------------------------
# Input of the mount_namespace target (see mount_namespace_fuzz.cpp): a two-byte length, a
# script of namespace operations, then one of the FAT volumes above.
mndir=$root/mount_namespace
mkdir -p "$mndir"
mn_scripts=(
  $'ls\nfind c:\nfind Q:\ncd C:\\\nls\nroot\nread C:\\readme.txt\nwrite C:\\made.txt|abc\nmkdir C:\\NEWDIR\nwrite C:\\NEWDIR\\in.txt|x\nmv C:\\made.txt|C:\\NEWDIR\\moved.txt\nmv C:\\UPPER.TXT|Q:\\UPPER.TXT\nrm C:\\NEWDIR\\in.txt\nrmdir C:\\NEWDIR\nattr C:\\readme.txt|\x01\nrel C:\\Long Directory Name\\\nlabel\ncd Q:\\\nls\nctl DMNT\nctl GSYP\n'
  $'root\nfind net\ncd net\nls\ncd WG\nls\ncd PC1\nls\nlabel\nself\nctl LGNI\ncd Docs\nls\nread readme.txt\nwrite new.txt|abc\nmv new.txt|moved.txt\nmv readme.txt|\\\\PC1\\My Docs\\x.txt\nmkdir D2\nrel \\\\PC1\\\nlabel\nctl SPWD\nroot\ncd \\\\pc1\\my docs\\Sub\nls\nread deeper.txt\nrel \\\\PC2\\\nfind \\\\PC1\\Locked\\\ncd \\\\PC1\\Locked\\\nls\ncd \\\\NOWHERE\\x\\\nls\nroot\ncd \\\\PC3\\\nls\ncd ..\nls\ncd C:\\\nls\n'
  $'cd C:\\Long Directory Name\\\nls\nread a rather long file name.dat\ntrunc a rather long file name.dat|abcd\ncd sub\nself\nlabel\nspace\nctl DMNT\nlock\nfs 4\nls\nread readme.txt\nwrite w.txt|ab\nroot\nclose\nls\nunlock\nfs 5\nls\nletter C|D\nroot\nls\ncd D:\\\nls\nrelease\nrebind\nroot\ncd C:\\\nlink readme.txt|again.txt\nls\n'
)
for f in "$fatdir"/*; do
  name=$(basename "$f")
  n=0
  for script in "${mn_scripts[@]}"; do
    n=$((n + 1))
    len=${#script}
    {
      printf "\\$(printf %03o $((len & 255)))\\$(printf %03o $((len >> 8)))"
      printf '%s' "$script"
      cat "$f"
    } >"$mndir/$name-$n"
  done
done

# --- Copy-only volumes ----------------------------------------------------------------------
# Input of the resizer_copyonly target (see resizer_copyonly_fuzz.cpp): the metadata of volumes
# the tools made, in the order the target lays it out again. Tools that are missing leave their
# seed out.
codir=$root/resizer_copyonly
mkdir -p "$codir"
sbin="$PATH:/usr/sbin:/sbin"
rm -f "$work/swap.img" && truncate -s 4M "$work/swap.img"
if PATH=$sbin mkswap -q -L seed "$work/swap.img" >/dev/null 2>&1; then
  head -c 4096 "$work/swap.img" >"$codir/swap"
fi
rm -f "$work/r4.img" && truncate -s 64M "$work/r4.img"
if PATH=$sbin mkfs.reiser4 -y -f -L seed "$work/r4.img" >/dev/null 2>&1; then
  # Master superblock and the five blocks after it, then the first data blocks.
  dd if="$work/r4.img" bs=4096 skip=16 count=40 status=none >"$codir/reiser4"
fi
rm -f "$work/xfs.img" && truncate -s 300M "$work/xfs.img"
if PATH=$sbin mkfs.xfs -q -f -m crc=0 -d agcount=4 "$work/xfs.img" >/dev/null 2>&1; then
  agblocks=$(PATH=$sbin xfs_db -r -c 'sb 0' -c 'p agblocks' "$work/xfs.img" | sed 's/.*= //')
  : >"$codir/xfs"
  for ag in 0 1 2 3; do
    dd if="$work/xfs.img" bs=4096 skip=$((ag * agblocks)) count=3 status=none >>"$codir/xfs"
  done
fi
python3 - "$codir/hpfs" <<'PYEOF'
import struct, sys
v = bytearray(18 * 512)
struct.pack_into('<HBHBHH', v, 11, 512, 8, 1, 0, 0, 4096)
struct.pack_into('<I', v, 39, 0x1234ABCD)
v[43:54] = b'SEED       '
v[54:62] = b'HPFS    '
v[510:512] = b'\x55\xaa'
struct.pack_into('<IIII', v, 16 * 512, 0xF995E849, 0xFA53E9C5, 0, 0)
struct.pack_into('<II', v, 16 * 512 + 16, 4096, 0)
struct.pack_into('<III', v, 16 * 512 + 48, 8, 100, 107)
struct.pack_into('<II', v, 17 * 512, 0xF9911849, 0xFA5229C5)
open(sys.argv[1], 'wb').write(v)
PYEOF
rm -f "$work/swap.img" "$work/r4.img" "$work/xfs.img"

# --- JFS aggregates -------------------------------------------------------------------------
# Input of the resizer_jfs target: the volume's size in 64 KiB units, then the pages that are
# not all zeros, each after its 2-byte page number (see resizer_jfs_fuzz.cpp). Aggregates of
# mkfs.jfs and the guest-made fixtures (clean content, and one left mounted with a journal).
jfsdir=$root/resizer_jfs
mkdir -p "$jfsdir"
jfs_seed() {
  python3 - "$1" "$2" <<'PYEOF'
import struct, sys
image = open(sys.argv[1], 'rb').read()
out = bytearray(struct.pack('<H', len(image) // 65536))
for page in range(len(image) // 4096):
    data = image[page * 4096:(page + 1) * 4096]
    if any(data):
        out += struct.pack('<H', page) + data
open(sys.argv[2], 'wb').write(out)
PYEOF
}
for spec in "16M -L seed" "24M" "32M -L content"; do
  read -r jsize jargs <<<"$spec"
  rm -f "$work/jfs.img" && truncate -s "$jsize" "$work/jfs.img"
  # shellcheck disable=SC2086
  if PATH=$sbin mkfs.jfs -q $jargs "$work/jfs.img" >/dev/null 2>&1; then
    jfs_seed "$work/jfs.img" "$jfsdir/mkfs_$jsize"
  fi
done
for fixture in jfs-content/content jfs-dirty/dirty; do
  gunzip -c "$source/tests/fixtures/$fixture.img.gz" >"$work/jfs.img"
  jfs_seed "$work/jfs.img" "$jfsdir/${fixture#*/}"
done
# The copy target reads the same input.
mkdir -p "$root/resizer_jfs_copy"
cp "$jfsdir"/* "$root/resizer_jfs_copy/"
rm -f "$work/jfs.img"

# --- NTFS volumes for the resizer ---------------------------------------------------------
# Input of resizer_ntfs: the leading part of a 2 MiB volume up to its last non-zero byte, from
# mkntfs at three cluster sizes with a few files copied in by ntfscp. Input of
# resizer_ntfs_record: single FILE records of those volumes (system records, a directory, files).
ntfsdir=$root/resizer_ntfs
recdir=$root/resizer_ntfs_record
mkdir -p "$ntfsdir" "$recdir"
printf 'a small file\n' >"$work/small.txt"
head -c 20000 /dev/zero | tr '\0' 'x' >"$work/larger.txt"
for cluster in 512 1024 4096; do
  img=$work/ntfs.img
  rm -f "$img" && truncate -s 2M "$img"
  if ! PATH=$sbin mkntfs -Q -F -q -c "$cluster" -L seed "$img" >/dev/null 2>&1; then
    continue
  fi
  PATH=$sbin ntfscp -q "$img" "$work/small.txt" small.txt >/dev/null 2>&1 || true
  PATH=$sbin ntfscp -q "$img" "$work/larger.txt" larger.txt >/dev/null 2>&1 || true
  python3 - "$img" "$ntfsdir/mkntfs_$cluster" "$recdir/c${cluster}_" <<'PYEOF'
import struct, sys
image = open(sys.argv[1], 'rb').read()
open(sys.argv[2], 'wb').write(image[:len(image.rstrip(b'\0'))])
cluster = struct.unpack_from('<B', image, 13)[0] * 512
mft = struct.unpack_from('<Q', image, 48)[0] * cluster
for n in list(range(0, 12)) + list(range(16, 20)):
    record = image[mft + n * 1024:mft + (n + 1) * 1024]
    if record[:4] == b'FILE':
        open(sys.argv[3] + str(n), 'wb').write(record)
PYEOF
done
rm -f "$work/ntfs.img" "$work/small.txt" "$work/larger.txt"
# The copy target reads the same input, and a fresh volume without files: its 27 MFT records of
# 1 KiB fill no cluster of 64 KiB, so that the copy at 16 times its clusters grows $MFT and
# $MFTMirr to a cluster of records.
mkdir -p "$root/resizer_ntfs_copy"
cp "$ntfsdir"/* "$root/resizer_ntfs_copy/"
rm -f "$work/ntfs.img" && truncate -s 2M "$work/ntfs.img"
if PATH=$sbin mkntfs -Q -F -q -c 4096 -L seed "$work/ntfs.img" >/dev/null 2>&1; then
  python3 -c 'import sys; d = open(sys.argv[1], "rb").read(); open(sys.argv[2], "wb").write(d[:len(d.rstrip(b"\0"))])' \
    "$work/ntfs.img" "$root/resizer_ntfs_copy/fresh_c4096"
fi
rm -f "$work/ntfs.img"
# The snapshot target reads the same volumes followed by a delivery order: an order byte (as
# asked, random, reversed, nothing) and a 32-bit seed.
mkdir -p "$root/resizer_ntfs_snapshot"
for seed in "$ntfsdir"/*; do
  for order in 00 01 02 03; do
    { cat "$seed"; printf "\\x$order\\x2a\\x00\\x00\\x00"; } >"$root/resizer_ntfs_snapshot/$(basename "$seed")_$order"
  done
done

# --- GPT disks ------------------------------------------------------------------------------
# Input of the gpt target: flags (bit 0 4096-byte sectors, bit 1 seal the headers), the disk's
# sectors (24 bits), then records of a 3-byte block number and 512 bytes (see gpt_fuzz.cpp).
# The tables come from sgdisk, and from the same tables damaged with dd; the writer of the
# program adds tables of 4096-byte sectors.
gptdir=$root/gpt
mkdir -p "$gptdir"
# gpt_seed IMAGE FLAGS SECTORS OUT: the non-zero 512-byte blocks of the image's first and last 34
# blocks (where the MBR, the headers and the arrays lie) as records.
gpt_seed() {
  local blocks
  blocks=$(($(stat -c %s "$1") / 512))
  {
    printf "\\$(printf %03o "$2")"
    le "$3" 3
    local b
    for b in $(seq 0 33) $(seq $((blocks - 34)) $((blocks - 1))); do
      if [ -n "$(dd if="$1" bs=512 skip=$b count=1 status=none | tr -d '\0' | head -c 1)" ]; then
        le $b 3
        dd if="$1" bs=512 skip=$b count=1 status=none
      fi
    done
  } >"$4"
}
gpt_image() {
  truncate -s 2M "$work/$1.img"
  sgdisk -o -a 1 $2 "$work/$1.img" >/dev/null
}
gpt_image gpt_empty ""
gpt_image gpt_three "-n 1:64:+256K -t 1:ef00 -c 1:EFI -A 1:set:0 -n 2:0:+512K -t 2:0700 -c 2:data -n 3:0:0 -t 3:8300 -c 3:root"
gpt_image gpt_gap "-n 1:40:+10K -n 2:62:+10K -n 3:100:+100K"
for name in gpt_primary_zeroed gpt_alternate_zeroed gpt_array_broken; do
  cp "$work/gpt_three.img" "$work/$name.img"
done
dd if=/dev/zero of="$work/gpt_primary_zeroed.img" bs=512 seek=1 count=1 conv=notrunc status=none
dd if=/dev/zero of="$work/gpt_alternate_zeroed.img" bs=512 seek=4095 count=1 conv=notrunc status=none
poke "$work/gpt_array_broken.img" $((2 * 512 + 40)) 255
for name in gpt_empty gpt_three gpt_gap gpt_primary_zeroed gpt_alternate_zeroed gpt_array_broken; do
  gpt_seed "$work/$name.img" 0 4096 "$gptdir/$name"
done
# The same table, its headers sealed again by the target.
gpt_seed "$work/gpt_three.img" 2 4096 "$gptdir/gpt_three_sealed"

# Input of the apm target: the disk's first bytes (see apm_fuzz.cpp). Maps that parted made on
# 4 MiB images, cut after the map's 64 sectors.
apmdir=$root/apm
mkdir -p "$apmdir"
apm_image() {
  truncate -s 4M "$work/$1.img"
  parted -s "$work/$1.img" mklabel mac $2 2>/dev/null
  head -c $((64 * 512)) "$work/$1.img" >"$apmdir/$1"
}
apm_image apm_empty ""
apm_image apm_three "mkpart boot hfs 64s 1MiB mkpart root ext2 1MiB 2MiB mkpart data hfs 3MiB 8191s"
apm_image apm_names "mkpart a hfs+ 100s 200s name 2 renamed mkpart b linux-swap 1MiB 3MiB"

# --- ext2 and ext3 volumes ------------------------------------------------------------------
# Small images by mke2fs: a tree with a file reaching the single-indirect blocks, a hole, a
# symbolic link and a subdirectory; ext3 with a journal; 4096-byte blocks and revision 0. A
# journal takes at least 1024 blocks and at most half the volume, so the journaled volumes are
# just over twice that (the targets' input limit is set to the largest).
ext2dir=$root/ext2
mkdir -p "$ext2dir" "$work/ext2tree/sub"
printf 'hello\n' >"$work/ext2tree/small"
head -c 20000 /dev/zero | tr '\0' 'x' >"$work/ext2tree/single"
printf 'end' | dd of="$work/ext2tree/holes" bs=1 seek=40000 status=none
printf 'inner' >"$work/ext2tree/sub/inner"
ln -s small "$work/ext2tree/link"
ext2_seed() {
  local name=$1 size=$2
  shift 2
  rm -f "$work/$name.img"
  truncate -s "$size" "$work/$name.img"
  mkfs.ext2 -q -F "$@" "$work/$name.img" >/dev/null
  cp "$work/$name.img" "$ext2dir/$name"
}
ext2_seed tree_1k 192K -b 1024 -N 32 -I 128 -d "$work/ext2tree"
ext2_seed tree_256 192K -b 1024 -N 32 -I 256 -d "$work/ext2tree"
ext2_seed rev0 128K -b 1024 -r 0 -N 16
ext2_seed blocks_4k 256K -b 4096 -N 32 -d "$work/ext2tree"
ext2_seed ext3 2112K -b 1024 -N 32 -t ext3 -J size=1 -d "$work/ext2tree"
# Hard links, a slow link, devices, a FIFO and an attribute block added by debugfs, and a
# directory indexed by e2fsck -D.
mkdir -p "$work/ext2nodes/big"
for i in $(seq 1 60); do : >"$work/ext2nodes/big/entry-$i"; done
printf 'shared' >"$work/ext2nodes/one"
ln "$work/ext2nodes/one" "$work/ext2nodes/two"
ln -s "$(head -c 100 /dev/zero | tr '\0' 'l')" "$work/ext2nodes/slow"
rm -f "$work/nodes.img"
truncate -s 256K "$work/nodes.img"
mkfs.ext2 -q -F -b 1024 -N 96 -I 128 -O dir_index -d "$work/ext2nodes" "$work/nodes.img" >/dev/null
debugfs -w -f - "$work/nodes.img" >/dev/null 2>&1 <<'DEBUGFS'
mknod chr c 4 5
mknod blk b 8 300
mknod fifo p
ea_set /one user.colour blue
ea_set /two user.size 12345
DEBUGFS
e2fsck -fyD "$work/nodes.img" >/dev/null 2>&1 || true
cp "$work/nodes.img" "$ext2dir/nodes_1k"

# --- ext2 and ext3 volumes for the resizer's processors --------------------------------------
# The driver's volumes with 128-byte inodes, and ext3 volumes whose journals need recovery:
# transactions written by debugfs (a block logged twice, a revoked one, an escaped one, one left
# uncommitted) and an orphan without links.
rext2dir=$root/resizer_ext2
mkdir -p "$rext2dir"
for name in tree_1k rev0 blocks_4k ext3 nodes_1k; do
  cp "$ext2dir/$name" "$rext2dir/$name"
done
head -c 2048 /dev/urandom >"$work/jblocks"
printf '\xc0\x3b\x39\x98' | dd of="$work/jblocks" conv=notrunc status=none
rext2_journal() {
  local name=$1 block=$2 size=$3 journal=$4
  rm -f "$work/$name.img"
  truncate -s "$size" "$work/$name.img"
  mkfs.ext3 -q -F -b "$block" -I 128 -N 32 -J size="$journal" -d "$work/ext2tree" \
    "$work/$name.img" >/dev/null 2>&1
  local first
  first=$(debugfs -R 'bmap /single 0' "$work/$name.img" 2>/dev/null)
  debugfs -w -f - "$work/$name.img" >/dev/null 2>&1 <<DEBUGFS
jo
jw -b $first,$((first + 1)) $work/jblocks
jw -b $first $work/jblocks
jw -r $((first + 1)) $work/jblocks
jw -b $((first + 2)) -c $work/jblocks
jc
DEBUGFS
  cp "$work/$name.img" "$rext2dir/$name"
}
rext2_journal recovery_1k 1024 2112K 1
rext2_journal recovery_2k 2048 4224K 2
cp "$rext2dir/recovery_1k" "$work/orphan.img"
orphan=$(debugfs -R 'stat /small' "$work/orphan.img" 2>/dev/null | sed -n 's/^Inode: \([0-9]*\).*/\1/p')
debugfs -w -f - "$work/orphan.img" >/dev/null 2>&1 <<DEBUGFS
unlink /small
sif <$orphan> links_count 0
ssv last_orphan $orphan
DEBUGFS
cp "$work/orphan.img" "$rext2dir/orphan_1k"
# The copy target takes the same volumes.
mkdir -p "$root/resizer_ext2_copy"
cp "$rext2dir"/* "$root/resizer_ext2_copy/"

# --- ReiserFS volumes for the resizer's processor --------------------------------------------
# mkreiserfs volumes of both formats and of 512-, 1024- and 4096-byte blocks, each as small as
# its format allows so that the fuzzer takes it whole: a journal of 513 blocks instead of the
# standard 8193 (which alone is 4 to 32 MiB). Such a journal carries the magic "ReIsEr3Fs",
# which the processor refuses (own_journal, own_journal_old); the others get the magic of a
# standard journal. The volumes the guest kernel filled, one with a journal left dirty by a
# reset, are committed in seeds/resizer_reiserfs/ (make_reiserfs_seeds.sh).
rreiserdir=$root/resizer_reiserfs
mkdir -p "$rreiserdir"
# reiser_seed SIZE "MKREISERFS OPTIONS:NAME"...
reiser_seed() {
  local size=$1 args
  shift
  for args in "$@"; do
    rm -f "$work/reiser.img"
    truncate -s "$size" "$work/reiser.img"
    PATH=$sbin mkreiserfs -q -f -s 513 ${args%%:*} "$work/reiser.img" >/dev/null 2>&1
    cp "$work/reiser.img" "$rreiserdir/${args##*:}"
  done
}
# standard_magic NAME...: the magic of the volume's format with a standard journal, "ReIsErFs"
# and its terminator for format 3.5 (version field 0), "ReIsEr2Fs" for 3.6.
standard_magic() {
  local name
  for name in "$@"; do
    if [ "$(od -An -tu2 -j$((65536 + 72)) -N2 "$rreiserdir/$name" | tr -d ' ')" = 0 ]; then
      printf 'ReIsErFs\0\0' | dd of="$rreiserdir/$name" bs=1 seek=$((65536 + 52)) conv=notrunc status=none
    else
      printf 'ReIsEr2Fs' | dd of="$rreiserdir/$name" bs=1 seek=$((65536 + 52)) conv=notrunc status=none
    fi
  done
}
if PATH=$sbin command -v mkreiserfs >/dev/null; then
  reiser_seed 1M "-b 1024 -l label:new_1k" "--format 3.5 -b 1024:old_1k" "-b 512:small_512" \
    "--format 3.5 -b 512:small_old" "-b 1024:own_journal" "--format 3.5 -b 1024:own_journal_old"
  reiser_seed 2200K "-b 4096 -l label:new_4k"
  standard_magic new_1k old_1k small_512 small_old new_4k
fi

# --- FAT directory entries (the resizer's name helpers) -------------------------------------
namesdir=$root/resizer_names
mkdir -p "$namesdir"
names_seed() {
  local name=$1
  shift
  rm -f "$work/names.img"
  truncate -s 16M "$work/names.img"
  mkfs.fat -F 16 "$work/names.img" >/dev/null
  printf 'x' >"$work/payload"
  local file
  for file in "$@"; do
    MTOOLS_SKIP_CHECK=1 mcopy -i "$work/names.img" "$work/payload" "::$file"
  done
  # The root directory of mkfs.fat's FAT16 layout: reserved sectors, then the FATs.
  local reserved fats fatsize
  reserved=$(od -An -tu2 -j14 -N2 "$work/names.img" | tr -d ' ')
  fats=$(od -An -tu1 -j16 -N1 "$work/names.img" | tr -d ' ')
  fatsize=$(od -An -tu2 -j22 -N2 "$work/names.img" | tr -d ' ')
  dd if="$work/names.img" of="$namesdir/$name" bs=512 skip=$((reserved + fats * fatsize)) count=2 \
    status=none
}
names_seed long 'a long file name.txt' 'exactly13char' 'A name of twenty-six chars' \
  "$(printf 'n%.0s' $(seq 1 100)).dat"
names_seed special PAGEFILE.SYS hiberfil.sys WIN386.SWP 'DOS DATA.SF' HYBERN8
names_seed mixed SHORT.TXT MixedCase.Doc 'with space.txt' x.y
# --- registry hives ------------------------------------------------------------------------
# A minimal hive written from the format, grown by hivexregedit in "lh" and "lf" forms, hives
# whose keys have "ri" and "li" lists and big-data values, and a BCD-shaped one (none when
# hivexregedit is missing).
bash "$source/tests/fixtures/hives/make-hives.sh" "$root/hive" seeds
# --- boot-manager stores -----------------------------------------------------------------
# Input of the bcd target: Boot\BCD itself. A store made by hivexregedit --merge into the
# minimal hive (winload and ntldr objects, device records of 88 and 100 bytes, a boot manager
# with default and timeout), and the BCD-shaped hive of the registry seeds.
bcddir=$root/bcd
mkdir -p "$bcddir"
if command -v hivexregedit >/dev/null 2>&1; then
  python3 "$source/tests/fixtures/hives/make-minimal-hive.py" "$bcddir/store.hive" --minor 5
  python3 "$source/tests/fixtures/hives/make-reg.py" store >"$work/store.reg"
  hivexregedit --merge "$bcddir/store.hive" "$work/store.reg"
  if [ -f "$root/hive/bcd.hive" ]; then
    cp "$root/hive/bcd.hive" "$bcddir/bcd.hive"
  fi
fi
# --- MD superblocks --------------------------------------------------------------------------
# Input of the md_superblock target: flags (the versions of records A and B), the member's size
# in 512-byte sectors less one (16 bits), a disk number, then records A and B (see
# md_superblock_fuzz.cpp). The records are the superblock areas of the members that mdadm made in
# the Linux guest (tests/fixtures/md-superblocks), A of one member and B of the next member of the
# same array.
mddir=$root/md_superblock
mkdir -p "$mddir"
mdfixtures=$source/tests/fixtures/md-superblocks
# md_area NAME VERSION: the member's superblock area to stdout.
md_area() {
  local name=$1 version=$2 units place
  units=$(( $(gunzip -c "$mdfixtures/$name.img.gz" | wc -c) / 512 - 2048 ))
  case $version in
    0.90) place=$(( (units & ~127) - 128 )) ;;
    1.0) place=$(( (units - 16) & ~7 )) ;;
    1.1) place=0 ;;
    *) place=8 ;;
  esac
  gunzip -c "$mdfixtures/$name.img.gz" >"$work/md.img"
  dd if="$work/md.img" bs=512 skip=$(( 2048 + place )) count=8 status=none
}
while read -r kind array _ _ _ _ _ metadata; do
  [ "$kind" = array ] || continue
  mapfile -t members < <(awk -v a="$array" '$1 == "member" && $2 == a { sub(/\.img$/, "", $3); print $3 }' \
                         "$mdfixtures/layout.txt")
  case $metadata in 0.90) v=0 ;; 1.0) v=1 ;; 1.1) v=2 ;; *) v=3 ;; esac
  for i in "${!members[@]}"; do
    name=${members[$i]}
    next=${members[$(( (i + 1) % ${#members[@]} ))]}
    units=$(( $(gunzip -c "$mdfixtures/$name.img.gz" | wc -c) / 512 - 2048 - 1 ))
    {
      printf "\\x$(printf %02x $(( v | v << 2 )))\\x$(printf %02x $(( units & 255 )))"
      printf "\\x$(printf %02x $(( units >> 8 )))\\x01"
      md_area "$name" "$metadata"
      md_area "$next" "$metadata"
    } >"$mddir/$name"
  done
done <"$mdfixtures/layout.txt"

# --- loader events ------------------------------------------------------------------------------
ledir=$root/loader_events
mkdir -p "$ledir"
printf '\x03\0\0\0\0\0\0\0\x01\0\0\0\0\0\0\0' >"$ledir/events_3_1"
printf '\x23\0\0\0\xff\xff\xff\xff' >"$ledir/event_35"
printf '\x05\0\0\0' >"$ledir/short"

# --- network configuration ----------------------------------------------------------------------
# /proc/net/dev of a namespace with two veth links, /etc/netdev, then the events udhcpc's script
# posts (as the stand-in helper writes them) and a static "bound".
ncdir=$root/net_config
mkdir -p "$ncdir"
{
  printf 'Inter-|   Receive                                                |  Transmit\n'
  printf ' face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop fifo colls carrier compressed\n'
  printf '    lo:       0       0    0    0    0     0          0         0        0       0    0    0    0     0       0          0\n'
  printf '  eth0:    1232       5    0    0    0     0          0         0     1766       9    0    0    0     0       0          0\n'
  printf '  eth1:     616       2    0    0    0     0          0         0      692       3    0    0    0     0       0          0\n'
  printf '\0eth0 veth first lab link\neth1 veth\n'
  printf '\0request=deconfig\ninterface=eth0\nip=\nsubnet=\nrouter=\ndns=\nwins=\ndomain=\n'
  printf '\0request=bound\ninterface=eth0\nip=10.77.1.104\nsubnet=255.255.255.0\nrouter=10.77.1.1\ndns=10.77.1.1 10.77.1.2\nwins=10.77.1.1\ndomain=lab1.test\n'
  printf '\0request=renew\ninterface=eth1\nip=10.77.2.105\nsubnet=255.255.255.0\nrouter=10.77.2.1\ndns=10.77.1.1 10.77.2.2\nwins=\ndomain=lab2.test\n'
} >"$ncdir/lab_leases"
printf '  eth0: 1 2 3\0eth0\0request=bound\ninterface=eth0\nip=10.0.0.5\ndomain=bad\\nnameserver 6.6.6.6\ndns=x 1.1.1.1\n' >"$ncdir/hostile"

# --- SMB browser --------------------------------------------------------------------------------
# Name, host and share lines as the stand-in helper prints them ('0', '1' and '2' choose the kind).
sbdir=$root/smb_browser
mkdir -p "$sbdir"
{
  printf '010.77.1.1 SRVONE WGONE M\n'
  printf '1SRVONE WGONE First lab server\n'
  printf '1PC\\x20TWO WGONE \n'
  printf '2My\\x20Docs Documents of the lab\n'
  printf '2alice Only for Alice\n'
  printf '2IPC$ IPC Service (First lab server)\n'
} >"$sbdir/lab_lines"
printf '010.0.0.1 H\\x00ST WG M\n0nothing WG M\n010.0.0.2 \\xff WG X\n010.0.0.3 K\\xZZ WG B\n2a\\x2\n' >"$sbdir/edge_lines"

# --- PNG pictures -------------------------------------------------------------------------
# ImageMagick's pictures in every colour type, depth and interlacing, and the generated skins.
pngdir=$root/png
mkdir -p "$pngdir"
if command -v convert >/dev/null; then
  convert -size 13x7 plasma:fractal -depth 8 "$work/base.png"
  convert "$work/base.png" -type PaletteAlpha "PNG:$pngdir/palette.png"
  convert "$work/base.png" -colorspace Gray -alpha off -monochrome -define png:bit-depth=1 -define png:color-type=0 "PNG:$pngdir/gray1.png"
  convert "$work/base.png" -colorspace Gray -alpha off -depth 2 -define png:bit-depth=2 -define png:color-type=0 "PNG:$pngdir/gray2.png"
  convert "$work/base.png" -colorspace Gray -alpha off -depth 4 -define png:bit-depth=4 -define png:color-type=0 "PNG:$pngdir/gray4.png"
  convert "$work/base.png" -colorspace Gray -alpha off -depth 16 -define png:color-type=0 "PNG:$pngdir/gray16.png"
  convert "$work/base.png" -colorspace Gray -alpha on -define png:color-type=4 "PNG:$pngdir/grayalpha.png"
  convert "$work/base.png" -depth 16 -define png:bit-depth=16 -define png:color-type=2 "PNG:$pngdir/rgb16.png"
  convert "$work/base.png" -alpha on -depth 16 -define png:bit-depth=16 -define png:color-type=6 "PNG:$pngdir/rgba16.png"
  convert "$work/base.png" -interlace PNG -alpha on -define png:color-type=6 "PNG:$pngdir/adam7.png"
fi
for f in "$artdir"/skin_0.png "$artdir"/skin_9.png "$artdir"/skin_26.png "$artdir"/quelmar_logo.png "$artdir"/cursor_arrow.png; do
  if [ -f "$f" ]; then cp "$f" "$pngdir/"; fi
done

# --- the shell window's resource sections --------------------------------------------------
# The resource document and the shell window's fixtures, as they are and rewritten by libxml2.
shelldir=$root/widgetlib_shell_xml
mkdir -p "$shelldir"
for f in "$source/resources/dravo.xml" "$source"/widgetlib/shell/testdata/*.xml; do
  name=$(basename "$f")
  cp "$f" "$shelldir/$name"
  xmllint --format "$f" >"$shelldir/format_$name" 2>/dev/null || rm -f "$shelldir/format_$name"
  xmllint --noblanks "$f" >"$shelldir/noblanks_$name" 2>/dev/null ||
    rm -f "$shelldir/noblanks_$name"
done

# --- menus from the resource document --------------------------------------------------------
# The resource document and the menu fixture, as they are and in the variants xmllint writes.
menudir=$root/resource_menus
mkdir -p "$menudir"
for f in "$source/resources/dravo.xml" "$source/widgetlib/shell/testdata/menus.xml"; do
  name=$(basename "$f")
  cp "$f" "$menudir/$name"
  for variant in format noblanks c14n; do
    xmllint --$variant "$f" >"$menudir/${variant}_$name" 2>/dev/null ||
      rm -f "$menudir/${variant}_$name"
  done
done

# --- rich-text pages ----------------------------------------------------------------------
# The catalog's markup texts with sample arguments and the page builder's edge cases (UTF-16),
# and the page fixtures of the element road.
python3 "$here/make_page_seeds.py" "$root" "$source"

# --- PE executables -------------------------------------------------------------------------
# Images with a version resource, 32- and 64-bit, linked by mingw-w64 when it is installed.
pedir=$root/pe_version
mkdir -p "$pedir"
if command -v x86_64-w64-mingw32-gcc >/dev/null && command -v i686-w64-mingw32-gcc >/dev/null; then
  printf 'int main(void) { return 0; }\n' >"$work/pe_main.c"
  printf '1 VERSIONINFO\nFILEVERSION 5,1,2600,0\nPRODUCTVERSION 5,1,0,0\nFILEOS 0x40004\nFILETYPE 1\nBEGIN\n  BLOCK "StringFileInfo"\n  BEGIN\n    BLOCK "040904b0"\n    BEGIN\n      VALUE "FileDescription", "kernel stand-in"\n    END\n  END\nEND\n' >"$work/pe_version.rc"
  for arch in x86_64 i686; do
    "$arch-w64-mingw32-windres" "$work/pe_version.rc" -O coff -o "$work/pe_version_$arch.o"
    "$arch-w64-mingw32-gcc" -s -o "$pedir/$arch.exe" "$work/pe_main.c" "$work/pe_version_$arch.o"
  done
fi

# --- GRUB on a disk -------------------------------------------------------------------------
# grub 0.97's shell installs on a disk image whose ext2 partition (at sector 2048) holds
# /boot/grub: stage 2 by block list with and without the BIOS drive, and stage 1.5 embedded.
# Each seed is the target's flags, 63 sectors per track, sector 0, sectors 1 to 62 and the
# installed stage-2 file.
grubdir=$root/grub
mkdir -p "$grubdir"
grubfiles=/usr/lib/grub/x86_64-pc
if command -v grub >/dev/null && command -v debugfs >/dev/null && [ -f "$grubfiles/stage2" ]; then
  n=0
  for install in "install /boot/grub/stage1 d (hd0) /boot/grub/stage2 p /boot/grub/menu.lst" \
                 "install /boot/grub/stage1 (hd0) /boot/grub/stage2 p /boot/grub/menu.lst" \
                 "setup (hd0)"; do
    n=$((n + 1))
    part=$work/grub_part.img
    disk=$work/grub_disk.img
    rm -f "$part" "$disk"
    truncate -s 2M "$part"
    mkfs.ext2 -q -b 1024 "$part"
    printf 'mkdir boot\nmkdir boot/grub\nwrite %s/stage1 boot/grub/stage1\nwrite %s/stage2 boot/grub/stage2\nwrite %s/e2fs_stage1_5 boot/grub/e2fs_stage1_5\n' \
      "$grubfiles" "$grubfiles" "$grubfiles" >"$work/grub_debugfs.cmd"
    debugfs -w -f "$work/grub_debugfs.cmd" "$part" >/dev/null 2>&1
    truncate -s 4M "$disk"
    echo '2048,4096,83' | sfdisk -q "$disk"
    dd if="$part" of="$disk" bs=512 seek=2048 conv=notrunc status=none
    echo "(hd0) $disk" >"$work/grub_device.map"
    printf 'root (hd0,0)\n%s\nquit\n' "$install" |
      grub --batch --no-floppy --device-map="$work/grub_device.map" >/dev/null 2>&1
    dd if="$disk" of="$part" bs=512 skip=2048 count=4096 status=none
    debugfs -R "dump /boot/grub/stage2 $work/grub_stage2" "$part" >/dev/null 2>&1
    # Path /boot/grub/stage2, partition moved; the embedded case also has track 0 wiped.
    flags='\005'
    [ "$n" -eq 3 ] && flags='\015'
    { printf "$flags\\077"; dd if="$disk" bs=512 count=63 status=none; cat "$work/grub_stage2"; } \
      >"$grubdir/grub$n.bin"
  done
fi

# --- icon list settings (widgetlib_list_settings): files Python's configparser wrote ------
listdir=$root/widgetlib_list_settings
mkdir -p "$listdir"
python3 - "$listdir" <<'PYEOF'
import configparser, os, sys
out = sys.argv[1]
cases = {
    'empty': {},
    'details': {'ViewStyle': 'DETAILS', 'ColOrd': 'CHECK,NAME,DETAILS,SIZE,TYPE,',
                'ColVis': 'NAME,DETAILS,SIZE,TYPE,', 'SortColumnN': 'NAME', 'SortOrder': '1'},
    'reordered': {'ViewStyle': 'DETAILS', 'ColOrd': 'SIZE,TYPE,NAME,', 'ColVis': 'SIZE,NAME,',
                  'SortColumnN': 'SIZE', 'SortOrder': '-1', 'GroupColumnN': 'TYPE'},
    'unknown_names': {'ColOrd': 'BOGUS,,DETAILS,NAME,NAME,', 'ColVis': 'NOPE,',
                      'SortColumnN': 'details', 'GroupColumnN': 'CHECK'},
    'zero_order': {'SortColumnN': 'TYPE', 'SortOrder': '0', 'ViewStyle': 'TILES'},
    'junk_order': {'SortColumnN': 'DETAILS', 'SortOrder': '-x', 'ViewStyle': 'CATEGORY',
                   'GroupColumnN': 'NAME'},
    'styles': {'ViewStyle': 'THUMBNAILS', 'ColVis': 'CHECK,', 'SortColumnN': 'CHECK',
               'SortOrder': '-7'},
}
for name, entries in cases.items():
    c = configparser.ConfigParser(interpolation=None)
    c.optionxform = str
    c['list'] = entries
    c['other'] = {'ViewStyle': 'LIST'}
    with open(os.path.join(out, name + '.ini'), 'w') as f:
        c.write(f)
PYEOF

# --- file browser paths (file_browser_paths): find's listing of a tree like the target's, and
# filter lines ------------------------------------------------------------------------------
fbdir=$root/file_browser_paths
mkdir -p "$fbdir"
fbtree=$(mktemp -d)
(
  cd "$fbtree"
  mkdir -p a/b/c d .hidden e
  echo x > top.txt; echo y > a/noext; echo z > a/b/deep.TXT; echo w > .profile
  echo v > d/w.tar.gz
  ln -s top.txt link_file; ln -s a link_dir; ln -s .. link_up; ln -s missing dangling
  find . -mindepth 1 -printf '%P\n' | sort > "$fbdir/relative"
  find . -mindepth 1 -printf '%P/\n' | sort > "$fbdir/folders_slashed"
  find "$fbtree" -mindepth 1 | sort > "$fbdir/absolute"
  find . -mindepth 1 -printf '%P\n' | sed 's|$|/../x|' > "$fbdir/climbing"
)
rm -rf "$fbtree"
printf 'All files (*)\nTexts (*.txt;*.Log)\nOdd (;;*.[ch];?x*.gz;)\nNone\n' > "$fbdir/filters"
printf 'a/b/deep.TXT\nImages (*.png)\nlink_dir/b\n(*.t?t)\n../..\n' > "$fbdir/mixed"
