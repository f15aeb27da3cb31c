// Every member of the arrays mdadm made in the Linux guest (tests/fixtures/md-superblocks), read
// by the four candidate factories, against what `mdadm --examine` says of the same partition:
// version, array UUID, level, layout, chunk size, RAID disks, component size, role and data
// offset; the stored checksums verify, and a record stored back unchanged is the same bytes.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <map>
#include <string>

#include "common/util/little_endian.h"
#include "fdisk/ver2/md/md_discovery.h"
#include "fdisk/ver2/md/md_super_io.h"
#include "fdisk/ver2/md/testing/md_member_images.h"
#include "tests/support/sandbox.h"
#include "tests/support/tools.h"

namespace Fdisk::MD {
namespace {
namespace CORVALEN_UNIT {

using Testing::Examine;

std::string UuidText(const MDSuperWrapper& sb, bool is90) {
    const MDUuid uuid = sb.ArrayUuid();
    std::string text;
    char part[16];
    for (int i = 0; i < 4; ++i) {
        if (is90) {
            // mdadm prints the 0.90 words as numbers.
            std::snprintf(part, sizeof part, "%08x", little_endian::GetLe32(uuid.data() + 4 * i));
        } else {
            std::snprintf(part, sizeof part, "%02x%02x%02x%02x", uuid[4 * i], uuid[4 * i + 1],
                          uuid[4 * i + 2], uuid[4 * i + 3]);
        }
        text += (i ? ":" : "") + std::string(part);
    }
    return text;
}

uint64_t Number(const std::string& text) {
    return std::stoull(text);
}

uint32_t LevelOf(const std::string& text) {
    if (text == "linear")
        return 0xFFFFFFFF;
    return static_cast<uint32_t>(std::stoul(text.substr(4)));  // "raidN"
}

uint32_t LayoutOf(const std::string& text) {
    static const std::map<std::string, uint32_t> layouts = {{"left-asymmetric", 0},
                                                            {"right-asymmetric", 1},
                                                            {"left-symmetric", 2},
                                                            {"right-symmetric", 3}};
    return layouts.at(text);
}

// The member's place: "Active device N" or a number in the "this" line; spares have none.
uint32_t RoleOf(const Examine& e) {
    if (e.count("Device Role")) {
        const std::string role = e.at("Device Role");
        if (role.rfind("Active device ", 0) == 0)
            return static_cast<uint32_t>(std::stoul(role.substr(14)));
        return MDSuperWrapper::kNoSlot;
    }
    unsigned number, major, minor, slot;
    EXPECT_EQ(std::sscanf(e.at("this").c_str(), "%u %u %u %u", &number, &major, &minor, &slot), 4);
    return slot;
}

TEST(MdExamine, EveryFixtureMemberReadsAsMdadmSays) {
    CORVALEN_REQUIRE_TOOL("mdadm");
    TestSupport::Sandbox dir;
    for (const Testing::FixtureMember& fm : Testing::FixtureMembers()) {
        SCOPED_TRACE(fm.name);
        auto disk = Testing::MemberPartition(fm.name);
        const std::string partition = dir.File(fm.name + ".part");
        Testing::WriteBytes(partition, disk->Bytes().data(), disk->Bytes().size());
        const std::string text = Testing::RunExamine(partition);
        ASSERT_FALSE(text.empty());
        const Examine e = Testing::ParseExamine(text);

        MDCandidate candidate{1, 1, Testing::kPartitionStart, disk->GetLastSector() + 1,
                              disk.get()};
        int found = -1;
        std::vector<MDMember> tries;
        for (const MDCandidateDiskFactory* factory : CandidateFactories())
            tries.push_back(factory->Create(candidate));
        for (size_t i = 0; i < tries.size() && found < 0; ++i) {
            if (ReadSuperblock(tries[i]))
                found = static_cast<int>(i);
        }
        ASSERT_GE(found, 0);
        const char* versions[] = {"0.90.00", "1.0", "1.1", "1.2"};
        EXPECT_EQ(e.at("Version"), versions[found]);
        const MDMember& m = tries[size_t(found)];
        const MDSuperWrapper& sb = m.GetSuperblock();
        const bool is90 = found == 0;

        EXPECT_EQ(UuidText(sb, is90), e.at(is90 ? "UUID" : "Array UUID").substr(0, 35));
        EXPECT_EQ(sb.Level(), LevelOf(e.at("Raid Level")));
        if (e.count("Layout")) {
            EXPECT_EQ(sb.Layout(), LayoutOf(e.at("Layout")));
        }
        // RAID 1 has no chunks; linear arrays call theirs rounding.
        const std::string chunk = e.count("Chunk Size") ? e.at("Chunk Size")
                                  : e.count("Rounding") ? e.at("Rounding")
                                                        : "0";
        EXPECT_EQ(sb.ChunkSize(), Number(chunk) * 1024);
        EXPECT_EQ(sb.RaidDisks(), Number(e.at("Raid Devices")));
        if (is90) {
            EXPECT_EQ(sb.ComponentSize(),
                      e.count("Used Dev Size") ? Number(e.at("Used Dev Size")) * 2 : 0);
        } else {
            // What md uses of each member: the used size where the record keeps one, else the
            // whole data area (linear and RAID 0 keep none).
            const uint64_t used = e.count("Used Dev Size") ? Number(e.at("Used Dev Size")) : 0;
            EXPECT_EQ(sb.ComponentSize(), used != 0 ? used : Number(e.at("Avail Dev Size")));
        }
        EXPECT_EQ(sb.RaidSlot(), RoleOf(e));
        EXPECT_EQ(sb.DataOffset(), e.count("Data Offset") ? Number(e.at("Data Offset")) : 0);

        // The checksum mdadm calls correct is the one stored, and stored again unchanged the
        // record is the same 4096 bytes.
        const std::string checksum = e.at("Checksum");
        EXPECT_NE(checksum.find("- correct"), std::string::npos);
        std::array<uint8_t, kAreaBytes> read{}, stored{};
        ASSERT_TRUE(ReadSuperblockArea(m.GetPosition(), *disk, read.data()).IsEmpty());
        EXPECT_EQ(sb.Store(stored.data()), std::stoul(checksum, nullptr, 16));
        EXPECT_EQ(read, stored);
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk::MD
