// The progress commit dialog over a runtime commit: records become the dialog's setters (each
// mask bit its own element, nothing else touched), a record after the end is ignored, the
// cancel question answered Yes cancels the commit and No leaves it running, and records
// published from a worker while the GUI thread answers the cancel question (the tsan case).
#include "widgetlib/pending/fxq_progress_commit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "platform/testing/manual_clock.h"
#include "processor/commit/commit_impl.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/layout/fx_button.h"
#include "toolkit/layout/fx_label.h"
#include "toolkit/layout/fx_progress_bar.h"
#include "toolkit/layout/testing/root_mdi_client.h"
#include "widgetlib/FXQTextLayout/fxq_text_view.h"
#include "widgetlib/app/fxq_message_box.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"

namespace {
namespace CORVALEN_UNIT {

using WidgetlibTesting::Narrow;
using WidgetlibTesting::QuelmarOnScreen;
namespace Mask = Processor::ProgressMask;

Platform::FramebufferMode Screen() {
    return Platform::FramebufferMode::Standard(16, 800, 600);
}

struct RealBoxes {
    RealBoxes() : saved(fxqdialogmakers().messageBox) { fxqdialogmakers().messageBox = nullptr; }
    ~RealBoxes() { fxqdialogmakers().messageBox = saved; }
    FXQMessageBox* (*saved)(FXApp*, const FXQMessageBox::Request&);
};

struct Fixture {
    QuelmarOnScreen screen{Screen()};
    MdiTesting::ScopedRootMdiClient desktop{screen.root, 800, 600};
    RealBoxes real;
    Processor::ObjectRef<Processor::CommitImpl> commit =
        Processor::MakeObject<Processor::CommitImpl>();
    Processor::ObjectRef<FXQProgressCommit> handler =
        Processor::MakeObject<FXQProgressCommit>(&screen.app, commit.Get());

