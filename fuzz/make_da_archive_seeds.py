#!/usr/bin/env python3
# Writes the committed seeds of the da_archive fuzz target (fuzz/seeds/da_archive): archives of
# groups, disks with and without records, partitions, failing items and long names, each with an
# sfdisk-made MBR as the readers' sector 0. Run: python3 fuzz/make_da_archive_seeds.py fuzz/seeds/da_archive
import struct, subprocess, os, sys
out = sys.argv[1]
img = '/tmp/da_archive_seed.img'
open(img,'wb').truncate(8<<20)
subprocess.run(['sfdisk','-q',img],input=b'label: dos\nlabel-id: 0x11223344\nstart=2048,size=4096,type=7,bootable\nstart=8192,size=4096,type=83\n',check=True)
sector0 = open(img,'rb').read(512)
def disk(number,last,ss,t1,t2,name=b'disk',dname='nm'):
    c = struct.pack('<IIIIII', number,last,0,254,63,ss) + bytes([1,0x80,0,0]) + struct.pack('<IIII',3,8,0,0)
    c = c[:44] + name[:4].ljust(4,b'\0')
    c = c.ljust(48,b'\0') + dname.encode('utf-16-le').ljust(8,b'\0')[:8] + struct.pack('<II',t1,t2)
    assert len(c)==64; return c
def part(start,size,typ,letter=b'C'):
    info = bytes([1,1,1,0]) + struct.pack('<I',0) + bytes([typ]) + letter*9 + bytes(2) + struct.pack('<III',1,1,1) + bytes(16)
    c = struct.pack('<QQ',start,size) + info.ljust(48,b'\0')
    c = c[:60] + 'La'.encode('utf-16-le')
    assert len(c)==64; return c
def item(kind,chunk=bytes(64)): return bytes([kind]) + chunk
seeds = {
 'two_groups': [item(1),item(2,disk(2,16383,512,1,0)),item(4,part(2048,4096,7)),item(2,disk(1,16383,512,0,0)),item(3),item(4,part(63,100,0xb)),item(1),item(4,part(0,0,0)),item(2,disk(1,16383,4096,1,1))],
 'failing_items': [item(0x82,disk(1,100,512,1,0)),item(0x84,part(1,2,3)),item(0x83),item(2,disk(0,0,0,1,0,b'\0',''))],
 'long_names': [item(2,disk(1,16383,512,1,0,b'abcd','wxyz')),item(4,part(8192,4096,0x83,b'D'))],
}
for name, items in seeds.items():
    data = bytes([len(items)]) + b''.join(items) + sector0
    open(os.path.join(out,name),'wb').write(data)
