// The MD superblock records: the position rules, the checksums and the limits of Load, as one
// table of patched copies of the guest's member images (each patched record sealed again where
// the case needs it, and mdadm asked where it has an opinion); identity, Create, AddDisk and
// MarkFaulty.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "common/util/little_endian.h"
#include "fdisk/ver2/md/error.h"
#include "fdisk/ver2/md/md_checksum.h"
#include "fdisk/ver2/md/md_discovery.h"
#include "fdisk/ver2/md/md_super_io.h"
#include "fdisk/ver2/md/testing/md_member_images.h"
#include "tests/support/sandbox.h"
#include "tests/support/tools.h"

namespace Fdisk::MD {
namespace {
namespace CORVALEN_UNIT {

// A device of a given size that holds nothing: the positions need only its size.
class SizedDisk : public SimpleDisk {
public:
    // Takes a count but stores the last sector, so sectors must be at least 1; 0 would wrap to the
    // largest number.
    explicit SizedDisk(uint64_t sectors, uint32_t sectorSize = 512) {
        SetSectorSize(sectorSize);
        SetLastSector(sectors - 1);
    }
    // Fails every transfer, so a position check that touched the device would get an error instead
    // of data.
    Error IoOp(int32_t, uint64_t, void*, uint64_t) override { return Error(1, 0x1003F1); }
};

// Computes positions without any I/O: the factory of the version builds a member over a SizedDisk,
// and SuperblockSector is asked about that member's position. Expected values are in the disk's
// own sectors.
TEST(MdPositions, RulesAndMembersTooSmall) {
    struct Case {
        uint64_t sectors;
        uint32_t sectorSize;
        int version;                    // 0 to 3: 0.90, 1.0, 1.1, 1.2
        std::optional<uint64_t> first;  // the area's first sector on the member, none: no room
    };
    // Sizes one sector short of a boundary show the rounding: 2097151 & ~127 is 2097024, less 128
    // is 2096896; for 1.0, 2097151 - 16 is 2097135, which & ~7 makes 2097128. In the 4096-byte
    // rows 262144 sectors are 2097152 units, so the 0.90 offset 2097024 divided by 8 is sector
    // 262128.
    const Case cases[] = {
        {2097152, 512, 0, 2097024},
        {2097151, 512, 0, 2096896},
        {2097152, 512, 1, 2097136},
        {2097151, 512, 1, 2097128},
        {2097152, 512, 2, 0},
        {2097152, 512, 3, 8},
        // The smallest members that hold each version, and one sector less.
        {127, 512, 0, std::nullopt},
        {128, 512, 0, 0},
        {256, 512, 0, 128},
        {16, 512, 1, 0},
        {24, 512, 1, 8},             // (24 - 16) & ~7 = 8, the area ends at the end
        {15, 512, 1, std::nullopt},  // the rule wraps
        {7, 512, 2, std::nullopt},
        {8, 512, 2, 0},
        {15, 512, 3, std::nullopt},
        {16, 512, 3, 8},
        {100, 512, 0, std::nullopt},  // (100 & ~127) - 128 wraps
        // 4096-byte sectors: positions stay in 512-byte units, the I/O is in the disk's sectors.
        {262144, 4096, 0, 262128},
        {262144, 4096, 1, 262142},
        {262144, 4096, 3, 1},
    };
    // The version number of a case is used as an index, so the factories have to stand in the
    // order 0.90, 1.0, 1.1, 1.2. FoundVersion counts on the same order.
    const std::vector<const MDCandidateDiskFactory*>& factories = CandidateFactories();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sectors) + " sectors of " + std::to_string(c.sectorSize) +
                     ", version " + std::to_string(c.version));
        SizedDisk disk(c.sectors, c.sectorSize);
        const MDMember m = factories[size_t(c.version)]->Create({1, 1, 0, c.sectors, &disk});
        const auto extent = SuperblockSector(m.GetPosition(), disk);
        // Has to stop the case on a mismatch, because c.first is dereferenced below whenever an
        // extent was found.
        ASSERT_EQ(extent.has_value(), c.first.has_value());
        if (extent) {
            EXPECT_EQ(extent->first, *c.first);
            EXPECT_EQ(extent->count, 4096u / c.sectorSize);
        }
    }
    // The rules themselves, as the store layer's context lists them.
    SizedDisk gib(2097152);
    EXPECT_EQ(MDSuperPlace90Wrapper().Offset(gib), 2097024u);
    EXPECT_EQ(MDSuperPlace100Wrapper().Offset(gib), 2097136u);
}

