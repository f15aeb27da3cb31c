// Keys of the containers that a file system's state hands out. They are declared for the
// file-system states; the states of the model leave their containers empty.
#pragma once

#include <array>

#include "fdisk/ver2/keys.h"
#include "fdisk/ver2/partition_parameters.h"

namespace Fdisk {

// The value type of the state's "VolumeLabel": the 64-byte label field of the file system's
// record, a type of its own beside the narrow text of the format parameter of the same name.
struct FsStateLabel {
    std::array<char, 64> bytes{};
    bool operator==(const FsStateLabel&) const = default;
};

}  // namespace Fdisk

namespace Fdisk::Keys::FsState {

static const Key<fs_type> FSType("FSType");
// The name is spelled so; it joins readers by name, which all use this spelling.
static const Key<unsigned long long> FSSize("FSSzie");
static const Key<unsigned long> ErrorKey("Error");
static const Key<unsigned long> BlockSize("BlockSize");
static const Key<unsigned long> BlockCount("BlockCount");
static const Key<unsigned long> FreeBlockCount("FreeBlockCount");
static const Key<unsigned long> ReservedSectors("ReservedSectors");
static const Key<unsigned long> FSOptions("FSOptions");
static const Key<unsigned long> FATSize("FATSize");
static const Key<unsigned char> FATCount("FATCount");
static const Key<unsigned long> RootSize("RootSize");
static const Key<unsigned long> UsedRootEntries("UsedRootEntries");
static const Key<unsigned long> InodeSize("InodeSize");
static const Key<unsigned long> InodeCount("InodeCount");
static const Key<unsigned long> BytesPerInode("BytesPerInode");
static const Key<FsStateLabel> VolumeLabel("VolumeLabel");
static const Key<unsigned char> SerialNumber("SerialNumber");
static const Key<unsigned long long> WriteCounter("WriteCounter");
static const Key<bool> UsefulInformation("UsefulInformation");
static const Key<unsigned long long> BadBlockCount("BadBlockCount");
static const Key<unsigned long long> FreeInodeCount("FreeInodeCount");
static const Key<unsigned long long> FilesCount("FilesCount");
static const Key<unsigned long long> DirectoriesCount("DirectoriesCount");
static const Key<unsigned long long> HardLinkCount("HardLinkCount");
static const Key<unsigned long long> SymLinkCount("SymLinkCount");
static const Key<unsigned long long> BlockDeviceCount("BlockDeviceCount");
static const Key<unsigned long long> CharDeviceCount("CharDeviceCount");
static const Key<unsigned long long> SocketCount("SocketCount");
static const Key<unsigned long long> FifoCount("FifoCount");
static const Key<unsigned long long> JournalSize("JournalSize");
static const Key<unsigned long long> SafeShrinkSize("SafeShrinkSize");

}  // namespace Fdisk::Keys::FsState
