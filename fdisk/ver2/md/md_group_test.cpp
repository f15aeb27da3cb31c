// Discovery over the MBR driver's portions of real images: the guest's members group into
// mdadm's arrays; arrays made here over sfdisk's 0xFD partitions are what mdadm --examine reads
// back; a sub-disk error message marks the failing member faulty in every superblock; records
// stored back unchanged are byte-identical.
//
// With CORVALEN_MD_WRITTEN_DIR set, the images the creation test writes are kept there for
// tests/fixtures/md-superblocks/check-written.sh, which assembles them in the Linux guest.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include "common/util/little_endian.h"
#include "fdisk/ver2/dm/message.h"
#include "fdisk/ver2/dm/testing/md_fixtures.h"
#include "fdisk/ver2/locations.h"
#include "fdisk/ver2/mbr/testing/mbr_model.h"
#include "fdisk/ver2/md/error.h"
#include "fdisk/ver2/md/md_discovery.h"
#include "fdisk/ver2/md/testing/md_member_images.h"
#include "fdisk/ver2/scheme_driver_makers.h"
#include "fdisk/ver2/testing/thrown_code.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace Fdisk::MD {
namespace {
namespace CORVALEN_UNIT {

using Fdisk::Testing::ThrownCode;

class MdGroup : public Mbr::Testing::MbrModelTest {
public:
    void SetUp() override {
        MbrModelTest::SetUp();
        CORVALEN_REQUIRE_TOOL("sfdisk");
    }
    // Discovery runs over the MBR driver's partitions: the MD driver passes them through here.
    void InstallDrivers() override {
        PSDriverMakers makers = SchemeDriverMakers();
        makers.md = nullptr;
        Fdisk::Testing::AddPassThroughDrivers(makers);
        SetDriverMakers(std::move(makers));
    }

    // A disk over a copy of a fixture member image; names[disk id] is the member's name.
    uint32_t AddFixtureDisk(const std::string& name) {
        const std::vector<uint8_t> image = Testing::MemberImage(name);
        const uint32_t id = AddImageDisk(name + ".img", image.size() / 512);
        Testing::WriteBytes(images.at(id), image.data(), image.size());
        names[id] = name;
        return id;
    }
    // Disks of 8192 sectors with one 0xFD partition from sector 2048 each, read; their
    // candidates.
    CandidateMap NewMembers(const std::string& name, uint32_t count, std::vector<uint32_t>& disks) {
        for (uint32_t i = 0; i < count; ++i)
            disks.push_back(AddDosDisk(name + "-" + std::to_string(i) + ".img",
                                       "start=2048, type=fd\\n", 8192));
        Refresh();
        CandidateMap candidates;
        for (const auto& [id, candidate] : CollectCandidates(Manager().GetHeadLayer())) {
            if (std::find(disks.begin(), disks.end(), candidate.diskId) != disks.end())
                candidates.emplace(id, candidate);
        }
        return candidates;
    }
    // The member partition of a disk's image, as a file mdadm can examine.
    Testing::Examine ExaminePartition(uint32_t diskId) {
        const std::string part = dir.File("examine.part");
        EXPECT_EQ(TestSupport::Shell("dd if='" + images.at(diskId) + "' of='" + part +
                                     "' bs=512 skip=2048 status=none"),
                  0);
        const std::string text = Testing::RunExamine(part);
        EXPECT_FALSE(text.empty());
        return Testing::ParseExamine(text);
    }
    MDArrayList GroupAll() {
        Refresh();
        MDArrayList list;
        Group(list, CollectCandidates(Manager().GetHeadLayer()));
        return list;
    }