// Where a member's record lies in its partition, by version.
uint64_t RecordByte(int version, uint64_t sectors) {
    // Answers a byte offset from the start of the partition. The sector count is taken as 512-byte
    // units, so this fits partitions whose own sectors have that size; a partition too small for
    // 0.90 or 1.0 would make the rule wrap.
    switch (version) {
        case 0:
            return MDSuperPlace90Wrapper::Rule(sectors) * 512;
        case 1:
            return MDSuperPlace100Wrapper::Rule(sectors) * 512;
        case 2:
            return 0;
        default:
            return 8 * 512;
    }
}

// Puts a matching checksum into a patched 0.90 record. The field is cleared in a statement of its
// own first, so the old sum cannot enter the new one.
void Seal90(uint8_t* record) {
    little_endian::PutLe32(record + Super90Record::kChecksumOffset, 0);
    little_endian::PutLe32(record + Super90Record::kChecksumOffset, StoredChecksum90(record));
}

// The length summed depends on the max devices field of the record itself, so that field must be
// patched before sealing. 127 entries give 256 + 254 = 510 bytes; 1920 fill the area exactly with
// 4096, and 1921 would read 2 bytes past it, which is why that case below is left unsealed.
void Seal1(uint8_t* record) {
    const uint32_t maxDevices = little_endian::GetLe32(record + 220);
    little_endian::PutLe32(record + Super1Record::kChecksumOffset,
                           Checksum1(record, Super1Record::kHeaderSize + 2 * maxDevices));
}

// Which factory reads the member first (0 to 3), or -1.
int FoundVersion(SimpleDisk& disk) {
    // Tries the versions in factory order and stops at the first record that loads, so a partition
    // with two valid records answers with the lower index.
    MDCandidate candidate{1, 1, 0, disk.GetLastSector() + 1, &disk};
    int version = 0;
    for (const MDCandidateDiskFactory* factory : CandidateFactories()) {
        MDMember m = factory->Create(candidate);
        if (ReadSuperblock(m))
            return version;
        ++version;
    }
    return -1;
}

