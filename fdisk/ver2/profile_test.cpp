#include "fdisk/ver2/profile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fdisk/ver2/ps_manager.h"
#include "fdisk/ver2/testing/model_fixture.h"

namespace Fdisk::Profile {
namespace {

struct Report {
    std::string function;
    const char* file;
    int line;
    uint64_t ticks;
};

class RecordingCollector : public Collector {
public:
    void Add(const CheckPoint& point) override {
        reports.push_back(
            {point.GetFunction(), point.GetFile(), point.GetLine(), point.GetTicks()});
    }
    std::string Description() const override { return "RECORDING"; }
    std::vector<Report> reports;
};

TEST(Profile, CheckPointReportsWhenItsBlockEnds) {
    RecordingCollector collector;
    SetStandardCollector(&collector);
    int line = 0;
    {
        line = __LINE__ + 1;
        const CheckPoint point(__FILE__, line, "Block");
        EXPECT_TRUE(collector.reports.empty());
    }
    ASSERT_EQ(collector.reports.size(), 1u);
    EXPECT_EQ(collector.reports[0].function, "Block");
    EXPECT_STREQ(collector.reports[0].file, __FILE__);
    EXPECT_EQ(collector.reports[0].line, line);
    SetStandardCollector(nullptr);
}

TEST(Profile, CollectorsRegisterWhileTheyLive) {
    const size_t before = GetCollectors().size();
    {
        auto first = std::make_unique<RecordingCollector>();
        RecordingCollector second;
        ASSERT_EQ(GetCollectors().size(), before + 2);
        EXPECT_EQ(GetCollectors()[before], first.get());
        SetStandardCollector(first.get());
        first.reset();
        // The standard collector went away: check points report nowhere instead of to freed memory.
        EXPECT_EQ(GetStandardCollector(), nullptr);
        { const CheckPoint point(__FILE__, __LINE__, "Orphan"); }
        ASSERT_EQ(GetCollectors().size(), before + 1);
        EXPECT_EQ(GetCollectors()[before], &second);
        EXPECT_EQ(GetCollectors()[before]->Description(), "RECORDING");
    }
    EXPECT_EQ(GetCollectors().size(), before);
}

class ManagerProfileTest : public Testing::ModelTest {};

// The manager's refresh is timed as a whole, once per call, whatever its mode and outcome.
TEST_F(ManagerProfileTest, RefreshReportsOneRefreshCheckPoint) {
    AddImageDisk("a.img", 2048);
    RecordingCollector collector;
    SetStandardCollector(&collector);
    PSManager& manager = TheComputer().GetManager();
    manager.Refresh(PSManager::kRefreshFull);
    ASSERT_EQ(collector.reports.size(), 1u);
    EXPECT_EQ(collector.reports[0].function, "Refresh");
    manager.Refresh(PSManager::kRefreshNone);
    EXPECT_THROW(manager.Refresh(7), Error);
    ASSERT_EQ(collector.reports.size(), 3u);
    for (const Report& report : collector.reports) {
        EXPECT_EQ(report.function, "Refresh");
        EXPECT_EQ(report.file, collector.reports[0].file);
        EXPECT_EQ(report.line, collector.reports[0].line);
    }
    SetStandardCollector(nullptr);
}

}  // namespace
}  // namespace Fdisk::Profile
