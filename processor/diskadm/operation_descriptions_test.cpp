// The description list's cursor and progress scale, the user-operation registry, and a user
// operation handed to the layer over an emulated computer of an sfdisk image.
#include "processor/diskadm/operation_descriptions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/types/da_ids.h"
#include "processor/diskadm/testing/image_computer.h"

namespace {
namespace CORVALEN_UNIT {

using namespace DaProcessor;
using DaProcessorTesting::ImageComputer;
using DaProcessorTesting::Utf8;

OperationDescription* Entry(const char* text, const char* title, uint32_t kind, uint32_t weight) {
    auto* entry = new OperationDescription;
    entry->text = Processor::String(icu::UnicodeString::fromUTF8(text));
    entry->title = Processor::String(icu::UnicodeString::fromUTF8(title));
    entry->kind = kind;
    entry->weight = weight;
    return entry;
}

// Three described operations: a create (12), a delete (13) and a user operation (89).
void BuildThree() {
    ReplaceOperationDescriptions({Entry("text 1", "Creating", 12, 100),
                                  Entry("text 2", "Deleting", 13, 20), Entry("text 3", "", 89, 5)},
                                 3, 125, 1);
}

class DescriptionListTest : public ::testing::Test {
protected:
    void TearDown() override { ClearOperationDescriptions(); }
};

TEST_F(DescriptionListTest, CursorWalksTheEntriesAndStopsAtTheLast) {
    BuildThree();
    EXPECT_EQ(GetCurrentOperationKind(), 0u);
    EXPECT_EQ(GetOperationProgressScale().position, 0u);
    struct Step {
        uint32_t kind;
        uint32_t base;
        const char* text;
        const char* title;
    } steps[] = {{12, 0, "text 1", "Creating"},
                 {13, 100, "text 2", "Deleting"},
                 {89, 120, "text 3", ""},
                 // Beyond the last entry nothing changes.
                 {89, 120, "text 3", ""},
                 {89, 120, "text 3", ""}};
    uint32_t position = 0;
    for (const Step& s : steps) {
        NextOperationDescription();
        position = std::min(position + 1, 3u);
        const OperationProgressScale scale = GetOperationProgressScale();
        EXPECT_EQ(scale.position, position);
        EXPECT_EQ(scale.base, s.base);
        EXPECT_EQ(scale.totalWeight, 125u);
        EXPECT_EQ(GetCurrentOperationKind(), s.kind);
        Processor::String text;
        Processor::String title(u"untouched");
        GetCurrentOperationText(text);
        GetCurrentOperationTitle(title);
        EXPECT_EQ(Utf8(text), s.text);
        EXPECT_EQ(Utf8(title), s.title);
    }
    // The entries walk through their links; each one answers its text or its title.
    std::vector<std::string> walked;
    for (const OperationDescription* e = GetFirstOperationDescription(); e != nullptr;
         e = e->next) {
        Processor::String text;
        Processor::String title;
        GetOperationDescriptionText(e, text, false);
        GetOperationDescriptionText(e, title, true);
        walked.push_back(Utf8(text) + "/" + Utf8(title));
    }
    EXPECT_EQ(walked, (std::vector<std::string>{"text 1/Creating", "text 2/Deleting", "text 3/"}));
}

TEST_F(DescriptionListTest, ClearLeavesNoCurrentEntryButKeepsTheScale) {
    BuildThree();
    NextOperationDescription();
    NextOperationDescription();
    ClearOperationDescriptions();
    EXPECT_EQ(GetFirstOperationDescription(), nullptr);
    EXPECT_EQ(GetCurrentOperationKind(), 0u);
    Processor::String text(u"as it was");
    GetCurrentOperationText(text);
    GetCurrentOperationTitle(text);
    EXPECT_EQ(Utf8(text), "as it was");
    const OperationProgressScale scale = GetOperationProgressScale();
    EXPECT_EQ(scale.base, 0u);
    EXPECT_EQ(scale.position, 0u);
    EXPECT_EQ(scale.totalWeight, 125u);
    EXPECT_EQ(GetOperationDescriptionCount(), 3u);
    // With the entries gone the cursor cannot walk into freed memory: the count still says 3,
    // but there is no entry to move to.
    NextOperationDescription();
    EXPECT_EQ(GetCurrentOperationKind(), 0u);
    // A new build starts again before the first entry; its first step gives base 0.
    BuildThree();
    NextOperationDescription();
    EXPECT_EQ(GetOperationProgressScale().base, 0u);
    EXPECT_EQ(GetCurrentOperationKind(), 12u);
}

// The commit moves the cursor on its worker thread while the dialog reads the progress scale
// and the current text; under the thread sanitizer a missing lock shows here.
TEST_F(DescriptionListTest, ReaderThreadWhileTheCursorMoves) {
    std::atomic<bool> done{false};
    std::atomic<uint32_t> bad{0};
    std::thread reader([&] {
        while (!done.load()) {
            const OperationProgressScale scale = GetOperationProgressScale();
            if (scale.base > scale.totalWeight)
                ++bad;
            Processor::String text;
            GetCurrentOperationText(text);
            (void)GetCurrentOperationKind();
            (void)GetOperationWeightDivisor();
        }
    });
    for (int round = 0; round < 200; ++round) {
        BuildThree();
        for (int i = 0; i < 4; ++i)
            NextOperationDescription();
        ClearOperationDescriptions();
    }
    done = true;
    reader.join();
    EXPECT_EQ(bad.load(), 0u);
}

class Recorded : public UserOperation {
public:
    uint32_t GetWorkEstimate() override { return 7; }
    void Describe(Processor::String& out) override { out = Processor::String(u"Own work"); }
    bool Check() override { return true; }
};

TEST(UserOperations, KeysAreTheLowestFreeAndTheRegistryFollowsLifetimes) {
    const size_t before = RegisteredUserOperationCount();
    auto first = std::make_unique<Recorded>();
    auto second = std::make_unique<Recorded>();
    EXPECT_EQ(first->Key(), 1u);
    EXPECT_EQ(second->Key(), 2u);
    EXPECT_EQ(first->Handle(), 0u);
    first.reset();
    EXPECT_EQ(FindUserOperationByKey(1), nullptr);
    // The two made after key 1 went: the first takes 1 again, the next 3.
    auto third = std::make_unique<Recorded>();
    auto fourth = std::make_unique<Recorded>();
    EXPECT_EQ(third->Key(), 1u);
    EXPECT_EQ(fourth->Key(), 3u);
    EXPECT_EQ(FindUserOperationByKey(2), second.get());
    EXPECT_EQ(FindUserOperationByKey(3), fourth.get());
    EXPECT_EQ(FindUserOperationByKey(4), nullptr);
    EXPECT_EQ(RegisteredUserOperationCount(), before + 3);
    second.reset();
    third.reset();
    fourth.reset();
    EXPECT_EQ(RegisteredUserOperationCount(), before);
}

// Operations made and destroyed on other threads while the main thread looks them up.
TEST(UserOperations, RegistryIsSafeAcrossThreads) {
    std::atomic<bool> done{false};
    std::thread maker([&] {
        for (int i = 0; i < 300; ++i) {
            Recorded op;
            (void)FindUserOperationByKey(op.Key());
        }
        done = true;
    });
    while (!done.load()) {
        (void)FindUserOperationByKey(1);
        (void)FindUserOperationByHandle(5);
        (void)RegisteredUserOperationCount();
    }
    maker.join();
    EXPECT_EQ(FindUserOperationByKey(1), nullptr);
}

// Handed to the layer, the operation gets the handle of its pending operation, by which the
// layer's hooks find it again; the journal suspension is as it was afterwards.
TEST(UserOperations, AddToPendingStoresTheLayersHandle) {
    DaProcessorTesting::ImageDisk disk;
    disk.script = "label: dos\nstart=2048, size=4096, type=83\n";
    ImageComputer computer({disk});
    ASSERT_NE(computer.PartitionId(1, 1), 0u);
    (void)da_set_value(da::DAC_SELECT_PARTITION, computer.PartitionId(1, 1));
    const uint64_t modelOnly = da_get_value(da::DAV_MODEL_ONLY);
    Recorded op;
    op.AddToPending();
    EXPECT_EQ(da_manager().error_code, 0u);
    EXPECT_NE(op.Handle(), 0u);
    EXPECT_EQ(FindUserOperationByHandle(op.Handle()), &op);
    EXPECT_EQ(da_get_value(da::DAV_MODEL_ONLY), modelOnly);
}

}  // namespace CORVALEN_UNIT
}  // namespace
