// The easy-volume step of the bridge against a recording older layer: GPT partitions of an
// sgdisk image (ids the bytes of sgdisk's unique GUID in text order, none for the reserved one,
// holders kept by id and pieces across runs), dynamic volumes by state, the composite tables of
// the edge cases, the device mapper built back from a table, and the refusals.
#include "fdisk/ver2/old_fdisk/easy_volumes.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "fdisk/ver2/disk_missing.h"
#include "fdisk/ver2/dm/plex.h"
#include "fdisk/ver2/keys.h"
#include "fdisk/ver2/local_computer.h"
#include "fdisk/ver2/locations.h"
#include "fdisk/ver2/lookups.h"
#include "fdisk/ver2/old_fdisk/composite_volumes.h"
#include "fdisk/ver2/old_fdisk/old_disk_list.h"
#include "fdisk/ver2/old_fdisk/old_keys.h"
#include "fdisk/ver2/old_fdisk/old_log.h"
#include "fdisk/ver2/scheme_driver_makers.h"
#include "fdisk/ver2/testing/memory_disk.h"
#include "fdisk/ver2/testing/model_fixture.h"
#include "fdisk/ver2/testing/open_image.h"
#include "fdisk/ver2/testing/oracle_tools.h"
#include "fdisk/ver2/testing/recording_easy_disk.h"
#include "fdisk/ver2/testing/test_older_disk.h"
#include "fdisk/ver2/testing/thrown_code.h"
#include "fdisk/ver2/testing/trace_log.h"
#include "tests/support/shell.h"

namespace Fdisk {
namespace {
namespace CORVALEN_UNIT {

using Old::CompositeVolumeTable;
using Testing::RecordingEasyDisk;
using Testing::TestOlderDisk;
using Extent = LdmLocation::Extent;

// A bad literal is recorded as a test failure but does not stop the test, so the returned GUID may
// then be unusable.
Common::Guid GuidOf(const char* text) {
    Common::Guid guid;
    EXPECT_EQ(Common::guid_from_string(text, guid), 1);
    return guid;
}

// The 16 bytes of a GUID's text form, in text order.
std::array<uint8_t, 16> TextBytes(std::string text) {
    // Without the dashes each byte is two hex digits at 2 * i: "01234567-89AB..." gives 01 23 45
    // 67 89 AB.
    std::erase(text, '-');
    std::array<uint8_t, 16> bytes{};
    for (size_t i = 0; i < 16; ++i)
        bytes[i] = static_cast<uint8_t>(std::stoul(text.substr(2 * i, 2), nullptr, 16));
    return bytes;
}

// Narrows each UTF-16 unit to one char, which is enough for the ASCII lines the bridge writes
// here.
std::vector<std::string> BridgeLines(const Testing::TraceLog& log) {
    std::vector<std::string> lines;
    for (const std::u16string& text : log.Texts(Old::kLogCategory))
        lines.emplace_back(text.begin(), text.end());
    return lines;
}

// An older disk with a chosen match key. Its number is 40 above its serial id, so a test can tell
// whether a record holds the number or the id.
class OlderWithKey : public TestOlderDisk {
public:
    OlderWithKey(uint32_t serial, std::unique_ptr<SimpleDisk> device, uint64_t key)
        : TestOlderDisk(serial, std::move(device)), key_(key) {}
    uint64_t match_key() const override { return key_; }
    uint32_t disk_number() const override { return 40 + serial_id(); }

private:
    uint64_t key_;
};

// Compares with the bytes parsed straight from the text, and converts twice to show that the
// reversal undoes itself.
TEST(EasyVolumeIds, GuidToBigEndianReversesTheThreeLeadingFields) {
    const Common::Guid guid = GuidOf("01234567-89AB-CDEF-0011-223344556677");
    EXPECT_EQ(guid.bytes[0], 0x67);  // stored as on disk
    const Common::Guid big = Old::GuidToBigEndian(guid);
    const std::array<uint8_t, 16> expected = TextBytes("01234567-89AB-CDEF-0011-223344556677");
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), big.bytes));
    EXPECT_EQ(Old::GuidToBigEndian(big), guid);
}

