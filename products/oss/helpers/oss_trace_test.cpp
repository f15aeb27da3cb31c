/*
 * Captures what the scoped trace sends and compares it line by line. The fixture registers a sink
 * that stores the lines, and the tests then check indentation, pairing, truncation and the texts
 * describing computers, disks and partitions. The depth is shared by the whole process, so each
 * test closes the scopes it opens.
 */
#include "products/oss/helpers/oss_trace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/trace/trace_sinks.h"
#include "products/oss/helpers/workspace_text.h"
#include "products/oss/testing/fake_workspace.h"

namespace {
namespace CORVALEN_UNIT {

// Owns its text, because the sink is handed a bare pointer.
struct Line {
    int level;
    uint32_t category;
    uint32_t code;
    std::u16string text;
};

// Collects the trace lines at level 1 for the length of a test.
class OssTrace : public ::testing::Test {
protected:
    void SetUp() override {
        // The threshold is shared state, so the old value is kept for TearDown to restore.
        threshold_ = Common::get_trace_threshold();
        Common::set_trace_threshold(1);
        Common::register_trace_sink(
            this, [this](int level, uint32_t category, uint32_t code, const char16_t* text) {
                lines_.push_back({level, category, code, text});
            });
    }
    void TearDown() override {
        // The sink captures this fixture, so it has to be removed before the fixture is destroyed.
        // The same pointer serves as its registration key.
        Common::unregister_trace_sink(this);
        Common::set_trace_threshold(threshold_);
    }
    std::vector<std::u16string> texts() const {
        std::vector<std::u16string> t;
        for (const Line& l : lines_)
            t.push_back(l.text);
        return t;
    }

    std::vector<Line> lines_;
    int threshold_ = 0;
};

TEST_F(OssTrace, ScopeLinesShareTheIndentationAndInnerLinesGoTwoDeeper) {
    // A depth left over from earlier code would shift all the expected indentations below.
    ASSERT_EQ(oss::oss_trace_depth(), 0);
    std::string outer;
    oss::oss_trace_begin(outer, "grub_info_impl::AddGrubInfo with %s, %s", "Computer - local",
                         "Disk BIOS num - 128");
    oss::oss_trace("inside %d", 1);
    std::string inner;
    oss::oss_trace_begin(inner, "nested");
    oss::oss_trace("deeper");
    oss::oss_trace_end(inner);
    oss::oss_trace_end(outer);
    EXPECT_EQ(oss::oss_trace_depth(), 0);
    EXPECT_TRUE(outer.empty());
    // "inside" is sent at depth 1 and gets two spaces; "deeper" is sent at depth 2 and gets four.
    // The end lines repeat the stored opening text, so their indentation matches without being
    // computed again.
    EXPECT_EQ(texts(),
              (std::vector<std::u16string>{
                  u"grub_info_impl::AddGrubInfo with Computer - local, Disk BIOS num - 128 begin",
                  u"  inside 1",
                  u"  nested begin",
                  u"    deeper",
                  u"  nested end",
                  u"grub_info_impl::AddGrubInfo with Computer - local, Disk BIOS num - 128 end",
              }));
    // Begin, end and plain lines share the same level, category and code.
    for (const Line& l : lines_) {
        EXPECT_EQ(l.level, 1);
        EXPECT_EQ(l.category, 57u);
        EXPECT_EQ(l.code, 0u);
    }
}

TEST_F(OssTrace, EndOfAnEmptyScopeSendsNothingButRestoresTheDepth) {
    std::string scope;
    // The format itself is not empty but its result is. Begin therefore still sends " begin" and
    // raises the depth, while end finds an empty scope and only lowers it.
    oss::oss_trace_begin(scope, "%s", "");
    EXPECT_EQ(oss::oss_trace_depth(), 1);
    oss::oss_trace_end(scope);
    EXPECT_EQ(oss::oss_trace_depth(), 0);
    EXPECT_EQ(texts(), (std::vector<std::u16string>{u" begin"}));
}

TEST_F(OssTrace, LongLinesAreCutToTheLineBuffer) {
    std::string scope;
    oss::oss_trace_begin(scope, "x");
    std::string longText(3000, 'a');
    oss::oss_trace("%s", longText.c_str());
    oss::oss_trace_end(scope);
    ASSERT_EQ(lines_.size(), 3u);
    // The 1024-byte buffer holds two spaces of indentation, 1021 of the 3000 letters and the
    // terminator, so 1023 characters arrive.
    EXPECT_EQ(lines_[1].text.size(), 1023u);
    EXPECT_EQ(lines_[1].text.substr(0, 3), u"  a");
}

TEST_F(OssTrace, TextsOfComputerDiskAndPartition) {
    // The two records differ in their final flag, which is what selects "local" or "archive" in
    // the text.
    const oss_testing::computer_record localRecord = {{{128, 0, {}}}, true};
    const oss_testing::computer_record archiveRecord = {{}, false};
    oss_testing::fake_computer local(localRecord);
    oss_testing::fake_computer archive(archiveRecord);
    oss_testing::fake_disk disk(localRecord.disks[0], localRecord);
    oss_testing::fake_partition partition({63, 1000, 3, 0, 0});
    EXPECT_EQ(oss::computer_text(local), "Computer - local");
    EXPECT_EQ(oss::computer_text(archive), "Computer - archive");
    EXPECT_EQ(oss::disk_text(disk), "Disk BIOS num - 128");
    EXPECT_EQ(oss::partition_text(partition), "Partition num - 3");

    std::string scope;
    // The temporary strings live until the end of the full call, so their c_str() pointers stay
    // valid while the line is formatted.
    oss::oss_trace_begin(scope, "grub_info_impl::AddGrubInfo with %s, %s",
                         oss::computer_text(local).c_str(), oss::disk_text(disk).c_str());
    oss::oss_trace_end(scope);
    EXPECT_EQ(texts(),
              (std::vector<std::u16string>{
                  u"grub_info_impl::AddGrubInfo with Computer - local, Disk BIOS num - 128 begin",
                  u"grub_info_impl::AddGrubInfo with Computer - local, Disk BIOS num - 128 end"}));
}

}  // namespace CORVALEN_UNIT
}  // namespace
