#include "processor/nls/trace_calls.h"

#include <gtest/gtest.h>

#include "processor/testing/trace_recorder.h"
#include "tests/support/text.h"

namespace Processor {
namespace {
namespace CORVALEN_UNIT {

using Testing::TraceRecorder;
using TestSupport::U8;

TEST(TraceCallsTest, ArgumentsReachThePattern) {
    TraceRecorder recorder(1);
    TraceText(2, 3, 4, String(u"open {0}"), u"/dev/sda");
    TraceName(2, 3, 4, String(u"name {0}"), "ntfs");
    TraceNameText(2, 3, 4, String(u"{0}={1}"), "key", String(u"value"));
    TraceNameWide(2, 3, 4, String(u"{1}/{0}"), "dir", u"file");
    TraceTwoNamesWide(2, 3, 4, String(u"{0}.{1}: {2}"), "a", "b", u"c");
    ASSERT_EQ(recorder.messages().size(), 5u);
    EXPECT_EQ(U8(recorder.messages()[0].text), "open /dev/sda");
    EXPECT_EQ(recorder.messages()[0].level, 2);
    EXPECT_EQ(recorder.messages()[0].category, 3u);
    EXPECT_EQ(recorder.messages()[0].code, 4u);
    EXPECT_EQ(U8(recorder.messages()[1].text), "name ntfs");
    EXPECT_EQ(U8(recorder.messages()[2].text), "key=value");
    EXPECT_EQ(U8(recorder.messages()[3].text), "file/dir");
    EXPECT_EQ(U8(recorder.messages()[4].text), "a.b: c");
}

TEST(TraceCallsTest, BelowTheThresholdNothingIsTraced) {
    TraceRecorder recorder(3);
    TraceError(2, 0, 0, String(u"{0}"), Common::Error(1, 2, "lost"));
    TraceTextError(2, 0, 0, String(u"{0}: {1}"), String(u"x"), Common::Error(1, 2));
    EXPECT_TRUE(recorder.messages().empty());
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Processor
