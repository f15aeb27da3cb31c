// Fuzz target: MD superblocks on a member partition in memory: the four candidate loads, the
// accessors, the identity test against a second member, MarkFaulty, Store and Load again, the
// grouping of both members with a sub-disk error processed and written back, the store and
// head layers built over both members as MBR partitions with reads of each array disk, and an
// array made over them.
//
// Input: a header of 4 bytes, then up to 4096 bytes of record A and up to 4096 of record B.
//   byte 0     bits 0-1: the version whose place A takes (0.90, 1.0, 1.1, 1.2); bits 2-3: B's;
//              bit 4: 4096-byte sectors (else 512); bit 5: seal A's checksum, bit 6: seal B's (so
//              that changed fields reach the checks behind the checksum); bit 7: make an array
//   bytes 1-2  the member's size in 512-byte sectors, 1 to 8192
//   byte 3     a disk number for MarkFaulty, and the array's RAID disks
// Member 1 holds B and then A over it at their places, member 2 holds B alone (records that do
// not fit the member are left out). Nothing may crash or read or write beyond a member; reading
// an array disk writes nothing and stays within the array; a loaded
// record stores back as the image it was loaded from (its checksum field in the form this system
// writes) and loads again; the identity test is symmetric and never matches across versions;
// written-back records read again.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fdisk/ver2/locations.h"
#include "fdisk/ver2/md/md_builders.h"
#include "fdisk/ver2/md/md_checksum.h"
#include "fdisk/ver2/md/md_discovery.h"
#include "fdisk/ver2/md/md_super_io.h"
#include "fdisk/ver2/testing/memory_disk.h"
#include "fuzz/fuzz_report.h"

