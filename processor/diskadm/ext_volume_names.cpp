#include "processor/diskadm/ext_volume_names.h"

#include <cstring>
#include <string>
#include <vector>

#include "disk_admin/api/da_properties.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/holder/holder_lookups.h"
#include "disk_admin/ops/da_operation_state.h"
#include "disk_admin/types/da_ids.h"
#include "file/filesys/ext2/ext2_format.h"
#include "processor/diskadm/volume_helpers.h"

namespace DaProcessor {

namespace {

constexpr uint32_t kExt3Code = 4;
constexpr uint32_t kExt2Code = 5;

constexpr uint32_t kCompatHasJournal = 0x4;
// What ext3 is made with: the file type in directory entries, the journal's recovery mark and
// meta block groups; sparse superblocks, large files and b-tree directories.
constexpr uint32_t kExt3Incompat = 0x2 | 0x4 | 0x10;
constexpr uint32_t kExt3RoCompat = 0x1 | 0x2 | 0x4;
constexpr uint32_t kClassicInodeSize = 128;

}  // namespace

Processor::String ExtVolumeName(const uint8_t* superblock) {
    roziri_ext2::Superblock sb;
    std::memcpy(sb.bytes.data(), superblock, roziri_ext2::kSuperblockSize);
    if (sb.magic() != roziri_ext2::kMagic)
        return Processor::String();
    if ((sb.feature_incompat() & ~kExt3Incompat) != 0 ||
        (sb.feature_ro_compat() & ~kExt3RoCompat) != 0)
        return Processor::String(u"Ext4");
    if (sb.rev_level() == 0 || sb.inode_size() == kClassicInodeSize)
        return Processor::String();
    const bool journal = (sb.feature_compat() & kCompatHasJournal) != 0;
    Processor::String name = FileSystemName(journal ? kExt3Code : kExt2Code, 16);
    const std::string size = std::to_string(sb.inode_size());
    name.append(u" (");
    for (const char c : size)
        name.append(static_cast<char16_t>(c));
    name.append(u"-byte inodes)");
    return name;
}

Processor::String ExtVolumeName(Fdisk::SimpleDisk& disk, uint64_t start, uint64_t sectors) {
    const uint32_t sectorSize = disk.GetSectorSize();
    if (sectorSize == 0 || roziri_ext2::kSuperblockOffset % sectorSize != 0)
        return Processor::String();
    const uint64_t first = roziri_ext2::kSuperblockOffset / sectorSize;
    const uint64_t count = (roziri_ext2::kSuperblockSize + sectorSize - 1) / sectorSize;
    if (first + count > sectors)
        return Processor::String();
    std::vector<uint8_t> buffer(count * sectorSize);
    if (disk.IoOp(Fdisk::SimpleDisk::kRead, start + first, buffer.data(), count))
        return Processor::String();
    return ExtVolumeName(buffer.data());
}

Processor::String SelectedFileSystemName(uint32_t code, bool anyVolume) {
    if ((code == kExt3Code || code == kExt2Code) &&
        (anyVolume || da_get_value(da::DAV_PP_ERROR_CODE) != 0)) {
        // Only a file system the layer analysed and refused, on a partition that lies where the
        // selection says, is read (a copy yet to be made is planned without error, and its
        // sectors still hold what was there before).
        // A pending operation's picture is selected by its disk and range, not as a holder.
        holder* h = da_selected_holder();
        if (h == nullptr && anyVolume)
            h = find_holder_by_range(static_cast<uint32_t>(da_get_value(da::DAV_PART_DISK_ID)),
                                     da_get_value(da::DAV_PART_START),
                                     da_get_value(da::DAV_PART_SIZE));
        if (h != nullptr && h->disk() != nullptr &&
            h->start() == da_get_value(da::DAV_PART_START) &&
            h->size() == da_get_value(da::DAV_PART_SIZE)) {
            Processor::String name = ExtVolumeName(*h->disk(), h->start(), h->size());
            if (!name.isEmpty())
                return name;
        }
    }
    return FileSystemName(code, 16);
}

}  // namespace DaProcessor
