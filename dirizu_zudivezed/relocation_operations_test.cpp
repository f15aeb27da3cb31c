// The split and the merge over a scripted disk administration layer: the layer's answers (sizes,
// regions, cluster counts, whether a change or a volume is allowed) come from a table per
// partition, and every command the operations send is recorded, so that each phase's commands
// can be compared as a table. The files move between image files of the FAT and ext2 drivers
// (the volume-root stand-in), judged by fsck.fat -n / e2fsck -fn and diff -r against the tree.
// Last, the layer's operation manager makes and feeds the operations through its commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dirizu_zudivezed/da_services.h"
#include "dirizu_zudivezed/merge.h"
#include "dirizu_zudivezed/operation_rules.h"
#include "dirizu_zudivezed/split.h"
#include "dirizu_zudivezed/testing/move_volumes.h"
#include "dirizu_zudivezed/testing/test_volumes.h"
#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/callbacks/da_callbacks.h"
#include "disk_admin/ops/da_journal.h"
#include "disk_admin/ops/da_relocation.h"
#include "disk_admin/types/da_ids.h"
#include "fdisk/ver2/testing/content_stand_in.h"
#include "processor/diskadm/testing/image_computer.h"
#include "tests/support/sandbox.h"
#include "tests/support/tools.h"

namespace dirizu_zudivezed {
namespace {
namespace CORVALEN_UNIT {

using Commands = std::vector<std::pair<uint32_t, uint64_t>>;
using RelocTesting::Fs;

constexpr uint32_t kFirst = 1;
constexpr uint32_t kSecond = 2;
constexpr uint64_t kImageBytes = 32ull << 20;
// The pseudo command a dropped resize is recorded as.
constexpr uint32_t kDropped = 1000;

// The layer as a table: values per (partition, id), the selection, the created partition, and
// whether changes (the limits present) and volumes (taken) are allowed. Starts and sizes set during
// a change are kept as the partition's new values.
class ScriptedDa : public DaServices {
public:
    uint64_t get_value(uint32_t id) override {
        switch (id) {
            case da::DAV_PART_ID:
                return selected;
            case da::DAV_PART_CURSOR:
            case da::DAV_PP_LABEL:
                return 0;
            case da::DAV_LIMITS_PRESENT:
                return allowed;
            default:
                break;
        }
        const auto it = values.find({selected, id});
        return it != values.end() ? it->second : 0;
    }
    uint64_t set_value(uint32_t id, uint64_t value) override {
        commands.emplace_back(id, value);
        switch (id) {
            case da::DAC_SELECT_PARTITION:
                selected = static_cast<uint32_t>(value);
                break;
            case da::DAC_BEGIN_EDIT_LAST:
                creating = true;
                break;
            case da::DAC_END_EDIT:
                if (creating) {
                    creating = false;
                    selected = created;
                }
                break;
            case da::DAC_OPT_START:
            case da::DAC_OPT_SIZE:
                values[{creating ? created : selected, id}] = value;
                break;
            case da::DAC_DELETE_PARTITION: {
                // The deleted partition's sectors join the free region of the other.
                const uint32_t other = selected == kFirst ? kSecond : kFirst;
                const uint64_t start = values[{selected, da::DAV_PART_START}];
                const uint64_t end = start + values[{selected, da::DAV_PART_SIZE}];
                uint64_t& region = values[{other, da::DAV_LIMIT_FREE_BEFORE_MIN}];
                uint64_t& length = values[{other, da::DAV_LIMIT_FREE_BEFORE_MAX}];
                const uint64_t regionEnd = std::max(region + length, end);
                region = std::min(region, start);
                length = regionEnd - region;
                break;
            }
            case da::DAC_TAKE_VOLUME:
                return take;
            default:
                break;
        }
        return 0;
    }
    void undo_redo(bool, bool, uint32_t index) override { commands.emplace_back(0, index); }
    // The region is the table's pair of the partition's free-area limits before it (the layer
    // answers it through its own call).
    bool edit_region(uint64_t* start, uint64_t* length) override {
        *start = values[{selected, da::DAV_LIMIT_FREE_BEFORE_MIN}];
        *length = values[{selected, da::DAV_LIMIT_FREE_BEFORE_MAX}];
        return true;
    }
    // A dropped resize is recorded as the pseudo command kDropped.
    void drop_edit() override { commands.emplace_back(kDropped, 0); }
    uint32_t made_partition() override { return created; }

    // The ids of the commands, without the values.
    [[nodiscard]] std::vector<uint32_t> ids() const {
        std::vector<uint32_t> out;
        for (const auto& [id, value] : commands)
            out.push_back(id);
        return out;
    }
    [[nodiscard]] bool sent(uint32_t id) const {
        return std::any_of(commands.begin(), commands.end(),
                           [id](const auto& c) { return c.first == id; });
    }

    [[nodiscard]] uint64_t value(uint32_t handle, uint32_t id) { return values[{handle, id}]; }
    void partition(uint32_t handle, std::map<uint32_t, uint64_t> table) {
        for (const auto& [id, value] : table)
            values[{handle, id}] = value;
    }