// Patches one record per case, then checks which version still loads. Where the case asks for it
// and the tool is installed, mdadm must also find the checksum correct, which shows that a refused
// record was refused for its contents and not for a bad sum.
TEST(MdSuperblocks, EdgeCasesOnPatchedCopies) {
    using Patch = std::function<void(uint8_t * record, std::vector<uint8_t> & partition)>;
    struct Case {
        const char* what;
        const char* member;
        int version;  // of the member's record
        // record points into partition, so a patch may overwrite bytes of the vector but must not
        // resize it.
        Patch patch;
        int found;          // the version read afterwards, -1 for none
        // False merely skips the question; it does not say that mdadm finds the sum wrong.
        bool mdadmCorrect;  // mdadm --examine must call the checksum correct
    };
    // Captures by value, because the returned patch runs long after offset and v are gone.
    auto at32 = [](size_t offset, uint32_t v) {
        return [=](uint8_t* r, std::vector<uint8_t>&) { little_endian::PutLe32(r + offset, v); };
    };
    // Runs the patch before sealing. In the other order the checksum would be stale, and Load
    // would refuse the record for that and never reach the patched field.
    auto sealed = [](Patch p, bool is90) {
        return [=](uint8_t* r, std::vector<uint8_t>& part) {
            p(r, part);
            is90 ? Seal90(r) : Seal1(r);
        };
    };
    const char* v090 = "v090-raid5-0";
    const char* v12 = "v12-raid5-replaced-0";
    // Limits come in pairs that differ by one step: 27 RAID disks load and 28 do not, a data size
    // of 10 sectors loads and 9 does not. Keep both halves when a limit changes, or a test that is
    // off by one goes unnoticed.
    const Case cases[] = {
        {"0.90 as made", v090, 0, [](uint8_t*, std::vector<uint8_t>&) {}, 0, true},
        {"0.90 with its checksum folded to 16 bits", v090, 0,
         [](uint8_t* r, std::vector<uint8_t>&) {
             // Left unsealed on purpose, since sealing would replace the folded sum. The expected
             // version 0 means that Load takes this form as well as the one Seal90 writes.
             little_endian::PutLe32(r + Super90Record::kChecksumOffset, Checksum90(r));
         },
         0, false},
        {"0.90 with a checksum one off", v090, 0,
         [](uint8_t* r, std::vector<uint8_t>&) {
             const size_t at = Super90Record::kChecksumOffset;
             little_endian::PutLe32(r + at, little_endian::GetLe32(r + at) + 1);
         },
         -1, false},
        {"0.90 with 27 RAID disks", v090, 0, sealed(at32(40, 27), true), 0, true},
        {"0.90 with 28 RAID disks", v090, 0, sealed(at32(40, 28), true), -1, true},
        {"0.90 with minor version 91", v090, 0, sealed(at32(8, 91), true), -1, false},
        {"0.90 whose size runs into its own superblock", v090, 0, sealed(at32(32, 3008 + 64), true),
         -1, true},
        {"1.2 as made", v12, 3, [](uint8_t*, std::vector<uint8_t>&) {}, 3, true},
        // (mdadm drops the bitmap bit of a record without a bitmap before it checks the sum.)
        {"1.2 with an internal bitmap", v12, 3, sealed(at32(8, 1), false), 3, false},
        {"1.2 with a reshape under way", v12, 3, sealed(at32(8, 4), false), -1, true},
        {"1.2 with a bitmap and a recovery offset", v12, 3, sealed(at32(8, 3), false), -1, false},
        {"1.2 with max devices 1921", v12, 3, at32(220, 1921), -1, false},
        {"1.2 with max devices 0 and no RAID disks, checksummed over 256 bytes", v12, 3,
         sealed(
             [](uint8_t* r, std::vector<uint8_t>&) {
                 // Both fields have to go to 0: with its 3 RAID disks kept, a record without role
                 // entries is refused, as a later case shows. Sealing then reads 0 entries and
                 // sums 256 + 0 bytes.
                 little_endian::PutLe32(r + 220, 0);
                 little_endian::PutLe32(r + 92, 0);
             },
             false),
         3, true},
        {"1.2 with max devices 0 and 3 RAID disks", v12, 3, sealed(at32(220, 0), false), -1, true},
        {"1.2 with 127 role entries, the last one added as 16 bits", v12, 3,
         sealed(at32(220, 127), false), 3, true},
        {"1.2 with more RAID disks than role entries", v12, 3, sealed(at32(92, 129), false), -1,
         true},
        {"1.2 with a data size of 9 sectors", v12, 3,
         sealed([](uint8_t* r, std::vector<uint8_t>&) { little_endian::PutLe64(r + 136, 9); },
                false),
         -1, true},
        {"1.2 with a data size of 10 sectors", v12, 3,
         sealed([](uint8_t* r, std::vector<uint8_t>&) { little_endian::PutLe64(r + 136, 10); },
                false),
         3, true},
        {"1.2 whose data run past the member", v12, 3,
         sealed([](uint8_t* r, std::vector<uint8_t>&) { little_endian::PutLe64(r + 136, 4097); },
                false),
         -1, true},
        {"0.90 and 1.2 on one partition", v090, 0,
         [](uint8_t*, std::vector<uint8_t>& part) {
             // The source is a whole disk image, so its record lies 8 sectors after
             // kPartitionStart; the target is already the partition, where the 1.2 record begins
             // at sector 8. The 0.90 record stays intact and is found first.
             const std::vector<uint8_t> other = Testing::MemberImage("v12-raid5-replaced-1");
             std::copy_n(other.begin() + (Testing::kPartitionStart + 8) * 512, 4096,
                         part.begin() + 8 * 512);
         },
         0, true},
    };
    const bool haveMdadm = TestSupport::HaveTool("mdadm");
    TestSupport::Sandbox dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken anew for each case, so that no patch carries over into the next. bytes is a
        // reference to the disk's contents, which lets FoundVersion see what the patch wrote.
        auto disk = Testing::MemberPartition(c.member);
        std::vector<uint8_t>& bytes = disk->Bytes();
        uint8_t* record = bytes.data() + RecordByte(c.version, disk->GetLastSector() + 1);
        c.patch(record, bytes);
        EXPECT_EQ(FoundVersion(*disk), c.found);
        if (haveMdadm && c.mdadmCorrect) {
            const std::string path = dir.File("member.part");
            Testing::WriteBytes(path, bytes.data(), bytes.size());
            const Testing::Examine e = Testing::ParseExamine(Testing::RunExamine(path));
            // Checked before at(), which would throw on a missing key and hide mdadm's answer.
            ASSERT_EQ(e.count("Checksum"), 1u);
            EXPECT_NE(e.at("Checksum").find("- correct"), std::string::npos) << e.at("Checksum");
        }
    }
}

