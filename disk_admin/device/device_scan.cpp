/*
 * Turns the lines of "/proc/partitions" into device records and brings them into a device table,
 * one mode (disks or partitions) per call of device_table_scan. Each accepted line first gets a
 * path, because the bus address, the dmraid query and the SCSI presence test work from that path
 * or its node. The list as a whole is then refined from "/proc/scsi", named, marked for RAID
 * membership and merged, so that known devices keep their ids. The majors of "/proc/devices" and
 * the numbers in display names live in function statics and outlast a scan. Marking partitions
 * reads the arrays in the table's disk map, so disks are scanned before partitions.
 */
#include "disk_admin/device/device_scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/dm-ioctl.h>
#include <linux/fs.h>
#include <linux/major.h>
#include <linux/raid/md_u.h>
#include <scsi/scsi.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <tuple>

#include "common/helper/device_inquiry.h"
#include "common/helper/helper_process.h"
#include "disk_admin/device/change_message.h"
#include "disk_admin/device/device_environment.h"
#include "disk_admin/device/linux_requests.h"
#include "disk_admin/device/proc_text.h"
#include "platform/devices.h"
#include "platform/path_root.h"

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool ends_in_digit(const std::string& name) {
    return !name.empty() && is_digit(name.back());
}

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// The majors of "/proc/devices" that the rules need, read once per root directory.
struct known_majors {
    // The root directory the values were read under; another root makes majors() read again.
    std::string root;
    bool read = false;
    // Stays -1 when no block driver of that name is listed; is_dm_major then answers false for
    // every major.
    int device_mapper = -1;
    // The default holds when the name is not listed. is_mdp_major accepts 60 even after another
    // number has been read.
    uint32_t mdp = 60;
};

// Returns a reference to the static cache, so a call after a change of root overwrites what an
// earlier reference shows.
const known_majors& majors() {
    static known_majors cache;
    const std::string root = Platform::RootDirectory();
    if (cache.read && cache.root == root) {
        return cache;
    }
    cache = known_majors{};
    cache.root = root;
    // Set before the file is read, so a failed read is remembered too and the defaults stay in
    // force until the root changes.
    cache.read = true;
    std::string text;
    if (!read_text_file("/proc/devices", 65536, text)) {
        return cache;
    }
    // The file lists character and block drivers in separate sections with independent numbers, so
    // only lines of the block section count.
    bool block = false;
    for (std::string_view line : split_lines(text, 510)) {
        if (contains(line, "Block devices:")) {
            block = true;
            continue;
        }
        if (contains(line, "Character devices:")) {
            block = false;
            continue;
        }
        unsigned number = 0;
        char name[65] = {};
        // sscanf needs a terminated string, which a view into the larger text is not. The width 64
        // leaves room for the terminator in the 65 bytes of name.
        const std::string copy(line);
        if (!block || std::sscanf(copy.c_str(), "%u %64s", &number, name) != 2) {
            continue;
        }
        if (std::strcmp(name, "device-mapper") == 0) {
            cache.device_mapper = static_cast<int>(number);
        } else if (std::strcmp(name, "mdp") == 0) {
            cache.mdp = number;
        }
    }
    return cache;
}

// Parses the text after the last "/" as the letters and numbers of the pattern ('%' stands for
// a number); true when it matches to the end.
bool matches_numbered(const std::string& name, const char* pattern) {
    // Only the last path component is compared. With the pattern "c%d%p%", "cciss/c0d0p1" matches
    // as c, 0, d, 0, p, 1, while "cciss/c0d0" fails because its text ends where "p" is due.
    const size_t slash = name.rfind('/');
    const char* text = name.c_str() + (slash == std::string::npos ? 0 : slash + 1);
    for (const char* p = pattern; *p != '\0'; ++p) {
        if (*p == '%') {
            if (!is_digit(*text)) {
                return false;
            }
            while (is_digit(*text)) {
                ++text;
            }
        } else if (*text++ != *p) {
            return false;
        }
    }
    return *text == '\0';
}

bool is_array_controller_major(uint32_t major) {
    return (major >= 48 && major <= 55) || (major >= 72 && major <= 79) ||
           (major >= 104 && major <= 111);
}

// Replaces the size from "/proc/partitions" with a count of the device's own logical sectors:
// 8589934592 bytes at 4096 bytes a sector give 2097152. If the device cannot be opened or both
// size requests fail, the earlier size stays.
void read_block_sizes(device_record& record) {
    const int fd = Platform::Devices::Open(record.path, O_RDONLY | O_NONBLOCK);
    if (fd < 0) {
        return;
    }
    int sector_size = 0;
    if (Platform::Devices::Ioctl(fd, BLKSSZGET, &sector_size) != 0) {
        sector_size = 0;
    }
    uint64_t bytes = 0;
    unsigned long sectors = 0;
    // The test for a positive sector size also guards the division. Without one, BLKGETSIZE
    // supplies a count of 512-byte sectors.
    if (sector_size > 0 && Platform::Devices::Ioctl(fd, BLKGETSIZE64, &bytes) == 0) {
        record.size = bytes / static_cast<uint64_t>(sector_size);
    } else if (Platform::Devices::Ioctl(fd, BLKGETSIZE, &sectors) == 0) {
        record.size = sectors;
    }
    Platform::Devices::Close(fd);
}

