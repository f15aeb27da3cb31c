// Fuzz target: object paths parsed against the holders of two small MBR disks in memory (one
// named by its signature, one by its first partition's FAT serial; primaries of the FAT16 and
// FAT32 families and logicals in an extended partition). Input: a path text, one 16-bit unit per
// two bytes (little-endian); an odd last byte is dropped.
// Nothing may crash or hang; every component read is lower case outside parentheses; a holder or
// disk that a path names has a path of its own that names it again, or names it approximately
// (by place, or by a serial that two of them share: the two disks' ext2 logicals share theirs).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "disk_admin/computer/computer_list.h"
#include "disk_admin/fs/virt_fs.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/paths/object_path.h"
#include "disk_admin/testing/sparse_plain_disk.h"
#include "disk_admin/testing/test_computer.h"
#include "disk_admin/walker/refresh_holders.h"
#include "fdisk/ver2/testing/sparse_disk.h"

namespace {

using DaTesting::SparsePlainDisk;

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "da_object_path fuzz: %s\n", what.c_str());
    std::abort();
}

// One table sector: four entries (type, first sector relative to the table's base, count) and
// the signature.
struct Entry {
    uint8_t type;
    uint32_t start;
    uint32_t count;
};

void PutTable(Fdisk::Testing::SparseDisk& disk, uint64_t sector,
              const std::vector<Entry>& entries) {
    std::vector<uint8_t> bytes(512, 0);
    for (size_t i = 0; i < entries.size(); ++i) {
        uint8_t* e = &bytes[446 + 16 * i];
        e[4] = entries[i].type;
        for (int b = 0; b < 4; ++b) {
            e[8 + b] = static_cast<uint8_t>(entries[i].start >> (8 * b));
            e[12 + b] = static_cast<uint8_t>(entries[i].count >> (8 * b));
        }
    }
    bytes[510] = 0x55;
    bytes[511] = 0xAA;
    disk.Put(sector, bytes);
}

SparsePlainDisk* MakeDisk() {
    const uint64_t sectors = 1 << 17;
    Fdisk::Geometry geometry;
    geometry.sectorsPerTrack = 63;
    geometry.maxHead = 254;
    geometry.maxCylinder = sectors / (63 * 255);
    auto device = std::make_unique<Fdisk::Testing::SparseDisk>(sectors, 512, geometry);
    PutTable(
        *device, 0,
        {{0x06, 2048, 16384}, {0x0B, 20480, 16384}, {0x0C, 40960, 16384}, {0x0F, 61440, 40960}});
    PutTable(*device, 61440, {{0x83, 2048, 8192}, {0x05, 10240, 12288}});
    PutTable(*device, 71680, {{0x0C, 2048, 8192}});
    return new SparsePlainDisk(std::move(device));
}

// The two disks, made once, as the local computer; partitions get file systems with serials on
// the second disk's first partition.
DaTesting::TestComputer& Computer() {
    static DaTesting::TestComputer* computer = [] {
        auto* made = new DaTesting::TestComputer;
        SparsePlainDisk* signed_disk = MakeDisk();
        made->append_disk(signed_disk);
        made->append_disk(MakeDisk());
        (void)refresh_holders(made, 0, nullptr);
        // Set after the walk, which takes the signature from sector 0.
        signed_disk->set_nt_disk_signature(0x0A0B0C0D);
        for (stddisk* disk = made->first_disk(); disk != nullptr; disk = disk->next_disk()) {
            for (holder* h = disk->holders().first(); h != nullptr; h = h->next_holder) {
                if (!h->is_volume())
                    continue;
                auto* fs = new virt_fs;
                fs->params.fsType = h->type() == 0x06 ? 9 : h->type() == 0x83 ? 5 : 10;
                if (disk != signed_disk && h->start() == 2048) {
                    const uint8_t serial[4] = {0xCD, 0xAB, 0x34, 0x12};
                    std::memcpy(fs->params.volumeId, serial, 4);
                }
                if (h->type() == 0x83)
                    std::memset(fs->params.volumeId, 0x5A, 16);
                h->set_user_data(fs);
            }
        }
        set_local_computer_pointer(made);
        return made;
    }();
    return *computer;
}

std::u16string Text(const std::unique_ptr<char16_t[]>& text) {
    return text ? std::u16string(text.get()) : std::u16string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DaTesting::TestComputer& computer = Computer();
    std::u16string path;
    for (size_t i = 0; i + 1 < size; i += 2)
        path += static_cast<char16_t>(data[i] | data[i + 1] << 8);

    std::string component;
    bool more = false;
    for (uint32_t n = 1; n <= 4 && da_path_component(path.c_str(), n, &component, &more); ++n) {
        int depth = 0;
        for (const char c : component) {
            depth += c == '(' ? 1 : (c == ')' && depth > 0 ? -1 : 0);
            if (depth == 0 && c >= 'A' && c <= 'Z')
                Fail("a component keeps an upper-case letter outside parentheses");
        }
        if (!more)
            break;
    }

    bool approximate = false;
    if (stddisk* disk = da_disk_of_path(&computer, path.c_str(), &more, &approximate)) {
        const std::u16string own = Text(da_disk_path(*disk));
        bool again_approximate = false;
        stddisk* again = da_disk_of_path(&computer, own.c_str(), &more, &again_approximate);
        if (again == nullptr)
            Fail("a disk's own path names no disk");
        if (again != disk && !again_approximate)
            Fail("a disk's own path names another disk for certain");
        if (again_approximate && own.find(u"hd_num") == std::u16string::npos &&
            own.find(u"hd_partsn") == std::u16string::npos)
            Fail("a path by signature names its disk only approximately");
    }
    if (holder* h = da_holder_of_path(nullptr, path.c_str(), &more, &approximate)) {
        const std::u16string own = Text(da_partition_path(*h));
        if (own.empty())
            Fail("a holder found by a path has no path");
        bool again_approximate = false;
        holder* again = da_holder_of_path(nullptr, own.c_str(), &more, &again_approximate);
        if (again == nullptr)
            Fail("a holder's own path names no holder");
        if (again != h && !again_approximate)
            Fail("a holder's own path names another holder for certain");
    }
    return 0;
}