// Joins the model's computer to a recording easy-volume disk. Tests either go the whole way
// (Older, Refresh, FillAll) or give a hand-made location to Visit, which needs neither a volume
// nor a portion in the model.
class EasyVolumeTest : public Testing::ModelTest {
protected:
    void InstallDrivers() override { InstallSchemeDrivers(); }

    // Registering a serial id again replaces the entry in the recorder, while the earlier disk
    // stays owned by olderDisks and pointers to it remain valid.
    OlderWithKey* Older(uint32_t serial, std::unique_ptr<SimpleDisk> device, uint64_t key = 0) {
        olderDisks.push_back(std::make_unique<OlderWithKey>(serial, std::move(device), key));
        easy.disks[serial] = olderDisks.back().get();
        return olderDisks.back().get();
    }
    void Refresh() {
        // The list is emptied first so that a second Refresh in the same test does not add the
        // same disks twice.
        Old::ClearOldDisks(TheComputer());
        for (const auto& disk : olderDisks)
            Old::AddOldDisk(TheComputer(), disk.get());
        TheComputer().Refresh();
    }
    void FillAll() {
        for (const auto& [id, volume] : TheComputer().GetVolumes())
            Old::FillVolumeGuid(*volume, easy);
    }
    // A model disk with a "DiskNumber", over a memory disk.
    uint32_t NumberedDisk(uint32_t number) {
        // The older disk takes the model's id as its serial id, because AttachEasyVolume looks a
        // piece's disk up by that id. Its match key is 0, so tables built over it carry no key.
        const uint32_t id = AddImageDisk("d" + std::to_string(number) + ".img", 1 << 16);
        EXPECT_TRUE(
            GetDisk(stageId, computerId, id).GetVars().Set(Keys::DiskNumber, number).IsEmpty());
        Older(id, std::make_unique<Testing::MemoryDisk>(1 << 16));
        return id;
    }
    // Calls the visitor directly, so the state, layout and extents are exactly those the test has
    // set.
    void Visit(LdmLocation& location) {
        Old::PortionFillGuid visitor(&easy, stageId, computerId);
        location.Accept(visitor);
    }

    RecordingEasyDisk easy;
    std::vector<std::unique_ptr<OlderWithKey>> olderDisks;
};

