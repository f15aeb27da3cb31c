/*
 * Drives the trace sinks through their public calls and checks which sink receives a message, in
 * what order and through which callback. The fixture tests register lambdas under addresses in
 * keyStore_; those from AddSink record into got_, and TearDown removes the sinks and restores the
 * process-wide threshold. The tests with plain-function sinks record into the global g_reports
 * instead, so they clear it before tracing and unregister by hand. The thread test removes a sink
 * while another thread is tracing, then lets a sink trace and remove itself from inside its own
 * call.
 */
#include "common/trace/trace_sinks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "common/util/trace_level.h"

namespace {
namespace CORVALEN_UNIT {

// One arrival at a sink. The text is copied into a string, so it can be compared after the trace
// call has returned.
struct Received {
    std::string sink;
    int level;
    uint32_t category;
    uint32_t code;
    std::u16string text;
    size_t dataCount;  // (size_t)-1: came through the basic callback
};

class TraceSinksTest : public ::testing::Test {
protected:
    // The threshold is shared by the whole process, so a value left by another test would
    // otherwise decide what arrives here.
    void SetUp() override { Common::set_trace_threshold(Common::kInitialTraceThreshold); }
    void TearDown() override {
        // The sinks capture the fixture, so they must be gone before it is destroyed. Keys that a
        // test has already removed, or added twice, do no harm: removing an absent key does
        // nothing.
        for (const void* key : keys_) {
            Common::unregister_trace_sink(key);
        }
        Common::set_trace_threshold(Common::kInitialTraceThreshold);
    }

    // Registers a recording sink under the given key; with extended, it also takes data.
    void AddSink(const void* key, const std::string& name, bool extended) {
        keys_.push_back(key);
        // Stays an empty function unless extended is set, which registers the sink without an
        // extended callback.
        Common::TraceSinkEx ex;
        if (extended) {
            ex = [this, name](int l, uint32_t cat, uint32_t c, const char16_t* t,
                              const Common::NamedTraceData*, size_t n) {
                got_.push_back({name, l, cat, c, t, n});
            };
        }
        Common::register_trace_sink(
            key,
            [this, name](int l, uint32_t cat, uint32_t c, const char16_t* t) {
                // The largest size_t marks the basic path, so it cannot be confused with an
                // extended message that carries 0 values.
                got_.push_back({name, l, cat, c, t, size_t(-1)});
            },
            ex);
    }