    std::map<std::pair<uint32_t, uint32_t>, uint64_t> values;
    uint32_t selected = kFirst;
    uint32_t created = kSecond;
    bool creating = false;
    uint64_t allowed = 1;
    uint64_t take = 1;
    Commands commands;
};

struct Reported {
    uint32_t holder_id;
    uint32_t code;
    uint32_t error_code;
    uint64_t tag;
    std::string cause;
};
std::vector<Reported>& Reports() {
    static std::vector<Reported> reports;
    return reports;
}
void RecordReport(holder*, uint32_t holder_id, uint32_t code, const Common::Error& error,
                  da_error_flag) {
    std::string text;
    for (char16_t c : error.GetCause().GetMessage())
        text += static_cast<char>(c);
    Reports().push_back({holder_id, code, error.GetCode(), error.GetTag(), text});
}

std::vector<uint32_t>& Progress() {
    static std::vector<uint32_t> values;
    return values;
}
void RecordProgress(uint32_t value, uint32_t) {
    Progress().push_back(value);
}

// A split whose state a test sets.
class TestSplit : public Split {
public:
    using MoverListImpl::set_state;
    using Split::Split;
    void set_second(uint32_t partition) { second_ = partition; }
};

std::string Sh(const std::string& command, int* status = nullptr) {
    return RelocTesting::Run(command, status);
}

class RelocationOperations : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool :
             {"mkfs.fat", "fsck.fat", "mcopy", "mkfs.ext2", "e2fsck", "debugfs", "diff"})
            CORVALEN_REQUIRE_TOOL(tool);
        Reports().clear();
        Progress().clear();
        previous_error_ = da_set_error_callback(&RecordReport);
        tree_ = box_.File("tree");
        Sh("mkdir -p '" + tree_ + "/docs/deep' '" + tree_ + "/keep' && cd '" + tree_ +
           "' && head -c 300000 /dev/urandom > docs/big.bin && echo notes > docs/notes.txt && "
           "head -c 70000 /dev/urandom > docs/deep/inner.bin && echo stays > keep/kept.txt && "
           "head -c 5000 /dev/urandom > top.bin");
    }
    void TearDown() override { (void)da_set_error_callback(previous_error_); }

    // The two volumes: the first from the tree, the second empty.
    void Volumes(Fs first, Fs second, uint64_t secondBytes = kImageBytes) {
        first_fs_ = first;
        second_fs_ = second;
        first_image_ = box_.File("first.img");
        second_image_ = box_.File("second.img");
        RelocTesting::MakeVolume(first, first_image_, kImageBytes, tree_);
        RelocTesting::MakeVolume(second, second_image_, secondBytes, "");
        volumes_.AddImage(kFirst, first_image_);
        volumes_.AddImage(kSecond, second_image_);
    }

    static uint64_t TypeOf(Fs fs) { return fs == Fs::kExt2 ? kFsExt2 : kFsFat16; }

    // A layout of the first partition (start 2048, 65536 sectors, in a free region of 262144
    // sectors from 2048) and of the second, each with plenty of free clusters.
    void Layout() {
        da_.partition(kFirst, {{da::DAV_DISK_SECTOR_SIZE, 512},
                               {da::DAV_PART_DISK_ID, 1},
                               {da::DAV_PART_START, 2048},
                               {da::DAV_PART_SIZE, 65536},
                               {da::DAV_LIMIT_FREE_BEFORE_MIN, 2048},
                               {da::DAV_LIMIT_FREE_BEFORE_MAX, 262144},
                               {da::DAV_PP_FS_TYPE, TypeOf(first_fs_)},
                               {da::DAV_PP_CLUSTER_SECTORS, 4},
                               {da::DAV_LIMIT_SIZE_MIN, 8192},
                               {da::DAV_PP_TOTAL_CLUSTERS, 16000},
                               {da::DAV_PP_FREE_CLUSTERS, 15000}});
        da_.partition(kSecond, {{da::DAV_DISK_SECTOR_SIZE, 512},
                                {da::DAV_PART_DISK_ID, 1},
                                {da::DAV_PART_START, 67584},
                                {da::DAV_PART_SIZE, 65536},
                                {da::DAV_LIMIT_FREE_BEFORE_MIN, 10240},
                                {da::DAV_LIMIT_FREE_BEFORE_MAX, 254000},
                                {da::DAV_LIMIT_FREE_AFTER_MIN, 10240},
                                {da::DAV_PP_FS_TYPE, TypeOf(second_fs_)},
                                {da::DAV_PP_CLUSTER_SECTORS, 4},
                                {da::DAV_LIMIT_SIZE_MIN, 8192},
                                {da::DAV_PP_TOTAL_CLUSTERS, 16000},
                                {da::DAV_PP_FREE_CLUSTERS, 15900}});
    }

    // The volume's files (the folder below it) in a host folder.
    std::string Dump(Fs fs, const std::string& image, const std::string& name,
                     const std::string& folder = "") {
        const std::string out = box_.File(name);
        Sh("rm -rf '" + out + "' && mkdir -p '" + out + "'");
        if (fs == Fs::kExt2) {
            Sh("debugfs -R 'rdump /" + folder + " " + out + "' '" + image + "' 2>/dev/null");
            Sh("rm -rf '" + out + "/lost+found'");
            return folder.empty() ? out : out + "/" + folder;
        }
        Sh("mcopy -s -n -i '" + image + "' '::/" + (folder.empty() ? "*" : folder) + "' '" + out +
           "/'");
        return folder.empty() ? out : out + "/" + folder;
    }

    static std::string Diff(const std::string& a, const std::string& b) {
        return RelocTesting::DiffTrees(a, b);
    }

    void ExpectClean() {
        std::string report;
        EXPECT_TRUE(RelocTesting::FsckClean(first_fs_, first_image_, &report)) << report;
        EXPECT_TRUE(RelocTesting::FsckClean(second_fs_, second_image_, &report)) << report;
    }

    // A host folder with the tree's entries that are named.
    std::string Expected(const std::string& name, const std::vector<std::string>& entries) {
        return RelocTesting::CopyEntries(tree_, box_.File(name), entries);
    }

