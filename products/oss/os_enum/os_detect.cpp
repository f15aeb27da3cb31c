// The detection walk: the master boot record of each disk with a BIOS number, then the boot
// sector of each partition, and from the loader it names the files that tell which system it
// starts (io.sys and msdos.sys, ntldr and boot.ini, bootmgr and Boot\BCD) or, for other file
// systems, the partition type. Every step traces what it found; a step whose input is missing
// or unreadable ends with a trace line and the walk goes on.
#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/file/dir.h"
#include "common/file/file_object.h"
#include "products/oss/cfg/bootini_parser.h"
#include "products/oss/cfg/grub_sector.h"
#include "products/oss/cfg/nt_boot_parser.h"
#include "products/oss/cfg/vista_bmgr_parser.h"
#include "products/oss/helpers/boot_reference.h"
#include "products/oss/helpers/loader_codes.h"
#include "products/oss/helpers/os_kinds.h"
#include "products/oss/helpers/oss_text.h"
#include "products/oss/helpers/oss_trace.h"
#include "products/oss/helpers/workspace_text.h"
#include "products/oss/os_enum/os_info.h"
#include "products/oss/workspace/workspace_base.h"

namespace oss {

namespace {

constexpr int kKindAspLinux = 48;
// The layer's code of NTFS, beside the FAT codes of the workspace.
constexpr uint32_t kFsNtfs = 7;
constexpr size_t kSector = 512;
// Whole files are read into memory only up to this size.
constexpr int64_t kFileLimit = 1000000;
// The smallest io.sys of a Windows 9x (smaller ones are MS-DOS's).
constexpr int64_t kWin9xLoaderSize = 100000;
// Where the master boot record of some boot managers keeps the sector of the next loader.
constexpr size_t kMbrLoaderSector = 0x1AA;

// Closes a trace scope when the step ends, whichever way it ends.
class scope_end {
public:
    explicit scope_end(std::string& scope) : scope_(scope) {}
    scope_end(const scope_end&) = delete;
    scope_end& operator=(const scope_end&) = delete;
    ~scope_end() { oss_trace_end(scope_); }

private:
    std::string& scope_;
};

// A sector transfer failed: its error carries a code.
bool failed(const Common::Error& result) {
    return result.GetCode() != 0;
}

// One sector of the device read into a buffer of the device's own sector size (at least 512
// bytes); the first 512 bytes are what detection looks at.
class sector_buffer {
public:
    explicit sector_buffer(uint32_t sectorSize) : bytes_(std::max<size_t>(sectorSize, kSector)) {}
    void* data() { return bytes_.data(); }
    [[nodiscard]] std::span<const uint8_t> first() const { return {bytes_.data(), kSector}; }

private:
    std::vector<uint8_t> bytes_;
};

uint32_t sector_size_of(disk_info& disk) {
    const uint32_t size = disk.sector_size();
    return size == 0 ? kSector : size;
}

bool contains(std::span<const uint8_t> area, std::string_view text) {
    const auto* begin = reinterpret_cast<const char*>(area.data());
    return std::string_view(begin, area.size()).find(text) != std::string_view::npos;
}

// The size of a file below root: its folder opened, the last component looked up; 0 when any
// step fails.
int64_t file_size(rio_dir& root, const char16_t* name) {
    const char16_t* last = name;
    std::unique_ptr<rio_dir> folder(root.open_path_dir(&last));
    // The null answer below says it; the directory is cleared for its next call
    (void)root.take_error();
    if (!folder)
        return 0;
    std::unique_ptr<i_dir::iterator> entry(folder->find(last));
    // An entry that cannot be found answers below as absent; the directory is cleared for its next
    // call
    (void)folder->take_error();
    if (!entry || !entry->ok())
        return 0;
    return entry->size();
}

// A file below root read whole; empty when it cannot be read or is over the limit.
std::string read_whole(rio_dir& root, const char16_t* name) {
    std::unique_ptr<ri_file> file(root.open_file(name));
    // The null answer below says it; the directory is cleared for its next call
    (void)root.take_error();
    if (!file)
        return {};
    const int64_t length = file->size();
    if (!file->ok() || length < 0 || length > kFileLimit)
        return {};
    std::string bytes(static_cast<size_t>(length), '\0');
    if (length > 0 && !i_file::read_all(*file, bytes.data(), static_cast<uint32_t>(length)))
        return {};
    if (!file->ok())
        return {};
    return bytes;
}

// The loader code of a boot sector for a partition's file system.
int loader_code_for(uint32_t fsType, std::span<const uint8_t> sector) {
    switch (fsType) {
        case kFsFat16:
            return fat_loader_code(sector);
        case kFsFat32:
            return fat32_loader_code(sector);
        case kFsNtfs:
            return ntfs_loader_code(sector);
        default:
            return other_loader_code(sector);
    }
}

// The part of a boot sector that holds its code, by file system.
std::span<const uint8_t> boot_code_area(uint32_t fsType, std::span<const uint8_t> sector) {
    switch (fsType) {
        case kFsFat16:
            return sector.subspan(62, 448);
        case kFsFat32:
            return sector.subspan(90, 420);
        case kFsNtfs:
            return sector.subspan(80, 430);
        default:
            return sector;
    }
}

// The kind of a Windows 9x from the text its loader file holds.
int win9x_kind(rio_dir& root, const char16_t* loader) {
    const std::string bytes = read_whole(root, loader);
    if (bytes.empty())
        return 5;
    if (bytes.find("MSCM") != std::string::npos)
        return 11;
    if (bytes.find("Windows 98") != std::string::npos)
        return 9;
    if (bytes.find("FAT32") != std::string::npos)
        return 8;
    return 5;
}

class detector {
public:
    detector(computer_info& computer, os_iterator_impl& list) : computer_(computer), list_(list) {}