// EFI system, Microsoft reserved and basic data: two easy volumes with sgdisk's unique GUIDs in
// text order and the partitions' ranges; a second run over unchanged disks reassigns the same
// holders; a partition whose length changed gets a new one.
TEST_F(EasyVolumeTest, GptPartitionsBecomeEasyVolumes) {
    CORVALEN_REQUIRE_TOOL("sgdisk");
    const std::string path = dir.MakeImage("gpt.img", 64 << 20);
    // Type 0c01 is Microsoft Reserved, so the second partition must leave no trace in the holders
    // or in the log. A start of 0 lets sgdisk choose the place, which is why the ranges are read
    // back later.
    ASSERT_EQ(TestSupport::Shell(Testing::ToolCommand(
                  "sgdisk -n 1:2048:+8M -t 1:ef00 -n 2:0:+4M -t 2:0c01 -n 3:0:+16M -t 3:0700 " +
                  path + " >/dev/null 2>&1")),
              0);
    struct Partition {
        std::array<uint8_t, 16> id;
        uint64_t first;
        uint64_t length;
    };
    // Takes the expected id and range from sgdisk's own listing, so they do not depend on the
    // partition reader under test.
    auto info = [&](int number) {
        std::string out;
        EXPECT_EQ(
            TestSupport::Shell(
                Testing::ToolCommand("sgdisk -i " + std::to_string(number) + " " + path), &out),
            0);
        std::smatch m;
        Partition p{};
        EXPECT_TRUE(std::regex_search(out, m, std::regex("Partition unique GUID: ([0-9A-F-]+)")));
        p.id = TextBytes(m[1]);
        EXPECT_TRUE(std::regex_search(out, m, std::regex("First sector: ([0-9]+)")));
        p.first = std::stoull(m[1]);
        EXPECT_TRUE(std::regex_search(out, m, std::regex("Partition size: ([0-9]+) sectors")));
        p.length = std::stoull(m[1]);
        return p;
    };
    Error error;
    Older(12, Testing::OpenImage(path, error));
    ASSERT_TRUE(error.IsEmpty());
    Refresh();
    Testing::TraceLog log(1);
    FillAll();

    const Partition efi = info(1);
    const Partition data = info(3);
    ASSERT_EQ(easy.holders.size(), 2u);
    std::map<uint64_t, const RecordingEasyDisk::Holder*> byStart;
    // Keyed by first sector, because the holders come in the order of the volume map, which need
    // not be the partition order.
    for (const auto& h : easy.holders)
        byStart[h.pieces.at(0).first] = &h;
    for (const Partition& p : {efi, data}) {
        const RecordingEasyDisk::Holder* h = byStart.at(p.first);
        EXPECT_EQ(h->id, p.id);
        ASSERT_EQ(h->pieces.size(), 1u);
        EXPECT_EQ(h->pieces[0].diskId, 12u);
        // 40 + 12: the older disk's own number has travelled through the model's "DiskNumber" into
        // the piece, next to its serial id 12.
        EXPECT_EQ(h->pieces[0].diskNumber, 52u);
        EXPECT_EQ(h->pieces[0].length, p.length);
        // The handler is bound to the same run that the piece names; piece and handler are filled
        // by separate calls.
        EXPECT_EQ(h->handler->range, (std::pair<uint64_t, uint64_t>{p.first, p.length}));
        EXPECT_EQ(h->handler->disk, olderDisks[0].get());
        // Bit 2 is set when a handler is made, and the step must clear it before the handover.
        EXPECT_EQ(h->handler->flags & 2, 0u);
        EXPECT_EQ(h->handler->id, p.id);
    }
    std::vector<std::string> lines = BridgeLines(log);
    // One line for each of the two partitions.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("Add easy_volume ", 0), 0u);

    // Unchanged: the same holders get new handlers.
    std::vector<RecordingEasyDisk::Holder> before = easy.holders;
    Refresh();
    Testing::TraceLog again(1);
    FillAll();
    ASSERT_EQ(easy.holders.size(), 2u);
    // The order of the lines follows the volume map, so they are compared as a multiset.
    std::multiset<std::string> expected;
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(easy.holders[i].number, before[i].number);
        EXPECT_NE(easy.holders[i].handler, before[i].handler);
        // The copied holders still point to the first run's handlers, which makes it possible to
        // see that the exchange released them.
        EXPECT_TRUE(before[i].handler->released);
        expected.insert("Reassign VolHandler for easy_volume " + std::to_string(before[i].number));
    }
    lines = BridgeLines(again);
    EXPECT_EQ(std::multiset<std::string>(lines.begin(), lines.end()), expected);

    // The data partition shrinks, keeping its unique GUID: a new holder.
    std::string guid;
    for (uint8_t b : data.id) {
        char hex[3];
        // Two digits and the terminating zero fill the three chars.
        std::snprintf(hex, sizeof hex, "%02X", b);
        guid += hex;
    }
    // Puts the dashes back after 8, 12, 16 and 20 digits. The id is already in text order, so no
    // field has to be swapped.
    guid = guid.substr(0, 8) + "-" + guid.substr(8, 4) + "-" + guid.substr(12, 4) + "-" +
           guid.substr(16, 4) + "-" + guid.substr(20);
    // The partition is deleted and made again at the same first sector with the same unique GUID,
    // so the length is the one part of its identity that differs.
    ASSERT_EQ(TestSupport::Shell(Testing::ToolCommand(
                  "sgdisk -d 3 -n 3:" + std::to_string(data.first) + ":+8M -t 3:0700 -u 3:" + guid +
                  " " + path + " >/dev/null 2>&1")),
              0);
    Refresh();
    FillAll();
    // The old holder of the data partition stays, since a lookup needs equal pieces as well as an
    // equal id: two holders from before plus one new.
    ASSERT_EQ(easy.holders.size(), 3u);
    EXPECT_EQ(easy.holders[2].id, data.id);
    // 8 MiB / 512 = 16384 sectors, down from 32768.
    EXPECT_EQ(easy.holders[2].pieces[0].length, 16384u);
}