// Gives the same UUID words on every call, so arrays made with different arguments still share
// their UUID; IdentityOfArrays depends on that.
MDCreateParams Params(uint32_t level, uint32_t disks, uint32_t raidDisks, uint32_t layout) {
    MDCreateParams p;
    p.major = 0;
    p.minor = 90;
    p.level = level;
    p.disks = disks;
    p.raidDisks = raidDisks;
    p.uuid = {0x11111111, 0x22222222, 0x33333333, 0x44444444};
    p.layout = layout;
    p.chunk = 65536;
    p.size = 1000;
    return p;
}

TEST(MdSuperblocks, IdentityOfArrays) {
    MDSuper90Wrapper a, b, c;
    ASSERT_TRUE(a.Create(Params(5, 3, 3, 2)).IsEmpty());
    ASSERT_TRUE(b.Create(Params(5, 3, 3, 0)).IsEmpty());
    ASSERT_TRUE(c.Create(Params(5, 4, 4, 2)).IsEmpty());
    EXPECT_FALSE(a.IsSameArray(b));  // same UUID, other layout
    // Here 4 disks stand against 3 with the layout equal, so the disk counts do not take part in
    // the identity, while the layout does.
    EXPECT_TRUE(a.IsSameArray(c));

    auto disk = Testing::MemberPartition("v12-raid5-replaced-0");
    MDSuper1Wrapper one, other;
    std::array<uint8_t, kAreaBytes> area;
    ASSERT_TRUE(ReadSuperblockArea(MDSuperPlace120Wrapper(), *disk, area.data()).IsEmpty());
    ASSERT_TRUE(one.Load(area.data()));
    // Patched after one was loaded, so one keeps the old level and other gets the new one. The
    // area must be sealed again or the second Load would fail.
    little_endian::PutLe32(area.data() + 72, 1);  // another level
    Seal1(area.data());
    ASSERT_TRUE(other.Load(area.data()));
    EXPECT_TRUE(one.IsSameArray(other));
    // The same UUID words in a 0.90 record never make the same array, either way round.
    MDCreateParams p = Params(5, 3, 3, 2);
    // Reads the 16 UUID bytes as four little-endian words; word 1, for example, comes from bytes 4
    // to 7.
    for (int i = 0; i < 4; ++i)
        p.uuid[size_t(i)] = little_endian::GetLe32(one.GetRecord().GetUuid() + 4 * i);
    MDSuper90Wrapper same;
    ASSERT_TRUE(same.Create(p).IsEmpty());
    // Without equal UUIDs the two refusals below would prove nothing about the versions. They come
    // from the dispatch: same asks one.IsSameAs90, which the 1.x class leaves at the base answer
    // false, and the reverse goes through IsSameAs1.
    EXPECT_EQ(same.ArrayUuid(), one.ArrayUuid());
    EXPECT_FALSE(same.IsSameArray(one));
    EXPECT_FALSE(one.IsSameArray(same));
}