    TestSupport::Sandbox box_;
    RelocTesting::TestVolumes volumes_;
    ScriptedDa da_;
    ScopedDaServices through_{&da_};
    da_error_callback previous_error_ = nullptr;
    std::string tree_;
    Fs first_fs_ = Fs::kFat;
    Fs second_fs_ = Fs::kFat;
    std::string first_image_;
    std::string second_image_;
};

// The layout check: the first is shrunk to its minimum and a partition of its type is created
// behind it, all inside an undo scope; both are measured, and the two larger variants are tried
// and measured too. Nothing of it stays: the scope's undo comes last, then the selection.
TEST_F(RelocationOperations, TheLayoutCheckSendsThePartsCommandsInsideAnUndo) {
    Volumes(Fs::kFat, Fs::kFat);
    Layout();
    Split split(&RecordProgress);
    split.AddPath(u"docs", false);
    EXPECT_EQ(split.Check(1), 0u);
    EXPECT_EQ(split.state(), kStateNew);
    const std::vector<uint32_t> expected = {
        da::DAC_MODEL_ONLY, da::DAC_NOP,  // the undo scope starts recording behind a mark
        da::DAC_SELECT_PARTITION, da::DAC_BEGIN_FS_EDIT, da::DAC_OPT_START,
        da::DAC_OPT_SIZE,                                       // the first, placed where it is
        da::DAC_OPT_START, da::DAC_OPT_SIZE, da::DAC_END_EDIT,  // at its minimum
        da::DAC_SELECT_PARTITION, da::DAC_SELECT_DISK, da::DAC_BEGIN_EDIT_LAST,
        da::DAC_SET_TARGET_DISK, da::DAC_OPT_START, da::DAC_OPT_SIZE, da::DAC_OPT_PRIMARY,
        da::DAC_OPT_FS_TYPE, da::DAC_END_EDIT,               // the second created behind it
        da::DAC_SELECT_PARTITION,                            // which the layer names, selected
        da::DAC_SELECT_PARTITION, da::DAC_SELECT_PARTITION,  // measured (variant 0)
        // variant 1 simulated (the first's new end read back) and measured
        da::DAC_SELECT_PARTITION, da::DAC_BEGIN_FS_EDIT, da::DAC_OPT_START, da::DAC_OPT_SIZE,
        da::DAC_END_EDIT, da::DAC_SELECT_PARTITION, da::DAC_SELECT_PARTITION, da::DAC_BEGIN_FS_EDIT,
        da::DAC_OPT_START, da::DAC_OPT_SIZE, da::DAC_END_EDIT, da::DAC_SELECT_PARTITION,
        da::DAC_SELECT_PARTITION, da::DAC_SELECT_PARTITION, da::DAC_BEGIN_FS_EDIT,
        da::DAC_OPT_START, da::DAC_OPT_SIZE, da::DAC_END_EDIT, da::DAC_SELECT_PARTITION,
        da::DAC_SELECT_PARTITION, da::DAC_BEGIN_FS_EDIT, da::DAC_OPT_START, da::DAC_OPT_SIZE,
        da::DAC_END_EDIT, da::DAC_SELECT_PARTITION, da::DAC_SELECT_PARTITION,  // variant 2
        da::DAC_SAVE, da::DAC_SELECT_PARTITION, da::DAC_RESTORE, da::DAC_END_EDIT, da::DAC_SAVE,
        da::DAC_SELECT_PARTITION, da::DAC_RESTORE,
        da::DAC_END_EDIT,  // both types read for the options
        0, da::DAC_REBUILD, da::DAC_MODEL_ONLY, da::DAC_MODEL_ONLY, da::DAC_SELECT_PARTITION,
        da::DAC_SELECT_DISK, da::DAC_SELECT_COMPUTER,  // undone, the selection back
    };
    std::vector<uint32_t> ids = da_.ids();
    EXPECT_EQ(ids, expected);
    // The first's new size is its minimum, the second spans the rest of the first's sectors.
    const Commands& c = da_.commands;
    EXPECT_EQ(c[4], (std::pair<uint32_t, uint64_t>{da::DAC_OPT_START, 2048}));
    EXPECT_EQ(c[5], (std::pair<uint32_t, uint64_t>{da::DAC_OPT_SIZE, 65536}));
    EXPECT_EQ(c[7], (std::pair<uint32_t, uint64_t>{da::DAC_OPT_SIZE, 8192}));
    EXPECT_EQ(c[13], (std::pair<uint32_t, uint64_t>{da::DAC_OPT_START, 2048 + 8192}));
    EXPECT_EQ(c[14], (std::pair<uint32_t, uint64_t>{da::DAC_OPT_SIZE, 65536 - 8192}));
    // Variant 2 puts the first at the region's start, the second over the rest of the region.
    EXPECT_EQ(c[36], (std::pair<uint32_t, uint64_t>{da::DAC_OPT_START, 2048}));
    EXPECT_EQ(c[43], (std::pair<uint32_t, uint64_t>{da::DAC_OPT_SIZE, 262144 - 8192}));
    // The measurements: used and free sectors from the cluster counts.
    const SplitMeasurement m = split.measurements()[kSplitInPlace];
    EXPECT_EQ(m.used_first, 4u * 1000);
    EXPECT_EQ(m.free_both, 4u * 15000 + 4u * 15900);
    // The layout blob carries them; a new split takes them back.
    void* blob = split.UiObject();
    ASSERT_NE(blob, nullptr);
    Split again(&RecordProgress);
    again.SetUiObject(blob, kFirst);
    EXPECT_EQ(again.measurements(), split.measurements());
    da_block_free(blob);
}