// Dynamic volumes: only healthy ones and those that lost only their redundancy; one extent binds
// directly without a table, several through a composite table; an extent on a missing member
// drops out.
TEST_F(EasyVolumeTest, DynamicVolumesByStateAndPieceCount) {
    const uint32_t a = NumberedDisk(1);
    const uint32_t b = NumberedDisk(2);
    // Gets no "DiskNumber", unlike the two disks above; that absence is what drops its extent from
    // the pieces.
    const uint32_t missing = TheComputer().AddDisk(std::make_unique<DiskMissing>());
    const Common::Guid guid = GuidOf("11223344-5566-7788-99AA-BBCCDDEEFF00");
    // The volumes share one GUID, so a new holder in this test comes from different pieces and not
    // from a different id.
    auto volume = [&](std::map<uint32_t, Extent> extents, uint32_t state, LdmVolType layout) {
        LdmLocation location(std::move(extents));
        location.SetState(state);
        location.SetLayout(layout);
        location.SetVolumeGuid(guid);
        return location;
    };
    // States 3 and 0 are turned away before any handler is made, so the handler list must stay
    // empty as well as the holders.
    LdmLocation failed = volume({{0, Extent(a, 100, 50)}}, 3, LdmVolType::kSimple);
    Visit(failed);
    LdmLocation invalid = volume({{0, Extent(a, 100, 50)}}, 0, LdmVolType::kSimple);
    Visit(invalid);
    EXPECT_TRUE(easy.holders.empty());
    EXPECT_TRUE(easy.handlers.empty());

    LdmLocation simple = volume({{0, Extent(a, 100, 50)}}, 1, LdmVolType::kSimple);
    Visit(simple);
    ASSERT_EQ(easy.holders.size(), 1u);
    EXPECT_EQ(easy.holders[0].handler->range, (std::pair<uint64_t, uint64_t>{100, 50}));
    // One piece goes through attach_range, so a range is recorded and no table.
    EXPECT_FALSE(easy.holders[0].handler->compositeTable);
    EXPECT_EQ(easy.holders[0].id, TextBytes("11223344-5566-7788-99AA-BBCCDDEEFF00"));
    EXPECT_EQ(easy.holders[0].pieces[0].diskNumber, 1u);

    // Three plexes of one extent each, the third on the missing disk. State 2 still lets the
    // volume through.
    LdmLocation mirror = volume({{0, Extent(a, 200, 64, 0, 0)},
                                 {1, Extent(b, 300, 64, 0, 1)},
                                 {2, Extent(missing, 0, 64, 0, 2, 0, 0, 5)}},
                                2, LdmVolType::kMirrored);
    mirror.SetSize(64);
    Visit(mirror);
    ASSERT_EQ(easy.holders.size(), 2u);
    const RecordingEasyDisk::Holder& h = easy.holders[1];
    ASSERT_EQ(h.pieces.size(), 2u);  // the missing member dropped out
    EXPECT_EQ(h.pieces[1].diskId, b);
    EXPECT_EQ(h.pieces[1].first, 300u);
    ASSERT_TRUE(h.handler->compositeTable);
    // Feeding the recorded bytes to the checking constructor also proves that the size word and
    // the plex chain are consistent; a malformed block would throw here.
    const CompositeVolumeTable table(*h.handler->compositeTable);
    EXPECT_EQ(table.PlexCount(), 3u);  // the table still names the missing member
    // The composite binding takes the place of attach_range, so no range is recorded.
    EXPECT_FALSE(h.handler->range);

    // An extent whose disk the model does not know stops the step for the volume.
    LdmLocation unknown = volume({{0, Extent(4000000, 0, 8)}}, 1, LdmVolType::kSimple);
    // State 1 gets the visit past the state check, so the error comes from the disk lookup, which
    // stands outside the visitor's try block.
    EXPECT_EQ(Testing::ThrownCode([&] { Visit(unknown); }), Codes::kNoDisk);
}

// One location and the table expected from it. The inner lists of columns and usable run parallel
// to plexes, with one entry per member.
struct TableCase {
    const char* name;
    LdmVolType layout;
    std::vector<Extent> extents;  // in extent-map order
    uint32_t size;
    std::vector<CompositeVolumeTable::Plex> plexes;
    std::vector<std::vector<uint32_t>> columns;  // per plex, the members' columns in order
    std::vector<std::vector<uint32_t>> usable;
};

class CompositeTableTest : public EasyVolumeTest {};

