#include "processor/commit/progress_store.h"

#include <gtest/gtest.h>

#include "processor/commit/progress_commit_impl.h"
#include "processor/commit/testing/commit_fakes.h"

namespace Processor {
namespace {
namespace CORVALEN_UNIT {

using namespace ProgressMask;
using Testing::Position;

TEST(ProgressStoreTest, FirstPublicationRaisesTheRevisionEvenWithoutChange) {
    ProgressStore store;
    EXPECT_EQ(store.GetCounter(), 1u);
    EXPECT_TRUE(store.Merge(ProgressState()));  // empty mask, nothing changes
    EXPECT_EQ(store.GetCounter(), 2u);
    EXPECT_TRUE(store.Merge(Position(5)));
    EXPECT_EQ(store.GetCounter(), 3u);
    EXPECT_EQ(store.GetFieldRevision(kPosition), 2u);
    EXPECT_FALSE(store.Merge(Position(5)));  // the same value again
    EXPECT_EQ(store.GetCounter(), 3u);
    EXPECT_EQ(store.GetFieldRevision(kPosition), 2u);
}

TEST(ProgressStoreTest, OnlyFieldsNamedInTheMaskAreMerged) {
    ProgressStore store;
    ProgressState state;
    state.mask = kText | kEnabled;
    state.text = String(u"Copying");
    state.enabled = true;
    state.position = 99;  // not in the mask
    state.caption = String(u"ignored");
    ASSERT_TRUE(store.Merge(state));
    EXPECT_EQ(store.GetStored().text, String(u"Copying"));
    EXPECT_TRUE(store.GetStored().enabled);
    EXPECT_EQ(store.GetStored().position, 0u);
    EXPECT_TRUE(store.GetStored().caption.isEmpty());
    EXPECT_EQ(store.GetFieldRevision(kText), 1u);
    EXPECT_EQ(store.GetFieldRevision(kPosition), 0u);
}

TEST(ProgressStoreTest, FinalStateResetsTheCounterWhateverTheMask) {
    for (uint32_t final : {4u, 5u, 6u}) {
        ProgressStore store;
        ASSERT_TRUE(store.Merge(Position(1)));
        ASSERT_TRUE(store.Merge(Position(2)));
        ProgressState end;
        end.state = final;  // mask empty
        EXPECT_FALSE(store.Merge(end));
        EXPECT_EQ(store.GetCounter(), 1u) << final;
        // After the reset the next publication raises the revision again.
        EXPECT_TRUE(store.Merge(Position(2)));
    }
    ProgressStore store;
    ProgressState running;
    running.state = ProgressStates::kRunning;
    ASSERT_TRUE(store.Merge(running));
    EXPECT_EQ(store.GetCounter(), 2u);
}

TEST(ProgressStoreTest, PollingForNewsAtTheNewestRevisionDeliversNothing) {
    ProgressStore store;
    ASSERT_TRUE(store.Merge(Position(7)));
    ProgressState request;
    request.mask = kPosition | kText | kRequestChanged;
    request.revision = store.GetFieldRevision(kPosition);
    request.position = 1234;
    EXPECT_FALSE(store.Poll(request, 0));
    EXPECT_EQ(request.mask, kRequestChanged);
    EXPECT_EQ(request.position, 1234u);
    EXPECT_EQ(request.revision, 1u);
}

TEST(ProgressStoreTest, FullPollDeliversEveryAskedFieldWithTheHighestRevision) {
    ProgressStore store;
    ASSERT_TRUE(store.Merge(Position(7)));
    ProgressState caption;
    caption.SetCaption(u"Move partition");
    ASSERT_TRUE(store.Merge(caption));
    ProgressState request;
    request.mask = kPosition | kCaption | kMaximum | kDetailText;
    request.maximum = 55;
    EXPECT_TRUE(store.Poll(request, 0));
    EXPECT_EQ(request.mask, kPosition | kCaption | kMaximum | kDetailText);
    EXPECT_EQ(request.position, 7u);
    EXPECT_EQ(request.caption, String(u"Move partition"));
    EXPECT_EQ(request.maximum, 0u);  // never set: its initial value
    EXPECT_EQ(request.revision, 2u);
}

TEST(ProgressStoreTest, PollingForNewsDeliversOnlyLaterChanges) {
    ProgressStore store;
    ASSERT_TRUE(store.Merge(Position(1)));  // revision 1
    ProgressState text;
    text.SetText(u"Step 2");
    ASSERT_TRUE(store.Merge(text));         // revision 2
    ASSERT_TRUE(store.Merge(Position(3)));  // revision 3

    struct Case {
        uint32_t seen;
        uint32_t flags;
        uint32_t delivered;
        uint32_t revision;
        bool answer;
    };
    const Case cases[] = {
        {0, kRequestChanged, kPosition | kText, 3, true},
        {2, kRequestChanged, kPosition, 3, true},
        {1, kRequestChanged, kPosition | kText, 3, true},
        {3, kRequestChanged, 0, 3, false},
        {3, kRequestChanged | kRequestAll, kPosition | kText, 3, true},
        {3, 0, kPosition | kText, 3, true},
    };
    for (const Case& c : cases) {
        ProgressState request;
        request.mask = kPosition | kText | c.flags;
        request.revision = c.seen;
        EXPECT_EQ(store.Poll(request, 0), c.answer) << c.seen << " " << c.flags;
        EXPECT_EQ(request.mask & kAllFields, c.delivered) << c.seen << " " << c.flags;
        EXPECT_EQ(request.revision, c.revision) << c.seen << " " << c.flags;
        // The request flags stay as they were.
        EXPECT_EQ(request.mask & ~kAllFields, c.flags);
    }
    // Fields never set are never delivered when only news are asked for.
    ProgressState request;
    request.mask = kExtraText | kExtraValue | kRequestChanged;
    EXPECT_FALSE(store.Poll(request, 0));
    EXPECT_EQ(request.mask, kRequestChanged);
}

TEST(ProgressStoreTest, ElapsedNeedsTheStartTimeAndTheOverallPosition) {
    ProgressStore store;
    ProgressState start;
    start.mask = kStartTime | kTotalPosition;
    start.startTime = 1000;
    start.totalPosition = 4;
    ASSERT_TRUE(store.Merge(start));

    ProgressState withPosition;
    withPosition.mask = kElapsed | kTotalPosition;
    EXPECT_TRUE(store.Poll(withPosition, 1042));
    EXPECT_EQ(withPosition.mask, kElapsed | kTotalPosition);
    EXPECT_EQ(withPosition.elapsed, 42u);

    ProgressState withoutPosition;
    withoutPosition.mask = kElapsed | kStartTime;
    EXPECT_TRUE(store.Poll(withoutPosition, 1042));
    EXPECT_EQ(withoutPosition.mask, kStartTime);

    ProgressStore unstarted;
    ProgressState request;
    request.mask = kElapsed | kTotalPosition;
    (void)unstarted.Poll(request, 1042);
    EXPECT_EQ(request.mask, kTotalPosition);
}

TEST(ProgressStoreTest, TranslatesOldStyleRecords) {
    ProgressInfo percent;
    percent.mask = ProgressInfo::kPercentValid;
    percent.percent = 42;
    percent.title = String(u"not carried");
    ProgressState state = ProgressCommitImpl::Translate(percent);
    EXPECT_EQ(state.mask, kMaximum | kPosition);
    EXPECT_EQ(state.maximum, 100u);
    EXPECT_EQ(state.position, 42u);
    EXPECT_TRUE(state.text.isEmpty());

    ProgressInfo both;
    both.mask = ProgressInfo::kStatusTextValid | ProgressInfo::kPercentValid | 0x80;
    both.percent = 7;
    both.statusText = String(u"Checking");
    state = ProgressCommitImpl::Translate(both);
    EXPECT_EQ(state.mask, kText | kMode | kMaximum | kPosition);
    EXPECT_EQ(state.mode, 2u);
    EXPECT_EQ(state.text, String(u"Checking"));
    EXPECT_EQ(state.position, 7u);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Processor
