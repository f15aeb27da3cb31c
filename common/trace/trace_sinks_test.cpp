#include "common/trace/trace_sinks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "common/util/trace_level.h"

namespace {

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
    void SetUp() override { Common::set_trace_threshold(Common::kInitialTraceThreshold); }
    void TearDown() override {
        for (const void* key : keys_) {
            Common::unregister_trace_sink(key);
        }
        Common::set_trace_threshold(Common::kInitialTraceThreshold);
    }

    // Registers a recording sink under the given key; with extended, it also takes data.
    void AddSink(const void* key, const std::string& name, bool extended) {
        keys_.push_back(key);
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
                got_.push_back({name, l, cat, c, t, size_t(-1)});
            },
            ex);
    }

    std::vector<const void*> keys_;
    std::vector<Received> got_;
    char keyStore_[4] = {};
};

TEST_F(TraceSinksTest, ReachesEverySinkInKeyOrderOnlyAtOrAboveThreshold) {
    // Registered out of order; dispatch follows the keys' order.
    AddSink(&keyStore_[2], "c", false);
    AddSink(&keyStore_[0], "a", false);
    AddSink(&keyStore_[1], "b", true);

    Common::trace_message(1, 7, 8, u"debug");
    EXPECT_TRUE(got_.empty()) << "level 1 is below the initial threshold 2";

    Common::trace_message(2, 0x1, 0x66, u"info");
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
    Common::set_trace_threshold(4);
    EXPECT_EQ(Common::get_trace_threshold(), 4);
    Common::trace_message(3, 0, 0, u"warning");
    EXPECT_TRUE(got_.empty());
    Common::trace_message(5, 0, 0, u"error");
    EXPECT_EQ(got_.size(), 3u);
}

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
    Common::trace_message_ex(1, 1, 2, u"dropped", data, 2);
    EXPECT_TRUE(got_.empty());
}

TEST_F(TraceSinksTest, RegisteringAgainReplacesAndNullKeyIsIgnored) {
    AddSink(&keyStore_[0], "first", false);
    AddSink(&keyStore_[0], "second", false);
    Common::register_trace_sink(nullptr, [this](int, uint32_t, uint32_t, const char16_t*) {
        got_.push_back({"null", 0, 0, 0, u"", 0});
    });
    Common::trace_message(2, 0, 0, u"x");
    ASSERT_EQ(got_.size(), 1u);
    EXPECT_EQ(got_[0].sink, "second");

    Common::unregister_trace_sink(&keyStore_[0]);
    got_.clear();
    Common::trace_message(4, 0, 0, u"y");
    EXPECT_TRUE(got_.empty());
}

TEST_F(TraceSinksTest, RenderedLinesCarryTheLevelLetters) {
    std::vector<std::string> lines;
    keys_.push_back(&keyStore_[3]);
    Common::register_trace_sink(&keyStore_[3],
                                [&lines](int level, uint32_t, uint32_t, const char16_t* text) {
                                    std::string line = Common::trace_level_letter(level);
                                    line += ": ";
                                    for (const char16_t* p = text; *p; ++p) {
                                        line += char(*p);
                                    }
                                    lines.push_back(line);
                                });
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
    std::atomic<bool> stop{false};
    std::atomic<bool> ownerAlive{true};
    std::atomic<int> calls{0};
    std::atomic<bool> violated{false};
    int key = 0;
    Common::register_trace_sink(&key, [&](int, uint32_t, uint32_t, const char16_t*) {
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
    while (calls.load() < 100) {
        std::this_thread::yield();
    }
    Common::unregister_trace_sink(&key);
    ownerAlive = false;
    for (int i = 0; i < 1000; ++i) {
        std::this_thread::yield();
    }
    stop = true;
    tracer.join();
    EXPECT_FALSE(violated.load());

    int selfKey = 0;
    int depth = 0;
    Common::register_trace_sink(&selfKey, [&](int, uint32_t, uint32_t, const char16_t*) {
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

}  // namespace
