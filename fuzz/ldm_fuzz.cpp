// Fuzz target: a dynamic disk's LDM database (classification, PRIVHEAD, TOC and VMDB, the
// records of every slot, the partitional area and free spaces) over a disk in memory read by the
// raw, MBR and GPT drivers.
//
// Input: 4 bytes, the disk's sectors (little-endian, at least 64, at most 16384), then records
// of a 3-byte little-endian sector code and up to 512 bytes of that sector. A code below
// 0x800000 is the sector's number; a code 0x800000 + n is the n-th sector before the disk's last
// one (so the private region at the disk's end can be given whatever the size).
// A record with the code 0x7FFFFF starts a second disk: 4 bytes of its sectors, then its own
// records.
// Nothing is written to the disk; a database that validates has its slots' records unpacked,
// and each record that unpacks packs to bytes that unpack again and pack to the same bytes; free
// regions lie in the public region and never add up to more than it. The records read are then
// stored onto a copy of the disk, which validates again and holds the same records. Then the
// start-up scan and the dynamic-disk driver read both disks: every volume's device is read at its
// start and its end, nothing is written, and a rebuild keeps every volume's portion id.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fdisk/ver2/computer.h"
#include "fdisk/ver2/disk.h"
#include "fdisk/ver2/gpt/ps_gpt_driver.h"
#include "fdisk/ver2/keys.h"
#include "fdisk/ver2/ldm/error.h"
#include "fdisk/ver2/ldm/ldm_context.h"
#include "fdisk/ver2/ldm/ldm_read.h"
#include "fdisk/ver2/ldm/ldm_store.h"
#include "fdisk/ver2/ldm/ps_ldm_driver.h"
#include "fdisk/ver2/ldm/testing/slot_reader.h"
#include "fdisk/ver2/locations.h"
#include "fdisk/ver2/lookups.h"
#include "fdisk/ver2/master.h"
#include "fdisk/ver2/mbr/ps_mbr_driver.h"
#include "fdisk/ver2/raw/ps_raw_driver.h"
#include "fdisk/ver2/scheme_driver_makers.h"
#include "fdisk/ver2/stage.h"
#include "fdisk/ver2/testing/memory_disk.h"
#include "fuzz/fuzz_report.h"

namespace {

using Fdisk::Testing::MemoryDisk;

constexpr size_t kHeader = 4;
constexpr size_t kSector = 512;
constexpr uint64_t kMaxSectors = 16384;
constexpr uint64_t kFromEnd = 0x800000;
constexpr uint64_t kSecondDisk = 0x7FFFFF;
// Sectors read through each volume's device at its start and at its end.
constexpr uint64_t kReadSectors = 8;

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

// Fills a disk from the records up to the end or to the mark of the next disk, which it returns.
const uint8_t* FillDisk(MemoryDisk& device, const uint8_t* at, const uint8_t* end) {
    const uint64_t sectors = device.Bytes().size() / kSector;
    while (end - at >= 3) {
        uint64_t sector = FuzzLittle(at, 3);
        at += 3;
        if (sector == kSecondDisk)
            return at;
        if (sector >= kFromEnd)
            sector = sector - kFromEnd < sectors ? sectors - 1 - (sector - kFromEnd) : sectors;
        const size_t length = std::min<size_t>(kSector, end - at);
        if (sector < sectors)
            std::copy_n(at, length, device.Bytes().data() + sector * kSector);
        at += length;
    }
    return end;
}

void ReadThrough(Fdisk::SimpleDisk& device, uint64_t first) {
    const uint64_t size = device.GetSectorSize();
    if (size == 0 || size > 4096)
        return;
    const uint64_t count = device.GetLastSector() - first + 1 < kReadSectors
                               ? device.GetLastSector() - first + 1
                               : kReadSectors;
    std::vector<uint8_t> buffer(count * size);
    (void)device.IoOp(Fdisk::SimpleDisk::kRead, first, buffer.data(), count);
}

// The start-up scan and the driver over the disks of a computer of their own.
void ReadByDriver(const std::vector<MemoryDisk*>& devices) {
    const uint32_t stageId = Fdisk::Master::Create();
    const uint32_t computerId = Fdisk::GetStage(stageId).CreateLocalComputer();
    Fdisk::Computer& computer = Fdisk::GetComputer(stageId, computerId);
    Fdisk::DiskMap disks;
    for (MemoryDisk* device : devices) {
        const uint32_t id = computer.AddDisk(std::make_unique<FuzzDisk>(*device));
        disks[id] = &Fdisk::GetDisk(stageId, computerId, id);
    }
    size_t before = 0;
    for (MemoryDisk* device : devices)
        before += Writes(*device);
    {
        Fdisk::PSRawDriver raw;
        (void)raw.ProcessDisks(disks, {});
        Fdisk::PSMbrDriver mbr;
        (void)mbr.ProcessDisks(raw.GetPortions(), raw.GetPortions());
        Fdisk::PSGptDriver gpt;
        (void)gpt.ProcessDisks(raw.GetPortions(), mbr.GetPortions());
        before = 0;
        for (MemoryDisk* device : devices)
            before += Writes(*device);
        Fdisk::PSLdmDriver driver;
        (void)driver.GetVars().Set(Fdisk::Keys::StageID, static_cast<unsigned long>(stageId));
        (void)driver.GetVars().Set(Fdisk::Keys::ComputerID, static_cast<unsigned long>(computerId));
        (void)driver.ProcessDisks(raw.GetPortions(), gpt.GetPortions());
        std::vector<uint32_t> volumes;
        for (const auto& [id, portion] : driver.GetPortions()) {
            if (portion.IsEmpty())
                continue;
            if (dynamic_cast<Fdisk::LdmLocation*>(&portion.GetLocation()) != nullptr)
                volumes.push_back(id);
            Fdisk::SimpleDisk* device = portion.GetLocation().GetDisk();
            if (device == nullptr)
                continue;
            ReadThrough(*device, 0);
            const uint64_t last = device->GetLastSector();
            ReadThrough(*device, last < kReadSectors ? 0 : last - kReadSectors + 1);
        }
        (void)driver.GetLocation();
        driver.BuildPortions();
        for (uint32_t id : volumes) {
            if (driver.GetPortions().count(id) == 0)
                Fail("a volume lost its portion id in a rebuild");
        }
    }
    size_t after = 0;
    for (MemoryDisk* device : devices)
        after += Writes(*device);
    if (after != before)
        Fail("the driver wrote while reading");
    Fdisk::Master::Destroy();
}

}  // namespace

// The driver reads its disks through a computer of the model, whose driver factory needs the
// scheme drivers' makers.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Fdisk::InstallSchemeDrivers();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kHeader)
        return 0;
    const uint64_t sectors = std::clamp<uint64_t>(FuzzLittle(data, 4), 64, kMaxSectors);
    MemoryDisk device(sectors);
    const uint8_t* next = FillDisk(device, data + kHeader, data + size);
    std::unique_ptr<MemoryDisk> second;
    if (data + size - next >= 4) {
        second = std::make_unique<MemoryDisk>(
            std::clamp<uint64_t>(FuzzLittle(next, 4), 64, kMaxSectors));
        (void)FillDisk(*second, next + 4, data + size);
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

    std::vector<MemoryDisk*> devices = {&device};
    if (second)
        devices.push_back(second.get());
    ReadByDriver(devices);
    return 0;
}
