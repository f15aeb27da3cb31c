#!/usr/bin/env bash
# Makes fuzz/seeds/resizer_reiserfs/content_1k and dirty_1k: 1 MiB ReiserFS volumes (1 KiB
# blocks, a journal of 513 blocks, so that the whole volume fits the fuzzer's default input
# length) filled by the guest kernel's ReiserFS (this machine's kernel has none) with the tree of
# the processor's fixtures in small (tests/fixtures/reiserfs/guest-tree.sh). content_1k is
# cleanly unmounted; dirty_1k is stopped with sysrq b after more writes, so that its journal
# holds committed transactions. A journal of its own size carries the magic "ReIsEr3Fs", which
# the processor refuses; both get the standard magic of the 3.6 format, as make_seeds.sh does
# for its small volumes, in the superblock and in the journal's copies of it.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="${1:-$here/seeds/resizer_reiserfs}"
fixtures="$here/../tests/fixtures/reiserfs"
guest="${LINUX_GUEST:-/work/shared/tools/linux-guest}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
cc -static -O2 -o mksock "$fixtures/mksock.c"
truncate -s 1M content_1k dirty_1k
PATH="$PATH:/usr/sbin:/sbin" mkreiserfs -q -f -b 1024 -s 513 -l content content_1k >/dev/null 2>&1
PATH="$PATH:/usr/sbin:/sbin" mkreiserfs -q -f -b 1024 -s 513 -l dirty dirty_1k >/dev/null 2>&1
cat > fill.sh <<'EOS'
set -e
. /work/guest-tree.sh
mkdir -p /mnt/a
mount -t reiserfs /dev/vda /mnt/a
fill /mnt/a 60 12000 6000
umount /mnt/a
mount -t reiserfs /dev/vdb /mnt/a
fill /mnt/a 60 12000 6000
stop_dirty /mnt/a 40
EOS
"$guest" --modules virtio,reiserfs --put mksock --put "$fixtures/guest-tree.sh" \
  --disk content_1k --disk dirty_1k --timeout 600 fill.sh || true
mkdir -p "$out"
# The magic in the superblock and in the copies of it that the journal logged (blocks of the
# journal area that hold a superblock), which the replay takes and compares.
python3 - content_1k dirty_1k <<'PY'
import sys
block = 1024
first = 65536 // block
for name in sys.argv[1:]:
    data = bytearray(open(name, 'rb').read())
    for number in [first] + list(range(first + 2, first + 2 + 514)):
        at = number * block + 52
        if data[at:at + 10] == b'ReIsEr3Fs\0':
            data[at:at + 10] = b'ReIsEr2Fs\0'
    open(name, 'wb').write(data)
PY
cp content_1k dirty_1k "$out/"
