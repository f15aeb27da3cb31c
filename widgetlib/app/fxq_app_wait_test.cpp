// The wait state and the progress display: which records show the wait window, what reaches its
// progress view, the accumulated mask, the nesting count, and a modal window inside the wait
// state.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/testing/waiters.h"
#include "processor/commit/progress.h"
#include "widgetlib/app/fxq_app.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"

namespace {
namespace CORVALEN_UNIT {

using Common::Testing::Eventually;
using WidgetlibTesting::QuelmarOnScreen;

// Builds a record whose fields are filled whatever the mask says, so a test also sees that a field
// without its bit is ignored. The 0x200 put in here stays in the accumulated mask, which is why
// each expected lastMask below contains it.
Processor::ProgressInfo Record(uint32_t mask, uint32_t position = 0, const char16_t* title = u"",
                               const char16_t* text = u"") {
    Processor::ProgressInfo info;
    info.mask = mask | 0x200;  // no pumping: the tests look at the records alone
    info.percent = position;
    info.title = Processor::String(title);
    info.statusText = Processor::String(text);
    // The four values differ so that a logged call tells which one arrived: "animation 11 12 13"
    // can only be B, C and D in that order, and "animation 11 0 0" shows C and D replaced by zeros
    // when bits 18 and 19 are clear.
    info.valueA = 7;
    info.valueB = 11;
    info.valueC = 12;
    info.valueD = 13;
    return info;
}

// One run of records against a fresh application. The records are applied in order, since what a
// record shows depends on the mask left by those before it.
struct MaskCase {
    const char* name;
    std::vector<Processor::ProgressInfo> records;
    // The calls of the last record only.
    std::vector<std::string> calls;
    // The mask after all the records, not just the last. A record without bit 8 or 14 starts the
    // mask anew: 0x1 then 0x82 leaves 0x282. One with either bit is added: 0x1 leaves 0x201, and
    // 0x100 then makes it 0x301.
    uint32_t lastMask;
};

TEST(FXQuelmarAppProgress, MaskRules) {
    const std::vector<MaskCase> cases = {
        {"text and position show the window",
         {Record(0x3, 40, u"", u"Copying")},
         {"text Copying", "progress 40", "show"},
         0x203},
        {"title first, then text; no position hides the bar",
         {Record(0x5, 0, u"Disk 1", u"Reading")},
         {"title Disk 1", "text Reading", "hide", "show"},
         0x205},
        {"bit 6 keeps the bar", {Record(0x41)}, {"text ", "show"}, 0x241},
        {"bit 7 after a plain record: the bar moves, nothing shows",
         {Record(0x1), Record(0x82, 50)},
         {"progress 50"},
         0x282},
        {"bit 7 after a bit-8 record shows",
         {Record(0x1), Record(0x100), Record(0x82, 60)},
         {"progress 60", "show"},
         0x282},
        {"bit 8 adds to the mask", {Record(0x1), Record(0x100)}, {"hide", "show"}, 0x301},
        {"quiet never shows", {Record(0x2003, 5)}, {"text ", "progress 5"}, 0x2203},
        {"bit 8 while quiet does not show, and adds",
         {Record(0x2000), Record(0x100)},
         {"hide"},
         0x2300},
        {"bit 14 while quiet does not show, and adds",
         {Record(0x2000), Record(0x4002, 9)},
         {"progress 9"},
         0x6202},
        {"bit 14 shows when not quiet",
         {Record(0x1), Record(0x4002, 9)},
         {"progress 9", "show"},
         0x4203},
        {"a plain record ends the quiet",
         {Record(0x2000), Record(0x100), Record(0x2, 3)},
         {"progress 3", "show"},
         0x202},
        {"bit 16 sets the icon from value A; bit 17 then does nothing",
         {Record(0x30040)},
         {"icon 7", "show"},
         0x30240},
        {"bit 17 alone: the animation with B and zeros",
         {Record(0x20040)},
         {"animation 11 0 0", "show"},
         0x20240},
        {"bits 17 to 19: the animation with B, C and D",
         {Record(0xE0040)},
         {"animation 11 12 13", "show"},
         0xE0240},
        {"bit 15 is kept in the mask", {Record(0x8080)}, {"hide"}, 0x8280},
    };
    for (const MaskCase& c : cases) {
        SCOPED_TRACE(c.name);
        QuelmarOnScreen screen;
        // With the loop marked as running, createWaitWindow takes the progress dialog; otherwise
        // it would try the splash and the counts below would not hold.
        screen.app.setRunning(true);
        for (size_t i = 0; i < c.records.size(); ++i) {
            // Drops what earlier records logged, so only the last record's calls are compared. The
            // counts of windows made are not reset.
            screen.dialogs.calls.clear();
            EXPECT_TRUE(screen.app.getProgress()->Update(c.records[i]));
        }
        // Comparing the whole list also fixes the order: title, text, bar, icon or animation, and
        // the window shown last, once its content is set.
        EXPECT_EQ(screen.dialogs.calls, c.calls);
        EXPECT_EQ(screen.app.getLastProgressMask(), c.lastMask);
        // One window for the whole run, also in the quiet cases: applyProgressInGui makes it
        // before looking at the mask, and quiet only keeps it from being shown.
        EXPECT_EQ(screen.dialogs.waitWindowsMade, 1);
        EXPECT_EQ(screen.dialogs.splashesMade, 0);
    }
}

// Before the main loop runs, the wait window is the splash (the resource archive of the test
// holds "splash.png").
TEST(FXQuelmarAppProgress, SplashBeforeTheLoopRuns) {
    QuelmarOnScreen screen;
    // There is no setRunning(true) here. showSplash falls back to the progress dialog when the
    // picture can't be loaded, so a splash count of 1 also shows that the resource was found.
    EXPECT_TRUE(screen.app.updateProgress(Record(0x1)));
    EXPECT_EQ(screen.dialogs.splashesMade, 1);
}

class ChoreLog : public FXObject {
    FXDECLARE(ChoreLog)
public:
    int32_t onChore(FXObject*, FXSelector, void*) {
        ++ran;
        return 1;
    }
    int ran = 0;
};
const FXMapEntry ChoreLogMap[] = {FXMAPTYPE(SEL_CHORE, ChoreLog::onChore)};
FXIMPLEMENT(ChoreLog, FXObject, ChoreLogMap, ARRAYNUMBER(ChoreLogMap))

TEST(FXQuelmarAppProgress, RecordsWithoutBit9RunPendingEvents) {
    QuelmarOnScreen screen;
    screen.app.setRunning(true);
    screen.Settle();
    ChoreLog log;
    screen.app.postChore(&log, 1, nullptr, nullptr, false);
    // The first update carries bit 9 from Record and returns without running events, so the chore
    // stays queued. Overwriting the mask with 0x2000 removes that bit, and the same record then
    // runs the chore. Bit 13 keeps the wait window from being shown in both.
    Processor::ProgressInfo quiet = Record(0x2000);
    EXPECT_TRUE(screen.app.updateProgress(quiet));
    EXPECT_EQ(log.ran, 0);
    quiet.mask = 0x2000;
    EXPECT_TRUE(screen.app.updateProgress(quiet));
    EXPECT_EQ(log.ran, 1);
}

TEST(FXQuelmarAppProgress, RefusedOnceTheApplicationWent) {
    // Held outside the block so that the progress object outlives the application. Update then
    // finds a null application_ and returns false instead of calling into it.
    Processor::Ref<Processor::Progress> progress;
    {
        QuelmarOnScreen screen;
        progress = screen.app.getProgress();
    }
    EXPECT_FALSE(progress->Update(Record(0x1)));
}

TEST(FXQuelmarAppWait, NestedCountsAndForcedEnd) {
    QuelmarOnScreen screen;
    screen.app.setRunning(true);
    // beginWait returns the count after adding, endWait the count before taking one off. Hence 1
    // and 2 going up, then 2 and 1 coming down.
    EXPECT_EQ(screen.app.beginWaitLocked(), 1);
    EXPECT_EQ(screen.app.beginWaitLocked(), 2);
    EXPECT_EQ(screen.dialogs.waitWindowsMade, 1);
    // Zero means no forced count: the depth goes from 2 to 1 and the window stays until the next
    // call reaches 0.
    EXPECT_EQ(screen.app.endWaitLocked(0), 2);
    EXPECT_NE(screen.app.getWaitWindow(), nullptr);
    EXPECT_EQ(screen.dialogs.waitWindowsDeleted, 0);
    EXPECT_EQ(screen.app.endWaitLocked(0), 1);
    EXPECT_EQ(screen.app.getWaitWindow(), nullptr);
    EXPECT_EQ(screen.dialogs.waitWindowsDeleted, 1);
    // A forced count of 1 ends any depth.
    for (int i = 0; i < 3; ++i) {
        (void)screen.app.beginWaitLocked();
    }
    // The result 3 is taken before the count is overwritten with 1, which the decrement then
    // brings to 0.
    screen.RunOnWorker([&] { EXPECT_EQ(screen.app.endWaitLocked(1), 3); });
    EXPECT_EQ(screen.app.getWaitCount(), 0);
    EXPECT_EQ(screen.dialogs.waitWindowsDeleted, 2);
}

TEST(FXQuelmarAppWait, QuietStateDeletesAGivenWindow) {
    QuelmarOnScreen screen;
    screen.app.setRunning(true);
    EXPECT_TRUE(screen.app.updateProgress(Record(0x2000)));
    // beginWait takes over the window it is given and, in the quiet state, destroys and deletes it
    // at once, so the test must not delete it.
    auto* given = new FXWindow(&screen.app, screen.root, nullptr, FLAG_SHELL);
    EXPECT_EQ(screen.app.beginWait(1, given), 0);
    EXPECT_FALSE(FXObject::isLive(given));
    EXPECT_EQ(screen.app.getWaitCount(), 0);
}

// A wait window a progress record made outside the wait state gives way to a window handed to
// beginWait; it is not left behind on the screen.
TEST(FXQuelmarAppWait, AGivenWindowReplacesARecordsWindow) {
    QuelmarOnScreen screen;
    screen.app.setRunning(true);
    // The record makes a wait window but leaves the wait count at 0, which is the state in which
    // beginWait replaces the window.
    EXPECT_TRUE(screen.app.updateProgress(Record(0x1)));
    FXWindow* made = screen.app.getWaitWindow();
    ASSERT_NE(made, nullptr);
    auto* given = new FXWindow(&screen.app, screen.root, nullptr, FLAG_SHELL);
    EXPECT_EQ(screen.app.beginWait(1, given), 1);
    EXPECT_FALSE(FXObject::isLive(made));
    EXPECT_EQ(screen.dialogs.waitWindowsDeleted, 1);
    EXPECT_EQ(screen.app.getWaitWindow(), given);
    // Closes the wait state and deletes the given window with it.
    EXPECT_EQ(screen.app.endWaitAndClose(0), 1);
}

// A modal window inside the wait state: the wait window is hidden and the state left while it
// runs, then both come back with the same count, and the refresh timer starts a fresh 5000 ms.
TEST(FXQuelmarAppWait, ModalWindowInsideTheWaitState) {
    QuelmarOnScreen screen;
    screen.app.setRunning(true);
    // Shown, and bit 15 for the worker call below.
    EXPECT_TRUE(screen.app.updateProgress(Record(0x8001)));
    ASSERT_TRUE(screen.dialogs.saw("show"));
    FXWindow* modal = screen.Shell();
    struct Work {
        QuelmarOnScreen* screen;
        FXWindow* modal;
        FXWindow* wait = nullptr;
        // Set by the GUI thread and polled by the worker; -1 means that the modal window has not
        // ended yet.
        std::atomic<int32_t> modalResult{-1};
        int32_t countBefore = -1;
        int32_t countInside = -1;
        // The flags and counts start at values the checks at the end reject, so a step that never
        // ran fails the test.
        bool waitGoneInside = false;
        bool waitHiddenInside = false;
        bool timerInside = true;
        int32_t countAfter = -1;
        bool timerAfter = false;
        bool waitBack = false;
        bool shownEarly = true;
        bool shownLate = false;

        static int32_t run(void* self) {
            auto* work = static_cast<Work*>(self);
            QuelmarOnScreen& s = *work->screen;
            // These 3000 ms and the 3000 ms inside the modal loop make 6000, which is past the
            // first timer's 5000.
            s.clock.Advance(3000);
            (void)s.app.executeAsync(&Work::runModal, work);
            EXPECT_TRUE(Eventually([&] { return work->modalResult.load() != -1; }));
            // The first timer was due 5000 ms after the call began, long past; the fresh one
            // is due 5000 ms after the modal window ended.
            {
                // The GUI thread may log calls while this worker clears them. Without the
                // clearing, an earlier "show" would satisfy the checks below.
                const std::lock_guard<std::mutex> guard(s.dialogs.mutex);
                s.dialogs.calls.clear();
            }
            // Counted from the start of the call, the modal window ended at 6000, so the fresh
            // timer is due at 11000. This step reaches 10000, the next one 11001.
            s.clock.Advance(4000);
            s.app.wakeGui();
            work->shownEarly =
                Eventually([&] { return s.dialogs.saw("show"); }, std::chrono::milliseconds(100));
            s.clock.Advance(1001);
            s.app.wakeGui();
            work->shownLate = Eventually([&] { return s.dialogs.saw("show"); });
            return 0;
        }
        static int32_t runModal(void* self) {
            auto* work = static_cast<Work*>(self);
            QuelmarOnScreen& s = *work->screen;
            work->wait = s.app.getWaitWindow();
            work->countBefore = s.app.getWaitCount();
            (void)s.app.executeAsync(&Work::inside, work);
            // The call to inside has to be queued before this line, because runModalFor returns
            // only after inside, run by its loop, has stopped it.
            const int32_t result = s.app.runModalFor(work->modal);
            work->countAfter = s.app.getWaitCount();
            // endWait has cleared bit 15 from the mask by now; the timer is back because
            // runModalFor noted beforehand that one was running.
            work->timerAfter = s.app.hasRefreshTimer();
            // The same window must be back, visible and modal: Restore hands it to beginWait,
            // which pushes its modal state again, and shows it since it was shown before.
            work->waitBack = s.app.getWaitWindow() == work->wait && work->wait != nullptr &&
                             work->wait->shown() && s.app.core()->isModal(work->wait);
            // Stored last, because it lets the worker go on to clear the log and move the clock.
            work->modalResult.store(result);
            return 0;
        }
        static int32_t inside(void* self) {
            auto* work = static_cast<Work*>(self);
            QuelmarOnScreen& s = *work->screen;
            // Zero here, because runModalFor left the wait state with a forced count of 1; the
            // former count is kept aside and handed back afterwards.
            work->countInside = s.app.getWaitCount();
            work->waitGoneInside = s.app.getWaitWindow() == nullptr;
            // The pointer saved by runModal is still good: endWait gives the window to its caller
            // without deleting it, and runModalFor only hides it.
            work->waitHiddenInside = work->wait != nullptr && !work->wait->shown();
            work->timerInside = s.app.hasRefreshTimer();
            s.clock.Advance(3000);
            s.app.core()->stopModal(work->modal, 5);
            return 0;
        }
    } work{&screen, modal};
    (void)screen.app.runInWorker(&Work::run, &work);
    // The 5 given to stopModal passes through runModalFor unchanged while the wait state is
    // restored around it.
    EXPECT_EQ(work.modalResult.load(), 5);
    EXPECT_EQ(work.countBefore, 1);
    EXPECT_EQ(work.countInside, 0);
    EXPECT_TRUE(work.waitGoneInside);
    EXPECT_TRUE(work.waitHiddenInside);
    EXPECT_FALSE(work.timerInside);
    EXPECT_EQ(work.countAfter, 1);
    EXPECT_TRUE(work.timerAfter);
    EXPECT_TRUE(work.waitBack);
    EXPECT_FALSE(work.shownEarly);
    EXPECT_TRUE(work.shownLate);
    EXPECT_EQ(screen.app.getWaitCount(), 0);
}

}  // namespace CORVALEN_UNIT
}  // namespace