TEST_F(RelocationOperations, AMeasurementPastThirtyTwoBitsRefusesTheLayoutCheck) {
    Volumes(Fs::kFat, Fs::kFat);
    Layout();
    // 2^31 clusters of 4 sectors: 2^33 free sectors do not fit the blob's 32-bit word.
    da_.values[{kSecond, da::DAV_PP_TOTAL_CLUSTERS}] = 1ull << 31;
    da_.values[{kSecond, da::DAV_PP_FREE_CLUSTERS}] = 1ull << 31;
    Split split(&RecordProgress);
    split.AddPath(u"docs", false);
    EXPECT_EQ(split.Check(1), kCheckRefused);
    EXPECT_EQ(split.state(), kStateLayoutFailed);
    // The measurement itself is whole.
    EXPECT_EQ(split.measurements()[kSplitInPlace].free_both, 4u * 15000 + (4ull << 31));
}

// The split executed: the chosen folder moves to the created partition, the rest stays; the
// final rebalance gives the first its minimum plus half of the spare sectors.
TEST_F(RelocationOperations, SplitExecuteMovesTheChosenFolder) {
    struct Case {
        Fs from, to;
    };
    for (const Case& k : {Case{Fs::kFat, Fs::kFat}, Case{Fs::kExt2, Fs::kExt2}}) {
        SCOPED_TRACE(RelocTesting::FsName(k.from));
        da_ = ScriptedDa();
        Reports().clear();
        Progress().clear();
        Volumes(k.from, k.to);
        Layout();
        Split split(&RecordProgress);
        split.AddPath(u"docs", false);
        split.SetRatio(0.5);
        EXPECT_EQ(split.Execute(), kSecond);
        EXPECT_EQ(split.state(), kStateAllMoved);
        EXPECT_TRUE(Reports().empty());
        ExpectClean();
        EXPECT_EQ(Diff(Expected("want1", {"keep", "top.bin"}), Dump(k.from, first_image_, "got1")),
                  "");
        EXPECT_EQ(Diff(Expected("want2", {"docs"}), Dump(k.to, second_image_, "got2")), "");
        // Progress only grows and ends complete.
        ASSERT_FALSE(Progress().empty());
        EXPECT_TRUE(std::is_sorted(Progress().begin(), Progress().end()));
        EXPECT_EQ(Progress().back(), kProgressScale);
        // The run's first size: the minimum and an eighth of what lies above it.
        const Commands& c = da_.commands;
        const auto first_size =
            std::find(c.begin(), c.end(),
                      std::pair<uint32_t, uint64_t>{da::DAC_OPT_SIZE, 8192 + (65536 - 8192) / 8});
        EXPECT_NE(first_size, c.end());
        // Without a check the run takes the whole region (variant 2); the final share gives the
        // first its minimum and half of what lies above both minimums, the second the rest.
        EXPECT_EQ(da_.value(kFirst, da::DAV_PART_SIZE), 8192u + (262144 - 2 * 8192) / 2);
        EXPECT_EQ(da_.value(kSecond, da::DAV_PART_START), 2048u + 8192 + (262144 - 2 * 8192) / 2);
        EXPECT_EQ(da_.value(kSecond, da::DAV_PART_SIZE), 262144u - 8192 - (262144 - 2 * 8192) / 2);
    }
}

// A split whose run leaves entries behind (a symbolic link that FAT cannot hold) keeps the new
// layout and answers the second partition, and reports what stayed: the code and tag of the
// layer's "Merge impossible", with a cause naming the split, its state and the entry.
TEST_F(RelocationOperations, ASplitLeavingEntriesBehindReportsThemAndKeepsTheLayout) {
    Sh("ln -s notes.txt '" + tree_ + "/docs/link'");
    Volumes(Fs::kExt2, Fs::kFat);
    Layout();
    Split split(&RecordProgress);
    split.AddPath(u"docs", false);
    EXPECT_EQ(split.Execute(), kSecond);
    EXPECT_EQ(split.state(), kStateSomeLeft);
    ASSERT_EQ(Reports().size(), 1u);
    const Reported& r = Reports()[0];
    EXPECT_EQ(r.holder_id, kFirst);
    EXPECT_EQ(r.code, kSplitOperationCode);
    EXPECT_EQ(r.error_code, kRelocationFailedCode);
    EXPECT_EQ(r.tag, kRelocationErrorTag);
    EXPECT_NE(r.cause.find("Split ended in state 7"), std::string::npos) << r.cause;
    EXPECT_NE(r.cause.find("link"), std::string::npos) << r.cause;
    // The final rebalance still ran: the layout stays split.
    EXPECT_TRUE(da_.sent(da::DAC_BEGIN_EDIT_LAST));
    ExpectClean();
    EXPECT_TRUE(RelocTesting::Exists(Fs::kExt2, first_image_, "docs/link"));
}

// The second partition fills up (state 3): the run shrinks the first and grows the second, but
// the layer refuses to take the volumes: state 5, reported, nothing answered.
TEST_F(RelocationOperations, AVolumeTheLayerWillNotTakeStopsTheRun) {
    Volumes(Fs::kFat, Fs::kFat, 2ull << 20);
    Layout();
    Sh("head -c 3000000 /dev/urandom > '" + tree_ + "/docs/huge.bin'");
    RelocTesting::MakeVolume(Fs::kFat, first_image_, kImageBytes, tree_);
    da_.take = 0;
    Split split(&RecordProgress);
    split.AddPath(u"docs", false);
    EXPECT_EQ(split.Execute(), 0u);
    EXPECT_EQ(split.state(), kStateVolumeRefused);
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_NE(Reports()[0].cause.find("state 5"), std::string::npos) << Reports()[0].cause;
    EXPECT_TRUE(da_.sent(da::DAC_TAKE_VOLUME));
    ExpectClean();
}

