// The extents of a directory's volume: by the partition id of its location (the partition's
// extent and its disk's scheme), or through the handler of the computer's volume that the
// location's words name (disk numbers resolved to serial ids, the kinds of multi-disk volumes),
// the failures that leave the outputs empty, and the holder a location stands for.
#include "disk_admin/volume/volume_extents.h"

#include <gtest/gtest.h>

#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "common/file/posix_dir.h"
#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/computer/computer_list.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/holder/holder_lookups.h"
#include "disk_admin/holder/tree_iteration.h"
#include "disk_admin/testing/sparse_plain_disk.h"
#include "disk_admin/testing/test_computer.h"
#include "disk_admin/types/da_ids.h"
#include "disk_admin/volume/vol_handler.h"
#include "disk_admin/walker/refresh_holders.h"
#include "fdisk/ver2/dm/testing/md_fixtures.h"
#include "fdisk/ver2/mbr/testing/table_builder.h"

namespace {
namespace CORVALEN_UNIT {

using DaTesting::SparsePlainDisk;
using Fdisk::Mbr::Testing::MakeDisk;
using Fdisk::Mbr::Testing::Table;

// A directory whose location is given; fail makes it hold an error as well.
class LocatedDir : public posix_dir {
public:
    LocatedDir(const dir_location& where, bool answers = true, bool fail = false)
        : posix_dir("/"), where_(where), answers_(answers), fail_(fail) {}
    [[nodiscard]] bool location(dir_location* out) override {
        if (!answers_)
            return rio_dir::location(out);
        *out = where_;
        if (fail_)
            set_error(1, file_error::read);
        return true;
    }

private:
    dir_location where_;
    bool answers_;
    bool fail_;
};

struct Volume {
    std::vector<holder_extent> extents;
    uint32_t kind = vol_handler::kPlainExtents;
    bool known = true;
};

// A handler that answers a volume's extents and counts how many handlers are alive.
class ExtentHandler : public vol_handler {
public:
    ExtentHandler(const Volume& volume, int* alive) : volume_(volume), alive_(alive) { ++*alive_; }
    ~ExtentHandler() override { --*alive_; }
    [[nodiscard]] bool extents(std::unique_ptr<holder_extent[]>* array, uint32_t* count,
                               uint32_t* kind) const override {
        if (!volume_.known)
            return false;
        *count = static_cast<uint32_t>(volume_.extents.size());
        *kind = volume_.kind;
        *array = std::make_unique<holder_extent[]>(*count);
        for (uint32_t i = 0; i < *count; ++i)
            (*array)[i] = volume_.extents[i];
        return true;
    }

private:
    Volume volume_;
    int* alive_;
};

// A computer whose platform lists volumes: words (a, b, c) name volume a.
class VolumeComputer : public DaTesting::TestComputer {
public:
    [[nodiscard]] uint32_t volume_number_of(uint32_t a, uint32_t b, uint32_t c) override {
        asked.emplace_back(a, b, c);
        return volumes.contains(a) ? a : 0;
    }
    [[nodiscard]] vol_handler* volume_handler(uint32_t number) override {
        auto found = volumes.find(number);
        return found == volumes.end() ? nullptr : new ExtentHandler(found->second, &alive);
    }
    std::map<uint32_t, Volume> volumes;
    std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> asked;
    int alive = 0;
};

// A sparse disk with a disk number.
class NumberedDisk : public SparsePlainDisk {
public:
    NumberedDisk(uint32_t number, std::unique_ptr<Fdisk::Testing::SparseDisk> device)
        : SparsePlainDisk(std::move(device)), number_(number) {}
    [[nodiscard]] uint32_t disk_number() const override { return number_; }

private:
    uint32_t number_;
};

// An NTFS partition at 2048 and a Linux one at 8192.
const std::vector<Table> kLayout = {{0, {{{0x07, 2048, 4000}, {0x83, 8192, 6000}}}}};

class VolumeExtents : public ::testing::Test {
protected:
    void SetUp() override {
        register_computer(&computer);
        set_local_computer_pointer(&computer);
        first = new NumberedDisk(1, MakeDisk(1 << 16, kLayout));
        second = new NumberedDisk(2, MakeDisk(1 << 16, {}));
        computer.append_disk(first);
        computer.append_disk(second);
        ASSERT_TRUE(refresh_holders(&computer, 0, nullptr).IsEmpty());
        // Codes that tell the disks apart in the answered kinds.
        first->set_scheme_code(0x44);
        second->set_scheme_code(0xEE);
    }

