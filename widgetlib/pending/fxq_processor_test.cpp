// The operation processor's dispatch: the target is asked first, then the operation registered
// under the id; an id without an operation answers 0 to its command and disables the sender on
// update; a later registration replaces an earlier one, and the processor deletes what it holds.
#include "widgetlib/pending/fxq_processor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/app/fx_window.h"
#include "toolkit/core/fx_selector.h"

namespace {
namespace CORVALEN_UNIT {

std::vector<std::string> gLog;

struct LoggedOperation : FXQProcessorOperation {
    LoggedOperation(uint32_t id, FXQProcessor* processor, bool* deleted = nullptr)
        : FXQProcessorOperation(id, processor), deleted(deleted) {}
    ~LoggedOperation() override {
        if (deleted != nullptr) {
            *deleted = true;
        }
    }
    long execute(void* data) override {
        gLog.push_back("execute " + std::to_string(id_) + " " +
                       std::to_string(reinterpret_cast<uintptr_t>(data)));
        return 7;
    }
    long update(FXObject*, void*) override {
        gLog.push_back("update " + std::to_string(id_));
        return 1;
    }
    bool* deleted;
};

// A target that takes the processor's messages for the ids it is told.
class Target : public FXObject {
    FXDECLARE(Target)
public:
    Target() = default;
    uintptr_t takes = 0;
    int32_t onProcessor(FXObject*, FXSelector selector, void* argument) {
        const auto id = reinterpret_cast<uintptr_t>(argument);
        gLog.push_back("target " + std::to_string(FXSELTYPE(selector)) + " " +
                       std::to_string(FXSELID(selector)) + " " + std::to_string(id));
        return id == takes ? 1 : 0;
    }
};

const FXMapEntry TargetMap[] = {
    FXMAPFUNC(SEL_COMMAND, 500, Target::onProcessor),
    FXMAPFUNC(SEL_UPDATE, 500, Target::onProcessor),
};
FXIMPLEMENT(Target, FXObject, TargetMap, ARRAYNUMBER(TargetMap))

// A sender that records the enable and disable commands.
class Sender : public FXObject {
    FXDECLARE(Sender)
public:
    Sender() = default;
    int32_t onEnable(FXObject*, FXSelector selector, void*) {
        gLog.push_back(FXSELID(selector) == ID_ENABLE ? "enabled" : "disabled");
        return 1;
    }
};

const FXMapEntry SenderMap[] = {
    FXMAPFUNC(SEL_COMMAND, ID_ENABLE, Sender::onEnable),
    FXMAPFUNC(SEL_COMMAND, ID_DISABLE, Sender::onEnable),
};
FXIMPLEMENT(Sender, FXObject, SenderMap, ARRAYNUMBER(SenderMap))

TEST(FXQProcessor, DispatchAsksTheTargetThenTheOperation) {
    gLog.clear();
    Target target;
    target.takes = 62;
    Sender sender;
    {
        FXQProcessor processor(nullptr, &target, 500);
        new LoggedOperation(61, &processor);
        new LoggedOperation(62, &processor);
        // The target declines 61: the operation runs.
        EXPECT_EQ(processor.handle(&sender, FXSEL(SEL_COMMAND, 61), reinterpret_cast<void*>(3)), 1);
        // The target takes 62: the operation is not asked.
        EXPECT_EQ(processor.handle(&sender, FXSEL(SEL_COMMAND, 62), nullptr), 1);
        EXPECT_EQ(processor.onCommand(61, reinterpret_cast<void*>(4)), 7);
        (void)processor.handle(&sender, FXSEL(SEL_UPDATE, 61), nullptr);
        (void)processor.handle(&sender, FXSEL(SEL_UPDATE, 62), nullptr);
        // No operation under 1061: the command answers 0, the update disables the sender.
        EXPECT_EQ(processor.handle(&sender, FXSEL(SEL_COMMAND, 1061), nullptr), 0);
        (void)processor.handle(&sender, FXSEL(SEL_UPDATE, 1061), nullptr);
        // Outside the range nothing is dispatched.
        EXPECT_EQ(processor.handle(&sender, FXSEL(SEL_COMMAND, 1062), nullptr), 0);
        EXPECT_TRUE(processor.hasOperation(61));
        EXPECT_FALSE(processor.hasOperation(63));
    }
    const std::vector<std::string> expected = {
        "target 33 500 61",   "execute 61 3",       "target 33 500 62", "target 33 500 61",
        "execute 61 4",       "target 32 500 61",   "update 61",        "target 32 500 62",
        "target 33 500 1061", "target 32 500 1061", "disabled"};
    EXPECT_EQ(gLog, expected);
}

TEST(FXQProcessor, ReplacedOperationIsNotDeletedAndTheRestGoWithTheProcessor) {
    gLog.clear();
    bool firstDeleted = false;
    bool secondDeleted = false;
    auto* processor = new FXQProcessor(nullptr, nullptr, 0);
    auto* first = new LoggedOperation(100, processor, &firstDeleted);
    new LoggedOperation(100, processor, &secondDeleted);
    EXPECT_EQ(processor->onCommand(100, nullptr), 7);
    delete processor;
    EXPECT_TRUE(secondDeleted);
    EXPECT_FALSE(firstDeleted);
    delete first;
    FXQProcessor::enableWindow(nullptr, true);
    Sender sender;
    FXQProcessor::enableWindow(&sender, true);
    FXQProcessor::enableWindow(&sender, false);
    EXPECT_EQ(gLog, (std::vector<std::string>{"execute 100 0", "enabled", "disabled"}));
}

}  // namespace CORVALEN_UNIT
}  // namespace