// With room made by a rebalance each time the second fills up, the run goes on to the end.
TEST_F(RelocationOperations, ARebalanceShrinksTheFirstAndGrowsTheSecond) {
    Volumes(Fs::kFat, Fs::kFat);
    Layout();
    TestSplit split(&RecordProgress);
    split.AddPath(u"docs", false);
    split.set_second(kSecond);
    split.set_state(kStateDestinationFull);
    EXPECT_TRUE(split.rebalance(false));
    EXPECT_EQ(split.state(), kStateReady);
    EXPECT_EQ(da_.value(kFirst, da::DAV_PART_SIZE), 8192u);
    // The second starts at its region and keeps its end.
    EXPECT_EQ(da_.value(kSecond, da::DAV_PART_START), 10240u);
    EXPECT_EQ(da_.value(kSecond, da::DAV_PART_SIZE), 67584u - 10240 + 65536);
    // Once the first is at its minimum, a full second is out of space.
    split.set_state(kStateDestinationFull);
    EXPECT_FALSE(split.rebalance(false));
    EXPECT_EQ(split.state(), kStateOutOfSpace);
}

// The merge: every entry of the first goes under the target folder of the second; the first
// is deleted and the second grown over it (they are neighbours).
TEST_F(RelocationOperations, MergeMovesEverythingAndDeletesTheFirst) {
    for (const Fs fs : {Fs::kFat, Fs::kExt2}) {
        SCOPED_TRACE(RelocTesting::FsName(fs));
        da_ = ScriptedDa();
        Reports().clear();
        Volumes(fs, fs);
        Layout();
        da_.selected = kSecond;
        Merge merge(&RecordProgress);
        merge.SetPartner(kFirst);
        merge.AddPath(u"Merged", false);
        EXPECT_EQ(merge.Execute(), kSecond);
        EXPECT_EQ(merge.state(), kStateAllMoved);
        EXPECT_TRUE(Reports().empty());
        EXPECT_TRUE(da_.sent(da::DAC_DELETE_PARTITION));
        ExpectClean();
        // The first's lost+found (ext2) is one of its root's entries and moves like the others.
        const std::string got = Dump(fs, second_image_, "got", "Merged");
        Sh("rm -rf '" + got + "/lost+found'");
        EXPECT_EQ(Diff(Expected("want", {"docs", "keep", "top.bin"}), got), "");
        for (const char* name : {"docs", "keep", "top.bin"})
            EXPECT_FALSE(RelocTesting::Exists(fs, first_image_, name)) << name;
        // The second, after the first: grown from the first's start over both.
        EXPECT_EQ(da_.value(kSecond, da::DAV_PART_START), 2048u);
        EXPECT_EQ(da_.value(kSecond, da::DAV_PART_SIZE), 67584u + 65536 - 2048);
    }
}

// A merge that leaves entries behind keeps both partitions: no deletion, no growth, nothing
// answered, and the report names the merge, its state and the entry.
TEST_F(RelocationOperations, AMergeLeavingEntriesBehindKeepsBothPartitions) {
    Sh("ln -s notes.txt '" + tree_ + "/docs/link'");
    Volumes(Fs::kExt2, Fs::kFat);
    Layout();
    da_.selected = kSecond;
    Merge merge(&RecordProgress);
    merge.SetPartner(kFirst);
    EXPECT_EQ(merge.Execute(), 0u);
    EXPECT_EQ(merge.state(), kStateSomeLeft);
    EXPECT_FALSE(da_.sent(da::DAC_DELETE_PARTITION));
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0].code, kMergeOperationCode);
    EXPECT_EQ(Reports()[0].error_code, kRelocationFailedCode);
    EXPECT_EQ(Reports()[0].tag, kRelocationErrorTag);
    EXPECT_NE(Reports()[0].cause.find("Merge ended in state 7"), std::string::npos);
    EXPECT_NE(Reports()[0].cause.find("link"), std::string::npos) << Reports()[0].cause;
    EXPECT_TRUE(RelocTesting::Exists(Fs::kExt2, first_image_, "docs/link"));
    ExpectClean();
}

// The FAT16 limit: a target whose used sectors with the incoming data come to exactly
// 0x7CF00000 / sector size passes to the free-space rule; one sector more gives state 13.
TEST_F(RelocationOperations, TheFat16LimitOfTheMerge) {
    Volumes(Fs::kFat, Fs::kFat);
    Layout();
    // What the first holds, as the list estimates it.
    uint64_t estimate = 0;
    {
        da_.selected = kSecond;
        Merge probe(&RecordProgress);
        probe.SetPartner(kFirst);
        ASSERT_EQ(probe.Check(1), 0u);
        ASSERT_EQ(probe.Check(0), 0u);
        estimate = probe.object_list()->estimate_bytes();
    }
    const uint64_t limit = 0x7CF00000 / 512;
    for (const uint64_t extra : {0ull, 1ull}) {
        SCOPED_TRACE(extra);
        // Used sectors of the second: total - free clusters of one sector, so that with the
        // estimate they reach the limit plus extra.
        const uint64_t used = limit + extra - estimate / 512;
        da_.values[{kSecond, da::DAV_PP_CLUSTER_SECTORS}] = 1;
        da_.values[{kSecond, da::DAV_PP_FREE_CLUSTERS}] = 1000000;
        da_.values[{kSecond, da::DAV_PP_TOTAL_CLUSTERS}] = 1000000 + used;
        da_.selected = kSecond;
        Merge merge(&RecordProgress);
        merge.SetPartner(kFirst);
        ASSERT_EQ(merge.Check(1), 0u);
        EXPECT_EQ(merge.Check(0), extra == 0 ? 0u : kCheckBelowFloor);
        EXPECT_EQ(merge.UsedSectors(), limit + extra);
    }
}