    void run() {
        std::string scope;
        oss_trace_begin(scope, "Operating systems detect %s", computer_text(computer_).c_str());
        scope_end closing(scope);
        std::unique_ptr<disk_iterator> disks = computer_.disks();
        for (; disks && disks->valid(); disks->next()) {
            std::unique_ptr<disk_info> disk = disks->current();
            if (!disk)
                continue;
            if (disk->bios_number() != 0)
                detect_mbr(*disk);
            detect_partitions(*disk);
        }
    }

private:
    void detect_mbr(disk_info& disk) {
        std::string scope;
        oss_trace_begin(scope, "Detect MBR %s", disk_text(disk).c_str());
        scope_end closing(scope);
        const uint32_t sectorSize = sector_size_of(disk);
        sector_buffer mbr(sectorSize);
        if (failed(disk.io(kIoRead, 0, mbr.data(), 1))) {
            oss_trace("MBR read error!");
            return;
        }
        std::span<const uint8_t> bytes = mbr.first();
        if (bytes[510] != 0x55 || bytes[511] != 0xAA)
            return;
        if (contains(bytes.first(446), "LILO") || is_grub_sector(bytes))
            return;
        uint64_t s = uint32_t{bytes[kMbrLoaderSector]} |
                     uint32_t{bytes[kMbrLoaderSector + 1]} << 8 |
                     uint32_t{bytes[kMbrLoaderSector + 2]} << 16 |
                     uint32_t{bytes[kMbrLoaderSector + 3]} << 24;
        std::unique_ptr<partition_info> holding;
        std::unique_ptr<partition_iterator> parts = disk.partitions();
        for (; parts && parts->valid(); parts->next()) {
            std::unique_ptr<partition_info> p = parts->current();
            if (!p)
                continue;
            const uint64_t start = p->start();
            if (start == s)
                break;
            if (start < s && s - start < p->size()) {
                s -= start;
                holding = std::move(p);
                break;
            }
        }
        if (!holding)
            return;
        sector_buffer loader(sectorSize);
        if (failed(holding->io(kIoRead, s, loader.data(), 1))) {
            oss_trace("Sector %llu read error on %s!", static_cast<unsigned long long>(s),
                      partition_text(*holding).c_str());
            return;
        }
        std::span<const uint8_t> area = boot_code_area(holding->fs_type(), loader.first());
        if (contains(area, "TORVLAN SYS"))
            return;
        if (contains(area, "Non-system disk, press any key...")) {
            os_info_impl record(kKindAspLinux);
            record.set_name(os_kind_name(kKindAspLinux));
            (void)list_.add_os(record);
        }
    }

