#!/usr/bin/env bash
# Writes the fuzz seeds that real tools make (Info-ZIP's zip, the program's message compiler,
# font compiler and resource packer, xxd) into <seed root>/<target>/.
#   make_seeds.sh <seed root> <compiled dravo.msg> <resource archive> <quelcode.qmf>
#                 <font compiler> <X11 font directory> <source tree>
set -euo pipefail
root=$1
catalog=$2
resources=$3
fonts=$4
fontc=$5
x11fonts=$6
source=$7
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
for listing in "$source"/toolkit/util/testdata/object_graph*.hex; do
  { printf '\x01'; sed 's/#.*//' "$listing" | xxd -r -p; } >"$streamdir/$(basename "$listing" .hex)"
done