TEST_F(CompositeTableTest, EdgeCases) {
    const uint32_t a = NumberedDisk(1);
    const uint32_t b = NumberedDisk(2);
    const uint32_t c = NumberedDisk(3);
    // The sizes follow from the counts: two plexes of one member give 32 + 2 * (24 + 36) = 152.
    // Both parity layouts expect plex type 5 and differ in the RAID-5 layout, 1 or 2. The parity
    // set listed as b, c, a must still come out as columns 0, 1, 2. The spanned case has three
    // members but one column. The same last argument, 6, leaves a spanned member usable but not a
    // mirrored one.
    const std::vector<TableCase> cases = {
        {"two-way mirror",
         LdmVolType::kMirrored,
         {Extent(a, 10, 100, 0, 1), Extent(b, 20, 100, 0, 2)},
         152,
         {{1, 0, 1, 1, 128}, {1, 0, 1, 1, 128}},
         {{0}, {0}},
         {{1}, {1}}},
        {"RAID-5",
         LdmVolType::kRaid5,
         {Extent(a, 10, 100, 0, 0, 0), Extent(b, 10, 100, 0, 0, 1), Extent(c, 10, 100, 0, 0, 2)},
         32 + 24 + 3 * 36,
         {{5, 1, 3, 3, 128}},
         {{0, 1, 2}},
         {{1, 1, 1}}},
        {"stripe set with parity, listed out of order",
         LdmVolType::kStripeSetWithParity,
         {Extent(b, 10, 100, 0, 0, 1), Extent(c, 10, 100, 0, 0, 2), Extent(a, 10, 100, 0, 0, 0)},
         32 + 24 + 3 * 36,
         {{5, 2, 3, 3, 128}},
         {{0, 1, 2}},
         {{1, 1, 1}}},
        {"striped, missing member and a plex to resynchronise",
         LdmVolType::kStriped,
         {Extent(a, 10, 100, 0, 0, 0, 0, 5), Extent(b, 10, 100, 0, 0, 1, 1)},
         32 + 24 + 2 * 36,
         {{0, 0, 2, 2, 128}},
         {{0, 1}},
         {{0, 0}}},
        {"spanned, pieces by volume offset in one plex numbered 0",
         LdmVolType::kSpanned,
         {Extent(b, 500, 30, 70), Extent(a, 10, 70, 0), Extent(c, 0, 5, 100, 0, 0, 0, 6)},
         32 + 24 + 3 * 36,
         {{1, 0, 3, 1, 128}},
         {{0, 0, 0}},
         {{1, 1, 1}}},
        {"mirror with a stalled member",
         LdmVolType::kMirrored,
         {Extent(a, 10, 100, 0, 3), Extent(b, 20, 100, 0, 4, 0, 0, 6)},
         152,
         {{1, 0, 1, 1, 128}, {1, 0, 1, 1, 128}},
         {{0}, {0}},
         {{1}, {0}}},
    };
    const Common::Guid guid = GuidOf("0A0B0C0D-0E0F-1011-1213-141516171819");
    for (const TableCase& t : cases) {
        SCOPED_TRACE(t.name);
        std::map<uint32_t, Extent> extents;
        // The map's size before the insertion serves as the key, so map order equals list order
        // and the unsorted cases reach the builder unsorted.
        for (const Extent& e : t.extents)
            extents.emplace(static_cast<uint32_t>(extents.size()), e);
        LdmLocation location(extents);
        location.SetLayout(t.layout);
        // In the mirror cases the extents have 100 sectors each, so finding 200 in the table shows
        // that the size is copied from the location and not worked out from the extents.
        location.SetSize(200);
        // Expected in the plex header of every case, including the mirrored and spanned ones that
        // do not stripe.
        location.SetStripeSize(128);
        location.SetVolumeGuid(guid);
        const CompositeVolumeTable table = Old::BuildCompositeTable(location, easy);
        ASSERT_EQ(table.TotalSize(), t.size);
        ASSERT_EQ(table.Bytes().size(), t.size);
        EXPECT_EQ(table.VolumeSize(), 200u);
        EXPECT_EQ(table.PlexCount(), t.plexes.size());
        const std::array<uint8_t, 16> id = TextBytes("0A0B0C0D-0E0F-1011-1213-141516171819");
        // Read from the raw bytes at offset 16, which pins both the place of the GUID and its
        // big-endian field order.
        EXPECT_TRUE(std::equal(id.begin(), id.end(), table.Bytes().begin() + 16));
        const std::vector<size_t> plexes = table.PlexOffsets();
        ASSERT_EQ(plexes.size(), t.plexes.size());
        // Counts members over all plexes, so a lost or doubled extent shows up even if each plex
        // looks right by itself.
        size_t seen = 0;
        for (size_t p = 0; p < plexes.size(); ++p) {
            EXPECT_EQ(table.GetPlex(plexes[p]), t.plexes[p]) << "plex " << p;
            for (uint32_t m = 0; m < t.plexes[p].memberCount; ++m, ++seen) {
                const auto member =
                    table.GetMember(CompositeVolumeTable::MemberOffset(plexes[p], m));
                EXPECT_EQ(member.column, t.columns[p][m]);
                EXPECT_EQ(member.usable, t.usable[p][m]);
                // A key left in a missing member would matter, since CreateMapper searches by
                // match key when it is not 0.
                if (member.diskId == CompositeVolumeTable::kMissingDisk) {
                    EXPECT_EQ(member.matchKey, 0u);
                }
            }
        }
        // In the RAID-5 case, for example, one plex of three members makes 3.
        EXPECT_EQ(seen, t.extents.size());  // each extent exactly once
    }
}