    void detect_partitions(disk_info& disk) {
        std::string scope;
        oss_trace_begin(scope, "Detect partitions %s", disk_text(disk).c_str());
        scope_end closing(scope);
        std::unique_ptr<partition_iterator> parts = disk.partitions();
        for (; parts && parts->valid(); parts->next()) {
            std::unique_ptr<partition_info> p = parts->current();
            if (p)
                detect_partition(disk, *p);
        }
    }

    void detect_partition(disk_info& disk, partition_info& partition) {
        std::string scope;
        oss_trace_begin(scope, "Detect partition %s", partition_text(partition).c_str());
        scope_end closing(scope);
        switch (boot_sector_code(disk, partition)) {
            case kLoaderMsDos:
                detect_win9x(partition);
                break;
            case kLoaderNtldr:
                detect_nt(disk, partition);
                break;
            case kLoaderBootmgr:
                detect_vista(disk, partition);
                break;
            case kLoaderOther:
                detect_by_partition_type(partition);
                break;
            default:
                oss_trace("Other OS loader detected");
                break;
        }
    }

    int boot_sector_code(disk_info& disk, partition_info& partition) {
        sector_buffer boot(sector_size_of(disk));
        if (failed(partition.io(kIoRead, 0, boot.data(), 1))) {
            oss_trace("Bootsector read error!");
            return kLoaderTorvlan;
        }
        return loader_code_for(partition.fs_type(), boot.first());
    }

    void detect_win9x(partition_info& partition) {
        std::string scope;
        oss_trace_begin(scope, "DetectWin9x");
        scope_end closing(scope);
        std::unique_ptr<rio_dir> root = partition.root_dir();
        if (!root) {
            oss_trace("Root folder not mounted!");
            return;
        }
        const char16_t* loader = u"winboot.sys";
        int64_t size = file_size(*root, loader);
        if (size == 0) {
            loader = u"io.sys";
            size = file_size(*root, loader);
        }
        if (size == 0) {
            oss_trace("io.sys is absent or empty");
            return;
        }
        oss_trace("io.sys size is %lld", static_cast<long long>(size));
        if (size < kWin9xLoaderSize)
            return;
        const char16_t* config = nullptr;
        for (const char16_t* name : {u"winboot.ini", u"msdos.w40", u"msdos.sys"}) {
            if (file_size(*root, name) != 0) {
                config = name;
                break;
            }
        }
        if (config == nullptr) {
            oss_trace("msdos.sys is absent");
            return;
        }
        const std::string winDir = ini_value(root.get(), config, "Paths", "WinDir");
        if (winDir.empty()) {
            oss_trace("windir is absent");
            return;
        }
        oss_trace("windir is %s", winDir.c_str());
        const int kind = win9x_kind(*root, loader);
        os_info_impl record(kind);
        record.set_name(os_kind_name(kind));
        record.set_loader_partition(partition.clone());
        std::unique_ptr<partition_info> system = computer_.partition_by_scheme_letter(
            static_cast<uint8_t>(winDir[0]), static_cast<uint32_t>(os_letter_scheme(kind)));
        if (!system) {
            oss_trace("System partition not defined");
            return;
        }
        record.set_system_partition(std::move(system));
        record.set_system_root(to_wide(winDir.size() > 3 ? winDir.substr(3) : std::string()));
        (void)list_.add_os(record);
    }

    void detect_nt(disk_info& disk, partition_info& partition) {
        std::unique_ptr<rio_dir> root = partition.root_dir();
        if (!root) {
            oss_trace("Root folder not mounted!");
            return;
        }
        if (file_size(*root, u"ntldr") == 0) {
            oss_trace("ntldr is absent or empty");
            return;
        }
        {
            const std::string text = read_whole(*root, u"boot.ini");
            std::string scope;
            oss_trace_begin(scope, "boot.ini file content");
            scope_end closing(scope);
            size_t position = 0;
            std::string line;
            // Each line is an argument of the trace, never its format: a "%" stays as it is.
            while (read_line(text, position, line))
                oss_trace("%s", line.c_str());
        }
        std::unique_ptr<nt_boot_parser> parser(open_bootini_parser(root.get()));
        if (parser)
            detect_boot_entries(disk, partition, *parser);
    }

    void detect_vista(disk_info& disk, partition_info& partition) {
        std::unique_ptr<rio_dir> root = partition.root_dir();
        if (!root) {
            oss_trace("Root folder not mounted!");
            return;
        }
        std::unique_ptr<nt_boot_parser> parser(open_vista_bmgr_parser(root.get()));
        if (parser)
            detect_boot_entries(disk, partition, *parser);
    }