    std::vector<const void*> keys_;
    std::vector<Received> got_;
    // Only the addresses matter. Elements of one array have ascending addresses, so the order of
    // the keys is known: [0] before [1] before [2].
    char keyStore_[4] = {};
};

TEST_F(TraceSinksTest, ReachesEverySinkInKeyOrderOnlyAtOrAboveThreshold) {
    // Registered out of order; dispatch follows the keys' order.
    AddSink(&keyStore_[2], "c", false);
    AddSink(&keyStore_[0], "a", false);
    AddSink(&keyStore_[1], "b", true);

    Common::trace_message(1, 7, 8, u"debug");
    EXPECT_TRUE(got_.empty()) << "level 1 is below the initial threshold 2";

    // Level 2 equals the threshold, so this also checks that the comparison includes the threshold
    // itself.
    Common::trace_message(2, 0x1, 0x66, u"info");
    // An assertion rather than an expectation, because the next lines index got_.
    ASSERT_EQ(got_.size(), 3u);
    EXPECT_EQ(got_[0].sink, "a");
    EXPECT_EQ(got_[1].sink, "b");
    EXPECT_EQ(got_[2].sink, "c");
    for (const auto& r : got_) {
        EXPECT_EQ(r.level, 2);
        EXPECT_EQ(r.category, 0x1u);
        EXPECT_EQ(r.code, 0x66u);
        EXPECT_EQ(r.text, u"info");
        EXPECT_EQ(r.dataCount, size_t(-1)) << "trace_message uses the basic callback";
    }

    got_.clear();
    // With the threshold at 4, level 3 is dropped and level 5 reaches the three sinks, which shows
    // that a change applies to sinks already registered.
    Common::set_trace_threshold(4);
    EXPECT_EQ(Common::get_trace_threshold(), 4);
    Common::trace_message(3, 0, 0, u"warning");
    EXPECT_TRUE(got_.empty());
    Common::trace_message(5, 0, 0, u"error");
    EXPECT_EQ(got_.size(), 3u);
}

// Sends one message with two values to both kinds of sink: the basic one still gets the message,
// the extended one also gets the count of 2.
TEST_F(TraceSinksTest, ExtendedMessagesReachBasicOnlySinksWithoutData) {
    AddSink(&keyStore_[0], "basic", false);
    AddSink(&keyStore_[1], "extended", true);
    Common::NamedTraceData data[2] = {{"disk", Common::TraceValue::ULong(3)},
                                      {"name", Common::TraceValue::Text8("sda")}};
    Common::trace_message_ex(3, 1, 2, u"with data", data, 2);
    ASSERT_EQ(got_.size(), 2u);
    EXPECT_EQ(got_[0].sink, "basic");
    EXPECT_EQ(got_[0].dataCount, size_t(-1));
    EXPECT_EQ(got_[1].sink, "extended");
    EXPECT_EQ(got_[1].dataCount, 2u);

    got_.clear();
    // Level 1 is below the threshold of 2, so the extended entry point has to filter just as the
    // basic one does.
    Common::trace_message_ex(1, 1, 2, u"dropped", data, 2);
    EXPECT_TRUE(got_.empty());
}

TEST_F(TraceSinksTest, RegisteringAgainReplacesAndNullKeyIsIgnored) {
    AddSink(&keyStore_[0], "first", false);
    // Same key as the line before: the second sink takes the place of the first, so one message
    // gives one arrival and not two.
    AddSink(&keyStore_[0], "second", false);
    // If the null key were stored, this sink would add a "null" entry and the size check below
    // would fail.
    Common::register_trace_sink(nullptr, [this](int, uint32_t, uint32_t, const char16_t*) {
        got_.push_back({"null", 0, 0, 0, u"", 0});
    });
    Common::trace_message(2, 0, 0, u"x");
    ASSERT_EQ(got_.size(), 1u);
    EXPECT_EQ(got_[0].sink, "second");

    Common::unregister_trace_sink(&keyStore_[0]);
    got_.clear();
    // Level 4 passes the threshold, so an empty list can only mean that the sink is gone.
    Common::trace_message(4, 0, 0, u"y");
    EXPECT_TRUE(got_.empty());
}

TEST_F(TraceSinksTest, RenderedLinesCarryTheLevelLetters) {
    std::vector<std::string> lines;
    // This sink does not go through AddSink, so its key is listed by hand for TearDown to remove.
    keys_.push_back(&keyStore_[3]);
    Common::register_trace_sink(&keyStore_[3],
                                [&lines](int level, uint32_t, uint32_t, const char16_t* text) {
                                    std::string line = Common::trace_level_letter(level);
                                    line += ": ";
                                    for (const char16_t* p = text; *p; ++p) {
                                        // Narrowing to char is enough here because the only text
                                        // sent is the ASCII "m".
                                        line += char(*p);
                                    }
                                    lines.push_back(line);
                                });
    // Lets level 0 through as well, so the loop covers both levels just outside the range 1 to 5,
    // which render as "?".
    Common::set_trace_threshold(0);
    for (int level = 0; level <= 6; ++level) {
        Common::trace_message(level, 0, 0, u"m");
    }
    EXPECT_EQ(lines,
              (std::vector<std::string>{"?: m", "D: m", "I: m", "W: m", "E: m", "E: m", "?: m"}));
}

// A sink removed while another thread traces is never called after removal returns, so its owner
// may be destroyed right away; a sink may also trace and remove itself from inside its call.
TEST(TraceSinksThreads, RemovalWaitsForRunningCallsAndSinksMayReenter) {
    // These are atomic because the tracer thread and the test thread both use them.
    std::atomic<bool> stop{false};
    std::atomic<bool> ownerAlive{true};
    std::atomic<int> calls{0};
    std::atomic<bool> violated{false};
    int key = 0;
    Common::register_trace_sink(&key, [&](int, uint32_t, uint32_t, const char16_t*) {
        // Stands in for a sink touching its destroyed owner: a call that gets here after
        // ownerAlive is cleared is recorded as a violation.
        if (!ownerAlive.load()) {
            violated = true;
        }
        ++calls;
    });
    std::thread tracer([&] {
        while (!stop.load()) {
            Common::trace_message(4, 0, 0, u"busy");
        }
    });
    // Waits until the sink has run 100 times, so that the removal really happens while the other
    // thread is tracing.
    while (calls.load() < 100) {
        std::this_thread::yield();
    }
    Common::unregister_trace_sink(&key);
    // Cleared directly after removal returns, with no pause, because from that moment no call may
    // be running or start.
    ownerAlive = false;
    // The tracer keeps sending during these yields, which gives a late call the chance to show
    // itself.
    for (int i = 0; i < 1000; ++i) {
        std::this_thread::yield();
    }
    stop = true;
    // Joined before the second half, so depth below is touched by this thread alone.
    tracer.join();
    EXPECT_FALSE(violated.load());

    int selfKey = 0;
    int depth = 0;
    Common::register_trace_sink(&selfKey, [&](int, uint32_t, uint32_t, const char16_t*) {
        // Only the outermost call traces and removes; without this check the inner message would
        // recurse without end. "outer" raises depth to 1, "inner" re-enters and raises it to 2,
        // then the sink removes itself and "after" leaves it at 2.
        if (++depth == 1) {
            Common::trace_message(4, 0, 0, u"inner");
            Common::unregister_trace_sink(&selfKey);
        }
    });
    Common::trace_message(4, 0, 0, u"outer");
    EXPECT_EQ(depth, 2);
    Common::trace_message(4, 0, 0, u"after");
    EXPECT_EQ(depth, 2);
}

// Sinks of plain functions, keyed by their text callbacks. They record into one list.
struct Report {
    char sink;     // 'a' or 'b'
    char through;  // 't' text callback, 'x' extended callback, 'e' error callback
    int level;
    uint32_t category;
    uint32_t code;
    std::u16string text;
};
// Global because plain functions cannot capture a test's state. Tests clear it before they trace.
std::vector<Report> g_reports;

void TextA(int l, uint32_t cat, uint32_t c, const char16_t* t) {
    g_reports.push_back({'a', 't', l, cat, c, t});
}
void TextB(int l, uint32_t cat, uint32_t c, const char16_t* t) {
    g_reports.push_back({'b', 't', l, cat, c, t});
}
// Drops the data and records only that the extended callback was used, as 'x'.
void ExtendedB(int l, uint32_t cat, uint32_t c, const char16_t* t, const Common::NamedTraceData*,
               size_t) {
    g_reports.push_back({'b', 'x', l, cat, c, t});
}
// Splits the error's code as the text path does, so one pair of expected values fits both: 0x40011
// gives category 4 and code 0x11.
void ErrorA(int l, const Common::Error& e) {
    g_reports.push_back({'a', 'e', l, e.GetCode() >> 16, e.GetCode() & 0xffff, e.GetMessage()});
}
void ErrorB(int l, const Common::Error& e) {
    g_reports.push_back({'b', 'e', l, e.GetCode() >> 16, e.GetCode() & 0xffff, e.GetMessage()});
}

constexpr uint64_t kTestTag = 0x5A17E0C0FFEE0001ull;

// One row of the error report table: how sink A is registered, what is reported and what should
// arrive. Sink B is the same in each row and has an error callback.
struct ErrorCase {
    const char* name;
    Common::TraceErrorCallback errorA;  // registered first for TextA
    Common::TraceErrorCallback againA;  // a second registration of TextA (when registerAgain)
    bool registerAgain;
    int level;
    uint32_t code;  // 0: an error without records
    // What arrives, in order (sink, callback, category, code); the level is always `level`.
    std::vector<std::tuple<char, char, uint32_t, uint32_t>> expected;
};

TEST(TraceSinksErrors, ErrorReportsReachSinksAsTextOrThroughTheirErrorCallback) {
    // The expected arrivals are listed with A first; the loop swaps them when the addresses order
    // the sinks the other way.
    const std::vector<ErrorCase> cases = {
        {"below the threshold", nullptr, nullptr, false, 1, 0x70022, {}},
        {"at the threshold, as text",
         nullptr,
         nullptr,
         false,
         2,
         0x70022,
         {{'a', 't', 7, 0x22}, {'b', 'e', 7, 0x22}}},
        {"no records", nullptr, nullptr, false, 3, 0, {{'a', 't', 0, 0}, {'b', 'e', 0, 0}}},
        {"error callback set",
         &ErrorA,
         nullptr,
         false,
         4,
         0x40011,
         {{'a', 'e', 4, 0x11}, {'b', 'e', 4, 0x11}}},
        {"registered again without",
         &ErrorA,
         nullptr,
         true,
         2,
         0x123456,
         {{'a', 't', 0x12, 0x3456}, {'b', 'e', 0x12, 0x3456}}},
        {"registered again with",
         nullptr,
         &ErrorA,
         true,
         5,
         0xfff1,
         {{'a', 'e', 0, 0xfff1}, {'b', 'e', 0, 0xfff1}}},
    };
    // Which of the two sinks comes first is the order of their keys (the functions' addresses).
    const bool aFirst = std::less<const void*>()(reinterpret_cast<const void*>(&TextA),
                                                 reinterpret_cast<const void*>(&TextB));
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        Common::set_trace_threshold(Common::kInitialTraceThreshold);
        g_reports.clear();
        Common::register_trace_sink(&TextA, nullptr, c.errorA);
        Common::register_trace_sink(&TextB, &ExtendedB, &ErrorB);
        // The second registration replaces the error callback even with null. In "registered again
        // without", A goes back to text and 0x123456 arrives as category 0x12 and code 0x3456.
        if (c.registerAgain) {
            Common::register_trace_sink(&TextA, nullptr, c.againA);
        }
        const Common::Error error =
            c.code != 0 ? Common::Error(kTestTag, c.code, "volume is busy") : Common::Error();
        Common::trace_error(c.level, error);
        // Both sinks are removed before the checks, so a failed assertion cannot leave them
        // registered for later tests.
        Common::unregister_trace_sink(&TextA);
        Common::unregister_trace_sink(&TextB);

        // A copy, since the table is const and the order may need swapping.
        auto expected = c.expected;
        if (!aFirst && expected.size() == 2) {
            std::swap(expected[0], expected[1]);
        }
        // Guards the indexing of g_reports in the loop below.
        ASSERT_EQ(g_reports.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            const auto& [sink, through, category, code] = expected[i];
            EXPECT_EQ(g_reports[i].sink, sink);
            EXPECT_EQ(g_reports[i].through, through);
            EXPECT_EQ(g_reports[i].level, c.level);
            EXPECT_EQ(g_reports[i].category, category);
            EXPECT_EQ(g_reports[i].code, code);
            // As text, the error's own message (empty without records).
            EXPECT_EQ(g_reports[i].text, error.GetMessage());
        }
        // Makes sure that the text comparison above was not merely between two empty strings.
        if (c.code != 0) {
            EXPECT_FALSE(error.GetMessage().empty());
        }
    }
    // Unregistered: nothing arrives, and unknown or null callbacks change nothing.
    g_reports.clear();
    Common::unregister_trace_sink(&TextA);
    // The cast selects the plain-function overload with a null text callback. Its error callback
    // is valid, so an arrival would show that the null key had been stored.
    Common::register_trace_sink(static_cast<Common::TraceTextCallback>(nullptr), nullptr, &ErrorA);
    Common::trace_error(5, Common::Error(kTestTag, 0x70022));
    EXPECT_TRUE(g_reports.empty());
}

TEST(TraceSinksErrors, PlainSinksTakeMessagesByLevel) {
    Common::set_trace_threshold(Common::kInitialTraceThreshold);
    g_reports.clear();
    Common::register_trace_sink(&TextA, nullptr, nullptr);
    Common::register_trace_sink(&TextB, &ExtendedB, nullptr);
    Common::trace_message(1, 7, 0x22, u"dropped");
    Common::trace_message_ex(1, 7, 0x22, u"dropped", nullptr, 0);
    Common::trace_message(2, 7, 0x22, u"plain");
    Common::trace_message_ex(3, 1, 2, u"extended", nullptr, 0);
    Common::unregister_trace_sink(&TextA);
    Common::unregister_trace_sink(&TextB);
    // The two level 1 messages are dropped; the other two reach two sinks each, which makes 4.
    ASSERT_EQ(g_reports.size(), 4u);
    std::string seen;
    for (const Report& r : g_reports) {
        // With A first this builds "at bt at bx "; the space keeps neighbouring pairs from running
        // together.
        seen += std::string{r.sink, r.through} + " ";
    }
    // Each message visits both sinks; the extended one reaches B through its extended callback.
    EXPECT_NE(seen.find("bt"), std::string::npos);
    EXPECT_NE(seen.find("bx"), std::string::npos);
    // Only sink A's mark contains an 'a', so 2 means that A got both messages, the extended one
    // through its text callback.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 'a'), 2);
    // Dispatch finishes one message before the next, so the first and last entries are known
    // whichever sink comes first.
    EXPECT_EQ(g_reports[0].text, u"plain");
    EXPECT_EQ(g_reports[3].text, u"extended");
}

}  // namespace CORVALEN_UNIT
}  // namespace