// Members in order of volume offset (equal offsets keep the extent map's order), each with its
// range, the match key of its older disk, and none for the missing one.
TEST_F(CompositeTableTest, MembersCarryTheirDiskRangeAndMatchKey) {
    const uint32_t a = NumberedDisk(1);
    const uint32_t b = NumberedDisk(2);
    // Replaces the keyless older disk that NumberedDisk registered for b, so one member has a key
    // and the other has 0.
    olderDisks.push_back(
        std::make_unique<OlderWithKey>(b, std::make_unique<Testing::MemoryDisk>(64), 0xABCDEF));
    easy.disks[b] = olderDisks.back().get();
    // The volume offsets are 70, 0 and 0, so the expected order is extent 1, extent 2, extent 0.
    // The last extent names the known disk a, but its final argument 5 marks it missing, and the
    // table must then hold the missing-disk id.
    LdmLocation location({{0, Extent(b, 500, 30, 70)},
                          {1, Extent(a, 10, 70, 0)},
                          {2, Extent(a, 0, 5, 0, 0, 0, 0, 5)}});
    location.SetLayout(LdmVolType::kSpanned);
    const CompositeVolumeTable table = Old::BuildCompositeTable(location, easy);
    const size_t plex = table.PlexOffsets().at(0);
    using Member = CompositeVolumeTable::Member;
    // Disk a has match key 0, so this member can later be found by its serial id alone.
    EXPECT_EQ(table.GetMember(CompositeVolumeTable::MemberOffset(plex, 0)),
              (Member{0, a, 0, 10, 70, 1}));
    EXPECT_EQ(table.GetMember(CompositeVolumeTable::MemberOffset(plex, 1)),
              (Member{0, CompositeVolumeTable::kMissingDisk, 0, 0, 5, 0}));
    EXPECT_EQ(table.GetMember(CompositeVolumeTable::MemberOffset(plex, 2)),
              (Member{0, b, 0xABCDEF, 500, 30, 1}));
}

TEST_F(CompositeTableTest, StripeSizeBeyond32BitsIsRefused) {
    const uint32_t a = NumberedDisk(1);
    LdmLocation location({{0, Extent(a, 0, 8, 0, 0, 0)}, {1, Extent(a, 8, 8, 0, 0, 1)}});
    location.SetLayout(LdmVolType::kStriped);
    // The smallest value that does not fit 32 bits. The plex header has a 64-bit field for it, so
    // the refusal comes from the builder and not from the record.
    location.SetStripeSize(uint64_t{1} << 32);
    Testing::TraceLog log(1);
    EXPECT_EQ(Testing::ThrownCode([&] { (void)Old::BuildCompositeTable(location, easy); }),
              Codes::kVarDoesNotFit);
    // The refusal leaves exactly one log line besides the error.
    EXPECT_EQ(BridgeLines(log).size(), 1u);
}