namespace {

using namespace Fdisk::MD;
using Fdisk::Testing::MemoryDisk;

[[noreturn]] void Fail(const std::string& what) {
    FuzzFail("md_superblock", what);
}

const MDSuperPlaceWrapper& Place(int version) {
    static const MDSuperPlace90Wrapper v090;
    static const MDSuperPlace100Wrapper v100;
    static const MDSuperPlace110Wrapper v110;
    static const MDSuperPlace120Wrapper v120;
    static const MDSuperPlaceWrapper* places[] = {&v090, &v100, &v110, &v120};
    return *places[version & 3];
}

void Seal(std::vector<uint8_t>& record, int version) {
    record.resize(kAreaBytes, 0);
    if (version == 0) {
        little_endian::PutLe32(record.data() + Super90Record::kChecksumOffset, 0);
        little_endian::PutLe32(record.data() + Super90Record::kChecksumOffset,
                               StoredChecksum90(record.data()));
        return;
    }
    const uint32_t maxDevices = little_endian::GetLe32(record.data() + 220);
    if (maxDevices <= Super1Record::kMaxDevices)
        little_endian::PutLe32(
            record.data() + Super1Record::kChecksumOffset,
            Checksum1(record.data(), Super1Record::kHeaderSize + 2 * maxDevices));
}

void Put(MemoryDisk& disk, const std::vector<uint8_t>& record, int version) {
    const auto extent = SuperblockSector(Place(version), disk);
    if (!extent || record.empty())
        return;
    std::copy(record.begin(), record.end(),
              disk.Bytes().begin() + extent->first * disk.GetSectorSize());
}

size_t Writes(const MemoryDisk& disk) {
    size_t n = 0;
    for (const auto& r : disk.Requests())
        n += r.operation == Fdisk::SimpleDisk::kWrite ? 1 : 0;
    return n;
}

// Accessors, stores and reloads of a loaded member; returns its superblock.
void CheckLoaded(const MDMember& m, int version, const std::array<uint8_t, kAreaBytes>& read,
                 uint32_t extraNumber) {
    const MDSuperWrapper& sb = m.GetSuperblock();
    const bool is90 = version == 0;
    (void)sb.ImageSize();
    (void)sb.ComponentSize();
    (void)sb.ArrayUuid();
    (void)sb.Level();
    (void)sb.Layout();
    (void)sb.DiskState();
    (void)sb.ChunkSize();
    (void)sb.DataOffset();
    if (is90 && sb.RaidDisks() > Super90Record::kDescriptors)
        Fail("a 0.90 record with more RAID disks than descriptors loaded");
    if (!is90 && sb.RaidSlot() != MDSuperWrapper::kNoSlot && sb.RaidSlot() >= sb.RaidDisks())
        Fail("a 1.x slot outside the array");
    std::array<uint8_t, kAreaBytes> stored{};
    sb.Store(stored.data());
    // The image as read; a 0.90 checksum in another folded form is written as md writes it.
    for (size_t i = 0; i < kAreaBytes; ++i) {
        if (is90 && i >= Super90Record::kChecksumOffset && i < Super90Record::kChecksumOffset + 4)
            continue;
        if (stored[i] != read[i])
            Fail("a stored record differs from the one loaded at byte " + std::to_string(i));
    }
    auto again = sb.Clone();
    if (!again->Load(stored.data()))
        Fail("a stored record does not load");
    std::array<uint8_t, kAreaBytes> twice{};
    again->Store(twice.data());
    if (twice != stored)
        Fail("store, load and store do not give the same image");
    for (uint32_t n : {sb.DiskNumber(), extraNumber, 26u, 27u, 0xFFFFFFFFu}) {
        auto marked = sb.Clone();
        marked->MarkFaulty(n);
        std::array<uint8_t, kAreaBytes> image{};
        marked->Store(image.data());
        auto reloaded = sb.Clone();
        if (!reloaded->Load(image.data()))
            Fail("a record marked faulty does not load");
        if (n >= (is90 ? Super90Record::kDescriptors : Super1Record::kMaxDevices + 0u) &&
            std::memcmp(image.data(), stored.data(), kAreaBytes) != 0 && !is90)
            Fail("MarkFaulty beyond the table changed a 1.x record");
        if (is90 && n >= Super90Record::kDescriptors &&
            std::memcmp(image.data(), stored.data(), kAreaBytes) != 0)
            Fail("MarkFaulty beyond the table changed a 0.90 record");
    }
}

// The first version that loads on a member, and the member, or -1.
int Find(const MDCandidate& c, std::unique_ptr<MDMember>& out) {
    int version = 0;
    for (const MDCandidateDiskFactory* factory : CandidateFactories()) {
        MDMember m = factory->Create(c);
        if (ReadSuperblock(m)) {
            out = std::make_unique<MDMember>(m);
            return version;
        }
        ++version;
    }
    return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4)
        return 0;
    const uint8_t flags = data[0];
    const int versionA = flags & 3;
    const int versionB = (flags >> 2) & 3;
    const uint32_t sectorSize = (flags & 0x10) ? 4096 : 512;
    const uint64_t units = 1 + FuzzLittle(data + 1, 2) % 8192;
    const uint8_t number = data[3];
    const size_t rest = size - 4;
    std::vector<uint8_t> a(data + 4, data + 4 + std::min<size_t>(rest, kAreaBytes));
    std::vector<uint8_t> b;
    if (rest > kAreaBytes)
        b.assign(data + 4 + kAreaBytes, data + 4 + std::min<size_t>(rest, 2 * kAreaBytes));
    if (flags & 0x20)
        Seal(a, versionA);
    if ((flags & 0x40) && !b.empty())
        Seal(b, versionB);

    const uint64_t sectors = std::max<uint64_t>(1, units * 512 / sectorSize);
    MemoryDisk one(sectors, sectorSize), two(sectors, sectorSize);
    Put(one, b, versionB);
    Put(one, a, versionA);
    Put(two, b, versionB);
    const std::vector<uint8_t> oneBefore = one.Bytes(), twoBefore = two.Bytes();
    const MDCandidate c1{1, 1, 0, sectors, &one}, c2{2, 2, 0, sectors, &two};

    // The four loads, on both members.
    std::vector<std::unique_ptr<MDMember>> loaded;
    std::vector<int> versions;
    for (const MDCandidate* c : {&c1, &c2}) {
        int version = 0;
        for (const MDCandidateDiskFactory* factory : CandidateFactories()) {
            MDMember m = factory->Create(*c);
            std::array<uint8_t, kAreaBytes> read{};
            if (ReadSuperblock(m)) {
                if (ReadSuperblockArea(m.GetPosition(), *c->disk, read.data()))
                    Fail("a record that loaded does not read again");
                CheckLoaded(m, version, read, number);
                loaded.push_back(std::make_unique<MDMember>(m));
                versions.push_back(version);
            }
            ++version;
        }
    }
    for (size_t i = 0; i < loaded.size(); ++i) {
        for (size_t j = 0; j < loaded.size(); ++j) {
            const MDSuperWrapper& x = loaded[i]->GetSuperblock();
            const MDSuperWrapper& y = loaded[j]->GetSuperblock();
            const bool same = x.IsSameArray(y);
            if (same != y.IsSameArray(x))
                Fail("IsSameArray is not symmetric");
            if (same && (versions[i] == 0) != (versions[j] == 0))
                Fail("a 0.90 record and a 1.x record named the same array");
            if (i == j && !same)
                Fail("a record is not the same array as itself");
        }
    }
    if (one.Bytes() != oneBefore || two.Bytes() != twoBefore || Writes(one) + Writes(two) != 0)
        Fail("reading wrote to a member");

