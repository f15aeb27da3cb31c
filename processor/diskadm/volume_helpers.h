// Small helpers the operation descriptions and holder texts share: the display name of a file
// system code, the text of a partition-type byte and of a partition's file system with its type,
// and the opening of a partition's root directory.
#pragma once

#include <cstdint>

#include "common/error.h"
#include "disk_admin/fs/volume_root.h"
#include "processor/string/string.h"

class rio_dir;

namespace DaProcessor {

// The layer's file-system code's name; code 9 is "FAT12" when selector is 12, else "FAT16".
[[nodiscard]] Processor::String FileSystemName(uint32_t code, uint32_t selector);
// "0x" and the type in hexadecimal, then " (name)" from the layer's partition-type names
// ("Unknown" for a type the table does not list).
void PartitionTypeText(Processor::String& out, uint32_t type);
// The file system and type together: the name alone (with " (LBA)" for an LBA type) when the
// type suits the file system, "FS: name Partition: type" when they disagree, else the type's
// text. Answers the length of out.
// A name given replaces the code's (see ext_volume_names.h).
int32_t PartitionTypeFsText(Processor::String& out, uint32_t type, uint32_t fsCode,
                            const Processor::String* name = nullptr);

// Flags of OpenPartitionRoot. 0: a volume the mount manager has mounted is opened through its
// handler; kOwnDriver: always through a driver of the program's own, cached per partition.
inline constexpr uint32_t kVolumeRootOwnDriver = kDaVolumeRootOwnDriver;

// The root directory of the file system on the partition with the layer's id, or null (no such
// partition, no device, or no file system the drivers recognise; nothing is cached then). The
// caller deletes it. A partition with a device of its own (an archived partition image) is read
// through that device, any other through its disk's sectors. This is the layer's volume-root opener
// (da_open_volume_root), installed at start.
// When it answers null, *reason (when given) receives the file-system drivers' refusal
// (VolumeRefusals::Reason): empty when no driver knows the volume.
[[nodiscard]] rio_dir* OpenPartitionRoot(uint32_t partitionId, uint32_t flags,
                                         Common::Error* reason = nullptr);

}  // namespace DaProcessor