// The blobs through the manager's calls: the parameters as options, restored on a new object.
TEST_F(RelocationOperations, TheParametersComeBackOnANewObject) {
    Volumes(Fs::kFat, Fs::kFat);
    Layout();
    Split split(&RecordProgress);
    split.AddPath(u"docs", false);
    ASSERT_EQ(split.Check(1), 0u);
    ASSERT_EQ(split.Check(0), 0u);
    EXPECT_EQ(split.split_parameters().variant, kSplitInPlace);
    RelocationOptions* options = split.OptionsCopy();
    ASSERT_NE(options, nullptr);
    Split again(&RecordProgress);
    again.SetOptions(*options);
    EXPECT_EQ(again.split_parameters(), split.split_parameters());
    EXPECT_EQ(again.Description(), split.split_parameters().sectors_to_move);
    da_block_free(options);
}

// The plan of a split: the first is given its planned share of the span of the check (the
// format request tells the minimum of a new file system; the label is put back after it), and
// the second is created behind it; every change is finished plainly, nothing is refreshed.
TEST_F(RelocationOperations, ThePlannedSplitLeavesTheLayoutPending) {
    Volumes(Fs::kFat, Fs::kFat);
    Layout();
    std::vector<uint8_t> parameters;
    {
        Split check(&RecordProgress);
        check.AddPath(u"docs", false);
        ASSERT_EQ(check.Check(1), 0u);
        ASSERT_EQ(check.Check(0), 0u);
        parameters = *check.parameters_blob();
    }
    Layout();
    da_.commands.clear();
    da_.selected = kFirst;
    Split plan(&RecordProgress);
    plan.SetRatio(0.25);
    plan.SetOptions(*reinterpret_cast<const RelocationOptions*>(parameters.data()));
    ASSERT_EQ(plan.split_parameters().size_at_check, 65536u);
    EXPECT_EQ(plan.ApplyToModel(), kSecond);
    const std::vector<uint32_t> expected = {
        da::DAC_SELECT_PARTITION,
        da::DAC_BEGIN_FS_EDIT,
        da::DAC_OPT_START,
        da::DAC_OPT_SIZE,  // the first, opened for a resize where it is
        da::DAC_OPT_CLUSTER_CONVERT,
        kDropped,  // a format probe for the minimum, dropped
        da::DAC_SELECT_PARTITION,
        da::DAC_BEGIN_FS_EDIT,
        da::DAC_OPT_START,
        da::DAC_OPT_SIZE,  // opened again
        da::DAC_OPT_START,
        da::DAC_OPT_SIZE,
        da::DAC_END_EDIT,  // the planned first size
        da::DAC_SELECT_PARTITION,
        da::DAC_SELECT_DISK,
        da::DAC_BEGIN_EDIT_LAST,
        da::DAC_SET_TARGET_DISK,
        da::DAC_OPT_START,
        da::DAC_OPT_SIZE,
        da::DAC_OPT_PRIMARY,
        da::DAC_OPT_FS_TYPE,
        da::DAC_END_EDIT,          // the second behind it
        da::DAC_SELECT_PARTITION,  // which the layer names, selected
    };
    // The probe asks for the first's sectors per cluster.
    EXPECT_EQ(da_.commands[4], (std::pair<uint32_t, uint64_t>{da::DAC_OPT_CLUSTER_CONVERT, 4}));
    EXPECT_EQ(da_.ids(), expected);
    const SplitParameters& p = plan.split_parameters();
    const SplitPlan planned =
        plan_split(65536, p.expected_used_first, p.expected_used_second, 8192, 0.25f, 512);
    EXPECT_EQ(da_.value(kFirst, da::DAV_PART_SIZE), planned.first_size);
    EXPECT_EQ(da_.value(kSecond, da::DAV_PART_START), 2048 + planned.first_size);
    EXPECT_EQ(da_.value(kSecond, da::DAV_PART_SIZE), planned.span - planned.first_size);
    EXPECT_EQ(plan.UsedSectors(), p.expected_used_first);
    EXPECT_EQ(plan.UsedSectorsBegin(), p.expected_used_second);
}

// A content check whose largest variant offers less than 23 MB free together stops with state
// 13 before anything is collected.
TEST_F(RelocationOperations, AContentCheckBelowTheFloorStopsBeforeCollecting) {
    Volumes(Fs::kFat, Fs::kFat);
    Layout();
    da_.values[{kFirst, da::DAV_PP_FREE_CLUSTERS}] = 10;
    da_.values[{kSecond, da::DAV_PP_FREE_CLUSTERS}] = 10;
    Split split(&RecordProgress);
    split.AddPath(u"docs", false);
    ASSERT_EQ(split.Check(1), 0u);
    EXPECT_EQ(split.Check(0), kCheckBelowFloor);
    EXPECT_EQ(split.state(), kFreeSpaceBelowFloor);
    EXPECT_EQ(split.object_list(), nullptr);
}

