// Stores of a group over image disks whose transfers can be made to fail: what each failure
// returns, what it leaves on the disks, and how slots, sequences and replicas follow the records.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "fdisk/ver2/ldm/error.h"
#include "fdisk/ver2/ldm/ldm_init.h"
#include "fdisk/ver2/ldm/ldm_log.h"
#include "fdisk/ver2/ldm/ldm_operations.h"
#include "fdisk/ver2/ldm/ldm_store.h"
#include "fdisk/ver2/ldm/testing/ldm_writer.h"
#include "fdisk/ver2/ldm/testing/ldmtool.h"
#include "fdisk/ver2/testing/model_fixture.h"
#include "fdisk/ver2/testing/trace_log.h"

namespace Fdisk::Ldm {
namespace {
namespace CORVALEN_UNIT {

using Testing::kC;
using Testing::LdmWriter;
using Testing::Text;

constexpr uint64_t kConfig = kC + kConfigStart;

// The VMDB and a slot of a disk image as they are on the image.
Vmdb VmdbOn(const std::string& path) {
    Vmdb vmdb;
    const std::vector<uint8_t> bytes = Fdisk::Testing::ReadFile(path, kConfig * 512, 512);
    std::copy(bytes.begin(), bytes.end(), vmdb.Bytes().begin());
    return vmdb;
}

VblkHeader SlotOn(const std::string& path, uint32_t slot) {
    const std::vector<uint8_t> bytes =
        Fdisk::Testing::ReadFile(path, (kConfig + SlotSector(slot)) * 512 + SlotOffset(slot), 128);
    return VblkHeader::From(bytes.data());
}

uint64_t SequenceOn(const std::string& path, uint64_t sector) {
    const std::vector<uint8_t> bytes = Fdisk::Testing::ReadFile(path, sector * 512, 512);
    return big_endian::GetBe64(bytes.data() + 0x18);
}

class LdmStore : public LdmWriter {
public:
    // Two blank MBR disks made dynamic, a spanned volume over both, stored once.
    void Two() {
        AddDos("a.img", "");
        AddDos("b.img", "");
        Begin();
        a = &Dynamic(0);
        b = &Dynamic(1);
        Create(LdmVolType::kSpanned, 4096, 0, {{a, 2048}, {b, 2048}});
        Store();
    }
    LdmDisk* a = nullptr;
    LdmDisk* b = nullptr;
};

// Every PRIVHEAD copy and TOCBLOCK of both disks carries the sequence of the last store, which
// counts on from store to store.
TEST_F(LdmStore, EachStoreRaisesTheSequenceOnEveryCopy) {
    Two();
    for (uint64_t expected : {2u, 3u, 4u}) {
        if (expected > 2)
            Store();
        for (const std::string& path : paths) {
            for (uint64_t at : {uint64_t{6}, kC + 1856, kC + 2047})
                EXPECT_EQ(SequenceOn(path, at), expected) << path << " " << at;
            for (uint64_t toc : {1, 2, 2045, 2046}) {
                const std::vector<uint8_t> t =
                    Fdisk::Testing::ReadFile(path, (kC + toc) * 512, 512);
                EXPECT_EQ(big_endian::GetBe64(t.data() + 0x0C), expected);
            }
        }
        EXPECT_EQ(a->privHead.GetSequence(), expected);
        EXPECT_EQ(b->privHead.GetSequence(), expected);
    }
    ExpectReadBack(*group);
}

// A slot write that fails ends the store with the disk and sector named; the primary's VMDB stays
// marked inconsistent, and the replica keeps the store before, whole.
TEST_F(LdmStore, AFailedSlotWriteIsReturnedAndLeavesTheVmdbInconsistent) {
    Two();
    const std::vector<uint8_t> replica = Fdisk::Testing::ReadFile(paths[1]);
    const uint64_t sector = kConfig + 2;
    failing[0]->Fail(SimpleDisk::kWrite, sector, 1);
    Create(LdmVolType::kSimple, 512, 0, {{a, 512}});
    const Error stored = StoreGroup(*group);
    failing[0]->Heal();
    EXPECT_EQ(stored.GetCode(), Codes::kSectorIo);
    EXPECT_NE(
        Text(stored).find("WriteVBLK: Error write VBLK: disk " + std::to_string(a->GetDiskId()) +
                          " sector " + std::to_string(sector)),
        std::string::npos)
        << Text(stored);
    EXPECT_EQ(stored.GetCause().GetCode(), DM::Testing::FailingDisk::kInjectedCode);
    EXPECT_EQ(VmdbOn(paths[0]).GetState(), kLdmVmdbStoring);
    EXPECT_EQ(SequenceOn(paths[0], 6), 2u);
    EXPECT_EQ(Fdisk::Testing::ReadFile(paths[1]), replica);
    // The next store mends both.
    ASSERT_TRUE(StoreGroup(*group).IsEmpty());
    EXPECT_EQ(VmdbOn(paths[0]).GetState(), 1);
    ExpectReadBack(*group);
    Testing::ExpectLdmtoolShows(paths, *group);
}

TEST_F(LdmStore, AFailedReplicaIsReturnedAfterThePrimaryIsWhole) {
    Two();
    failing[1]->Fail(SimpleDisk::kWrite, kConfig + 100, 1);
    Create(LdmVolType::kSimple, 512, 0, {{a, 512}});
    const Error stored = StoreGroup(*group);
    failing[1]->Heal();
    EXPECT_EQ(stored.GetCode(), Codes::kSectorIo);
    EXPECT_NE(Text(stored).find("ReplicateDB: Error write target disk sector: disk " +
                                std::to_string(b->GetDiskId()) + " sector " +
                                std::to_string(kConfig + 100)),
              std::string::npos)
        << Text(stored);
    EXPECT_EQ(VmdbOn(paths[0]).GetState(), 1);
    EXPECT_EQ(VmdbOn(paths[1]).GetState(), kLdmVmdbStoring);
    EXPECT_EQ(SequenceOn(paths[0], 6), 3u);
    EXPECT_EQ(SequenceOn(paths[1], 6), 2u);
}

// A PRIVHEAD copy that cannot be read is not rewritten, and the failure is returned.
TEST_F(LdmStore, AnUnreadablePrivHeadIsSkippedAndReturned) {
    Two();
    failing[0]->Fail(SimpleDisk::kRead, kC + 1856, 1);
    const Error stored = StoreGroup(*group);
    failing[0]->Heal();
    EXPECT_EQ(stored.GetCode(), Codes::kSectorIo);
    EXPECT_NE(Text(stored).find("Error read PRIVHEAD for update timestamp"), std::string::npos);
    EXPECT_EQ(SequenceOn(paths[0], kC + 1856), 2u);
    EXPECT_EQ(SequenceOn(paths[0], kC + 2047), 3u);
    // The replica was not brought to a store the primary did not finish.
    EXPECT_EQ(SequenceOn(paths[1], 6), 2u);
}

// Records that need more slots than the database has are refused before anything is written.
TEST_F(LdmStore, RecordsBeyondTheHighestSlotAreRefusedBeforeWriting) {
    Two();
    const std::vector<uint8_t> before = Fdisk::Testing::ReadFile(paths[0]);
    Vmdb small = GroupVmdb(*group);
    small.SetHighestSlot(8);
    SetGroupVmdb(*group, small);
    const Error stored = StoreGroup(*group);
    EXPECT_EQ(stored.GetCode(), Codes::kSlotIndex);
    EXPECT_EQ(Fdisk::Testing::ReadFile(paths[0]), before);
}

// Slots follow the records: consecutive from 4, group numbers 1, 2, 3 ..., and every slot up to
// the highest that held a record before is emptied.
TEST_F(LdmStore, SlotsAreConsecutiveAndTheOldTailIsEmptied) {
    Two();
    uint32_t used = 0;
    for (const auto& r : group->records)
        used += r->fragments;
    // Stale records in the slots behind, as an earlier, larger database would leave them.
    group->highestSlot = kFirstVblkSlot + used + 6;
    for (uint32_t slot = kFirstVblkSlot + used; slot <= group->highestSlot; ++slot) {
        uint8_t bytes[128] = {};
        VblkHeader h;
        h.Set(slot, 999, 0, 1);
        h.WriteTo(bytes);
        ASSERT_TRUE(WriteVBLK(*group, slot, bytes).IsEmpty());
    }
    Store();
    uint32_t slot = kFirstVblkSlot, number = 1;
    for (const auto& r : group->records) {
        for (uint32_t f = 0; f < r->fragments; ++f, ++slot) {
            const VblkHeader h = SlotOn(paths[0], slot);
            EXPECT_EQ(std::make_tuple(h.GetSequence(), h.GetGroup(), h.GetFragment()),
                      std::make_tuple(slot, number, f));
            EXPECT_EQ(FindFragmentSlot(*group, number, static_cast<uint16_t>(f)), slot);
        }
        ++number;
    }
    for (; slot <= kFirstVblkSlot + used + 6; ++slot) {
        const VblkHeader h = SlotOn(paths[0], slot);
        EXPECT_EQ(std::make_tuple(h.GetSequence(), h.GetFragmentCount()), std::make_tuple(slot, 0));
        EXPECT_EQ(SlotOn(paths[1], slot).GetFragmentCount(), 0u);
    }
    ExpectReadBack(*group);
}

TEST_F(LdmStore, SlotAccessChecksItsIndex) {
    Two();
    const std::vector<uint8_t> before = Fdisk::Testing::ReadFile(paths[0]);
    uint8_t bytes[128] = {};
    Fdisk::Testing::TraceLog trace(kLdmLogLevel);
    LogOn();
    EXPECT_EQ(WriteVBLK(*group, 3, bytes).GetCode(), Codes::kSlotIndex);
    EXPECT_EQ(WriteVBLK(*group, kNewHighestSlot + 1, bytes).GetCode(), Codes::kSlotIndex);
    LogOff();
    EXPECT_EQ(trace.Texts(kLdmLogCategory),
              (std::vector<std::u16string>{u"WriteVBLK: Invalid VBLK index (less 4)",
                                           u"WriteVBLK: Invalid VBLK index (out of range)"}));
    EXPECT_EQ(ReadVBLK(*group, 3, bytes).GetCode(), Codes::kSlotIndex);
    EXPECT_EQ(Fdisk::Testing::ReadFile(paths[0]), before);
    // The highest slot itself is searched.
    VblkHeader h;
    h.Set(kNewHighestSlot, 4242, 0, 1);
    h.WriteTo(bytes);
    ASSERT_TRUE(WriteVBLK(*group, kNewHighestSlot, bytes).IsEmpty());
    EXPECT_EQ(FindFragmentSlot(*group, 4242, 0), kNewHighestSlot);
    EXPECT_EQ(FindFragmentSlot(*group, 4243, 0), kLdmNoSlot);
}

TEST_F(LdmStore, ReplicationChecksItsTarget) {
    Two();
    EXPECT_TRUE(ReplicateDB(*group, *a).IsEmpty());
    b->type = kLdmDiskMissing;
    EXPECT_EQ(ReplicateDB(*group, *b).GetCode(), Codes::kNotDynamic);
    b->type = kLdmDiskDynamic;
    group->primary = nullptr;
    EXPECT_EQ(ReplicateDB(*group, *b).GetCode(), Codes::kBadRecords);
    // A group without a primary stores nothing and says so by succeeding.
    EXPECT_TRUE(StoreGroup(*group).IsEmpty());
}

TocBlock TocOn(const std::string& path, uint64_t sector) {
    TocBlock toc;
    const std::vector<uint8_t> bytes = Fdisk::Testing::ReadFile(path, sector * 512, 512);
    std::copy(bytes.begin(), bytes.end(), toc.Bytes().begin());
    return toc;
}

void PutOn(const std::string& path, uint64_t sector, const uint8_t* bytes, uint64_t count = 1) {
    Fdisk::Testing::WriteAt(path, sector * 512, std::vector<uint8_t>(bytes, bytes + count * 512));
}

// A copy older than the primary TOC at C + 1 (the copy a read prefers on equal sequences), and
// copies at C + 2045 and C + 2046 that hold no TOCBLOCK.
enum class StaleCopy { kNone, kWithoutAreas, kOverAnOlderDatabase };
struct TocCase {
    const char* name;
    StaleCopy stale;
    bool lastTwoGone;
};

void PrintTo(const TocCase& c, std::ostream* out) {
    *out << c.name;
}

class LdmStoreOverTocCopies : public LdmStore, public ::testing::WithParamInterface<TocCase> {};

// TOCBLOCK copies that are not the primary one: the store writes the primary TOC the database was
// read by into every copy that holds a TOCBLOCK and leaves a sector that holds none as it is, so
// that the next read, ours and ldmtool's, finds the database just written.
TEST_P(LdmStoreOverTocCopies, TheNextReadFindsTheDatabaseJustStored) {
    const TocCase& c = GetParam();
    // Where the older database lies: after the log, before the last PRIVHEAD copy.
    constexpr uint64_t kOldConfig = 1730, kOldConfigSize = 100;
    Two();
    for (const std::string& path : paths) {
        TocBlock stale = TocOn(path, kC + 2);
        ASSERT_TRUE(stale.IsValid());
        stale.SetSequence(stale.GetSequence() - 1);
        if (c.stale == StaleCopy::kWithoutAreas) {
            std::fill(stale.Bytes().begin() + 0x22, stale.Bytes().begin() + 0x22 + 68, 0);
        } else if (c.stale == StaleCopy::kOverAnOlderDatabase) {
            std::vector<uint8_t> old =
                Fdisk::Testing::ReadFile(path, kConfig * 512, kOldConfigSize * 512);
            Vmdb vmdb;
            std::copy_n(old.begin(), 512, vmdb.Bytes().begin());
            vmdb.SetHighestSlot(kOldConfigSize * kSlotsPerSector - 1);
            std::copy_n(vmdb.Bytes().begin(), 512, old.begin());
            PutOn(path, kC + kOldConfig, old.data(), kOldConfigSize);
            stale.SetEntry(0, "config", kOldConfig, kOldConfigSize);
        }
        if (c.stale != StaleCopy::kNone) {
            stale.Seal();
            PutOn(path, kC + 1, stale.Data());
        }
        if (c.lastTwoGone) {
            const std::vector<uint8_t> zeros(2 * 512, 0);
            PutOn(path, kC + 2045, zeros.data(), 2);
        }
    }
    // The group read from the disks again, as a refresh reads it, takes a new volume.
    Refresh();
    LdmContext again;
    again.headLayer = Manager().GetHeadLayer();
    DiskMap disks;
    for (uint32_t id : ids)
        disks[id] = &Disk(id);
    ASSERT_TRUE(LdmInit(disks, again.headLayer, &again).IsEmpty());
    ASSERT_EQ(again.groups.size(), 1u);
    group = again.groups.front().get();
    ASSERT_NE(group->primary, nullptr);
    LdmDisk* first = nullptr;
    for (const auto& disk : again.disks)
        first = disk->GetDiskId() == ids[0] ? disk.get() : first;
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->type, kLdmDiskDynamic);
    Create(LdmVolType::kSimple, 512, 0, {{first, 512}});
    Store();
    for (const std::string& path : paths) {
        for (uint64_t at : kTocSectors) {
            SCOPED_TRACE(path + " C + " + std::to_string(at));
            if (c.lastTwoGone && (at == 2045 || at == 2046)) {
                EXPECT_EQ(Fdisk::Testing::ReadFile(path, (kC + at) * 512, 512),
                          std::vector<uint8_t>(512, 0));
                continue;
            }
            const TocBlock toc = TocOn(path, kC + at);
            EXPECT_EQ(toc.GetSequence(), 3u);
            EXPECT_EQ(std::make_pair(toc.GetEntryStart(0), toc.GetEntrySize(0)),
                      std::make_pair(kConfigStart, kConfigSize));
            EXPECT_EQ(std::make_pair(toc.GetEntryStart(1), toc.GetEntrySize(1)),
                      std::make_pair(kLogStart, kLogSize));
        }
    }
    ExpectReadBack(*group);
    Testing::ExpectLdmtoolShows(paths, *group);
    group = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Cases, LdmStoreOverTocCopies,
                         ::testing::Values(TocCase{"StaleFirstCopyWithoutAreasLastTwoGone",
                                                   StaleCopy::kWithoutAreas, true},
                                           TocCase{"StaleFirstCopyOverAnOlderDatabase",
                                                   StaleCopy::kOverAnOlderDatabase, false},
                                           TocCase{"LastTwoCopiesGone", StaleCopy::kNone, true}),
                         [](const ::testing::TestParamInfo<TocCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk::Ldm