// A block node of the directory with the device number; its name, or empty.
std::string find_block_node(const std::string& directory, dev_t rdev) {
    const std::string resolved = Platform::ResolvePath(directory);
    DIR* dir = ::opendir(resolved.c_str());
    if (dir == nullptr) {
        return {};
    }
    std::string found;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        struct stat status {};
        // Nodes are matched by device number and not by name, since a map's node name need not
        // resemble its kernel name. The first match in directory order wins.
        if (Platform::Devices::Stat(directory + "/" + name, &status) == 0 &&
            S_ISBLK(status.st_mode) && status.st_rdev == rdev) {
            found = name;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

// Gives the record its path: the device directory plus the name, or for a device-mapper record the
// node under "mapper" with the same device number. A missing node is created, and if that fails
// the plain path stays and display_name is left alone.
void set_device_path(device_record& record, const std::string& name) {
    const scan_settings& settings = device_scan_settings();
    record.path = settings.device_dir + name;
    if (!record.has(device_record::kDeviceMapper)) {
        return;
    }
    const std::string map_dir = settings.device_dir + "mapper";
    const dev_t rdev = makedev(record.major, record.minor);
    std::string node = find_block_node(map_dir, rdev);
    // A name with a "/" cannot become a single node in the mapper directory, so no node is made
    // for it.
    if (node.empty() && name.find('/') == std::string::npos) {
        node = name;
        const std::string resolved = Platform::ResolvePath(map_dir + "/" + node);
        struct stat status {};
        // lstat looks at a symbolic link itself, so a link or plain file in the way is removed,
        // while a block node is left in place.
        if (::lstat(resolved.c_str(), &status) == 0 && !S_ISBLK(status.st_mode)) {
            ::unlink(resolved.c_str());
        }
        ::mkdir(Platform::ResolvePath(map_dir).c_str(), 0755);
        // This also fails when a block node with another device number already has the name.
        // Clearing node then keeps that foreign node out of the record.
        if (::mknod(resolved.c_str(), S_IFBLK | 0660, rdev) != 0) {
            node.clear();
        }
    }
    if (node.empty()) {
        return;
    }
    record.path = map_dir + "/" + node;
    // assign_display_names leaves records with kDeviceMapper alone, so this name is final unless
    // query_dmraid_set clears the flag.
    record.display_name = node;
}

// Four drives make a host, two a channel. Letter "g" has index 6, which gives host 1, channel 1,
// target 0. The caller must pass a letter from "a" to "z", as the subtraction is unsigned
// afterwards.
void ide_address_from_letter(device_record& record, char letter) {
    const uint32_t index = static_cast<uint32_t>(letter - 'a');
    record.host = index / 4;
    record.channel = (index / 2) % 2;
    record.target = index % 2;
}

// Sets the bus kind and address from the major, so record.path and kNameHasNd must be set before.
// The first matching rule wins. MD arrays (major 9) and majors without a rule keep the bus kind
// the record came with.
void classify_bus_address(device_record& record, const std::string& name) {
    const uint32_t major = record.major;
    if (is_ide_major(major)) {
        if (device_scan_settings().devfs) {
            devfs_address_from_path(record.path, record);
        } else if (name.size() >= 3 && name[2] >= 'a' && name[2] <= 'z') {
            ide_address_from_letter(record, name[2]);
        }
        record.bus_kind = device_record::kBusIde;
        std::string media;
        const char letter = static_cast<char>('a' + ide_letter_index(major, record.minor));
        // The text is compared with its newline, as it comes from the proc file. device_table_scan
        // drops records with kExcluded, so a drive recognised as a CD-ROM here does not reach the
        // table.
        if (read_ide_media(record.channel, letter, media) && media != "disk\n" &&
            media == "cdrom\n") {
            record.set(device_record::kExcluded);
            record.set(device_record::kRemovable);
        }
    } else if (major == 9) {
    } else if (is_scsi_disk_major(major)) {
        record.bus_kind = device_record::kBusScsi;
        const int fd = Platform::Devices::Open(record.path, O_RDWR | O_NONBLOCK);
        if (fd >= 0) {
            int idlun[2] = {0, 0};
            if (Platform::Devices::Ioctl(fd, SCSI_IOCTL_GET_IDLUN, idlun) == 0) {
                // The kernel packs the address into one word, target in the lowest byte, then lun,
                // channel and host. 0x02010003 is host 2, channel 1, lun 0, target 3. If the open
                // or the request fails, the address fields keep their values.
                const uint32_t word = static_cast<uint32_t>(idlun[0]);
                record.host = word >> 24;
                record.channel = (word >> 16) & 0xFF;
                record.lun = (word >> 8) & 0xFF;
                record.target = word & 0xFF;
            }
            Platform::Devices::Close(fd);
        }
    } else if (record.has(device_record::kNameHasNd)) {
        record.bus_kind = device_record::kBusNetwork;
    } else if (is_array_controller_major(major) || major == 114 || is_mdp_major(major)) {
        // Takes the address from the numbers in the path: "/dev/cciss/c0d1" holds 0 and 1, which
        // become target 0 and lun 1.
        devfs_address_from_path(record.path, record);
        record.bus_kind = device_record::kBusRaid;
    }
}

// Recognises a map that is a dmraid set: dmraid, asked for the set by its node name, must answer
// with exactly that name. Such a record then counts as a RAID disk and no longer as a virtual one.
void query_dmraid_set(device_record& record) {
    const std::string name = find_block_node("/dev/mapper", makedev(record.major, record.minor));
    if (name.empty() || run_dmraid({"-s", "-c", name}) != name) {
        return;
    }
    record.set(device_record::kVirtualDevice, false);
    // With this flag gone, assign_display_names renames the record from its path or bus kind. Its
    // members are still marked, because mark_members_of goes by the major.
    record.set(device_record::kDeviceMapper, false);
    record.bus_kind = device_record::kBusRaid;
    const std::string format = run_dmraid({"-s", "-cfmtdescription", name});
    const std::string description = run_dmraid({"-s", "-cdescription", name});
    record.description = format.empty() ? description : format + " " + description;
}

// Refines records on the SCSI bus in two passes. The driver directories under "/proc/scsi" first
// move USB and FireWire disks to their own bus kind. On a 2.6 kernel, "/proc/scsi/scsi" then
// clears kCheckRemovable for the disks still on the SCSI bus, so inquire_removable will not mark
// them removable.
void classify_scsi_hosts(std::vector<device_record>& list) {
    struct kind {
        const char* prefix;
        uint32_t bus;
    };
    static constexpr kind kKinds[] = {{"usb-storage", device_record::kBusUsb},
                                      {"sbp2", device_record::kBusFirewire},
                                      {"aacraid", device_record::kBusScsi}};
    const std::string scsi = Platform::ResolvePath("/proc/scsi");
    if (DIR* dir = ::opendir(scsi.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            for (const kind& k : kKinds) {
                // A prefix test, so a directory name with something after the driver name also
                // counts.
                if (name.rfind(k.prefix, 0) != 0) {
                    continue;
                }
                for (device_record& record : list) {
                    if (record.bus_kind != device_record::kBusScsi) {
                        continue;
                    }
                    std::string text;
                    // One byte is enough, as only the presence of the file matters. With host 2, a
                    // readable "/proc/scsi/usb-storage/2" shows that the usb-storage driver runs
                    // that host.
                    if (!read_text_file(
                            ("/proc/scsi/" + name + "/" + std::to_string(record.host)).c_str(), 1,
                            text)) {
                        continue;
                    }
                    // An aacraid disk stays on the SCSI bus and only loses its removable check.
                    if (k.bus == device_record::kBusScsi) {
                        record.set(device_record::kCheckRemovable, false);
                    } else {
                        record.bus_kind = k.bus;
                    }
                }
            }
        }
        ::closedir(dir);
    }
    if (!Common::kernel_is_2_6()) {
        return;
    }
    std::string text;
    if (!read_text_file("/proc/scsi/scsi", 1 << 20, text)) {
        return;
    }
    const std::vector<std::string_view> lines = split_lines(text, 510);
    for (size_t i = 0; i < lines.size(); ++i) {
        int host = 0, channel = 0, id = 0, lun = 0;
        const std::string line(lines[i]);
        if (std::sscanf(line.c_str(), "Host: scsi%d Channel: %02d Id: %02d Lun: %02d", &host,
                        &channel, &id, &lun) != 4) {
            continue;
        }
        // An entry takes three lines (host, vendor, type). One cut off at the end of the text has
        // no type line to judge and ends the search.
        if (i + 2 >= lines.size()) {
            break;
        }
        const std::string_view kept = lines[i + 2];
        // Together with the loop's own step this moves on to the next "Host:" line.
        i += 2;
        if (!contains(kept, "Direct-Access") && !contains(kept, "RAID")) {
            continue;
        }
        for (device_record& record : list) {
            // Disks moved to USB or FireWire by the first pass no longer match, so they keep
            // kCheckRemovable. This is why the passes run in this order.
            if (record.bus_kind == device_record::kBusScsi &&
                record.host == static_cast<uint32_t>(host) &&
                record.target == static_cast<uint32_t>(id) &&
                record.lun == static_cast<uint32_t>(lun)) {
                record.set(device_record::kCheckRemovable, false);
            }
        }
    }
}

using address = std::tuple<uint32_t, uint32_t, uint32_t, uint32_t>;

// Hands out numbers from 1 for each kind and remembers them by address for the life of the
// process. A device seen again in a later scan keeps its number, and partitions with their disk's
// address share the disk's number.
uint32_t counter_number(const char* kind, const device_record& record) {
    static std::map<std::string, std::pair<uint32_t, std::map<address, uint32_t>>> counters;
    auto& [last, numbers] = counters[kind];
    const address key{record.host, record.channel, record.target, record.lun};
    auto found = numbers.find(key);
    if (found != numbers.end()) {
        return found->second;
    }
    numbers[key] = ++last;
    return last;
}

// Without devfs the name is the path less the device directory. With devfs it is built from the
// bus kind, so classify_scsi_hosts must have run, or USB and FireWire disks would be named and
// counted as "scsi".
void assign_display_names(device_map& map) {
    const scan_settings& settings = device_scan_settings();
    for (auto& [id, record] : map) {
        if (!settings.devfs) {
            if (!record.has(device_record::kDeviceMapper)) {
                record.display_name = record.path.rfind(settings.device_dir, 0) == 0
                                          ? record.path.substr(settings.device_dir.size())
                                          : record.path;
            }
            continue;
        }
        const char* kind = nullptr;
        switch (record.bus_kind) {
            case device_record::kBusScsi:
                kind = "scsi";
                break;
            case device_record::kBusFirewire:
                kind = "firewire";
                break;
            case device_record::kBusUsb:
                kind = "usb";
                break;
            case device_record::kBusRaid:
                kind = "raid";
                break;
            default:
                break;
        }
        if (kind != nullptr) {
            record.display_name = kind + std::to_string(counter_number(kind, record));
        } else if (record.bus_kind == device_record::kBusIde) {
            record.display_name = "hda";
            // Major 22 with minor 65 gives index 3, so "hda" becomes "hdd".
            record.display_name[2] =
                static_cast<char>('a' + ide_letter_index(record.major, record.minor));
        } else if (record.has(device_record::kDeviceMapper)) {
        } else if (record.major == 9) {
            record.display_name = "md" + std::to_string(record.minor);
        } else {
            record.display_name = "unknown" + std::to_string(counter_number("unknown", record));
        }
        const size_t part = record.path.find("/part");
        if (part != std::string::npos) {
            // The 5 skips "/part" itself. A path ending in "/part5" turns "hdd" into "hdd5", and
            // "scsi1" into "scsi1p5", where the "p" keeps the two numbers apart.
            const std::string number = record.path.substr(part + 5);
            record.display_name += (record.bus_kind == device_record::kBusIde ? "" : "p") + number;
        }
    }
}

void inquire_removable(device_record& record) {
    Common::scsi_inquiry_buffer answer{};
    // The top bit of byte 1 of a standard SCSI inquiry answer says that the medium is removable.
    // The flag is only set here, never cleared.
    if (Common::scsi_inquiry(record.path.c_str(), answer) &&
        record.has(device_record::kCheckRemovable) && (answer.data[1] & 0x80) != 0) {
        record.set(device_record::kRemovable);
    }
}

// Sets the flag on all records with this device number. Members that are not in the map are passed
// over.
void mark(device_map& map, uint32_t major, uint32_t minor) {
    for (auto& [id, record] : map) {
        if (record.major == major && record.minor == minor) {
            record.set(device_record::kRaidMember);
        }
    }
}

// The words of a device-mapper table that name devices ("major:minor") are its members.
void mark_map_members(const char* text, device_map& map) {
    trace_device_line("p=%s\n", text);
    const std::string params = text;
    size_t at = 0;
    while (at < params.size()) {
        // Without a further blank, find gives npos and the minimum turns it into the end of the
        // text, so the last word is handled like the others.
        const size_t end = std::min(params.find(' ', at), params.size());
        const std::string word = params.substr(at, end - at);
        unsigned major = 0, minor = 0;
        char tail = 0;
        // The extra %c catches trailing characters: "8:17" converts two fields and is marked,
        // "8:17x" converts three and is not. An empty word between two blanks converts none.
        if (std::sscanf(word.c_str(), "%u:%u%c", &major, &minor, &tail) == 2) {
            mark(map, major, minor);
        }
        at = end + 1;
    }
}

// Asks the device-mapper driver for the map's table and marks the devices named there. The control
// node is created first if it is missing or not a character device. A failure at any step leaves
// the map without marks.
void mark_dm_members(const device_record& record, device_map& map) {
    const std::string control = "/dev/mapper/control";
    struct stat status {};
    const std::string resolved = Platform::ResolvePath(control);
    if (Platform::Devices::Stat(control, &status) != 0 || !S_ISCHR(status.st_mode)) {
        ::unlink(resolved.c_str());
        ::mkdir(Platform::ResolvePath("/dev/mapper").c_str(), 0755);
        if (::mknod(resolved.c_str(), S_IFCHR | 0600, makedev(10, 63)) != 0) {
            return;
        }
    }
    const int fd = Platform::Devices::Open(control, O_RDWR);
    if (fd < 0) {
        return;
    }
    constexpr size_t kSize = 0x4000;
    // One byte more than the size told to the kernel, kept for the terminator set below.
    std::vector<uint8_t> buffer(kSize + 1, 0);
    // Request and answer share this buffer: the header filled in here is overwritten by the
    // driver's reply.
    auto* request = reinterpret_cast<dm_ioctl*>(buffer.data());
    request->version[0] = 4;
    request->version[1] = 5;
    request->version[2] = 0;
    request->data_size = kSize;
    request->data_start = sizeof(dm_ioctl);
    request->flags = 0x18;
    // The map is chosen by device number; the zeroed buffer leaves the name and uuid fields empty.
    request->dev = makedev(record.major, record.minor);
    if (Platform::Devices::Ioctl(fd, DM_TABLE_STATUS, buffer.data()) == 0 &&
        request->target_count > 0) {
        // The answer's offsets are the kernel's: use them only inside the buffer.
        const size_t params = size_t{request->data_start} + sizeof(dm_target_spec);
        // The parameter text follows the target description. With a 312-byte header and a 40-byte
        // description, data_start 312 puts it at offset 352. The sum is made in size_t, so a large
        // 32-bit data_start cannot wrap around and pass the test.
        if (request->data_start >= sizeof(dm_ioctl) && params < kSize) {
            // Ends the text inside the buffer even if the answer fills it, as mark_map_members
            // reads up to a terminator.
            buffer[kSize] = 0;
            mark_map_members(reinterpret_cast<const char*>(buffer.data() + params), map);
        }
    }
    Platform::Devices::Close(fd);
}

// Reads the members of one array through the request its major calls for. Ataraid and
// device-mapper members are marked in the first map only, MD members in both, as an MD array can
// be built from whole disks or partitions. Records of other majors are opened and closed without
// effect.
void mark_members_of(const device_record& record, device_map& first, device_map& second) {
    const int fd = Platform::Devices::Open(record.path, O_RDONLY | O_NONBLOCK);
    if (fd < 0) {
        return;
    }
    if (record.major == 114) {
        uint16_t members[8] = {};
        const int count = Platform::Devices::Ioctl(fd, LinuxRequests::kAtaraidMembers, members);
        // The request's result is the number of members. An error gives -1, so the loop does not
        // run, and the minimum keeps it within the array.
        for (int i = 0; i < std::min(count, 8); ++i) {
            // Each member is a 16-bit device number with the major in the high byte: 0x0811 is
            // major 8, minor 17.
            mark(first, members[i] >> 8, members[i] & 0xFF);
        }
    } else if (record.major == 9 || is_mdp_major(record.major)) {
        mdu_array_info_t array{};
        if (Platform::Devices::Ioctl(fd, GET_ARRAY_INFO, &array) == 0) {
            // The count comes from the driver, so it is limited before it controls the loop.
            const int disks = std::clamp(array.nr_disks, 0, LinuxRequests::kMdMostDisks);
            for (int i = 0; i < disks; ++i) {
                mdu_disk_info_t disk{};
                // The request takes the slot number in this field and fills in the rest. A slot
                // that fails is skipped and the next one is still asked.
                disk.number = i;
                if (Platform::Devices::Ioctl(fd, GET_DISK_INFO, &disk) == 0 &&
                    (disk.state & (1 << 2)) != 0) {
                    mark(first, static_cast<uint32_t>(disk.major),
                         static_cast<uint32_t>(disk.minor));
                    mark(second, static_cast<uint32_t>(disk.major),
                         static_cast<uint32_t>(disk.minor));
                }
            }
        }
    } else if (is_dm_major(record.major)) {
        mark_dm_members(record, first);
    }
    Platform::Devices::Close(fd);
}

void post_scan_change(int mode) {
    post_change_message(mode == device_table::kDiskMode ? change_message::kDisksChanged
                                                        : change_message::kVolumesChanged);
}

// Merges a fresh scan into current so that a matched device keeps its old id but takes the fresh
// data. With old ids 1, 2 and 5, of which 2 is gone, and one newcomer, the result has 1, 5 and 6.
// Both maps are used up on the way, and a message is posted only if a device came or went.
template <typename Match>
bool merge_scan(int mode, device_map& current, device_map& fresh, bool keep_disk, Match match) {
    // Taken before records are removed from current, so a newcomer cannot get the id of a device
    // that vanishes in this merge.
    uint32_t next_id = highest_device_id(current) + 1;
    device_map result;
    // Each old record takes the first fresh record that matches it. One pass suffices: the old
    // records before the current one matched no fresh record, and fresh records only go away.
    for (auto old_entry = current.begin(); old_entry != current.end();) {
        auto new_entry = std::find_if(fresh.begin(), fresh.end(), [&](const auto& candidate) {
            return match(old_entry->second, candidate.second);
        });
        if (new_entry == fresh.end()) {
            ++old_entry;
            continue;
        }
        device_record record = new_entry->second;
        // The fresh record has no usable disk pointer of its own. Disks carry the old one over;
        // partitions start again with null.
        record.disk = keep_disk ? old_entry->second.disk : nullptr;
        result[old_entry->first] = record;
        fresh.erase(new_entry);
        old_entry = current.erase(old_entry);
    }
    // Matched records have left both maps by now: what remains in fresh is new, and what remains
    // in current has vanished.
    const bool added = !fresh.empty();
    const bool vanished = !current.empty();
    for (auto& [id, record] : fresh) {
        record.disk = nullptr;
        result[next_id++] = record;
    }
    // Done before the message is posted, so the map already holds the new state by then.
    current = std::move(result);
    if (added || vanished) {
        post_scan_change(mode);
    }
    return true;
}

}  // namespace

// On false, start and size are left untouched and the caller must set them itself.
bool query_extent(uint32_t major, uint32_t minor, uint64_t& start, uint64_t& size) {
    const int fd = device_scan_settings().snapshot_fd;
    if (fd == -1) {
        return false;
    }
    uint8_t buffer[64] = {};
    // Packed, so that the driver finds the fields one after another without padding.
    struct __attribute__((packed)) {
        uint32_t major;
        uint32_t minor;
        uint8_t* buffer;
        uint32_t zero;
        uint32_t length;
    } request{major, minor, buffer, 0, sizeof(buffer)};
    if (Platform::Devices::Ioctl(fd, LinuxRequests::kSnapQueryDevice, &request) != 0) {
        return false;
    }
    // The answer's length and first sector are 64-bit fields.
    std::memcpy(&size, buffer + 12, 8);
    // Copied bytewise because offsets 12 and 20 are not aligned for 64-bit values.
    std::memcpy(&start, buffer + 20, 8);
    return true;
}

// Keep in step with ide_letter_index, which has a base for each of these majors; major 3 uses its
// default of 0.
bool is_ide_major(uint32_t major) {
    switch (major) {
        case 3:
        case 22:
        case 33:
        case 34:
        case 56:
        case 57:
        case 88:
        case 89:
        case 90:
        case 91:
            return true;
        default:
            return false;
    }
}

bool is_scsi_disk_major(uint32_t major) {
    return major == 8 || (major >= 65 && major <= 71) || (major >= 128 && major <= 135);
}

bool is_mdp_major(uint32_t major) {
    return major == 60 || major == majors().mdp;
}

bool is_dm_major(uint32_t major) {
    // The test against -1 must come first, since the cast would turn -1 into a valid unsigned
    // number.
    return majors().device_mapper >= 0 && major == static_cast<uint32_t>(majors().device_mapper);
}

bool is_md_or_dm_major(uint32_t major) {
    return major == 9 || is_dm_major(major);
}

// Decides from the text alone. Devfs names are settled by "/disc" at the end or "/part" inside.
// Array controllers and major 114 have digits in whole-disk names, so there only the "p" and a
// number mark a partition: "cciss/c0d0" is whole, "cciss/c0d0p1" is not. For the rest a final
// digit means a partition, as in "sda1".
bool is_whole_disk_by_name(uint32_t major, const std::string& name) {
    if (name.find('/') != std::string::npos) {
        if (name.size() >= 5 && name.compare(name.size() - 5, 5, "/disc") == 0) {
            return true;
        }
        if (contains(name, "/part")) {
            return false;
        }
    }
    if (name.size() <= 2) {
        return false;
    }
    if (is_md_or_dm_major(major)) {
        return false;
    }
    if (is_array_controller_major(major)) {
        return !matches_numbered(name, "c%d%p%");
    }
    if (major == 114) {
        return !matches_numbered(name, "d%p%");
    }
    return !ends_in_digit(name);
}

bool is_whole_disk(uint32_t major, const std::string& name) {
    // MD arrays and device-mapper maps are collected as virtual devices, whatever sysfs says.
    if (!is_md_or_dm_major(major)) {
        std::string sys_name = name;
        // Sysfs writes "!" for a "/" in a device name, so "cciss/c0d0" is looked up as
        // "cciss!c0d0".
        std::replace(sys_name.begin(), sys_name.end(), '/', '!');
        const std::string entry = "/sys/class/block/" + sys_name;
        if (path_exists(entry)) {
            // The kernel creates this entry for partitions only. That settles names such as
            // "nvme0n1", which is a whole disk although it ends in a digit.
            return !path_exists(entry + "/partition");
        }
    }
    return is_whole_disk_by_name(major, name);
}

// Each IDE major serves two drives with 64 minors apiece. Major 22, minor 65 gives 2 + 1 = 3, the
// letter "d".
uint32_t ide_letter_index(uint32_t major, uint32_t minor) {
    uint32_t base = 0;
    switch (major) {
        case 22:
            base = 2;
            break;
        case 33:
            base = 4;
            break;
        case 34:
            base = 6;
            break;
        case 56:
            base = 8;
            break;
        case 57:
            base = 10;
            break;
        case 88:
            base = 12;
            break;
        case 89:
            base = 14;
            break;
        case 90:
            base = 16;
            break;
        case 91:
            base = 18;
            break;
        default:
            break;
    }
    return base + minor / 64;
}

void devfs_address_from_path(const std::string& path, device_record& record) {
    std::vector<uint32_t> numbers;
    size_t at = 0;
    while (at < path.size()) {
        if (!is_digit(path[at])) {
            ++at;
            continue;
        }
        uint64_t value = 0;
        while (at < path.size() && is_digit(path[at])) {
            value =
                std::min<uint64_t>(value * 10 + static_cast<uint64_t>(path[at] - '0'), UINT32_MAX);
            ++at;
        }
        numbers.push_back(static_cast<uint32_t>(value));
    }
    // Clears the address a record may already have, so that numbers missing from the path read as
    // 0.
    record.host = record.channel = record.target = record.lun = 0;
    switch (numbers.size()) {
        case 0:
            break;
        case 1:
            record.target = numbers[0];
            break;
        case 2:
            record.target = numbers[0];
            record.lun = numbers[1];
            break;
        case 3:
            record.channel = numbers[0];
            record.target = numbers[1];
            record.lun = numbers[2];
            break;
        default:
            // Numbers after the fourth are ignored: "host1/bus0/target2/lun0/part3" gives 1, 0, 2,
            // 0, and the partition number does not disturb the address.
            record.host = numbers[0];
            record.channel = numbers[1];
            record.target = numbers[2];
            record.lun = numbers[3];
            break;
    }
}

bool read_ide_media(uint32_t bus, char letter, std::string& out) {
    const std::string path =
        "/proc/ide/ide" + std::to_string(bus) + "/hd" + std::string(1, letter) + "/media";
    return read_text_file(path.c_str(), 127, out);
}

std::string run_dmraid(const std::vector<std::string>& arguments) {
    std::string out;
    // A dmraid that cannot be run answers nothing, which is "no RAID sets"
    (void)Common::program_query(out, "/bin/dmraid", arguments);
    // Limits the answer to 255 bytes, whatever the program prints.
    if (out.size() > 255) {
        out.resize(255);
    }
    return out;
}

// Sources are tried in order of weight. If the first file can be read, it alone decides. Otherwise
// a lone fixed disk gets 0x80, then the grub map and after it the lilo file may replace numbers.
// Paths must match record.path exactly, and kRemovable must already be set, because it decides
// which disks count as fixed.
void assign_bios_numbers(device_map& disks) {
    auto set_for_path = [&disks](const char* path, uint8_t number) {
        for (auto& [id, record] : disks) {
            if (record.path == path) {
                record.bios_number = number;
            }
        }
    };
    std::string text;
    if (read_text_file("/etc/Quelmar/device.map", 1 << 20, text)) {
        for (std::string_view line : split_lines(text, 255)) {
            const std::string copy(line);
            int number = 0;
            char path[65] = {};
            // %i also takes hexadecimal, so "0x80 /dev/sda" gives 128.
            if (std::sscanf(copy.c_str(), "%i %64s", &number, path) == 2) {
                set_for_path(path, static_cast<uint8_t>(number));
            }
        }
        return;
    }
    device_record* fixed = nullptr;
    int fixed_count = 0;
    for (auto& [id, record] : disks) {
        if (!record.has(device_record::kRemovable)) {
            fixed = &record;
            ++fixed_count;
        }
    }
    if (fixed_count == 1) {
        fixed->bios_number = 0x80;
    }
    if (read_text_file("/boot/grub/device.map", 1 << 20, text)) {
        for (std::string_view line : split_lines(text, 255)) {
            const std::string copy(line);
            int n = 0;
            char path[65] = {};
            // Disk n gets 0x80 + n, so "(hd2)" becomes 0x82. The limit of 127 keeps the sum at
            // 0xFF or below, within the byte.
            if (std::sscanf(copy.c_str(), "(hd%d) %64s", &n, path) == 2 && n >= 0 && n < 128) {
                set_for_path(path, static_cast<uint8_t>(0x80 + n));
            }
        }
    }
    if (read_text_file("/etc/lilo.conf", 1 << 20, text)) {
        // Outlives the line, as "bios=" usually stands on a line after its "disk=". Both may also
        // share a line, because the name ends at the first blank.
        std::string current;
        for (std::string_view line : split_lines(text, 255)) {
            const std::string copy(line);
            const size_t disk = copy.find("disk=");
            if (disk != std::string::npos) {
                char name[65] = {};
                if (std::sscanf(copy.c_str() + disk + 5, "%64s", name) != 1) {
                    continue;
                }
                current = name;
            }
            const size_t bios = copy.find("bios=");
            int number = 0;
            if (bios != std::string::npos &&
                std::sscanf(copy.c_str() + bios + 5, "%i", &number) == 1) {
                set_for_path(current.c_str(), static_cast<uint8_t>(number));
            }
        }
    }
}

void mark_raid_members(device_map& first, device_map& second) {
    // Walks over a copy, so the record being read does not change while marks are set in first.
    const device_map records = first;
    for (const auto& [id, record] : records) {
        mark_members_of(record, first, second);
    }
}

bool merge_disk_scan(device_table& table, device_map& current, device_map& fresh) {
    return merge_scan(device_table::kDiskMode, current, fresh, true,
                      [](const device_record& a, const device_record& b) {
                          // The size is part of the identity: a device whose size changed counts
                          // as gone and new, gets a new id and causes a message. Sizes must
                          // therefore be final before the merge, which is why read_block_sizes
                          // runs earlier.
                          return a.major == b.major && a.minor == b.minor && a.size == b.size;
                      });
}

bool merge_partition_scan(device_table& table, device_map& current, device_map& fresh) {
    return merge_scan(device_table::kPartitionMode, current, fresh, false,
                      [&table](const device_record& a, const device_record& b) {
                          if (a.start != b.start || a.size != b.size) {
                              return false;
                          }
                          if (a.major == b.major && a.minor == b.minor) {
                              return true;
                          }
                          // A partition that was only renumbered keeps its id: if "sda6" becomes
                          // "sda5" with the same start and size, both lie on the same disk and
                          // match. A disk id of 0 means that none was found, and two such
                          // partitions must not match each other.
                          const uint32_t disk = find_partition_disk(table, a);
                          return disk != 0 && disk == find_partition_disk(table, b);
                      });
}

// Returns false only when "/proc/partitions" cannot be read, and the table is then unchanged.
bool device_table_scan(device_table& table, int mode) {
    std::string text;
    if (!read_text_file("/proc/partitions", 1 << 22, text)) {
        return false;
    }
    const scan_settings& settings = device_scan_settings();
    std::vector<device_record> list;
    for (std::string_view line : split_lines(text, 510)) {
        partitions_line entry;
        if (!parse_partitions_line(line, entry)) {
            continue;
        }
        if (contains(entry.name, "snumbd") || contains(entry.name, "snapbd") ||
            !safe_device_name(entry.name, settings.devfs)) {
            continue;
        }
        device_record record;
        record.major = entry.major;
        record.minor = entry.minor;
        record.set(device_record::kNameHasNd, entry.has_nd);
        const bool whole = is_whole_disk(entry.major, entry.name);
        record.set(device_record::kVirtualDevice, is_md_or_dm_major(entry.major));
        record.set(device_record::kDeviceMapper, is_dm_major(entry.major));
        // A virtual device such as "md0" is not whole, so it passes here, and in disk mode it
        // passes through kVirtualDevice. It can therefore appear in both maps.
        if (mode == device_table::kPartitionMode && whole) {
            continue;
        }
        if (mode == device_table::kDiskMode && !whole &&
            !record.has(device_record::kVirtualDevice)) {
            continue;
        }
        if (mode == device_table::kDiskMode) {
            // The file counts blocks of 1024 bytes, so 1048576 blocks are 2097152 sectors of 512
            // bytes. read_block_sizes later replaces this where the device answers.
            record.size = 2 * entry.blocks;
            record.start = 0;
        } else if (!query_extent(entry.major, entry.minor, record.start, record.size)) {
            record.start = 0;
            record.size = entry.blocks;
        }
        if (settings.devfs && entry.name.size() == 3 && entry.name.compare(0, 2, "hd") == 0 &&
            entry.name[2] >= 'a' && entry.name[2] <= 'z') {
            // Builds the devfs path from the drive letter: "hdc" has index 2 and becomes
            // "ide/host0/bus1/target0/lun0/", followed by "cd" or "disc" according to its media.
            const uint32_t index = static_cast<uint32_t>(entry.name[2] - 'a');
            const uint32_t bus = (index / 2) % 2;
            record.path = settings.device_dir + "ide/host" + std::to_string(index / 4) + "/bus" +
                          std::to_string(bus) + "/target" + std::to_string(index % 2) + "/lun0/";
            std::string media;
            if (read_ide_media(bus, entry.name[2], media)) {
                if (media == "cdrom\n") {
                    record.path += "cd";
                } else if (media == "disk\n") {
                    record.path += "disc";
                }
            }
        } else {
            set_device_path(record, entry.name);
        }
        classify_bus_address(record, entry.name);
        // Must follow set_device_path, which creates a missing mapper node; the query finds the
        // set's name through such a node.
        if (record.has(device_record::kDeviceMapper)) {
            query_dmraid_set(record);
        }
        if (record.has(device_record::kExcluded)) {
            continue;
        }
        if (is_scsi_disk_major(record.major) && !Common::scsi_device_present(record.path.c_str())) {
            continue;
        }
        list.push_back(record);
    }
    if (!list.empty()) {
        classify_scsi_hosts(list);
    }
    device_map& current = table.map(mode);
    // Only a first scan is sorted, so that the first ids follow the order of the paths. Later
    // scans take over the old ids, and newcomers are numbered in the order of the list.
    if (current.empty()) {
        std::stable_sort(
            list.begin(), list.end(),
            [](const device_record& a, const device_record& b) { return a.path < b.path; });
    }
    device_map fresh;
    // These ids become permanent only if the table's map was empty; otherwise the merge replaces
    // them.
    uint32_t id = 1;
    for (device_record& record : list) {
        fresh[id++] = std::move(record);
    }
    assign_display_names(fresh);
    if (mode == device_table::kDiskMode) {
        // Both steps run before assign_bios_numbers, which counts the disks without kRemovable,
        // and before the merge, which compares sizes.
        for (auto& [key, record] : fresh) {
            read_block_sizes(record);
            inquire_removable(record);
        }
        assign_bios_numbers(fresh);
        mark_raid_members(fresh, table.partitions());
    } else {
        // The arrays are read from the disk map of an earlier disk scan. Without one, no partition
        // is marked here.
        mark_raid_members(table.disks(), fresh);
    }
    // With nothing on one side there is nothing to match. The fresh map simply replaces the old
    // one, and no change message is posted from here.
    if (current.empty() || fresh.empty()) {
        current = std::move(fresh);
        return true;
    }
    return mode == device_table::kDiskMode ? merge_disk_scan(table, current, fresh)
                                           : merge_partition_scan(table, current, fresh);
}