// Sets the encrypted attribute bit of the NTFS entries with the name, as an EFS file carries it:
// in every $FILE_NAME value naming it (its own and the folder index's) and in the
// $STANDARD_INFORMATION of the records that hold the name. ntfs-3g refuses to set the bit itself.
// The number of places changed.
int MarkEncrypted(const std::string& image, const std::u16string& name) {
    std::ifstream in(image, std::ios::binary);
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    in.close();
    std::vector<uint8_t> utf16;
    for (char16_t c : name) {
        utf16.push_back(static_cast<uint8_t>(c & 0xFF));
        utf16.push_back(static_cast<uint8_t>(c >> 8));
    }
    auto le32 = [&](size_t at) {
        return static_cast<uint32_t>(data[at]) | static_cast<uint32_t>(data[at + 1]) << 8 |
               static_cast<uint32_t>(data[at + 2]) << 16 |
               static_cast<uint32_t>(data[at + 3]) << 24;
    };
    auto le16 = [&](size_t at) { return static_cast<uint32_t>(data[at] | data[at + 1] << 8); };
    auto mark = [&](size_t at) { data[at + 1] |= 0x40; };  // bit 0x4000 of a 32-bit word
    auto holds_name = [&](size_t from, size_t to) {
        return std::search(data.begin() + from, data.begin() + to, utf16.begin(), utf16.end()) !=
               data.begin() + to;
    };
    int changed = 0;
    // A $FILE_NAME value: the name's length at 0x40, the name at 0x42, the flags at 0x38.
    for (auto it = data.begin();
         (it = std::search(it, data.end(), utf16.begin(), utf16.end())) != data.end(); ++it) {
        const size_t at = static_cast<size_t>(it - data.begin());
        if (at >= 0x42 && data[at - 2] == name.size()) {
            mark(at - 0x42 + 0x38);
            ++changed;
        }
    }
    // The records (1024 bytes, "FILE") that hold the name: their $STANDARD_INFORMATION (type
    // 0x10) flags at 0x20 of its value.
    for (size_t rec = 0; rec + 1024 <= data.size(); rec += 512) {
        if (std::memcmp(&data[rec], "FILE", 4) != 0 || !holds_name(rec, rec + 1024))
            continue;
        for (size_t a = rec + le16(rec + 0x14); a + 24 < rec + 1024;) {
            const uint32_t type = le32(a);
            const uint32_t length = le32(a + 4);
            if (type == 0xFFFFFFFFu || length == 0)
                break;
            if (type == 0x10) {
                mark(a + le16(a + 0x14) + 0x20);
                ++changed;
            }
            a += length;
        }
    }
    std::ofstream out(image, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()),
              static_cast<std::streamsize>(data.size()));
    return changed;
}

// A volume holding an encrypted file is refused by the content check of both operations
// (result 36, state 2), whatever the free space: its files cannot be re-created elsewhere. The
// NTFS image is made by mkntfs and filled through ntfs-3g; ntfsfix -n finds nothing after the
// flag is set.
TEST_F(RelocationOperations, AVolumeWithAnEncryptedFileIsRefused) {
    for (const char* tool : {"mkntfs", "ntfs-3g", "fusermount3", "ntfsfix"})
        CORVALEN_REQUIRE_TOOL(tool);
    const std::string image = box_.File("encrypted.img");
    const std::string mount = box_.File("mnt");
    Sh("truncate -s 32M '" + image + "' && mkntfs -q -F -Q '" + image + "' >/dev/null 2>&1");
    int status = 0;
    Sh("mkdir -p '" + mount + "' && ntfs-3g '" + image + "' '" + mount + "'", &status);
    if (status != 0)
        GTEST_SKIP() << "ntfs-3g cannot mount here";
    Sh("mkdir -p '" + mount + "/docs' && echo secret > '" + mount +
       "/docs/secret.txt' && echo plain > '" + mount + "/top.txt'; fusermount3 -u '" + mount + "'");
    ASSERT_GE(MarkEncrypted(image, u"secret.txt"), 3);
    Sh("ntfsfix -n '" + image + "'", &status);
    EXPECT_EQ(status, 0);

    Volumes(Fs::kFat, Fs::kFat);
    volumes_.AddImage(kFirst, image);
    for (const bool merge : {false, true}) {
        SCOPED_TRACE(merge ? "merge" : "split");
        Layout();
        da_.selected = merge ? kSecond : kFirst;
        std::unique_ptr<OperationFrame> op;
        if (merge) {
            auto m = std::make_unique<Merge>(&RecordProgress);
            m->SetPartner(kFirst);
            op = std::move(m);
        } else {
            auto s = std::make_unique<Split>(&RecordProgress);
            s->AddPath(u"docs", false);
            op = std::move(s);
        }
        ASSERT_EQ(op->Check(1), 0u);
        EXPECT_EQ(op->Check(0), kCheckEncrypted);
        EXPECT_EQ(op->state(), kStateValidationFailed);
        ASSERT_NE(op->parameters(), nullptr);
        EXPECT_EQ(op->parameters()->counts.encrypted_files, 1u);
    }
}

// The merge's layout as a table: neighbours with the second after or before the first, and
// partitions on two disks. Neighbours grow the second over the first's sectors at the end;
// on two disks nothing grows, and the first is still deleted.
TEST_F(RelocationOperations, MergeLayoutsAsATable) {
    struct Case {
        const char* name;
        bool second_before;
        uint64_t second_disk;
        bool adjacent;
        uint64_t start, size;  // of the second at the end
    };
    const Case cases[] = {
        {"second after the first", false, 1, true, 2048, 67584 + 65536 - 2048},
        {"second before the first", true, 1, true, 2048, 67584 + 65536 - 2048},
        {"two disks", false, 2, false, 67584, 65536},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        da_ = ScriptedDa();
        Reports().clear();
        Volumes(Fs::kExt2, Fs::kExt2);
        Layout();
        if (c.second_before) {
            // The second at 2048 and the first behind it, each in its own free region.
            da_.partition(kSecond, {{da::DAV_PART_START, 2048},
                                    {da::DAV_LIMIT_FREE_BEFORE_MIN, 2048},
                                    {da::DAV_LIMIT_FREE_BEFORE_MAX, 65536 + 4096},
                                    {da::DAV_LIMIT_FREE_AFTER_MIN, 2048}});
            da_.partition(kFirst, {{da::DAV_PART_START, 67584},
                                   {da::DAV_LIMIT_FREE_BEFORE_MIN, 65536},
                                   {da::DAV_LIMIT_FREE_BEFORE_MAX, 100000}});
        }
        if (c.second_disk != 1)
            da_.partition(kSecond, {{da::DAV_PART_DISK_ID, c.second_disk},
                                    {da::DAV_LIMIT_FREE_BEFORE_MIN, 2048},
                                    {da::DAV_LIMIT_FREE_BEFORE_MAX, 65536}});
        da_.selected = kSecond;
        Merge merge(&RecordProgress);
        merge.SetPartner(kFirst);
        ASSERT_EQ(merge.Check(1), 0u);
        EXPECT_EQ(merge.adjacent(), c.adjacent);
        EXPECT_EQ(merge.second_first(), c.adjacent && c.second_before);
        // The capacity: the second's free clusters, and a neighbour's free clusters and the
        // sectors it gives up besides.
        const uint64_t own = 4 * 15900;
        if (c.adjacent)
            EXPECT_GT(merge.capacity(), own);
        else
            EXPECT_EQ(merge.capacity(), own);

        da_.selected = kSecond;
        Merge run(&RecordProgress);
        run.SetPartner(kFirst);
        run.AddPath(u"Merged", false);
        EXPECT_EQ(run.Execute(), kSecond);
        EXPECT_TRUE(da_.sent(da::DAC_DELETE_PARTITION));
        EXPECT_EQ(da_.value(kSecond, da::DAV_PART_START), c.start);
        EXPECT_EQ(da_.value(kSecond, da::DAV_PART_SIZE), c.size);
        ExpectClean();
    }
}

// The plan of a merge: the first is deleted and the second grown over it, finished plainly.
TEST_F(RelocationOperations, ThePlannedMergeDeletesAndGrows) {
    Volumes(Fs::kFat, Fs::kFat);
    Layout();
    da_.selected = kSecond;
    Merge merge(&RecordProgress);
    merge.SetPartner(kFirst);
    EXPECT_EQ(merge.ApplyToModel(), kSecond);
    const std::vector<uint32_t> expected = {da::DAC_SELECT_PARTITION, da::DAC_DELETE_PARTITION,
                                            da::DAC_SELECT_PARTITION, da::DAC_BEGIN_FS_EDIT,
                                            da::DAC_OPT_START,        da::DAC_OPT_SIZE,
                                            da::DAC_OPT_START,        da::DAC_OPT_SIZE,
                                            da::DAC_END_EDIT,         da::DAC_SELECT_PARTITION};
    EXPECT_EQ(da_.ids(), expected);
    EXPECT_EQ(da_.value(kSecond, da::DAV_PART_START), 2048u);
    EXPECT_EQ(da_.value(kSecond, da::DAV_PART_SIZE), 67584u + 65536 - 2048);
    // Used sectors: the first's used clusters in its own cluster size.
    EXPECT_EQ(merge.UsedSectors(), 4u * 1000);
}

uint64_t Text(const char16_t* text) {
    const size_t n = std::char_traits<char16_t>::length(text) + 1;
    auto* block = static_cast<char16_t*>(da_block_alloc(n * sizeof(char16_t)));
    std::copy(text, text + n, block);
    return reinterpret_cast<uintptr_t>(block);
}

// The operation manager makes its pending split and merge through the makers this library
// installs, and its commands set them up: the ratio, the paths and exclusions, the partner and
// the target folder.
TEST(RelocationMakers, TheManagersCommandsMakeAndFeedTheOperations) {
    CORVALEN_REQUIRE_TOOL("sfdisk");
    DaProcessorTesting::ImageDisk disk;
    disk.script = "start=16065, size=64260, type=6\nstart=80325, size=64260, type=6\n";
    disk.bytes = 96ull << 20;
    Fdisk::Testing::ContentStandIn content;
    DaProcessorTesting::ImageComputer images({disk});
    const uint32_t first = images.PartitionId(1, 1), second = images.PartitionId(1, 2);
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);

    (void)da_set_value(da::DAC_SELECT_PARTITION, first);
    (void)da_set_value(da::DAC_START_SPLIT, 0);
    auto* split = dynamic_cast<Split*>(da_pending_split());
    ASSERT_NE(split, nullptr);
    EXPECT_EQ(split->first_partition(), first);
    (void)da_set_value(da::DAC_SPLIT_PARAM_2_FIRST + 1, 2500);
    EXPECT_FLOAT_EQ(split->ratio(), 0.25f);
    (void)da_set_value(da::DAC_SPLIT_PARAM_FIRST, Text(u"docs"));
    (void)da_set_value(da::DAC_SPLIT_PARAM_LAST, Text(u"docs\\old"));
    EXPECT_EQ(static_cast<uint32_t>(da_get_value(da::DAV_LAST_ERROR)), 0u);

    (void)da_set_value(da::DAC_SELECT_PARTITION, second);
    (void)da_set_value(da::DAC_START_MRG, first);
    auto* merge = dynamic_cast<Merge*>(da_pending_merge());
    ASSERT_NE(merge, nullptr);
    EXPECT_EQ(merge->first_partition(), first);
    EXPECT_EQ(merge->second_partition(), second);
    (void)da_set_value(da::DAC_MRG_PARAM_FIRST + 1, Text(u"Merged"));
    EXPECT_EQ(merge->target_folder(), u"Merged");
    EXPECT_TRUE(merge->moves_whole_volume());
    da_drop_relocations();
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace dirizu_zudivezed