    std::map<uint32_t, std::string> names;
};

TEST_F(MdGroup, FixturesGroupIntoMdadmsArrays) {
    CORVALEN_REQUIRE_TOOL("mdadm");
    std::map<std::string, std::set<std::string>> expected;  // array to member names
    // Every member of an array is added in turn, arrays interleaved, so that grouping by
    // identity (not by order) is what puts them together.
    const std::vector<Testing::FixtureMember> members = Testing::FixtureMembers();
    for (size_t i = 0; i < members.size(); ++i) {
        const Testing::FixtureMember& m = members[(i * 7) % members.size()];
        AddFixtureDisk(m.name);
        expected[m.array].insert(m.name);
    }
    ASSERT_EQ(names.size(), members.size());
    const MDArrayList list = GroupAll();
    ASSERT_EQ(list.GetCandidates().size(), members.size());
    ASSERT_EQ(list.GetArrays().size(), expected.size());

    uint32_t lastFirst = 0;
    std::set<std::string> seen;
    for (const auto& array : list.GetArrays()) {
        const std::vector<MDMember>& ms = array->GetMembers();
        ASSERT_FALSE(ms.empty());
        const std::string first = names.at(ms.front().GetCandidate().diskId);
        const std::string arrayName = first.substr(0, first.rfind('-'));
        SCOPED_TRACE(arrayName);
        EXPECT_TRUE(seen.insert(arrayName).second);
        // Arrays by the portion id of their first member, members by portion id.
        EXPECT_GT(ms.front().GetCandidate().portionId, lastFirst);
        lastFirst = ms.front().GetCandidate().portionId;
        std::set<std::string> got;
        uint32_t lastPortion = 0;
        for (const MDMember& m : ms) {
            EXPECT_GT(m.GetCandidate().portionId, lastPortion);
            lastPortion = m.GetCandidate().portionId;
            got.insert(names.at(m.GetCandidate().diskId));
            EXPECT_EQ(m.GetCandidate().first, Testing::kPartitionStart);
            // mdadm's UUID of this member is the array's.
            const Testing::Examine e = ExaminePartition(m.GetCandidate().diskId);
            const std::string uuid = e.count("Array UUID") ? e.at("Array UUID") : e.at("UUID");
            const MDUuid ours = array->ArrayUuid();
            char text[64];
            if (e.count("Array UUID"))
                std::snprintf(text, sizeof text,
                              "%02x%02x%02x%02x:%02x%02x%02x%02x:%02x%02x%02x%02x:%02x%02x%02x%02x",
                              ours[0], ours[1], ours[2], ours[3], ours[4], ours[5], ours[6],
                              ours[7], ours[8], ours[9], ours[10], ours[11], ours[12], ours[13],
                              ours[14], ours[15]);
            else
                std::snprintf(text, sizeof text, "%08x:%08x:%08x:%08x",
                              little_endian::GetLe32(ours.data()),
                              little_endian::GetLe32(ours.data() + 4),
                              little_endian::GetLe32(ours.data() + 8),
                              little_endian::GetLe32(ours.data() + 12));
            EXPECT_EQ(uuid.substr(0, 35), text);
        }
        EXPECT_EQ(got, expected[arrayName]);
    }
    EXPECT_EQ(seen.size(), expected.size());
}

// Portions 1 and 3 in one array, 2 and 4 in another; a lone member is an array of its own; a
// partition of another type is no candidate.
TEST_F(MdGroup, InterleavedArraysAndALoneMember) {
    const uint32_t a0 = AddFixtureDisk("v12-raid1-bitmap-0");
    const uint32_t b0 = AddFixtureDisk("v10-raid0-0");
    const uint32_t a1 = AddFixtureDisk("v12-raid1-bitmap-1");
    const uint32_t b1 = AddFixtureDisk("v10-raid0-1");
    const uint32_t lone = AddFixtureDisk("v090-linear-1");
    const uint32_t other = AddDosDisk("other.img", "start=2048, type=83\\n", 8192);
    const MDArrayList list = GroupAll();
    EXPECT_EQ(list.GetCandidates().size(), 5u);
    ASSERT_EQ(list.GetArrays().size(), 3u);
    auto disksOf = [](const MDArrayRecord& a) {
        std::vector<uint32_t> disks;
        for (const MDMember& m : a.GetMembers())
            disks.push_back(m.GetCandidate().diskId);
        return disks;
    };
    EXPECT_EQ(disksOf(*list.GetArrays()[0]), (std::vector<uint32_t>{a0, a1}));
    EXPECT_EQ(disksOf(*list.GetArrays()[1]), (std::vector<uint32_t>{b0, b1}));
    EXPECT_EQ(disksOf(*list.GetArrays()[2]), (std::vector<uint32_t>{lone}));
    for (const auto& [id, c] : list.GetCandidates())
        EXPECT_NE(c.diskId, other);
}

// The build hands the arrays to the strategy one by one, each member between its array's begin
// and end; the records stay alive for whoever kept them after the build.
TEST_F(MdGroup, BuildRunsTheStrategyArrayByArray) {
    class Recorder : public ProcessStrategy {
    public:
        void BeginArray(const std::shared_ptr<MDArrayRecord>& array) override {
            log += "begin ";
            kept.push_back(array);
        }
        void AddMember(const MDMember& member) override {
            log += std::to_string(member.GetCandidate().diskId) + " ";
        }
        void EndArray(const std::shared_ptr<MDArrayRecord>& array) override {
            log += array == kept.back() ? "end " : "other ";
        }
        std::string log;
        std::vector<std::shared_ptr<MDArrayRecord>> kept;
    };
    const uint32_t a0 = AddFixtureDisk("v11-raid4-0");
    const uint32_t b0 = AddFixtureDisk("v12-linear-0");
    const uint32_t a1 = AddFixtureDisk("v11-raid4-1");
    const uint32_t b1 = AddFixtureDisk("v12-linear-1");
    Refresh();
    Recorder recorder;
    RunBuild(Manager().GetHeadLayer(), recorder);
    const std::string expected = "begin " + std::to_string(a0) + " " + std::to_string(a1) +
                                 " end begin " + std::to_string(b0) + " " + std::to_string(b1) +
                                 " end ";
    EXPECT_EQ(recorder.log, expected);
    ASSERT_EQ(recorder.kept.size(), 2u);
    EXPECT_EQ(recorder.kept[0].use_count(), 1);
    EXPECT_EQ(recorder.kept[1]->GetMembers().size(), 2u);
    EXPECT_EQ(recorder.kept[1]->Level(), 0xFFFFFFFFu);
}

// A request for each member of the sfdisk images: number and slot i.
MDCreateRequest Request(uint32_t level, uint32_t layout, const CandidateMap& candidates) {
    MDCreateRequest r;
    r.major = 0;
    r.minor = 90;
    r.level = level;
    r.layout = layout;
    r.chunk = 64 * 1024;
    r.uuid = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef,
              0x10, 0x32, 0x54, 0x76, 0x98, 0xba, 0xdc, 0xfe};
    uint32_t i = 0;
    for (const auto& [id, c] : candidates)
        r.disks.push_back({c, i, i}), ++i;
    r.raidDisks = i;
    return r;
}

TEST_F(MdGroup, CreatedArraysAreWhatMdadmReads) {
    CORVALEN_REQUIRE_TOOL("mdadm");
    struct Case {
        const char* name;
        uint32_t level;
        uint32_t layout;
        uint32_t members;
        const char* levelText;
    };
    const Case cases[] = {{"created-raid1", 1, 0, 2, "raid1"}, {"created-raid5", 5, 2, 3, "raid5"}};
    const char* keep = std::getenv("CORVALEN_MD_WRITTEN_DIR");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> disks;
        const CandidateMap candidates = NewMembers(c.name, c.members, disks);
        ASSERT_EQ(candidates.size(), c.members);
        MDArrayList list;
        const auto array = list.CreateArray(Request(c.level, c.layout, candidates));
        ASSERT_EQ(array->GetMembers().size(), c.members);
        ASSERT_TRUE(list.ProcessMessages().IsEmpty());
        for (uint32_t i = 0; i < c.members; ++i) {
            SCOPED_TRACE(i);
            const Testing::Examine e = ExaminePartition(disks[i]);
            EXPECT_NE(e.at("Checksum").find("- correct"), std::string::npos) << e.at("Checksum");
            EXPECT_EQ(e.at("UUID").substr(0, 35), "67452301:efcdab89:76543210:fedcba98");
            EXPECT_EQ(e.at("Raid Level"), c.levelText);
            EXPECT_EQ(e.at("Raid Devices"), std::to_string(c.members));
            EXPECT_EQ(e.at("Total Devices"), std::to_string(c.members));
            // 4 MiB less the first MiB: 6144 sectors, the superblock 64 KiB below the end.
            EXPECT_EQ(e.at("Used Dev Size").substr(0, 4), "3008");
            unsigned number, major, minor, slot;
            ASSERT_EQ(
                std::sscanf(e.at("this").c_str(), "%u %u %u %u", &number, &major, &minor, &slot),
                4);
            EXPECT_EQ(number, i);
            EXPECT_EQ(slot, i);
            // Every record lists every member as active and in sync.
            for (uint32_t k = 0; k < c.members; ++k) {
                ASSERT_EQ(e.count("row " + std::to_string(k)), 1u) << k;
                EXPECT_NE(e.at("row " + std::to_string(k)).find("active sync"), std::string::npos)
                    << e.at("row " + std::to_string(k));
            }
            if (c.level == 5) {
                EXPECT_EQ(e.at("Layout"), "left-symmetric");
            }
        }
        // The records read back as one array.
        MDArrayList read;
        Group(read, candidates);
        ASSERT_EQ(read.GetArrays().size(), 1u);
        EXPECT_EQ(read.GetArrays()[0]->GetMembers().size(), c.members);
        EXPECT_EQ(read.GetArrays()[0]->ArrayUuid(), array->ArrayUuid());
        if (keep != nullptr) {
            for (uint32_t i = 0; i < c.members; ++i)
                ASSERT_EQ(TestSupport::Shell("cp '" + images.at(disks[i]) + "' '" + keep + "/" +
                                             c.name + "-" + std::to_string(i) + ".img'"),
                          0);
        }
    }
}

