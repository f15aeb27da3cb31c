// Fuzz target: the archive computer filled from an archive facet whose items and records come
// from the input, then the queries the layer makes of its disks and partitions: plain views
// (whose reader holds the input's last sector as sector 0, so that the view walks its tables),
// transfers, letters, labels, names, states.
//
// Input: byte 0 the number of items (at most 64); then per item a kind byte (bit 7: the facet's
// answers for the item fail) and a 64-byte chunk. A disk's chunk gives record bytes 0-47 (number,
// size, geometry, sector size, BIOS number, address, the name's start), its bytes 48-55 repeated
// over the 16-bit disk name (112-623, so the name may run to the table flags without a zero) and
// bytes 56-63 the two table flags; a partition's chunk gives its start and size (64-bit each) and
// info bytes 0-47, bytes 60-63 repeated over the label to the record's end. What follows the
// items is sector 0 of every reader.
// Nothing may crash, hang or leak; each disk's holders stay sorted by start; names and labels
// stay within their records; the facet is released with the computer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "disk_admin/computer/archive_computer.h"
#include "disk_admin/testing/test_facet.h"
#include "fdisk/ver2/testing/sparse_disk.h"

namespace {

using DaTesting::TestFacet;

constexpr size_t kChunk = 64;
constexpr uint32_t kMaxItems = 64;
constexpr uint64_t kMaxReaderSectors = 1ull << 32;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "da_archive fuzz: %s\n", what);
    std::abort();
}

uint64_t Le64(const uint8_t* p) {
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | p[i];
    return value;
}

void Repeat(uint8_t* out, size_t from, size_t to, const uint8_t* pattern, size_t length) {
    for (size_t at = from; at < to; ++at)
        out[at] = pattern[(at - from) % length];
}

std::shared_ptr<Fdisk::SimpleDisk> Reader(const archive_disk_record& record,
                                          const std::vector<uint8_t>& sector0) {
    uint32_t size = record.sector_size();
    if (size != 512 && size != 1024 && size != 2048 && size != 4096)
        size = 512;
    const uint64_t sectors =
        std::min<uint64_t>(uint64_t{record.last_sector()} + 1, kMaxReaderSectors);
    auto disk =
        std::make_shared<Fdisk::Testing::SparseDisk>(sectors, size, Fdisk::Geometry{63, 254, 0});
    if (!sector0.empty())
        disk->Put(0, sector0);
    return disk;
}

void Query(archive_computer* computer) {
    for (stddisk* disk = computer->first_disk(); disk != nullptr; disk = disk->next_disk()) {
        (void)disk->has_partition_table();
        (void)disk->is_virtual();
        (void)disk->chain_length();
        (void)archive_disk_group(disk);
        (void)archive_disk_item(disk);
        if (disk->name_text() != nullptr &&
            std::strlen(disk->name_text()) >
                (archive_disk_record::kTableFlagAt - archive_disk_record::kDiskNameAt) / 2 * 3)
            Fail("disk name longer than its record");
        if (archive_disk_readable(disk)) {
            (void)archive_plain_view(disk);
            std::vector<uint8_t> sector(disk->GetSectorSize());
            (void)disk->IoOp(Fdisk::SimpleDisk::kRead, 0, sector.data(), 1);
        }
        (void)disk->nt_disk_signature();
        uint64_t previous = 0;
        for (holder* h = disk->holders().first(); h != nullptr; h = h->next_holder) {
            if (h->start() < previous)
                Fail("holders out of order");
            previous = h->start();
            for (uint32_t scheme = 0; scheme <= kLetterSchemes; ++scheme)
                (void)h->letter(da_letter_scheme{scheme});
            if (const char* label = h->label_text();
                label != nullptr &&
                std::strlen(label) >
                    (archive_partition_info::kSize - archive_partition_info::kLabelAt) / 2 * 3)
                Fail("label longer than its record");
            (void)h->type();
            (void)h->is_used();
            (void)h->is_active();
            (void)h->hide_code();
            (void)h->archive_state();
            (void)h->partition_number(2);
            (void)archive_info_flag_clear(h);
            (void)h->volume_guid();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const uint32_t count = std::min<uint32_t>(data[0], kMaxItems);
    size_t at = 1;
    bool released = false;
    auto* facet = new TestFacet(&released);
    std::vector<uint8_t> chunk(kChunk);
    for (uint32_t i = 0; i < count && at < size; ++i) {
        const uint8_t kind = data[at++];
        std::fill(chunk.begin(), chunk.end(), 0);
        const size_t take = std::min(kChunk, size - at);
        std::memcpy(chunk.data(), data + at, take);
        at += take;
        TestFacet::Item item;
        item.kind = kind & 0x7F;
        item.fails = (kind & 0x80) != 0;
        item.state = chunk[0];
        item.attribute = chunk[1];
        std::memcpy(item.disk.bytes.data(), chunk.data(), 48);
        Repeat(item.disk.bytes.data(), archive_disk_record::kDiskNameAt,
               archive_disk_record::kTableFlagAt, &chunk[48], 8);
        std::memcpy(&item.disk.bytes[archive_disk_record::kTableFlagAt], &chunk[56], 8);
        item.range.start = Le64(&chunk[0]);
        item.range.size = Le64(&chunk[8]);
        std::memcpy(item.partition.bytes.data(), &chunk[16], 48);
        Repeat(item.partition.bytes.data(), archive_partition_info::kLabelAt,
               archive_partition_info::kSize, &chunk[60], 4);
        facet->items.push_back(item);
    }
    const std::vector<uint8_t> sector0(data + at, data + size);
    for (TestFacet::Item& item : facet->items)
        if (item.kind == archive_facet::kDisk)
            item.reader = Reader(item.disk, sector0);
    archive_computer* computer = da_create_archive_computer(facet, nullptr);
    Query(computer);
    computer->destroy();
    if (!released)
        Fail("facet not released");
    return 0;
}