TEST(MdSuperblocks, CreateAndAddDisk) {
    MDSuper90Wrapper sb;
    ASSERT_TRUE(sb.Create(Params(5, 4, 4, 2)).IsEmpty());
    // A reference into sb, so the checks after AddDisk see the changed record without fetching it
    // again.
    const Super90Record& r = sb.GetRecord();
    EXPECT_EQ(r.GetWorkingDisks(), 3u);
    EXPECT_EQ(r.GetActiveDisks(), 4u);
    EXPECT_EQ(r.GetSpareDisks(), 0u);
    EXPECT_EQ(r.GetEvents(), 10u);
    EXPECT_EQ(r.GetCheckpointEvents(), 10u);
    EXPECT_EQ(r.GetRecoveryCheckpoint(), 0xFFFFFFFFu);
    EXPECT_EQ(r.GetPatch(), 1u);
    ASSERT_TRUE(sb.AddDisk({{}, 3, 3}).IsEmpty());
    // The member's own descriptor and its table entry are separate: after disk 3 is added the own
    // state is 0, while entry 3 holds 6, active (2) plus in sync (4). Disk 1 gets 6 in its own
    // descriptor as well.
    EXPECT_EQ(sb.DiskState(), 0u);
    EXPECT_EQ(r.GetDescState(3), 6u);
    EXPECT_EQ(sb.DiskNumber(), 3u);
    EXPECT_EQ(sb.RaidSlot(), 3u);
    ASSERT_TRUE(sb.AddDisk({{}, 1, 1}).IsEmpty());
    EXPECT_EQ(sb.DiskState(), 6u);

    // Disk numbers past the table's 27 descriptors, and sizes that do not fit, are refused
    // and change nothing.
    const Super90Record before = r;
    EXPECT_EQ(sb.AddDisk({{}, 27, 0}).GetCode(), Codes::kBadCreateRequest);
    EXPECT_EQ(sb.AddDisk({{}, 1000, 0}).GetCode(), Codes::kBadCreateRequest);
    EXPECT_EQ(std::memcmp(before.Data(), r.Data(), kAreaBytes), 0);
    MDCreateParams zero = Params(1, 2, 2, 0);
    zero.size = 0;
    EXPECT_EQ(sb.Create(zero).GetCode(), Codes::kBadCreateRequest);
    EXPECT_EQ(sb.Create(Params(1, 28, 28, 0)).GetCode(), Codes::kBadCreateRequest);
    EXPECT_EQ(std::memcmp(before.Data(), r.Data(), kAreaBytes), 0);
}