// Arrays of the 1.x versions as mdadm reads them: each record at its version's place, the data
// at their offset, every member in its role, the same UUID, and the records read back as one array.
TEST_F(MdGroup, Created1xArraysAreWhatMdadmReads) {
    CORVALEN_REQUIRE_TOOL("mdadm");
    struct Case {
        const char* name;
        uint32_t minor;
        uint32_t level;
        uint32_t layout;
        uint32_t members;
        const char* levelText;
        const char* superOffset;  // of the 6144-sector partitions
        const char* dataOffset;
        const char* availSize;
        const char* arraySize;
    };
    const Case cases[] = {
        // 1.2: the record 4 KiB in, the data from 1 MiB: 4096 sectors each.
        {"created12-raid1", 2, 1, 0, 2, "raid1", "8 sectors", "2048 sectors", "4096 sectors",
         "2048 KiB"},
        // 1.0: the record at (6144 - 16) & ~7 = 6128, the data from the start below it, used
        // cut to 64 KiB: 6016 sectors, two of them data.
        {"created10-raid5", 0, 5, 2, 3, "raid5", "6128 sectors", "(none)", "6128 sectors",
         "6016 KiB"},
        // 1.1: the record at the start; RAID 0 takes both data areas whole (mdadm prints no
        // array size for it).
        {"created11-raid0", 1, 0, 0, 2, "raid0", "0 sectors", "2048 sectors", "4096 sectors",
         "(none)"},
    };
    const char* keep = std::getenv("CORVALEN_MD_WRITTEN_DIR");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> disks;
        const CandidateMap candidates = NewMembers(c.name, c.members, disks);
        ASSERT_EQ(candidates.size(), c.members);
        MDCreateRequest request = Request(c.level, c.layout, candidates);
        request.major = 1;
        request.minor = c.minor;
        MDArrayList list;
        const auto array = list.CreateArray(request);
        ASSERT_EQ(array->GetMembers().size(), c.members);
        ASSERT_TRUE(list.ProcessMessages().IsEmpty());
        if (keep != nullptr) {
            for (uint32_t i = 0; i < c.members; ++i)
                ASSERT_EQ(TestSupport::Shell("cp '" + images.at(disks[i]) + "' '" + keep + "/" +
                                             c.name + "-" + std::to_string(i) + ".img'"),
                          0);
        }
        const std::string state(c.members, 'A');
        for (uint32_t i = 0; i < c.members; ++i) {
            SCOPED_TRACE(i);
            const Testing::Examine examine = ExaminePartition(disks[i]);
            const auto e = [&](const char* key) {
                const auto found = examine.find(key);
                return found != examine.end() ? found->second : std::string("(none)");
            };
            EXPECT_EQ(e("Version"), std::string("1.") + std::to_string(c.minor));
            EXPECT_NE(e("Checksum").find("- correct"), std::string::npos) << e("Checksum");
            EXPECT_EQ(e("Array UUID"), "01234567:89abcdef:10325476:98badcfe");
            EXPECT_EQ(e("Raid Level"), c.levelText);
            EXPECT_EQ(e("Raid Devices"), std::to_string(c.members));
            EXPECT_EQ(e("Super Offset"), c.superOffset);
            EXPECT_EQ(e("Data Offset"), c.dataOffset);
            EXPECT_EQ(e("Avail Dev Size").substr(0, std::string(c.availSize).size()), c.availSize);
            EXPECT_EQ(e("Array Size").substr(0, std::string(c.arraySize).size()), c.arraySize);
            EXPECT_EQ(e("Device Role"), "Active device " + std::to_string(i));
            EXPECT_EQ(e("Array State").substr(0, c.members), state) << e("Array State");
            if (c.level == 5) {
                EXPECT_EQ(e("Layout"), "left-symmetric");
                EXPECT_EQ(e("Chunk Size"), "64K");
            }
        }
        // The records read back as one array, each member in its slot.
        MDArrayList read;
        Group(read, candidates);
        ASSERT_EQ(read.GetArrays().size(), 1u);
        const auto& again = *read.GetArrays()[0];
        ASSERT_EQ(again.GetMembers().size(), c.members);
        EXPECT_EQ(again.ArrayUuid(), array->ArrayUuid());
        EXPECT_EQ(again.Level(), c.level);
        for (uint32_t i = 0; i < c.members; ++i)
            EXPECT_EQ(again.GetMembers()[i].GetSuperblock().RaidSlot(), i);
    }
}