    void detect_boot_entries(disk_info& disk, partition_info& partition, nt_boot_parser& parser) {
        std::unique_ptr<nt_boot_iterator> entries(parser.entries());
        if (!entries)
            return;
        const uint32_t generation = parser.loader_generation();
        for (; entries->valid(); entries->next()) {
            std::unique_ptr<nt_boot_entry> entry(entries->current());
            if (!entry)
                continue;
            if (entry->is_legacy_loader())
                detect_nt(disk, partition);
            else if (entry->is_nt_system())
                detect_nt_entry(disk, partition, *entry, generation);
            else if (entry->is_dos_path())
                detect_dos_entry(partition, *entry, generation);
        }
    }

    void detect_nt_entry(disk_info& disk, partition_info& partition, nt_boot_entry& entry,
                         uint32_t generation) {
        os_info_impl record(kOsKindUndetermined);
        record.set_name(entry.description());
        record.set_loader_partition(partition.clone());
        std::unique_ptr<partition_info> system =
            resolve_boot_reference(entry, kOsDevice, disk, generation);
        if (!system) {
            oss_trace("System partition not defined!");
            return;
        }
        const UString systemRoot = entry.system_root();
        if (systemRoot.empty())
            return;
        std::unique_ptr<rio_dir> systemDir = system->root_dir();
        if (!systemDir) {
            oss_trace("System root folder not mounted!");
            return;
        }
        uint32_t major = 0;
        uint32_t minor = 0;
        if (!ntoskrnl_version(systemDir.get(), systemRoot, major, minor))
            return;
        const int kind = nt_kind_from_version(major, minor);
        if (kind == kOsKindUndetermined)
            return;
        record.kind() = kind;
        record.set_system_partition(std::move(system));
        record.set_system_root(systemRoot);
        (void)list_.add_os(record);
    }

    // A DOS entry chains to a saved boot sector; when that sector starts IO.SYS, the Windows 9x
    // it starts lies on the partition that holds the boot configuration.
    void detect_dos_entry(partition_info& partition, nt_boot_entry& entry, uint32_t generation) {
        uint32_t scheme = 0;
        if (generation == 1)
            scheme = 6;
        else if (generation == 2)
            scheme = 7;
        else
            return;
        const std::string path = to_narrow(entry.boot_sector_file());
        if (path.empty())
            return;
        std::unique_ptr<partition_info> holding =
            computer_.partition_by_scheme_letter(static_cast<uint8_t>(path[0]), scheme);
        if (!holding)
            return;
        std::unique_ptr<rio_dir> root = holding->root_dir();
        if (!root)
            return;
        const UString name = to_wide(path.size() > 3 ? path.substr(3) : std::string());
        const std::string sector = read_whole(*root, name.c_str());
        if (sector.size() != kSector)
            return;
        const auto* bytes = reinterpret_cast<const uint8_t*>(sector.data());
        if (loader_code_for(holding->fs_type(), {bytes, kSector}) == kLoaderMsDos)
            detect_win9x(partition);
    }

    void detect_by_partition_type(partition_info& partition) {
        struct type_kind {
            uint8_t type;
            int kind;
        };
        static constexpr type_kind kTable[] = {
            {0x63, 31}, {0x82, 32}, {0x83, 29}, {0xEB, 25}, {0xA5, 26},
            {0x4D, 33}, {0x4E, 33}, {0x4F, 33}, {0xAB, 34},
        };
        const uint8_t type = partition.partition_type();
        const auto* match = std::find_if(std::begin(kTable), std::end(kTable),
                                         [type](const type_kind& t) { return t.type == type; });
        if (match == std::end(kTable))
            return;
        os_info_impl record(match->kind);
        record.set_name(os_kind_name(match->kind));
        record.set_loader_partition(partition.clone());
        (void)list_.add_os(record);
    }

    computer_info& computer_;
    os_iterator_impl& list_;
};

}  // namespace

std::unique_ptr<os_iterator> make_os_iterator(computer_info& computer) {
    auto list = std::make_unique<os_iterator_impl>();
    detector(computer, *list).run();
    list->rewind();
    return list;
}

}  // namespace oss