TEST(MdSuperblocks, MarkFaulty) {
    MDSuper90Wrapper sb;
    ASSERT_TRUE(sb.Create(Params(5, 3, 3, 2)).IsEmpty());
    ASSERT_TRUE(sb.AddDisk({{}, 1, 1}).IsEmpty());
    const Super90Record& r = sb.GetRecord();
    const uint32_t working = r.GetWorkingDisks();
    const Super90Record before = r;
    sb.MarkFaulty(27);  // would be the member's own descriptor
    sb.MarkFaulty(0xFFFFFFFF);
    EXPECT_EQ(std::memcmp(before.Data(), r.Data(), kAreaBytes), 0);
    sb.MarkFaulty(1);
    // 9 is faulty (1) plus removed (8). The own descriptor changes together with table entry 1
    // because this image was last given disk 1.
    EXPECT_EQ(sb.DiskState(), 9u);
    EXPECT_EQ(r.GetDescState(1), 9u);
    EXPECT_EQ(r.GetFailedDisks(), 1u);
    EXPECT_EQ(r.GetWorkingDisks(), working - 1);
    // The checksum must match in the image itself, with no Store in between.
    EXPECT_TRUE(Checksum90Matches(r.Data()));
    // Marked again, the member is counted once.
    sb.MarkFaulty(1);
    EXPECT_EQ(r.GetFailedDisks(), 1u);
    // Another member than the image's own: entry 0 turns faulty and the count rises to 2, while
    // the own state keeps the 9 it had from disk 1.
    sb.MarkFaulty(0);
    EXPECT_EQ(r.GetDescState(0), 9u);
    EXPECT_EQ(r.GetFailedDisks(), 2u);
    EXPECT_EQ(sb.DiskState(), 9u);

    // 1.x: role entry n, for n below max devices.
    auto disk = Testing::MemberPartition("v12-raid5-replaced-1");
    std::array<uint8_t, kAreaBytes> area;
    ASSERT_TRUE(ReadSuperblockArea(MDSuperPlace120Wrapper(), *disk, area.data()).IsEmpty());
    MDSuper1Wrapper one;
    ASSERT_TRUE(one.Load(area.data()));
    const Super1Record unchanged = one.GetRecord();
    // One past the end: this record has 128 role entries, numbered 0 to 127, so nothing may
    // change.
    one.MarkFaulty(128);
    EXPECT_EQ(std::memcmp(unchanged.Data(), one.GetRecord().Data(), kAreaBytes), 0);
    EXPECT_EQ(one.RaidSlot(), 1u);
    // This member has device number 1 and slot 1. Once its role entry is faulty it loses the slot,
    // and its state is 1 alone, without the removed bit that 0.90 sets.
    one.MarkFaulty(one.DiskNumber());
    EXPECT_EQ(one.GetRecord().GetRole(1), Super1Record::kRoleFaulty);
    EXPECT_EQ(one.RaidSlot(), MDSuperWrapper::kNoSlot);
    EXPECT_EQ(one.DiskState(), 1u);
}

// The member's place is its role: after a replacement the device number differs from it.
TEST(MdSuperblocks, SlotComesFromTheRoleTable) {
    struct Case {
        const char* member;
        uint32_t deviceNumber;
        uint32_t slot;
    };
    const Case cases[] = {
        {"v12-raid5-replaced-0", 4, 0},
        {"v11-raid4-2", 3, 2},
        {"v10-raid1-spare-2", 2, MDSuperWrapper::kNoSlot},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        auto disk = Testing::MemberPartition(c.member);
        // Holds a plain pointer to the disk, so disk has to outlive the candidate and the members
        // made from it; all of them stay within one pass of the loop.
        MDCandidate candidate{1, 1, 0, disk->GetLastSector() + 1, disk.get()};
        std::optional<MDMember> m;
        for (const MDCandidateDiskFactory* factory : CandidateFactories()) {
            MDMember tried = factory->Create(candidate);
            if (ReadSuperblock(tried)) {
                // Keeps the member whose superblock loaded and ends the search; m stays empty when
                // no version matches, which the assertion below catches before m is used.
                m.emplace(tried);
                break;
            }
        }
        ASSERT_TRUE(m.has_value());
        EXPECT_EQ(m->GetSuperblock().DiskNumber(), c.deviceNumber);
        EXPECT_EQ(m->GetSuperblock().RaidSlot(), c.slot);
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk::MD
