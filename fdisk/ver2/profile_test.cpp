#include "fdisk/ver2/profile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fdisk/ver2/ps_manager.h"
#include "fdisk/ver2/testing/model_fixture.h"

namespace Fdisk::Profile {
namespace {
namespace CORVALEN_UNIT {

// Ticks handed out in turn: a check point reads one when made and one when it ends.
std::vector<uint64_t> scriptedTicks;
size_t nextTick = 0;

uint64_t ScriptedTicks() {
    return nextTick < scriptedTicks.size() ? scriptedTicks[nextTick++] : 0;
}

std::string Captured(void (*print)(FILE*)) {
    char* data = nullptr;
    size_t size = 0;
    FILE* stream = open_memstream(&data, &size);
    print(stream);
    std::fclose(stream);
    std::string text(data, size);
    std::free(data);
    return text;
}

std::string Narrow(const Processor::String& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::string StandardText(const char* function, const char* file, int line, int count,
                         const char* giga, const char* average) {
    return std::string("\nfunction: ") + function + "\nfile: " + file +
           "\nline: " + std::to_string(line) + "\ncount: " + std::to_string(count) +
           "\ngiga ticks: " + giga + "\navg. giga ticks: " + average + "\n";
}

class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override { ResetAll(); }
    void TearDown() override {
        SetTickSource(nullptr);
        ResetAll();
    }
    void Script(std::vector<uint64_t> ticks) {
        scriptedTicks = std::move(ticks);
        nextTick = 0;
        SetTickSource(ScriptedTicks);
    }
    static std::string StandardReport() {
        Processor::String text;
        GetStandardCollector().Print(text);
        return Narrow(text);
    }
};

TEST_F(ProfileTest, TheTwoStaticCollectorsComeFirst) {
    const std::vector<Collector*> collectors = GetCollectors();
    ASSERT_GE(collectors.size(), 2u);
    EXPECT_EQ(collectors[0], &GetStandardCollector());
    EXPECT_EQ(collectors[1], &GetHistogramCollector());
    EXPECT_EQ(collectors[0]->Description(), "STANDARD COLLECTOR");
    EXPECT_EQ(collectors[1]->Description(), "HISTOGRAM COLLECTOR");
}

TEST_F(ProfileTest, CheckPointsOfOneLineShareAnEntry) {
    // 3,000,000,000 ticks, then 1,000,000,000 (the counter keeps running in between).
    Script({0, 3'000'000'000, 3'000'000'500, 4'000'000'500});
    const int line = 42;
    for (int i = 0; i < 2; ++i) {
        const CheckPoint point(__FILE__, line, "Block");
    }
    const auto entries = GetStandardCollector().GetEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].count, 2);
    EXPECT_EQ(entries[0].ticks, 4'000'000'000u);
    EXPECT_EQ(StandardReport(), StandardText("Block", __FILE__, line, 2, "4.000000", "2.000000"));
}

TEST_F(ProfileTest, ElapsedTicksWrapModulo64Bits) {
    Script({UINT64_MAX - 9, 10});
    { const CheckPoint point(__FILE__, __LINE__, "Wrap"); }
    ASSERT_EQ(GetStandardCollector().GetEntries().size(), 1u);
    EXPECT_EQ(GetStandardCollector().GetEntries()[0].ticks, 20u);
}

// The report lists the entry with most ticks first; printing must not disturb the key order
// that later check points are merged by.
TEST_F(ProfileTest, CheckPointsAfterAReportStillJoinTheirEntries) {
    const int lines[] = {10, 20, 30};
    const uint64_t ticks[] = {1'000'000'000, 3'000'000'000, 2'000'000'000};
    auto endAll = [&] {
        std::vector<uint64_t> script;
        for (uint64_t t : ticks)
            script.insert(script.end(), {0, t});
        Script(script);
        for (int line : lines) {
            const CheckPoint point(__FILE__, line, "Step");
        }
    };
    endAll();
    const std::string first = StandardReport();
    EXPECT_EQ(first, StandardText("Step", __FILE__, lines[1], 1, "3.000000", "3.000000") +
                         StandardText("Step", __FILE__, lines[2], 1, "2.000000", "2.000000") +
                         StandardText("Step", __FILE__, lines[0], 1, "1.000000", "1.000000"));
    endAll();
    const auto entries = GetStandardCollector().GetEntries();
    ASSERT_EQ(entries.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(entries[i].key.GetA(), lines[i]);
        EXPECT_EQ(entries[i].count, 2);
        EXPECT_EQ(entries[i].ticks, 2 * ticks[i]);
    }
}

TEST_F(ProfileTest, HistogramRowsPerValueUnderOneHeaderPerLine) {
    Script({0, 500'000'000, 0, 1'500'000'000, 0, 1'000'000'000, 0, 2'000'000'000});
    const int line = 40;
    const int other = 41;
    for (unsigned long long value : {4294967296ull, 8ull, 4294967296ull}) {
        const HistogramCheckPoint point(__FILE__, line, "IoOp", value);
    }
    { const HistogramCheckPoint point(__FILE__, other, "Other", 1); }
    std::string expected = std::string("\nfunction: IoOp\nfile: ") + __FILE__ +
                           "\nline: " + std::to_string(line) + "\n";
    expected += "value = 8, count = 1, giga ticks = 1.500000, avg. giga ticks = 1.500000\n";
    expected +=
        "value = 4294967296, count = 2, giga ticks = 1.500000, avg. giga ticks = 0.750000\n";
    expected += std::string("\nfunction: Other\nfile: ") + __FILE__ +
                "\nline: " + std::to_string(other) + "\n";
    expected += "value = 1, count = 1, giga ticks = 2.000000, avg. giga ticks = 2.000000\n";
    Processor::String text;
    GetHistogramCollector().Print(text);
    EXPECT_EQ(Narrow(text), expected);
}

TEST_F(ProfileTest, AverageIsTheIntegerQuotient) {
    Script({0, 1, 0, 1, 0, 0});
    for (int i = 0; i < 3; ++i) {
        const CheckPoint point(__FILE__, 1, "Tiny");
    }
    // 2 ticks over 3 calls: the average is 0, not 0.666...
    EXPECT_EQ(StandardReport(), StandardText("Tiny", __FILE__, 1, 3, "0.000000", "0.000000"));
}

TEST_F(ProfileTest, PrintAllWithNothingMeasuredPrintsTheHeadersOnly) {
    EXPECT_EQ(Captured(PrintAll),
              "\nCOLLECTOR 1, DESCRIPTION: STANDARD COLLECTOR\n"
              "\nCOLLECTOR 2, DESCRIPTION: HISTOGRAM COLLECTOR\n");
    Processor::String text;
    PrintAll(text);
    EXPECT_EQ(Narrow(text),
              "COLLECTOR 1, DESCRIPTION: STANDARD COLLECTOR\n\n"
              "COLLECTOR 2, DESCRIPTION: HISTOGRAM COLLECTOR\n\n");
}

TEST_F(ProfileTest, PrintAllToAStreamAndToAStringTellTheSameReports) {
    Script({0, 2'000'000'000, 0, 1'000'000'000});
    { const CheckPoint point(__FILE__, 7, "Seven"); }
    { const HistogramCheckPoint point(__FILE__, 7, "Seven", 16); }
    const std::string body = StandardText("Seven", __FILE__, 7, 1, "2.000000", "2.000000");
    const std::string histogram = std::string("\nfunction: Seven\nfile: ") + __FILE__ +
                                  "\nline: 7\nvalue = 16, count = 1, giga ticks = 1.000000, "
                                  "avg. giga ticks = 1.000000\n";
    EXPECT_EQ(Captured(PrintAll), "\nCOLLECTOR 1, DESCRIPTION: STANDARD COLLECTOR\n" + body +
                                      "\nCOLLECTOR 2, DESCRIPTION: HISTOGRAM COLLECTOR\n" +
                                      histogram);
    Processor::String text("before\n");
    PrintAll(text);
    EXPECT_EQ(Narrow(text), "before\nCOLLECTOR 1, DESCRIPTION: STANDARD COLLECTOR\n\n" + body +
                                "COLLECTOR 2, DESCRIPTION: HISTOGRAM COLLECTOR\n\n" + histogram);
    ResetAll();
    EXPECT_TRUE(GetStandardCollector().GetEntries().empty());
    EXPECT_TRUE(GetHistogramCollector().GetEntries().empty());
}

class NamedCollector : public Collector {
public:
    explicit NamedCollector(std::string name) : name_(std::move(name)) {}
    void Print(FILE* stream) const override { std::fputs(("<" + name_ + ">").c_str(), stream); }
    void Print(Processor::String& out) const override { AppendText(out, "<" + name_ + ">"); }
    void Reset() override { ++resets; }
    std::string Description() const override { return name_; }
    int resets = 0;

private:
    std::string name_;
};

TEST_F(ProfileTest, ACollectorThatCameAndWentLeavesTheNumberingAsItWas) {
    const std::string before = Captured(PrintAll);
    { NamedCollector passing("PASSING"); }
    EXPECT_EQ(Captured(PrintAll), before);

    // A collector in the middle goes: the ones after it move up one place.
    auto middle = std::make_unique<NamedCollector>("MIDDLE");
    NamedCollector last("LAST");
    EXPECT_NE(Captured(PrintAll).find("COLLECTOR 4, DESCRIPTION: LAST\n<LAST>"), std::string::npos);
    middle.reset();
    const std::string after = Captured(PrintAll);
    EXPECT_EQ(after, before + "\nCOLLECTOR 3, DESCRIPTION: LAST\n<LAST>");
    ResetAll();
    EXPECT_EQ(last.resets, 1);
}

// The registry has room for 100 collectors at first and grows beyond them.
TEST_F(ProfileTest, MoreThanAHundredCollectorsAllRegister) {
    const size_t before = GetCollectors().size();
    std::vector<std::unique_ptr<NamedCollector>> many;
    for (int i = 0; i < 150; ++i)
        many.push_back(std::make_unique<NamedCollector>("C" + std::to_string(i)));
    const std::vector<Collector*> collectors = GetCollectors();
    ASSERT_EQ(collectors.size(), before + 150);
    for (int i = 0; i < 150; ++i)
        EXPECT_EQ(collectors[before + i], many[i].get());
    const std::string text = Captured(PrintAll);
    EXPECT_NE(text.find("\nCOLLECTOR " + std::to_string(before + 150) + ", DESCRIPTION: C149\n"),
              std::string::npos);
    ResetAll();
    for (const auto& collector : many)
        EXPECT_EQ(collector->resets, 1);
    many.clear();
    EXPECT_EQ(GetCollectors().size(), before);
}

// Check points end on the content layer's copy threads as well: no end may be lost.
TEST_F(ProfileTest, CheckPointsEndingOnFourThreadsAreAllCounted) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 5000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kRounds; ++i) {
                const CheckPoint shared(__FILE__, 1, "Shared");
                const CheckPoint own(__FILE__, 100 + t, "Own");
                const HistogramCheckPoint sized(__FILE__, 1, "Sized", i % 8);
            }
        });
    }
    // Reports may be taken while the threads run.
    for (int i = 0; i < 20; ++i) {
        Processor::String text;
        PrintAll(text);
    }
    for (std::thread& thread : threads)
        thread.join();
    const auto entries = GetStandardCollector().GetEntries();
    ASSERT_EQ(entries.size(), 1u + kThreads);
    EXPECT_EQ(entries[0].count, kThreads * kRounds);
    for (size_t i = 1; i < entries.size(); ++i)
        EXPECT_EQ(entries[i].count, kRounds);
    const auto sized = GetHistogramCollector().GetEntries();
    ASSERT_EQ(sized.size(), 8u);
    for (const auto& entry : sized)
        EXPECT_EQ(entry.count, kThreads * kRounds / 8);
}

TEST(CompoundKey, OrdersOnTheFirstPartThenTheSecond) {
    static const char a[] = "a.cpp";
    static const char b[] = "b.cpp";
    const char* low = std::less<const char*>()(a, b) ? a : b;
    const char* high = low == a ? b : a;
    EXPECT_TRUE(StandardKey(1, high) < StandardKey(2, low));
    EXPECT_FALSE(StandardKey(2, low) < StandardKey(1, high));
    EXPECT_TRUE(StandardKey(1, low) < StandardKey(1, high));
    EXPECT_FALSE(StandardKey(1, low) < StandardKey(1, low));
    EXPECT_TRUE(HistogramKey(StandardKey(1, low), 9) < HistogramKey(StandardKey(1, high), 0));
    EXPECT_TRUE(HistogramKey(StandardKey(1, low), 0) < HistogramKey(StandardKey(1, low), 9));
}

class ManagerProfileTest : public Testing::ModelTest {};

// The manager's refresh is timed as a whole, once per call, whatever its mode and outcome.
TEST_F(ManagerProfileTest, RefreshReportsOneRefreshCheckPoint) {
    ResetAll();
    AddImageDisk("a.img", 2048);
    ResetAll();
    PSManager& manager = TheComputer().GetManager();
    manager.Refresh(PSManager::kRefreshFull);
    manager.Refresh(PSManager::kRefreshNone);
    EXPECT_THROW(manager.Refresh(7), Error);
    const auto entries = GetStandardCollector().GetEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_STREQ(entries[0].function, "Refresh");
    EXPECT_EQ(entries[0].count, 3);
    ResetAll();
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk::Profile
