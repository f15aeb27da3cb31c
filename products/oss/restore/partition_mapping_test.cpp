// Finding a snapshot partition again among the live ones: by its own identifier, or among its
// copies with the repaired partition and its disk as hints.
#include <gtest/gtest.h>

#include "products/oss/helpers/oss_text.h"
#include "products/oss/restore/partition_mapping.h"
#include "products/oss/restore/volume_name.h"
#include "products/oss/testing/fake_workspace.h"

namespace {
namespace CORVALEN_UNIT {

using oss_testing::computer_record;
using oss_testing::disk_record;
using oss_testing::part_record;

part_record Part(uint64_t start, uint32_t id, uint32_t source) {
    part_record p{start, 100, 1, 0, 0};
    p.id = id;
    p.sourceId = source;
    return p;
}

// The old partition 5 at 63; copies of it (source 5) on three disks.
computer_record ThreeCopies() {
    computer_record c;
    disk_record a{0x80, 1, {Part(63, 5, 0), Part(1000, 11, 5)}};
    a.id = 1;
    disk_record b{0x81, 2, {Part(2048, 12, 5)}};
    b.id = 2;
    disk_record d{0x82, 3, {Part(4096, 13, 5)}};
    d.id = 3;
    c.disks = {a, b, d};
    return c;
}

TEST(PartitionMapping, CopiesAndHints) {
    computer_record live = ThreeCopies();
    oss_testing::fake_computer computer(live);
    oss_testing::fake_partition old(Part(63, 5, 0));
    struct Case {
        const char* name;
        oss::mapping_mode mode;
        int repairedDisk, repairedPart;  // -1: no hint
        int hintDisk;
        uint64_t expected;  // start of the answer, 0: none
    } cases[] = {
        {"same object", oss::mapping_mode::same_object, -1, -1, -1, 63},
        {"the repaired partition is a copy", oss::mapping_mode::copy, 2, 0, 2, 4096},
        {"else the copy on the repaired disk", oss::mapping_mode::copy, 0, 0, 1, 2048},
        {"else the first copy", oss::mapping_mode::copy, 0, 0, -1, 1000},
        {"no hints: the first copy", oss::mapping_mode::copy, -1, -1, -1, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<oss::partition_info> repaired;
        if (c.repairedDisk >= 0)
            repaired = std::make_unique<oss_testing::fake_partition>(
                live.disks[c.repairedDisk].parts[c.repairedPart]);
        std::unique_ptr<oss::disk_info> disk;
        if (c.hintDisk >= 0)
            disk = std::make_unique<oss_testing::fake_disk>(live.disks[c.hintDisk], live);
        auto found = oss::map_partition(computer, old, c.mode, repaired.get(), disk.get());
        ASSERT_EQ(found != nullptr, c.expected != 0);
        if (found) {
            EXPECT_EQ(found->start(), c.expected);
        }
    }
    // A partition nobody copied has no copy.
    oss_testing::fake_partition lone(Part(63, 11, 0));
    EXPECT_EQ(oss::map_partition(computer, lone, oss::mapping_mode::copy, nullptr, nullptr),
              nullptr);
}

TEST(VolumeName, ReadsAndRewritesTheThreeNumbers) {
    struct Case {
        const char* name;
        oss::volume_numbers put;
        const char* expected;
    } cases[] = {
        {"1&30a96598&0&Signature5B0E5B0EOffset7E00Length4E1FC000",
         {0xABCD, 0x100000, 0x4E1FC000},
         "1&30a96598&0&SignatureABCDOffset100000Length4E1FC000"},
        // Unchanged numbers keep their own text; markers are found without regard to case.
        {"x&signature0005B0EoffSET7e00LENGTH10",
         {0x5B0E, 0x7E00, 0x10},
         "x&signature0005B0EoffSET7e00LENGTH10"},
        // Without the Offset marker the signature has no end: nothing changes.
        {"Signature1Length2", {9, 9, 9}, "Signature1Length9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(oss::to_narrow(oss::write_volume_name(oss::to_wide(c.name), c.put)), c.expected);
    }
    const auto n = oss::read_volume_name(u"Signature5B0E5B0EOffset7E00LengthZZ");
    EXPECT_EQ(n.signature, 0x5B0E5B0Eu);
    EXPECT_EQ(n.offset, 0x7E00u);
    EXPECT_EQ(n.length, 0u) << "a text that does not parse reads 0";
}

}  // namespace CORVALEN_UNIT
}  // namespace