    holder* At(uint64_t start) {
        holder* found = nullptr;
        for_each_tree_holder(first->current_root(), [&](holder& h) {
            if (!h.is_table() && h.start() == start)
                found = &h;
        });
        return found;
    }

    struct Answer {
        bool ok;
        std::vector<holder_extent> extents;
        uint32_t kind;
    };
    static Answer Ask(rio_dir* dir) {
        std::unique_ptr<holder_extent[]> array(new holder_extent[1]);
        uint32_t count = 99;
        uint32_t kind = 99;
        Answer answer;
        answer.ok = da_volume_extents_of_directory(dir, &array, &count, &kind);
        for (uint32_t i = 0; i < count; ++i)
            answer.extents.push_back(array[i]);
        answer.kind = kind;
        if (count == 0) {
            EXPECT_EQ(array, nullptr);
        }
        return answer;
    }

    VolumeComputer computer;
    NumberedDisk* first = nullptr;
    NumberedDisk* second = nullptr;
};

TEST_F(VolumeExtents, ThePartitionOfTheLocation) {
    holder* partition = At(8192);
    ASSERT_NE(partition, nullptr);
    LocatedDir dir({partition->id(), 0, {0, 0, 0}});
    const Answer answer = Ask(&dir);
    ASSERT_TRUE(answer.ok);
    const std::vector<holder_extent> expected = {{first->serial_id(), 0, 8192, 6000}};
    EXPECT_EQ(answer.extents, expected);
    EXPECT_EQ(answer.kind, 0x44U);  // the scheme of its disk
    EXPECT_TRUE(computer.asked.empty());
    EXPECT_EQ(holder_from_location({partition->id(), 0, {0, 0, 0}}), partition);
}

TEST_F(VolumeExtents, TheVolumeTheWordsName) {
    const uint32_t serial2 = second->serial_id();
    struct Case {
        Volume volume;
        std::vector<holder_extent> extents;
        uint32_t kind;
    };
    const std::vector<Case> cases = {
        // By disk number, resolved to the disk's serial id; the kind is that disk's scheme.
        {{{{0, 2, 34, 100}}, vol_handler::kPlainExtents}, {{serial2, 2, 34, 100}}, 0xEE},
        // A known serial stays; an unknown disk number stays unresolved.
        {{{{serial2, 0, 1, 2}, {0, 9, 3, 4}}, vol_handler::kVolumeSetExtents},
         {{serial2, 0, 1, 2}, {0, 9, 3, 4}},
         0x8E},
        {{{{0, 1, 5, 6}, {0, 2, 5, 6}}, vol_handler::kRaidSetExtents},
         {{first->serial_id(), 1, 5, 6}, {serial2, 2, 5, 6}},
         0xFD},
        // Past 2^32 sectors.
        {{{{0, 2, 1ull << 33, 1ull << 32}}, vol_handler::kPlainExtents},
         {{serial2, 2, 1ull << 33, 1ull << 32}},
         0xEE},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        computer.volumes = {{7, cases[i].volume}};
        computer.asked.clear();
        LocatedDir dir({0, 0, {7, 8, 9}});
        const Answer answer = Ask(&dir);
        ASSERT_TRUE(answer.ok);
        EXPECT_EQ(answer.extents, cases[i].extents);
        EXPECT_EQ(answer.kind, cases[i].kind);
        ASSERT_EQ(computer.asked.size(), 1U);
        EXPECT_EQ(computer.asked[0], std::make_tuple(7U, 8U, 9U));
        EXPECT_EQ(computer.alive, 0);  // the handler was released
    }
}

// The member extents of an array as mdadm laid it out in the guest (tests/fixtures/md-arrays),
// member i on the disk numbered i + 1.
Volume MdVolume(const std::string& name, uint32_t kind) {
    const auto arrays =
        Fdisk::DM::Testing::LoadMdLayout(Fdisk::DM::Testing::MdFixtureDir("md-arrays"));
    Volume volume;
    volume.kind = kind;
    const auto found = arrays.find(name);
    EXPECT_NE(found, arrays.end()) << name;
    if (found == arrays.end())
        return volume;
    for (uint32_t i = 0; i < found->second.members.size(); ++i) {
        const auto& member = found->second.members[i];
        volume.extents.push_back({0, i + 1, member.offset, member.sectors});
    }
    return volume;
}

// Command 178 answers the kind of the directory's volume: 0x8E for a set spanning disks (md's
// linear array), 0xFD for a mirrored set (raid1), the scheme code of the first extent's disk for
// a plain volume or a partition; a directory whose volume is not found leaves last error 7.
TEST_F(VolumeExtents, TheVolumeTypeCommandAnswersTheKind) {
    using namespace da;
    computer.volumes = {{1, MdVolume("linear", vol_handler::kVolumeSetExtents)},
                        {2, MdVolume("raid1", vol_handler::kRaidSetExtents)},
                        {3, {{{0, 2, 2048, 4096}}, vol_handler::kPlainExtents}}};
    ASSERT_EQ(computer.volumes[1].extents.size(), 3U);
    ASSERT_EQ(computer.volumes[2].extents.size(), 2U);
    holder* partition = At(8192);
    ASSERT_NE(partition, nullptr);
    struct Case {
        const char* what;
        dir_location where;
        uint64_t result;
        uint64_t error;
    };
    const Case cases[] = {
        {"linear array", {0, 0, {1, 0, 0}}, 0x8E, 0},
        {"raid1 array", {0, 0, {2, 0, 0}}, 0xFD, 0},
        {"plain volume on the second disk", {0, 0, {3, 0, 0}}, 0xEE, 0},
        {"partition of the first disk", {partition->id(), 0, {0, 0, 0}}, 0x44, 0},
        {"no such volume", {0, 0, {4, 0, 0}}, 0, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LocatedDir dir(c.where);
        EXPECT_EQ(da_set_value(DAC_VOLUME_TYPE_OF_DIRECTORY, reinterpret_cast<uintptr_t>(&dir)),
                  c.result);
        EXPECT_EQ(da_get_value(DAV_LAST_ERROR), c.error);
        EXPECT_EQ(computer.alive, 0);
    }
}

TEST_F(VolumeExtents, FailuresLeaveTheOutputsEmpty) {
    computer.volumes = {{1, {{{0, 1, 2048, 4000}}, vol_handler::kPlainExtents}},
                        {2, {{}, vol_handler::kPlainExtents, false}},
                        {3, {{{0, 1, 0, 1}}, 7}}};
    struct Case {
        const char* what;
        LocatedDir dir;
    };
    Case cases[] = {
        {"no location", LocatedDir({1, 0, {0, 0, 0}}, false)},
        {"the directory holds an error", LocatedDir({0, 0, {1, 0, 0}}, true, true)},
        {"no such partition", LocatedDir({0x7FFFFFFE, 0, {0, 0, 0}})},
        {"another computer", LocatedDir({0, 5, {1, 0, 0}})},
        {"no such volume", LocatedDir({0, 0, {4, 0, 0}})},
        {"extents not known", LocatedDir({0, 0, {2, 0, 0}})},
        {"a kind not known", LocatedDir({0, 0, {3, 0, 0}})},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Answer answer = Ask(&c.dir);
        EXPECT_FALSE(answer.ok);
        EXPECT_TRUE(answer.extents.empty());
        EXPECT_EQ(answer.kind, 0U);
        EXPECT_EQ(computer.alive, 0);
    }
    std::unique_ptr<holder_extent[]> array;
    uint32_t count = 1;
    uint32_t kind = 1;
    EXPECT_FALSE(da_volume_extents_of_directory(nullptr, &array, &count, &kind));
    EXPECT_EQ(count, 0U);
}

TEST_F(VolumeExtents, TheHolderOfAVolumeLocation) {
    holder* ntfs = At(2048);
    ASSERT_NE(ntfs, nullptr);
    computer.volumes = {{3, {}}};
    EXPECT_EQ(holder_from_location({0, 0, {3, 0, 0}}), nullptr);  // no holder has volume 3

    class NumberedHandler : public vol_handler {
    public:
        [[nodiscard]] uint32_t disk_number() const override { return 3; }
    };
    ntfs->attach_volume(false, new NumberedHandler, 0);
    EXPECT_EQ(holder_from_location({0, 0, {3, 0, 0}}), ntfs);
    EXPECT_EQ(holder_from_location({0, 0, {4, 0, 0}}), nullptr);
    EXPECT_EQ(holder_from_location({0, 5, {3, 0, 0}}), nullptr);  // no computer answers 5
}

}  // namespace CORVALEN_UNIT
}  // namespace