TEST_F(MdGroup, CreationRequestsThatCannotBeMade) {
    const uint32_t small = AddDosDisk("small.img", "start=2048, size=200, type=fd\\n", 8192);
    const uint32_t big = AddDosDisk("big.img", "start=2048, type=fd\\n", 8192);
    Refresh();
    const CandidateMap candidates = CollectCandidates(Manager().GetHeadLayer());
    ASSERT_EQ(candidates.size(), 2u);
    const std::vector<uint8_t> before = Fdisk::Testing::ReadFile(images.at(big));
    MDCandidate smallOne, bigOne;
    for (const auto& [id, c] : candidates)
        (c.diskId == small ? smallOne : bigOne) = c;
    auto with = [&](std::vector<MDDiskRequest> disks, uint32_t major, uint32_t minor) {
        MDCreateRequest r = Request(1, 0, {});
        r.major = major;
        r.minor = minor;
        r.raidDisks = 2;
        r.disks = std::move(disks);
        return r;
    };
    struct Case {
        const char* what;
        MDCreateRequest request;
        uint32_t code;
    };
    const Case cases[] = {
        {"version 1.3", with({{bigOne, 0, 0}}, 1, 3), Codes::kBadVersion},
        {"version 0.91", with({{bigOne, 0, 0}}, 0, 91), Codes::kBadVersion},
        {"disk number 384 of a 1.2 record", with({{bigOne, 384, 0}}, 1, 2),
         Codes::kBadCreateRequest},
        // 200 sectors hold no 1 MiB data offset.
        {"a 1.1 member too small for its data", with({{smallOne, 0, 0}}, 1, 1),
         Codes::kBadCreateRequest},
        {"a 1.0 member smaller than the first", with({{bigOne, 0, 0}, {smallOne, 1, 1}}, 1, 0),
         Codes::kBadCreateRequest},
        {"no members", with({}, 0, 90), Codes::kBadCreateRequest},
        {"disk number 27", with({{bigOne, 27, 0}}, 0, 90), Codes::kBadCreateRequest},
        {"two members under disk number 1", with({{bigOne, 1, 0}, {bigOne, 1, 1}}, 1, 2),
         Codes::kBadCreateRequest},
        // 200 sectors: the rule gives (200 & ~127) - 128 = 0, and a size of 0 KiB.
        {"a member too small for a size", with({{smallOne, 0, 0}}, 0, 90),
         Codes::kBadCreateRequest},
        {"a member smaller than the first", with({{bigOne, 0, 0}, {smallOne, 1, 1}}, 0, 90),
         Codes::kBadCreateRequest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MDArrayList list;
        EXPECT_EQ(ThrownCode([&] { (void)list.CreateArray(c.request); }), c.code);
        EXPECT_TRUE(list.GetArrays().empty());
    }
    EXPECT_EQ(Fdisk::Testing::ReadFile(images.at(big)), before);
}

// The message names the mapper's key of the failing member's disk, its portion id, and a range
// in the member's own sectors.
std::unique_ptr<DM::Message> ErrorOn(uint32_t portionId) {
    DM::Extent extent;
    extent.diskId = portionId;
    extent.start = 2048;
    extent.length = 128;
    return std::make_unique<DM::SubDiskErrorMessage>(extent, Error(1, 0x1003F1));
}

TEST_F(MdGroup, SubDiskErrorMarksTheMemberFaultyEverywhere) {
    CORVALEN_REQUIRE_TOOL("mdadm");
    // A 1.2 array whose members' device numbers are not their roles, and a 0.90 one.
    const std::vector<std::string> v12 = {"v12-raid5-replaced-0", "v12-raid5-replaced-1",
                                          "v12-raid5-replaced-2"};
    const std::vector<std::string> v090 = {"v090-raid5-0", "v090-raid5-1", "v090-raid5-2"};
    std::map<std::string, uint32_t> disk;
    for (const auto* list : {&v12, &v090}) {
        for (const std::string& name : *list)
            disk[name] = AddFixtureDisk(name);
    }
    MDArrayList list = GroupAll();
    ASSERT_EQ(list.GetArrays().size(), 2u);
    MDArrayRecord& a12 = *list.GetArrays()[0];
    MDArrayRecord& a090 = *list.GetArrays()[1];
    auto portionOf = [&](const MDArrayRecord& a, uint32_t diskId) {
        for (const MDMember& m : a.GetMembers()) {
            if (m.GetCandidate().diskId == diskId)
                return m.GetCandidate().portionId;
        }
        ADD_FAILURE() << "no member on disk " << diskId;
        return 0u;
    };
    // Member 0 of the 1.2 array has device number 4 and role 0; member 1 of the 0.90 one is
    // disk number 1.
    a12.Receive(*ErrorOn(portionOf(a12, disk.at(v12[0]))));
    a090.Receive(*ErrorOn(portionOf(a090, disk.at(v090[1]))));
    // A message naming no member of the array marks nothing there.
    ASSERT_TRUE(a12.HasMessage());
    ASSERT_TRUE(list.ProcessMessages().IsEmpty());
    EXPECT_FALSE(a12.HasMessage());

    for (const std::string& name : v12) {
        SCOPED_TRACE(name);
        const Testing::Examine e = ExaminePartition(disk.at(name));
        EXPECT_NE(e.at("Checksum").find("- correct"), std::string::npos) << e.at("Checksum");
        EXPECT_EQ(e.at("Array State").substr(0, 3), ".AA");
        // mdadm calls a member whose role entry is faulty a spare: it holds no place.
        if (name == v12[0]) {
            EXPECT_EQ(e.at("Device Role"), "spare");
        }
    }
    for (const std::string& name : v090) {
        SCOPED_TRACE(name);
        const Testing::Examine e = ExaminePartition(disk.at(name));
        EXPECT_NE(e.at("Checksum").find("- correct"), std::string::npos) << e.at("Checksum");
        EXPECT_EQ(e.at("Failed Devices"), "1");
        EXPECT_EQ(e.at("Working Devices"), "2");
        if (name == v090[1]) {
            EXPECT_NE(e.at("this").find("faulty removed"), std::string::npos) << e.at("this");
        }
    }
    // Processed again without a message, nothing more is marked.
    ASSERT_TRUE(list.ProcessMessages().IsEmpty());
    EXPECT_EQ(ExaminePartition(disk.at(v090[0])).at("Failed Devices"), "1");
}

TEST_F(MdGroup, UnchangedRecordsAreWrittenBackByteForByte) {
    for (const Testing::FixtureMember& m : Testing::FixtureMembers())
        AddFixtureDisk(m.name);
    MDArrayList list = GroupAll();
    ASSERT_FALSE(list.GetArrays().empty());
    // A message for a portion that is no member marks nothing.
    list.GetArrays()[0]->Receive(*ErrorOn(0xFFFF));
    ASSERT_TRUE(list.ProcessMessages().IsEmpty());
    for (const auto& [id, name] : names) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(Fdisk::Testing::ReadFile(images.at(id)) == Testing::MemberImage(name));
    }
}

