// Fuzz target: a dynamic disk's LDM database (classification, PRIVHEAD, TOC and VMDB, the
// records of every slot, the partitional area and free spaces) over a disk in memory read by the
// raw, MBR and GPT drivers.
//
// Input: 4 bytes, the disk's sectors (little-endian, at least 64, at most 16384), then records
// of a 3-byte little-endian sector code and up to 512 bytes of that sector. A code below
// 0x800000 is the sector's number; a code 0x800000 + n is the n-th sector before the disk's last
// one (so the private region at the disk's end can be given whatever the size).
// Nothing is written to the disk; a database that validates has its slots' records unpacked,
// and each record that unpacks packs to bytes that unpack again and pack to the same bytes; free
// regions lie in the public region and never add up to more than it. The records read are then
// stored onto a copy of the disk, which validates again and holds the same records.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "fdisk/ver2/disk.h"
#include "fdisk/ver2/gpt/ps_gpt_driver.h"
#include "fdisk/ver2/ldm/error.h"
#include "fdisk/ver2/ldm/ldm_context.h"
#include "fdisk/ver2/ldm/ldm_read.h"
#include "fdisk/ver2/ldm/ldm_store.h"
#include "fdisk/ver2/ldm/testing/slot_reader.h"
#include "fdisk/ver2/mbr/ps_mbr_driver.h"
#include "fdisk/ver2/raw/ps_raw_driver.h"
#include "fdisk/ver2/testing/memory_disk.h"
#include "fuzz/fuzz_report.h"

namespace {

using Fdisk::Testing::MemoryDisk;

constexpr size_t kHeader = 4;
constexpr size_t kSector = 512;
constexpr uint64_t kMaxSectors = 16384;
constexpr uint64_t kFromEnd = 0x800000;

[[noreturn]] void Fail(const std::string& what) {
    FuzzFail("ldm", what);
}

// The model's disk over the memory disk.
class FuzzDisk : public Fdisk::Disk {
public:
    explicit FuzzDisk(MemoryDisk& device) : device_(device) {}
    void Accept(Fdisk::DiskVisitor&) override {}
    Fdisk::SimpleDisk* GetSimpleDisk() override { return &device_; }
    Fdisk::Error Lock() override { return {}; }
    Fdisk::Error Unlock() override { return {}; }

private:
    MemoryDisk& device_;
};

size_t Writes(const MemoryDisk& disk) {
    size_t writes = 0;
    for (const auto& request : disk.Requests())
        writes += request.operation == Fdisk::SimpleDisk::kWrite ? 1 : 0;
    return writes;
}

void CheckRecord(const Fdisk::LdmRecord& read) {
    Fdisk::LdmRecord packed = read;
    packed.Pack();
    Fdisk::LdmRecord again;
    again.buffer = packed.buffer;
    if (!again.Unpack().IsEmpty())
        Fail("a packed record does not unpack");
    again.Pack();
    if (again.buffer != packed.buffer)
        Fail("a record packs differently the second time");
}

// The group stored onto a copy of the disk reads back as the same records.
void RoundTrip(MemoryDisk& device, Fdisk::LdmDisk& ldm, Fdisk::LdmDiskGroup& group) {
    MemoryDisk copy(device.Bytes().size() / kSector);
    copy.Bytes() = device.Bytes();
    FuzzDisk copyDisk(copy);
    Fdisk::Disk* original = ldm.disk;
    ldm.disk = &copyDisk;
    Fdisk::Ldm::Vmdb vmdb;
    if (!ldm.ReadSector(ldm.configStart, vmdb.Bytes().data()).IsEmpty())
        Fail("the VMDB read before does not read from the copy");
    Fdisk::SetGroupVmdb(group, vmdb);
    group.highestSlot = vmdb.GetHighestSlot();
    group.primary = &ldm;
    const Fdisk::Error stored = Fdisk::StoreGroup(group);
    if (stored.GetCode() == Fdisk::Ldm::Codes::kSlotIndex) {
        ldm.disk = original;
        return;  // more records than slots: refused before writing
    }
    if (!stored.IsEmpty())
        Fail("a store onto a disk that does not fail failed");
    if (!ldm.ValidateDatabase().IsEmpty() || ldm.dbState != Fdisk::kLdmDbValid)
        Fail("a stored database does not validate");
    std::vector<std::vector<uint8_t>> written, read;
    for (const auto& r : group.records)
        written.push_back(r->buffer);
    Fdisk::Ldm::Testing::SlotRecords slots = Fdisk::Ldm::Testing::ReadSlots(ldm);
    for (size_t i = 0; i < slots.records.size(); ++i) {
        if (!slots.unpacked[i])
            Fail("a stored record does not unpack");
        read.push_back(slots.records[i]->buffer);
    }
    std::sort(written.begin(), written.end());
    std::sort(read.begin(), read.end());
    if (read != written)
        Fail("the stored records read back differently");
    ldm.disk = original;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kHeader)
        return 0;
    const uint64_t sectors = std::clamp<uint64_t>(FuzzLittle(data, 4), 64, kMaxSectors);
    MemoryDisk device(sectors);
    for (const uint8_t* at = data + kHeader; data + size - at >= 3;) {
        uint64_t sector = FuzzLittle(at, 3);
        at += 3;
        if (sector >= kFromEnd)
            sector = sector - kFromEnd < sectors ? sectors - 1 - (sector - kFromEnd) : sectors;
        const size_t length = std::min<size_t>(kSector, data + size - at);
        if (sector < sectors)
            std::copy_n(at, length, device.Bytes().data() + sector * kSector);
        at += length;
    }

