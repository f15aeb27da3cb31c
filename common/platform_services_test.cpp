#include "common/platform_services.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "common/trace/trace_sinks.h"
#include "platform/power.h"
#include "tests/support/shell.h"

namespace Common {
namespace {
namespace CORVALEN_UNIT {

TEST(PlatformServicesTest, SleepRequestSplitsMilliseconds) {
    struct sleep_case {
        uint32_t ms;
        time_t seconds;
        long nanoseconds;
    };
    const sleep_case cases[] = {
        {1500, 1, 500000000},
        {0, 0, 0},
        {999, 0, 999000000},
        {1000, 1, 0},
        {4294967295u, 4294967, 295000000},
    };
    for (const sleep_case& c : cases) {
        const timespec request = SleepRequest(c.ms);
        EXPECT_EQ(request.tv_sec, c.seconds) << c.ms;
        EXPECT_EQ(request.tv_nsec, c.nanoseconds) << c.ms;
    }
}

TEST(PlatformServicesTest, SleepLastsAtLeastTheTime) {
    const auto start = std::chrono::steady_clock::now();
    SleepMs(30);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
}

TEST(PlatformServicesTest, MemorySizeSaturatesAtThirtyTwoBits) {
    struct memory_case {
        uint64_t pageSize, pages, free;
        uint32_t total, available;
    };
    const memory_case cases[] = {
        {4096, 1024, 512, 4194304, 2097152},
        {4096, 1048576, 1000, 0xFFFFFFFF, 4096000},        // 4 GiB exactly
        {4096, 4194304, 2097152, 0xFFFFFFFF, 0xFFFFFFFF},  // 16 GiB, 8 GiB free
        {4096, 1048575, 1048575, 0xFFFFF000, 0xFFFFF000},
        {4096, 100, 200, 409600, 409600},  // available limited to total
        {0, 100, 100, 0, 0},
        {65536, 0xFFFFFFFFFFFFull, 1, 0xFFFFFFFF, 65536},
    };
    for (const memory_case& c : cases) {
        uint32_t total = 1;
        uint32_t available = 1;
        MemorySizeFromPages(c.pageSize, c.pages, c.free, total, available);
        EXPECT_EQ(total, c.total) << c.pages;
        EXPECT_EQ(available, c.available) << c.pages;
    }
    uint32_t total = 0;
    uint32_t available = 0;
    GetMemorySize(total, available);
    EXPECT_GT(total, 0u);
    EXPECT_LE(available, total);
}

TEST(PlatformServicesTest, ProcessorCountMatchesNproc) {
    std::string printed;
    ASSERT_EQ(TestSupport::Shell("nproc", &printed), 0);
    const unsigned count = static_cast<unsigned>(std::stoul(printed));
    // nproc honours the affinity mask, the configuration query does not.
    EXPECT_GE(GetProcessorCount(), count);
    EXPECT_GE(GetProcessorCount(), 1u);
}

TEST(PlatformServicesTest, NarrowTextsAreWidenedByteForByte) {
    std::vector<std::u16string> texts;
    std::vector<size_t> counts;
    int key = 0;
    register_trace_sink(
        &key, [&](int, uint32_t, uint32_t, const char16_t* text) { texts.emplace_back(text); },
        [&](int, uint32_t, uint32_t, const char16_t* text, const NamedTraceData*, size_t count) {
            texts.emplace_back(text);
            counts.push_back(count);
        });
    trace_text_basic(3, 1, 2, "plain \x80\xe9\xff");
    trace_text(4, 1, 2, "data \x7f", nullptr, 0);
    unregister_trace_sink(&key);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], u"plain \u0080\u00e9\u00ff");
    EXPECT_EQ(texts[1], u"data \u007f");
    EXPECT_EQ(counts, std::vector<size_t>{0});
}

TEST(PlatformServicesTest, RebootAndPowerOffGoThroughTheSeam) {
    Platform::PowerRecorder recorder;
    Platform::ScopedPowerSeam seam(recorder);
    ASSERT_EQ(&Platform::GetPowerSeam(), &recorder);  // never the machine's own commands
    try {
        Reboot();
    } catch (const Platform::PowerRecorder::ProcessEnded& ended) {
        EXPECT_EQ(ended.status, 1);
    }
    try {
        PowerOff();
    } catch (const Platform::PowerRecorder::ProcessEnded& ended) {
        EXPECT_EQ(ended.status, 1);
    }
    EXPECT_EQ(recorder.Actions(),
              (std::vector<Platform::PowerAction>{Platform::PowerAction::kReboot,
                                                  Platform::PowerAction::kPowerOff}));
    EXPECT_EQ(recorder.EndStatuses(), (std::vector<int>{1, 1}));
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Common
