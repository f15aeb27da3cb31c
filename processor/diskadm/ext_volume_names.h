// The names of ext2-family volumes that the layer's file-system codes do not tell apart. The
// layer codes every journaled volume of the family as Ext3 and every other one as Ext2, and its
// ext2/ext3 handling takes only the features and the 128-byte inodes those file systems were
// made with; a volume made by today's mke2fs (ext4, or ext3 with 256-byte inodes) is then
// copied sector by sector, unchanged. Naming such a volume for what its superblock says tells
// the user why it is not resized.
#pragma once

#include <cstdint>

#include "processor/string/string.h"

namespace Fdisk {
class SimpleDisk;
}

namespace DaProcessor {

// The name of the ext2-family volume whose superblock the 1024 bytes hold, when the codes'
// names would hide what it is: "Ext4" for a volume with a feature beyond those of ext3 (the
// rule blkid names ext4 by), else "Ext3 (256-byte inodes)" (or Ext2, by the journal) for inodes
// of another size than 128 bytes. Empty for a plain ext2 or ext3 volume and for anything that
// is not an ext2-family superblock.
[[nodiscard]] Processor::String ExtVolumeName(const uint8_t* superblock);
// The same for the volume at the sectors of the disk (empty when they cannot be read).
[[nodiscard]] Processor::String ExtVolumeName(Fdisk::SimpleDisk& disk, uint64_t start,
                                              uint64_t sectors);
// The name of the layer's selected partition's file system: ExtVolumeName for an Ext2 or Ext3
// code whose volume the layer refused (its file-system error is set), else the code's name.
// With anyVolume the volume is read whatever the layer made of it (for a side that is known
// to lie on its disk, such as the source of a copy).
[[nodiscard]] Processor::String SelectedFileSystemName(uint32_t code, bool anyVolume = false);

}  // namespace DaProcessor