    FuzzDisk disk(device);
    const Fdisk::DiskMap disks = {{disk.GetId(), &disk}};
    Fdisk::PSRawDriver raw;
    (void)raw.ProcessDisks(disks, {});
    Fdisk::PSMbrDriver mbr;
    (void)mbr.ProcessDisks(raw.GetPortions(), raw.GetPortions());
    Fdisk::PSGptDriver gpt;
    (void)gpt.ProcessDisks(raw.GetPortions(), mbr.GetPortions());
    const size_t driverWrites = Writes(device);

    Fdisk::LdmContext context;
    context.headLayer = gpt.GetPortions();
    Fdisk::LdmDisk& ldm = context.AddDisk(std::make_unique<Fdisk::LdmDisk>(context, &disk));
    Fdisk::Error result = ldm.Classify();
    if (result.IsEmpty() && ldm.type == Fdisk::kLdmDiskDynamic)
        result = ldm.ValidateDatabase();
    if (result.IsEmpty() && ldm.type == Fdisk::kLdmDiskDynamic) {
        if (ldm.configStart + ldm.configSize > ldm.privateStart + ldm.privateSize ||
            ldm.privateStart + ldm.privateSize > sectors)
            Fail("a validated database leaves its region or the disk");
        Fdisk::Ldm::Testing::SlotRecords slots = Fdisk::Ldm::Testing::ReadSlots(ldm);
        for (size_t i = 0; i < slots.records.size(); ++i) {
            if (slots.unpacked[i])
                CheckRecord(*slots.records[i]);
        }
        Fdisk::LdmDiskGroup& group = Fdisk::DetectDiskGroup(context, ldm);
        Fdisk::Ldm::Testing::AddToGroup(slots, group);
        group.AddMember(ldm);
        if (const Fdisk::LdmRecord* record = group.FindDiskRecordByGuid(ldm.diskGuid))
            ldm.objectId = record->id;
        ldm.ComputePartitionalArea();
        ldm.GetLdmFreeSpaces();
        const uint64_t end = ldm.publicStart + ldm.publicSize;
        for (const Fdisk::LdmRegion& r : ldm.freeSpaces) {
            if (r.length == 0 || r.start < ldm.publicStart || r.start > end ||
                r.length > end - r.start)
                Fail("a free region leaves the public region");
        }
        if (ldm.GetTotalFreeSpace() > ldm.publicSize * std::max<size_t>(1, ldm.partitional.size()))
            Fail("the free regions add up to more than the public region");
        (void)ldm.BestFit(1);
        RoundTrip(device, ldm, group);
    }
    if (Writes(device) != driverWrites)
        Fail("reading the database wrote");
    return 0;
}