// The mapper of a table: member disks found by match key (the table's disk id is stale) or serial
// id and written back, a missing member left out; a mirror and a spanned volume read their data.
TEST_F(CompositeTableTest, MapperReadsThroughTheMembers) {
    // Every byte of a sector holds the fill value plus the sector number, so a byte read back
    // tells both the disk and the sector it came from. Sector 26 of disk 801 reads 0x10 + 26.
    auto disk = [&](uint32_t serial, uint64_t key, uint8_t fill) {
        auto memory = std::make_unique<Testing::MemoryDisk>(256);
        for (size_t i = 0; i < memory->Bytes().size(); ++i)
            memory->Bytes()[i] = static_cast<uint8_t>(fill + i / 512);
        return Older(serial, std::move(memory), key);
    };
    disk(801, 0x5151, 0x10);
    disk(802, 0, 0x80);

    // A mirror whose first member names a stale disk id but the right match key.
    CompositeVolumeTable mirror(2, 3);
    // The header and both plex headers have to be in place before CreateMapper can walk the table,
    // because the constructor filled in just the size word.
    mirror.SetHeader(16, 2, Common::Guid{});
    mirror.PutPlex(32, {1, 0, 2, 1, 128});
    // No disk is registered under 999, so just the key 0x5151 can lead to disk 801. The next
    // member has key 0 and must be found by its serial id 802.
    mirror.PutMember(CompositeVolumeTable::MemberOffset(32, 0), {0, 999, 0x5151, 20, 8, 1});
    mirror.PutMember(CompositeVolumeTable::MemberOffset(32, 1), {0, 802, 0, 40, 8, 1});
    // One past the last member of the first plex is where the next plex header begins: 32 + 24 + 2
    // * 36 = 128.
    const size_t second = CompositeVolumeTable::MemberOffset(32, 2);
    mirror.PutPlex(second, {1, 0, 1, 1, 128});
    // The missing member spans 16 sectors, the same as the 8 + 8 of the first plex.
    mirror.PutMember(CompositeVolumeTable::MemberOffset(second, 0),
                     {0, CompositeVolumeTable::kMissingDisk, 0, 0, 16, 0});
    DM::DeviceMapperPtr mapper = Old::CompositeVolumeFactory::CreateMapper(mirror, easy);
    ASSERT_TRUE(mapper);
    // CreateMapper changes the table it is given: the stale 999 has been replaced by the serial id
    // of the disk that the key found.
    EXPECT_EQ(mirror.GetMember(CompositeVolumeTable::MemberOffset(32, 0)).diskId, 801u);
    // Three members, but just the two whose disks were found are listed; the missing one still
    // gives its plex, as the count of two plexes below shows.
    EXPECT_EQ(mapper->GetMemberDisks().size(), 2u);
    EXPECT_EQ(mapper->GetMemberDisks().count(CompositeVolumeTable::kMissingDisk), 0u);
    ASSERT_EQ(mapper->GetPlextor().GetPlexes().size(), 2u);
    // A cast to a reference throws if the plex is of another type, so the checks below cannot run
    // on the wrong object.
    const auto& plex =
        dynamic_cast<const DM::SimplePlex&>(*mapper->GetPlextor().GetPlexes().begin()->second);
    ASSERT_EQ(plex.GetExtents().size(), 2u);
    EXPECT_EQ(plex.GetExtents()[0].diskId, 801u);
    EXPECT_EQ(plex.GetExtents()[0].start, 20u);
    EXPECT_EQ(plex.GetExtents()[1].diskId, 802u);
    EXPECT_EQ(plex.GetExtents()[1].start, 40u);
    // Volume sectors 0-7 lie on 801 from 20, 8-15 on 802 from 40.
    std::vector<uint8_t> buffer(16 * 512);
    // Reads four sectors from volume sector 6, across the border at 8: sectors 6 and 7 are 26 and
    // 27 on disk 801, sectors 8 and 9 are 40 and 41 on disk 802. The read succeeds although the
    // second plex has no disk.
    ASSERT_TRUE(mapper->GetPlextor().GetIO().Io(SimpleDisk::kRead, 6, buffer.data(), 4).IsEmpty());
    EXPECT_EQ(buffer[0], 0x10 + 26);
    EXPECT_EQ(buffer[512], 0x10 + 27);
    EXPECT_EQ(buffer[2 * 512], 0x80 + 40);
    EXPECT_EQ(buffer[3 * 512], 0x80 + 41);
}