    Fixture() {
        commit->AddHandler(handler.Get());
        handler->begin();
        screen.Settle();
    }
    ~Fixture() {
        commit->RemoveHandler(handler.Get());
        handler->end();
    }
    FXQProgressCommitDialog* dialog() const { return handler->getDialog(); }
};

TEST(FXQProgressCommit, BeginShowsTheDialogModallyTitledOperationProgress) {
    Fixture f;
    ASSERT_NE(f.dialog(), nullptr);
    EXPECT_TRUE(f.dialog()->shown());
    EXPECT_TRUE(f.screen.app.core()->isModal(f.dialog()));
    EXPECT_EQ(Narrow(f.dialog()->getTitle()), "Operation Progress");
    // Over the root window: no application window is shown.
    EXPECT_EQ(f.dialog()->getOptions() & FXQProgressCommitDialog::kOptionsOverRoot,
              FXQProgressCommitDialog::kOptionsOverRoot);
    EXPECT_EQ(f.dialog()->panelColor(), f.screen.app.getBannerColor());
    f.handler->end();
    EXPECT_EQ(f.dialog(), nullptr);
    // A second end does nothing; a record after the end is ignored.
    f.handler->end();
    Processor::ProgressState record;
    record.mask = Mask::kTotalMaximum | Mask::kTotalPosition;
    record.totalMaximum = 10;
    record.totalPosition = 5;
    f.handler->HandleProgress(record);
}

TEST(FXQProgressCommit, EachMaskBitSetsItsOwnElement) {
    Fixture f;
    FXQProgressCommitDialog* dialog = f.dialog();
    ASSERT_NE(dialog, nullptr);
    Processor::ProgressState steps;
    steps.mask = Mask::kMaximum | Mask::kPosition | Mask::kText;
    steps.maximum = 50;
    steps.position = 20;
    steps.text = Processor::String(u"Step caption");
    f.handler->HandleProgress(steps);
    // Only the total bar: the step bar keeps what it had.
    Processor::ProgressState totals;
    totals.mask = Mask::kTotalMaximum | Mask::kTotalPosition;
    totals.totalMaximum = 300;
    totals.totalPosition = 120;
    totals.maximum = 999;
    totals.position = 998;
    f.handler->HandleProgress(totals);
    EXPECT_EQ(dialog->totalBar()->getTotal(), 300u);
    EXPECT_EQ(dialog->totalBar()->getProgress(), 120u);
    EXPECT_EQ(dialog->stepBar()->getTotal(), 50u);
    EXPECT_EQ(dialog->stepBar()->getProgress(), 20u);
    EXPECT_EQ(Narrow(dialog->stepCaption()->getText()), "Step caption");
    Processor::ProgressState cancel;
    cancel.mask = Mask::kEnabled | Mask::kMode;
    cancel.enabled = false;
    cancel.mode = 2;
    f.handler->HandleProgress(cancel);
    EXPECT_FALSE(dialog->cancelButton()->isEnabled());
    cancel.enabled = true;
    f.handler->HandleProgress(cancel);
    EXPECT_TRUE(dialog->cancelButton()->isEnabled());
}

void AskAndAnswer(Fixture& f, uint32_t code) {
    (void)f.dialog()->handle(nullptr, FXSEL(SEL_COMMAND, ID_CANCEL), nullptr);
    FXQMessageBox* box = f.dialog()->cancelQuestion();
    ASSERT_NE(box, nullptr);
    (void)box->handle(nullptr, FXSEL(SEL_COMMAND, FXQMessageBox::ID_BUTTON_BASE + code), nullptr);
    f.screen.Settle();
}

TEST(FXQProgressCommit, YesCancelsTheCommitAndNoLeavesItRunning) {
    Fixture f;
    AskAndAnswer(f, FXQMessageBox::BUTTON_NO);
    EXPECT_FALSE(f.commit->IsCancelled());
    AskAndAnswer(f, FXQMessageBox::BUTTON_YES);
    EXPECT_TRUE(f.commit->IsCancelled());
}

TEST(FXQProgressCommit, WorkerPublishesWhileTheGuiCancels) {
    Fixture f;
    std::atomic<bool> done{false};
    std::atomic<uint32_t> published{0};
    std::thread worker([&] {
        Processor::ProgressState record;
        record.mask = Mask::kTotalMaximum | Mask::kTotalPosition | Mask::kMaximum |
                      Mask::kPosition | Mask::kCaption;
        record.totalMaximum = 1000;
        record.maximum = 10;
        record.caption = Processor::String(u"Copying");
        // Like the operations, the worker stops at its next check of the cancel state.
        for (uint32_t i = 0; !f.commit->IsCancelled(); ++i) {
            record.totalPosition = i % 1000;
            record.position = i % 10;
            // As the layer's callbacks do: the record is published under the GUI lock (the
            // lock order is the GUI lock, then the commit's own).
            struct Publish {
                Processor::CommitImpl* commit;
                const Processor::ProgressState* record;
                static int32_t Run(void* argument) {
                    auto* publish = static_cast<Publish*>(argument);
                    publish->commit->SetProgress(*publish->record);
                    return 0;
                }
            } publish{f.commit.Get(), &record};
            (void)f.screen.app.callLocked(&Publish::Run, &publish);
            published.fetch_add(1);
        }
        done.store(true);
        f.screen.app.wakeGui();
    });
    // The GUI thread holds the GUI lock except while its loop waits: the worker's records
    // reach the dialog while the loop runs.
    while (published.load() < 50) {
        f.screen.app.runOneEvent();
    }
    AskAndAnswer(f, FXQMessageBox::BUTTON_YES);
    while (!done.load()) {
        f.screen.app.runOneEvent();
    }
    worker.join();
    EXPECT_TRUE(f.commit->IsCancelled());
    EXPECT_EQ(f.dialog()->totalBar()->getTotal(), 1000u);
}

// What the dialog shows: both bars, the step caption, the description, the remaining time
// and the Cancel button.
struct Display {
    uint32_t total, totalPosition, step, stepPosition;
    std::string caption, description, remaining;
    bool cancelEnabled;
    bool operator==(const Display&) const = default;
};

Display Shown(FXQProgressCommitDialog* dialog) {
    return Display{dialog->totalBar()->getTotal(),
                   dialog->totalBar()->getProgress(),
                   dialog->stepBar()->getTotal(),
                   dialog->stepBar()->getProgress(),
                   Narrow(dialog->stepCaption()->getText()),
                   Narrow(dialog->descriptionView()->getLayout()->flatText()),
                   Narrow(dialog->remainingLabel()->getText()),
                   dialog->cancelButton()->isEnabled()};
}

// A two-pass run as the operations report it: the step texts at each pass, a record per block,
// the Cancel button disabled for the last blocks; the clock moves 7 ms a record.
template <class Publish>
void PlayRun(Platform::ManualClock& clock, Publish publish) {
    constexpr uint32_t kBlocks = 120;
    Processor::ProgressState start;
    start.mask = Mask::kTotalMaximum | Mask::kEnabled | Mask::kMode;
    start.totalMaximum = 2 * kBlocks;
    start.enabled = true;
    start.mode = 1;
    publish(start);
    for (uint32_t pass = 0; pass < 2; ++pass) {
        Processor::ProgressState step;
        step.mask = Mask::kMaximum | Mask::kPosition | Mask::kText;
        step.maximum = kBlocks;
        step.text = Processor::String(pass == 0 ? u"Pass 1 of 2" : u"Pass 2 of 2");
        step.SetCaption(Processor::String(pass == 0 ? u"<b>Wiping</b> disk 2" : u"Verifying"));
        publish(step);
        for (uint32_t block = 1; block <= kBlocks; ++block) {
            clock.Advance(7);
            Processor::ProgressState record;
            record.mask = Mask::kTotalPosition | Mask::kPosition | Mask::kElapsed;
            record.totalPosition = pass * kBlocks + block;
            record.position = block;
            record.elapsed = static_cast<uint32_t>(clock.NowMilliseconds() / 1000);
            if (pass == 1 && block == kBlocks - 10) {
                record.mask |= Mask::kEnabled;
                record.enabled = false;
            }
            // The last block of the second pass is short of the end: nothing forces it out but
            // the interval or the flush.
            if (pass == 1 && block == kBlocks) {
                record.totalPosition -= 1;
                record.position -= 1;
            }
            publish(record);
        }
    }
}

TEST(FXQProgressCommit, ABoundedRateEndsOnTheSameDisplayAsEveryRecord) {
    Display undamped{};
    Display bounded{};
    uint32_t undampedChanges = 0;
    uint32_t boundedChanges = 0;
    for (const uint64_t interval : {uint64_t{0}, FXQProgressCommit::kBoundedIntervalMs}) {
        Fixture f;
        // The screen's clock is the program's clock for the length of the fixture.
        Platform::ManualClock& clock = f.screen.clock;
        f.handler->setDispatchInterval(interval);
        FXQProgressCommitDialog* dialog = f.dialog();
        ASSERT_NE(dialog, nullptr);
        Display last = Shown(dialog);
        uint32_t changes = 0;
        PlayRun(clock, [&](const Processor::ProgressState& record) {
            f.handler->HandleProgress(record);
            const Display now = Shown(dialog);
            changes += now == last ? 0 : 1;
            last = now;
        });
        f.handler->flush();
        if (interval == 0) {
            undamped = Shown(dialog);
            undampedChanges = changes;
        } else {
            bounded = Shown(dialog);
            boundedChanges = changes;
        }
    }
    EXPECT_EQ(bounded, undamped);
    EXPECT_EQ(undamped.totalPosition, 239u);
    EXPECT_EQ(undamped.caption, "Pass 2 of 2");
    EXPECT_FALSE(undamped.cancelEnabled);
    // 240 records over 1.68 s at most every 50 ms, plus the records that change texts, the
    // Cancel button, or fill a bar.
    EXPECT_GE(undampedChanges, 240u);
    EXPECT_LE(boundedChanges, 1680u / 50 + 1 + 6);
    EXPECT_GE(boundedChanges, 1680u / 50 - 2);
}

TEST(FXQProgressCommit, AMergedRecordWaitsForTheIntervalOrTheFlush) {
    Fixture f;
    Platform::ManualClock& clock = f.screen.clock;
    f.handler->setDispatchInterval(50);
    FXQProgressCommitDialog* dialog = f.dialog();
    Processor::ProgressState record;
    record.mask = Mask::kTotalMaximum | Mask::kTotalPosition;
    record.totalMaximum = 100;
    record.totalPosition = 10;
    f.handler->HandleProgress(record);
    EXPECT_EQ(dialog->totalBar()->getProgress(), 10u);
    record.mask = Mask::kTotalPosition;
    record.totalPosition = 20;
    clock.Advance(49);
    f.handler->HandleProgress(record);
    EXPECT_EQ(dialog->totalBar()->getProgress(), 10u);
    record.totalPosition = 30;
    clock.Advance(1);
    f.handler->HandleProgress(record);
    EXPECT_EQ(dialog->totalBar()->getProgress(), 30u);
    record.totalPosition = 40;
    clock.Advance(1);
    f.handler->HandleProgress(record);
    EXPECT_EQ(dialog->totalBar()->getProgress(), 30u);
    f.handler->flush();
    EXPECT_EQ(dialog->totalBar()->getProgress(), 40u);
    // A full bar is shown at once.
    record.totalPosition = 100;
    f.handler->HandleProgress(record);
    EXPECT_EQ(dialog->totalBar()->getProgress(), 100u);
}

}  // namespace CORVALEN_UNIT
}  // namespace
