#include "products/oss/cfg/grub_info.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/file/dir.h"
#include "common/file/file_object.h"
#include "fdisk/ver2/partition_parameters.h"
#include "products/oss/cfg/grub_sector.h"
#include "products/oss/helpers/file_sector.h"
#include "products/oss/helpers/oss_trace.h"
#include "products/oss/helpers/workspace_text.h"
#include "products/oss/workspace/computers_workspace.h"

namespace oss {

namespace {

// GRUB's stage 1 and its block lists are written for 512-byte sectors only.
constexpr uint32_t kGrubSectorSize = 512;
constexpr uint8_t kBootDriveFromBios = 0xFF;
constexpr uint8_t kFirstHardDisk = 0x80;
constexpr uint8_t kLastHardDisk = 0x8F;
constexpr uint8_t kGptProtective = 0xEE;
constexpr size_t kPartitionTable = 0x1BE;
constexpr uint64_t kStage2Limit = 200001;  // a stage-2 file is smaller than this
constexpr uint64_t kSectorLimit = uint64_t{1} << 32;

// Where stage 2 lies on the partition that holds it, in the order looked for.
constexpr const char16_t* kStage2Paths[] = {u"/grub/stage2", u"/boot/grub/stage2", u"/boot/stage2"};

struct grub_disk_record {
    std::unique_ptr<disk_identifier> disk;
    std::unique_ptr<partition_identifier> stage2_partition;  // null: stage 2 not recorded
    std::u16string stage2_path;
    uint64_t offset_a = 0;  // file offset of the sector named at 0x1F0 of stage 2's first sector
    uint64_t offset_b = 0;  // the same for 0x1F8
    std::vector<uint8_t> stage15;  // empty: stage 1.5 not recorded
};

uint32_t get32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 |
           uint32_t{b[at + 3]} << 24;
}

void put32(std::vector<uint8_t>& b, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Reads count sectors of the disk's own size into out (resized to fit).
bool read_sectors(disk_info& disk, uint64_t first, uint64_t count, std::vector<uint8_t>& out) {
    out.assign(count * disk.sector_size(), 0);
    return !out.empty() && disk.io(kIoRead, first, out.data(), count).IsEmpty();
}

// The lowest first sector of the disk's partitions; UINT64_MAX when it has none.
uint64_t first_partition_start(disk_info& disk) {
    uint64_t lowest = UINT64_MAX;
    std::unique_ptr<partition_iterator> it = disk.partitions();
    for (; it && it->valid(); it->next())
        if (std::unique_ptr<partition_info> p = it->current())
            lowest = std::min(lowest, p->start());
    return lowest;
}

bool has_gpt_entry(const std::vector<uint8_t>& sector0) {
    for (size_t entry = 0; entry < 4; ++entry)
        if (sector0[kPartitionTable + entry * 16 + 4] == kGptProtective)
            return true;
    return false;
}

bool same_disk(disk_info& a, disk_info& b) {
    std::unique_ptr<disk_identifier> x = a.identifier();
    std::unique_ptr<disk_identifier> y = b.identifier();
    return x && y && x->matches(*y);
}

// The only offset, a multiple of 512, at which the sector's bytes occur in the file. A sector
// found at several such offsets (a zero-filled one, say) names no offset.
bool unique_sector_offset(const std::string& file, const std::vector<uint8_t>& sector,
                          uint64_t& offset) {
    bool found = false;
    for (size_t at = 0; at + kGrubSectorSize <= file.size(); at += kGrubSectorSize) {
        if (std::memcmp(file.data() + at, sector.data(), kGrubSectorSize) != 0)
            continue;
        if (found)
            return false;
        found = true;
        offset = at;
    }
    return found;
}

std::string narrow(const std::u16string& text) {
    std::string out;
    for (char16_t c : text)
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

// Closes the trace scope on every way out of a step.
class trace_scope {
public:
    trace_scope() = default;
    trace_scope(const trace_scope&) = delete;
    trace_scope& operator=(const trace_scope&) = delete;
    ~trace_scope() { oss_trace_end(line); }
    std::string line;
};

// The file's whole content, when it has between 1 and 200000 bytes and reads completely.
bool read_stage2(ri_file& file, std::string& content) {
    const int64_t size = file.size();
    if (file.failed() || size < 1 || static_cast<uint64_t>(size) >= kStage2Limit)
        return false;
    content.assign(static_cast<size_t>(size), '\0');
    file.rewind();
    return !file.failed() && i_file::read_all(file, content.data(), static_cast<uint32_t>(size));
}

class grub_info_impl : public grub_info {
public:
    void AddGrubInfo(computer_info& computer, disk_info& disk) override;
    void RestoreGrubInfo(computer_info& computer, disk_info& disk) override;

private:
    void add_stage15(disk_info& disk);
    void add_stage2(disk_info& disk, disk_info& stage2Disk, uint32_t stage2Sector);
    void restore_stage15(disk_info& disk, const grub_disk_record& record);
    void restore_stage2(computer_info& computer, disk_info& disk, std::vector<uint8_t>& sector0,
                        const grub_disk_record& record, bool sameDisk);
    [[nodiscard]] const grub_disk_record* find(disk_identifier& key) const;

    std::vector<grub_disk_record> records_;
};

void grub_info_impl::AddGrubInfo(computer_info& computer, disk_info& disk) {
    trace_scope scope;
    oss_trace_begin(scope.line, "grub_info_impl::AddGrubInfo with %s, %s",
                    computer_text(computer).c_str(), disk_text(disk).c_str());
    std::vector<uint8_t> sector0;
    if (!read_sectors(disk, 0, 1, sector0))
        return;
    if (disk.sector_size() != kGrubSectorSize) {
        oss_trace("Disk sector size is %u bytes, GRUB is not recorded", disk.sector_size());
        return;
    }
    if (!is_grub_sector(sector0)) {
        oss_trace("GRUB not detected on this disk");
        return;
    }
    oss_trace("GRUB detected on this disk");
    const uint8_t drive = sector0[kGrubBootDrive];
    const uint32_t stage2Sector = get32(sector0, kGrubStage2Sector);
    if (drive == kBootDriveFromBios) {
        // grub writes 0xFF whenever the boot drive is left to the BIOS, whether sector 0 points
        // at an embedded stage 1.5 or at stage 2 itself; where it points tells them apart.
        if (stage2Sector < first_partition_start(disk)) {
            add_stage15(disk);
            return;
        }
        oss_trace("Stage 2 on this disk, boot drive from the BIOS");
        add_stage2(disk, disk, stage2Sector);
        return;
    }
    oss_trace("Stage 2 BIOS disk is %d", drive);
    if (drive < kFirstHardDisk || drive > kLastHardDisk)
        return;
    if (drive == kFirstHardDisk) {
        add_stage2(disk, disk, stage2Sector);
        return;
    }
    std::unique_ptr<disk_info> other = computer.disk_by_bios_number(drive);
    if (!other)
        return;
    if (other->sector_size() != kGrubSectorSize) {
        oss_trace("Disk sector size is %u bytes, GRUB is not recorded", other->sector_size());
        return;
    }
    add_stage2(disk, *other, stage2Sector);
}

void grub_info_impl::add_stage15(disk_info& disk) {
    oss_trace("Stage 1.5 detected");
    disk_geometry geometry;
    disk.geometry(geometry);
    if (geometry.sectors_per_track < 2)
        return;
    grub_disk_record record;
    record.disk = disk.identifier();
    if (!read_sectors(disk, 1, geometry.sectors_per_track - 1u, record.stage15))
        return;
    records_.push_back(std::move(record));
}

void grub_info_impl::add_stage2(disk_info& disk, disk_info& stage2Disk, uint32_t stage2Sector) {
    oss_trace("Stage 2 sector is %u", stage2Sector);
    std::unique_ptr<partition_info> partition = stage2Disk.partition_containing(stage2Sector);
    if (!partition) {
        oss_trace("Stage 2 partition not defined");
        return;
    }
    oss_trace("Stage 2 %s", partition_text(*partition).c_str());
    const uint32_t fs = partition->fs_type();
    if (fs != FS_TYPE_EXT2 && fs != FS_TYPE_EXT3)
        return;
    std::unique_ptr<rio_dir> root = partition->root_dir();
    if (!root) {
        oss_trace("Stage 2 root folder not mounted");
        return;
    }
    // A path whose file is missing or lies elsewhere moves on to the next one.
    const char16_t* path = nullptr;
    for (const char16_t* candidate : kStage2Paths) {
        Common::Error error;
        uint64_t sector = 0;
        file_offset_sector_in(error, *partition, root.get(), candidate, 0, sector);
        if (error.IsEmpty() && sector == stage2Sector) {
            path = candidate;
            break;
        }
    }
    if (path == nullptr) {
        oss_trace("Stage 2 file name not defined");
        return;
    }
    oss_trace("Stage 2 file name is %s", narrow(path).c_str());
    std::unique_ptr<ri_file> file(root->open_file(path));
    // The null answer below says it; the directory is cleared for its next call
    (void)root->take_error();
    std::string content;
    if (!file || !read_stage2(*file, content))
        return;
    oss_trace("Stage 2 file readed");

    records_.push_back({});
    grub_disk_record& record = records_.back();
    record.disk = disk.identifier();
    if (content.size() < kGrubSectorSize)
        return;
    std::vector<uint8_t> first(content.begin(), content.begin() + kGrubSectorSize);
    std::vector<uint8_t> listed;
    uint64_t offsetA = 0;
    uint64_t offsetB = 0;
    if (!read_sectors(stage2Disk, get32(first, kGrubBlockSector1), 1, listed) ||
        !unique_sector_offset(content, listed, offsetA))
        return;
    if (!read_sectors(stage2Disk, get32(first, kGrubBlockSector2), 1, listed) ||
        !unique_sector_offset(content, listed, offsetB))
        return;
    record.stage2_partition = partition->identifier();
    if (!record.stage2_partition)
        return;
    record.stage2_path = path;
    record.offset_a = offsetA;
    record.offset_b = offsetB;
    oss_trace("Stage 2 info saved success");
}

const grub_disk_record* grub_info_impl::find(disk_identifier& key) const {
    for (const grub_disk_record& record : records_)
        if (record.disk && record.disk->matches(key))
            return &record;
    return nullptr;
}

void grub_info_impl::RestoreGrubInfo(computer_info& computer, disk_info& disk) {
    std::unique_ptr<disk_identifier> key = disk.source_identifier();
    const bool sameDisk = !key;
    if (sameDisk)
        key = disk.identifier();
    const grub_disk_record* record = key ? find(*key) : nullptr;
    if (record == nullptr)
        return;
    trace_scope scope;
    oss_trace_begin(scope.line, "grub_info_impl::RestoreGrubInfo with %s, %s",
                    computer_text(computer).c_str(), disk_text(disk).c_str());
    if (record->stage15.empty() && !record->stage2_partition)
        return;
    if (disk.sector_size() != kGrubSectorSize) {
        oss_trace("Disk sector size is %u bytes, GRUB is not restored", disk.sector_size());
        return;
    }
    // A disk cleared, given a fresh MBR or made GPT since the recording keeps what it holds:
    // GRUB is put back only where sector 0 is still GRUB's and no GPT lies behind it.
    std::vector<uint8_t> sector0;
    if (!read_sectors(disk, 0, 1, sector0))
        return;
    if (!is_grub_sector(sector0)) {
        oss_trace("GRUB not detected on this disk, nothing restored");
        return;
    }
    if (has_gpt_entry(sector0)) {
        oss_trace("GPT protective partition on this disk, nothing restored");
        return;
    }
    if (!record->stage15.empty()) {
        restore_stage15(disk, *record);
        return;
    }
    restore_stage2(computer, disk, sector0, *record, sameDisk);
}

void grub_info_impl::restore_stage15(disk_info& disk, const grub_disk_record& record) {
    oss_trace("Stage 1.5 data found");
    disk_geometry geometry;
    disk.geometry(geometry);
    if (geometry.sectors_per_track < 2)
        return;
    uint64_t count = std::min<uint64_t>(record.stage15.size() / kGrubSectorSize,
                                        geometry.sectors_per_track - 1u);
    // The sectors between sector 0 and the first partition are GRUB's; none of a partition is.
    const uint64_t first = first_partition_start(disk);
    if (first != UINT64_MAX && count >= first) {
        count = first > 0 ? first - 1 : 0;
        oss_trace("Stage 1.5 cut to %llu sectors below the first partition",
                  static_cast<unsigned long long>(count));
    }
    if (count == 0)
        return;
    std::vector<uint8_t> present;
    if (!read_sectors(disk, 1, count, present))
        return;
    if (std::memcmp(present.data(), record.stage15.data(), present.size()) != 0) {
        oss_trace("Stage 1.5 data changed");
        std::vector<uint8_t> saved(record.stage15.begin(),
                                   record.stage15.begin() + static_cast<ptrdiff_t>(present.size()));
        if (disk.io(kIoWrite, 1, saved.data(), count).IsEmpty())
            oss_trace("%llu sectors writed success", static_cast<unsigned long long>(count));
    }
    oss_trace("Stage 1.5 data restored success");
}

// The live partition that holds stage 2 now: the recorded one itself on the same disk, else its
// copy (the last one on this disk when there are several).
std::unique_ptr<partition_info> live_stage2_partition(computer_info& computer, disk_info& disk,
                                                      partition_identifier& recorded,
                                                      bool sameDisk) {
    std::unique_ptr<partition_info> only;
    std::unique_ptr<partition_info> onThisDisk;
    uint32_t copies = 0;
    std::unique_ptr<disk_iterator> disks = computer.disks();
    for (; disks && disks->valid(); disks->next()) {
        std::unique_ptr<disk_info> d = disks->current();
        if (!d)
            continue;
        const bool here = same_disk(*d, disk);
        std::unique_ptr<partition_iterator> parts = d->partitions();
        for (; parts && parts->valid(); parts->next()) {
            std::unique_ptr<partition_info> p = parts->current();
            if (!p)
                continue;
            std::unique_ptr<partition_identifier> id =
                sameDisk ? p->identifier() : p->source_identifier();
            if (!id || !id->matches(recorded))
                continue;
            if (sameDisk)
                return p;
            ++copies;
            if (here)
                onThisDisk = p->clone();
            only = std::move(p);
        }
    }
    if (copies == 1)
        return only;
    return onThisDisk;
}

void grub_info_impl::restore_stage2(computer_info& computer, disk_info& disk,
                                    std::vector<uint8_t>& sector0, const grub_disk_record& record,
                                    bool sameDisk) {
    oss_trace("Stage 2 data found");
    std::unique_ptr<partition_info> partition =
        live_stage2_partition(computer, disk, *record.stage2_partition, sameDisk);
    if (!partition)
        return;
    oss_trace("Stage 2 %s", partition_text(*partition).c_str());
    std::unique_ptr<rio_dir> root = partition->root_dir();
    if (!root) {
        oss_trace("Stage 2 root folder not mounted");
        return;
    }
    std::unique_ptr<ri_file> file(root->open_file(record.stage2_path.c_str()));
    // The null answer below says it; the directory is cleared for its next call
    (void)root->take_error();
    if (!file)
        return;
    // Every sector is looked up before anything is written: a value that does not fit GRUB's
    // 32-bit fields leaves the disk as it is.
    uint64_t sectors[3] = {};
    const uint64_t offsets[3] = {0, record.offset_a, record.offset_b};
    for (int i = 0; i < 3; ++i) {
        Common::Error error;
        file_offset_sector(error, *partition, *file, offsets[i], sectors[i]);
        if (!error.IsEmpty())
            return;
        if (sectors[i] >= kSectorLimit) {
            oss_trace("Stage 2 sector %llu is beyond 32 bits, nothing restored",
                      static_cast<unsigned long long>(sectors[i]));
            return;
        }
    }
    const auto stage2Sector = static_cast<uint32_t>(sectors[0]);
    std::unique_ptr<disk_info> holder = partition->disk();
    if (!holder || holder->sector_size() != kGrubSectorSize)
        return;

    bool changed = false;
    const uint8_t drive = sector0[kGrubBootDrive];
    if (same_disk(*holder, disk)) {
        // 0xFF, the drive the BIOS booted from, is this disk too.
        if (drive != kFirstHardDisk && drive != kBootDriveFromBios) {
            oss_trace("Stage 2 disk BIOS num changed from %d to %d", drive, kFirstHardDisk);
            sector0[kGrubBootDrive] = kFirstHardDisk;
            changed = true;
        }
    } else {
        if (disk.bios_number() != kFirstHardDisk)
            return;
        const uint32_t bios = holder->bios_number();
        if (bios != drive) {
            oss_trace("Stage 2 disk BIOS num changed from %d to %u", drive, bios);
            sector0[kGrubBootDrive] = static_cast<uint8_t>(bios);
            changed = true;
        }
    }
    const uint32_t oldSector = get32(sector0, kGrubStage2Sector);
    if (oldSector != stage2Sector) {
        oss_trace("Stage 2 sector changed from %u to %u", oldSector, stage2Sector);
        put32(sector0, kGrubStage2Sector, stage2Sector);
        changed = true;
    }
    if (changed && disk.io(kIoWrite, 0, sector0.data(), 1).IsEmpty())
        oss_trace("MBR writed success");

    std::vector<uint8_t> first;
    if (!read_sectors(*holder, stage2Sector, 1, first))
        return;
    changed = false;
    const size_t fields[2] = {kGrubBlockSector1, kGrubBlockSector2};
    const char* names[2] = {"Sector 1", "Sector 2"};
    for (int i = 0; i < 2; ++i) {
        const uint32_t old = get32(first, fields[i]);
        const auto now = static_cast<uint32_t>(sectors[i + 1]);
        if (old == now)
            continue;
        oss_trace("%s changed from %u to %u", names[i], old, now);
        put32(first, fields[i], now);
        changed = true;
    }
    if (changed && holder->io(kIoWrite, stage2Sector, first.data(), 1).IsEmpty())
        oss_trace("Sector %u writed success", stage2Sector);
}

}  // namespace

std::unique_ptr<grub_info> make_grub_info() {
    return std::make_unique<grub_info_impl>();
}

}  // namespace oss