// A failed write does not stop the others, and the first failure is the answer.
TEST_F(MdGroup, WriteErrorsAreReported) {
    const uint32_t a = AddFixtureDisk("v12-raid1-bitmap-0");
    const uint32_t b = AddFixtureDisk("v12-raid1-bitmap-1");
    MDArrayList list = GroupAll();
    ASSERT_EQ(list.GetArrays().size(), 1u);
    MDArrayRecord& array = *list.GetArrays()[0];
    ASSERT_EQ(array.GetMembers().size(), 2u);
    // Both members' records, marked faulty in memory, go to members that refuse writes.
    Fdisk::Testing::MemoryDisk refusing(6144);
    refusing.FailNext(SimpleDisk::kWrite, 0x1003F1);
    MDArrayRecord copy(array);
    MDArrayRecord broken(array.GetReference().Clone(), array.GetPosition().Clone());
    MDCandidate first = array.GetMembers()[0].GetCandidate();
    first.disk = &refusing;
    broken.AddMember(MDMember(array.GetMembers()[0].GetSuperblock().Clone(),
                              array.GetMembers()[0].GetPosition().Clone(), first));
    broken.AddMember(array.GetMembers()[1]);
    broken.Receive(*ErrorOn(array.GetMembers()[1].GetCandidate().portionId));
    const Error e = broken.ProcessMessages();
    EXPECT_EQ(e.GetCode(), 0x1003F1u);
    // The second member was written all the same.
    EXPECT_EQ(ExaminePartition(b).at("Array State").substr(0, 2), "A.");
    (void)a;
    (void)copy;
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk::MD