// The table of a RAID-5 volume gives a mapper of one parity plex with a sub-disk per column over
// the member disks.
TEST_F(CompositeTableTest, Raid5TableGivesOneParityPlexOfThreeColumns) {
    // These disks exist in the older layer alone; building a table and a mapper needs no model
    // disks.
    for (uint32_t serial : {901u, 902u, 903u})
        Older(serial, std::make_unique<Testing::MemoryDisk>(512));
    // Column 1 is listed first, so the checks at the end show that members are ordered by column
    // and not by extent index.
    LdmLocation location({{0, Extent(902, 0, 128, 0, 0, 1)},
                          {1, Extent(901, 0, 128, 0, 0, 0)},
                          {2, Extent(903, 0, 128, 0, 0, 2)}});
    location.SetLayout(LdmVolType::kRaid5);
    // Three columns of 128 sectors hold two columns of data, 2 * 128 = 256, and one column's worth
    // of parity.
    location.SetSize(256);
    location.SetStripeSize(64);
    CompositeVolumeTable table = Old::BuildCompositeTable(location, easy);
    DM::DeviceMapperPtr mapper = Old::CompositeVolumeFactory::CreateMapper(table, easy);
    EXPECT_EQ(mapper->GetMemberDisks().size(), 3u);
    ASSERT_EQ(mapper->GetPlextor().GetPlexes().size(), 1u);
    const auto& plex =
        dynamic_cast<const DM::SimplePlex&>(*mapper->GetPlextor().GetPlexes().begin()->second);
    EXPECT_EQ(plex.GetSubDisks().size(), 3u);
    ASSERT_EQ(plex.GetExtents().size(), 3u);
    // Serial ids 901 to 903 belong to columns 0 to 2, so 901 + column fails if two members are
    // swapped.
    for (uint32_t column = 0; column < 3; ++column) {
        EXPECT_EQ(plex.GetExtents()[column].subDisk, column);
        EXPECT_EQ(plex.GetExtents()[column].diskId, 901 + column);
    }
    EXPECT_NE(plex.GetIO(), nullptr);
}

// A single piece that does not lie within its disk, or names a disk the older layer does not
// know, is refused before a handler is made.
TEST_F(EasyVolumeTest, PiecesOutsideTheirDiskAreRefused) {
    // Its sectors are 0 to 999.
    Older(5, std::make_unique<Testing::MemoryDisk>(1000));
    const Common::Guid guid = GuidOf("01234567-89AB-CDEF-0011-223344556677");
    struct Case {
        Old::EasyVolumePiece piece;
        uint32_t code;
    };
    // The first piece would end at 1010 and the second starts just past the end. The third would
    // wrap to 0 if start and length were added, so it shows that the check does not rely on that
    // sum. The fourth is empty, and the last names a disk that is not registered.
    const std::vector<Case> cases = {
        {{5, 0, 990, 20}, Codes::kBeyondWindow},
        {{5, 0, 1000, 1}, Codes::kBeyondWindow},
        {{5, 0, 1, ~uint64_t{0}}, Codes::kBeyondWindow},
        {{5, 0, 10, 0}, Codes::kBeyondWindow},
        {{6, 0, 0, 10}, Codes::kNoDisk},
    };
    for (const Case& c : cases) {
        // A new log for each case, so the single line counted below belongs to that case.
        Testing::TraceLog log(1);
        EXPECT_EQ(
            Testing::ThrownCode([&] { Old::AttachEasyVolume(easy, guid, 1, &c.piece, nullptr); }),
            c.code);
        EXPECT_EQ(BridgeLines(log).size(), 1u);
    }
    // The checks run before new_vol_handler, so five refusals leave no handler behind.
    EXPECT_TRUE(easy.handlers.empty());
    // The last sector itself is fine, and its 64-bit first sector passes unchanged.
    const Old::EasyVolumePiece last{5, 0, 999, 1};
    Old::AttachEasyVolume(easy, guid, 1, &last, nullptr);
    ASSERT_EQ(easy.holders.size(), 1u);
    EXPECT_EQ(easy.holders[0].handler->range, (std::pair<uint64_t, uint64_t>{999, 1}));
    // No piece: nothing at all.
    Old::AttachEasyVolume(easy, guid, 0, nullptr, nullptr);
    // Still the one handler of the accepted piece: a count of 0 returns before the null pointers
    // are read.
    EXPECT_EQ(easy.handlers.size(), 1u);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk
