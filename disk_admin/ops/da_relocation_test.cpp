// Merge and split through the DA commands against a recording file-relocation operation: what
// the manager asks of it in each mode, the refusals, the ratio, the result flags and the
// used-sector figures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/fs/virt_fs.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/ops/da_journal.h"
#include "disk_admin/ops/da_operation_entries.h"
#include "disk_admin/ops/da_relocation.h"
#include "disk_admin/ops/op_records.h"
#include "disk_admin/testing/command_images.h"
#include "disk_admin/types/da_error_codes.h"
#include "disk_admin/types/da_ids.h"
#include "fdisk/ver2/testing/content_stand_in.h"

namespace {
namespace CORVALEN_UNIT {

using namespace da;

using DaTesting::CommandImages;
using dirizu_zudivezed::MainOperation;
using dirizu_zudivezed::RelocationOptions;

constexpr uint32_t kFails = 0xFFFFFFFF;

struct Script {
    uint32_t check = 0;
    uint32_t result = 0;  // 0: the holder run on; kFails: none
    bool make = true;
    std::vector<std::string> log;
    double ratio = -1;
};
Script& script() {
    static Script s;
    return s;
}

class RecordingOperation : public MainOperation {
public:
    explicit RecordingOperation(const char* kind) : kind_(kind) {}
    uint32_t Check(uint32_t mode) override {
        note("check " + std::to_string(mode));
        return script().check;
    }
    uint32_t ApplyToModel() override {
        note("apply");
        return result();
    }
    uint32_t Execute() override {
        note("execute");
        return result();
    }
    void AddPath(const char16_t* path, bool second) override {
        note(std::string(second ? "path2 " : "path ") +
             std::to_string(std::char_traits<char16_t>::length(path)));
    }
    void SetUiObject(void* ui, uint32_t) override { ui_ = ui; }
    void* UiObject() const override { return ui_; }
    RelocationOptions* OptionsCopy() const override {
        auto* copy = static_cast<RelocationOptions*>(da_block_alloc(sizeof(RelocationOptions)));
        *copy = options_;
        return copy;
    }
    void SetOptions(const RelocationOptions& o) override {
        note("options");
        options_ = o;
    }
    const RelocationOptions& Options() const override { return options_; }
    uint64_t Description() const override { return 0xD0; }
    void SetPartner(uint32_t) override { note("partner"); }
    void SetRatio(double r) override { script().ratio = r; }
    uint64_t UsedSectors() const override { return 1024; }
    uint64_t UsedSectorsBegin() const override { return 512; }

private:
    void note(const std::string& what) { script().log.push_back(std::string(kind_) + " " + what); }
    uint32_t result() const {
        if (script().result == kFails)
            return 0;
        return script().result != 0 ? script().result
                                    : static_cast<uint32_t>(da_get_value(DAV_PART_ID));
    }
    const char* kind_;
    void* ui_ = nullptr;
    RelocationOptions options_;
};

MainOperation* MakeMerge(dirizu_zudivezed::StepProgress) {
    return script().make ? new RecordingOperation("merge") : nullptr;
}
MainOperation* MakeSplit(dirizu_zudivezed::StepProgress) {
    return script().make ? new RecordingOperation("split") : nullptr;
}

uint32_t LastError() {
    return static_cast<uint32_t>(da_get_value(DAV_LAST_ERROR));
}

uint64_t Options(uint32_t first, uint32_t second, uint32_t third, uint32_t flags) {
    auto* o = static_cast<RelocationOptions*>(da_block_alloc(sizeof(RelocationOptions)));
    *o = RelocationOptions{{first, second, third}, flags};
    return reinterpret_cast<uintptr_t>(o);
}

uint64_t Path(const char16_t* text) {
    const size_t n = std::char_traits<char16_t>::length(text) + 1;
    auto* block = static_cast<char16_t*>(da_block_alloc(n * sizeof(char16_t)));
    std::memcpy(block, text, n * sizeof(char16_t));
    return reinterpret_cast<uintptr_t>(block);
}

class Relocation : public ::testing::Test {
protected:
    Relocation()
        : images_(kDaInitReal), makers_(da_relocation_makers_slot(), {&MakeMerge, &MakeSplit}) {
        script() = Script();
    }

    CommandImages images_;
    Fdisk::Testing::ContentStandIn content_;
    Platform::ScopedHook<dirizu_zudivezed::RelocationMakers> makers_;
    int ui_ = 0;
};

TEST_F(Relocation, RefusalsAsATable) {
    struct Step {
        uint32_t id;
        uint64_t argument;
    };
    const uint64_t p1 = images_.PartitionId(1, 1), p2 = images_.PartitionId(1, 2);
    struct Case {
        const char* name;
        bool make;
        std::vector<Step> steps;
        uint32_t code;
    };
    const std::vector<Case> cases = {
        {"a second merge", true, {{61, p1}, {65, p2}, {65, p2}}, kDaNoRelocation},
        {"options on a split that does not exist", true, {{61, p1}, {79, 0}}, kDaNoRelocation},
        {"a ratio without a split", true, {{61, p1}, {80, 5000}}, kDaNoRelocation},
        {"a merge with a partner that does not exist", true, {{61, p1}, {65, 12345}}, kDaNoObject},
        {"a merge on a table", true, {{61, images_.PartitionId(1, 3)}, {65, p2}}, kDaNoObject},
        {"an operation that cannot be made", false, {{61, p1}, {78, 0}}, kDaBusy},
        {"a run whose result is none", true, {{61, p1}, {78, 0}, {81, 0}}, kDaDiskOperationFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        da_journal_clear();
        da_manager().reset(false, 0, false);
        script() = Script();
        script().make = c.make;
        if (std::string(c.name) == "a run whose result is none")
            script().result = kFails;
        for (const Step& s : c.steps) {
            const uint64_t argument = s.id == 79 ? Options(0, 0, 0, 0) : s.argument;
            (void)da_set_value(s.id, argument);
        }
        EXPECT_EQ(LastError(), c.code);
    }
}

TEST_F(Relocation, LiveRunAndRebuildRecordTheOperations) {
    const uint64_t p1 = images_.PartitionId(1, 1), p2 = images_.PartitionId(1, 2);
    (void)da_set_value(DAC_SELECT_PARTITION, p1);
    (void)da_set_value(DAC_START_MRG, p2);
    (void)da_set_value(DAC_MRG_PARAM_FIRST, Options(0, 1, 0, 0));
    (void)da_set_value(DAC_MRG_PARAM_FIRST + 1, Path(u"\\docs"));
    (void)da_set_value(DAC_MRG_PARAM_LAST, reinterpret_cast<uintptr_t>(&ui_));
    EXPECT_EQ(LastError(), 0u);
    EXPECT_EQ(script().log, (std::vector<std::string>{"merge partner", "merge options",
                                                      "merge path 5", "merge apply"}));
    auto* options = reinterpret_cast<RelocationOptions*>(da_get_value(DAV_MRG_OPTIONS));
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->words[1], 1u);
    da_block_free(options);

    (void)da_set_value(DAC_START_SPLIT, 0);
    (void)da_set_value(DAC_SPLIT_PARAM_2_FIRST, Options(0, 0, 0, 3));
    (void)da_set_value(DAC_SPLIT_PARAM_2_FIRST + 1, 5000);
    EXPECT_DOUBLE_EQ(script().ratio, 0.5);
    (void)da_set_value(DAC_SPLIT_PARAM_FIRST, Path(u"\\a"));
    (void)da_set_value(DAC_SPLIT_PARAM_LAST, Path(u"\\b"));
    (void)da_set_value(DAC_SPLIT_PARAM_2_LAST, reinterpret_cast<uintptr_t>(&ui_));
    EXPECT_EQ(LastError(), 0u);

    script().log.clear();
    da_rebuild(1);
    uint32_t merges = 0, splits = 0;
    for (da_operation_record* r = da_operation_records().first(); r != nullptr; r = r->next) {
        merges += r->kind == 8 ? 1 : 0;
        splits += r->kind == 81 ? 1 : 0;
    }
    EXPECT_EQ(merges, 1u);
    EXPECT_EQ(splits, 1u);
    // Merge word 1 gives 32; the split's flags word 16.
    EXPECT_EQ(da_get_value(DAV_OP_RESULT_FLAGS), 32u | 16u);
    EXPECT_NE(std::find(script().log.begin(), script().log.end(), "merge apply"),
              script().log.end());
    EXPECT_NE(std::find(script().log.begin(), script().log.end(), "split apply"),
              script().log.end());
}

TEST(RelocationModelOnly, CheckedAtOnceAndDroppedWhenRefused) {
    CommandImages images(0);
    Fdisk::Testing::ContentStandIn content;
    Platform::ScopedHook<dirizu_zudivezed::RelocationMakers> makers(da_relocation_makers_slot(),
                                                                    {&MakeMerge, &MakeSplit});
    script() = Script();
    int ui = 0;
    (void)da_set_value(DAC_SELECT_PARTITION, images.PartitionId(1, 1));
    script().check = 33;
    EXPECT_EQ(da_set_value(DAC_START_SPLIT, reinterpret_cast<uintptr_t>(&ui)), 0u);
    EXPECT_EQ(LastError(), 33u);
    EXPECT_EQ(da_pending_split(), nullptr);
    script().check = 0;
    EXPECT_EQ(da_set_value(DAC_START_SPLIT, reinterpret_cast<uintptr_t>(&ui)),
              reinterpret_cast<uintptr_t>(&ui));
    EXPECT_NE(da_pending_split(), nullptr);
    EXPECT_EQ(script().log, (std::vector<std::string>{"split check 1", "split check 1"}));
}

TEST_F(Relocation, FreeClustersFromUsedSectors) {
    struct Case {
        uint64_t cluster, used, free_before, free_after;
    };
    holder* h = images_.Partition(1, 1);
    const uint64_t size = h->size();
    const Case cases[] = {
        {8, 200, 7, (size - 200) / 8},
        {0, 200, 7, 7},       // no cluster size: nothing changes
        {8, size * 4, 7, 0},  // more used than the holder holds: none free, never below 0
        {8, size, 7, 0},
    };
    if (holder_fs(*h) == nullptr)
        h->set_user_data(new virt_fs);
    virt_fs* fs = holder_fs(*h);
    ASSERT_NE(fs, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.used);
        fs->params.blockSize = static_cast<uint32_t>(c.cluster);
        fs->params.freeBlocks = c.free_before;
        da_set_used_sectors(*h, c.used);
        EXPECT_EQ(fs->params.freeBlocks, c.free_after);
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