    // The two layers over both members as 0xFD partitions, and bounded reads of each array disk.
    {
        Fdisk::PortionMap portions;
        for (auto [id, disk] : {std::pair<uint32_t, MemoryDisk*>{1, &one}, {2, &two}}) {
            Fdisk::PSPortion portion(
                7, std::make_unique<Fdisk::MbrLocation>(id, 0, sectors, sectors, 0, 0xFD, disk),
                false, 0);
            portions.emplace(id, portion);
        }
        const auto store = BuildStoreLayer(portions);
        for (const auto& [id, sectorList] : store->GetContext()) {
            if (sectorList.size() != 4 || portions.count(id) == 0)
                Fail("the store layer lists a member other than by its four sectors");
        }
        const Fdisk::PortionMap heads = BuildHeads(portions, 99);
        for (const auto& [id, portion] : heads) {
            auto* location = dynamic_cast<Fdisk::MDLocation*>(&portion.GetLocation());
            if (location == nullptr || portion.GetDriverId() != 99)
                Fail("the head layer holds a portion that is not one of its arrays");
            Fdisk::SimpleDisk* disk = location->GetDisk();
            const uint64_t size = location->IsMapped() ? disk->GetLastSector() + 1 : 0;
            if (location->IsMapped() && size != location->GetSize())
                Fail("an array disk's size is not the array's");
            std::vector<uint8_t> buffer(16 * 512);
            for (uint64_t first : {uint64_t{0}, size / 2, size >= 16 ? size - 16 : 0, size}) {
                try {
                    (void)disk->IoOp(Fdisk::SimpleDisk::kRead, first, buffer.data(), 16);
                } catch (const Common::Error&) {
                }
            }
        }
        if (one.Bytes() != oneBefore || two.Bytes() != twoBefore || Writes(one) + Writes(two) != 0)
            Fail("building or reading the arrays wrote to a member");
    }

    // Grouping, a sub-disk error on member 1, and the write-back.
    CandidateMap candidates{{1, c1}, {2, c2}};
    MDArrayList list;
    Group(list, candidates);
    std::unique_ptr<MDMember> found1, found2;
    const bool had1 = Find(c1, found1) >= 0, had2 = Find(c2, found2) >= 0;
    size_t members = 0;
    for (const auto& array : list.GetArrays()) {
        members += array->GetMembers().size();
        Fdisk::DM::Extent extent;
        extent.diskId = 1;
        extent.length = 1;
        array->Receive(Fdisk::DM::SubDiskErrorMessage(extent, Fdisk::Error(1, 0x1003F1)));
    }
    if (members != size_t(had1) + size_t(had2))
        Fail("grouping lost or invented a member");
    if (list.ProcessMessages())
        Fail("writing back to memory failed");
    if ((had1 && Find(c1, found1) < 0) || (had2 && Find(c2, found2) < 0))
        Fail("a written-back record does not read again");
    if (!had1 && one.Bytes() != oneBefore)
        Fail("a member without a record was written to");

    // An array made over both members reads back as one array of both.
    if (flags & 0x80) {
        MDCreateRequest r;
        r.level = static_cast<uint32_t>(int32_t(a.empty() ? 0 : a[0] % 7) - 1);
        r.raidDisks = 1 + number % 30;
        r.chunk = 65536;
        // The version: 0.90, or 1.x where the number's top bit is set.
        if (number & 0x80) {
            r.major = 1;
            r.minor = (number >> 5) % 3;
        }
        r.disks = {{c1, 0, 0}, {c2, uint32_t(number % 30), 1}};
        MDArrayList made;
        bool ok = true;
        try {
            (void)made.CreateArray(r);
        } catch (const Fdisk::Error&) {
            ok = false;
        }
        if (ok) {
            if (made.ProcessMessages())
                Fail("writing a new array failed");
            MDArrayList read;
            Group(read, candidates);
            if (read.GetArrays().size() != 1 || read.GetArrays()[0]->GetMembers().size() != 2)
                Fail("a new array does not read back as one array of both members");
        }
    }
    return 0;
}
