// The progress commit dialog over a runtime commit: records become the dialog's setters (each
// mask bit its own element, nothing else touched), a record after the end is ignored, the
// cancel question answered Yes cancels the commit and No leaves it running, and records
// published from a worker while the GUI thread answers the cancel question (the tsan case).
#include "widgetlib/pending/fxq_progress_commit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "processor/commit/commit_impl.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/layout/fx_button.h"
#include "toolkit/layout/fx_label.h"
#include "toolkit/layout/fx_progress_bar.h"
#include "toolkit/layout/testing/root_mdi_client.h"
#include "widgetlib/app/fxq_message_box.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"

namespace {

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

}  // namespace
