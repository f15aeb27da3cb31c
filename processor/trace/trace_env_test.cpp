/*
 * Checks the variable names, the defaults, the precedence of variables over defaults, and what
 * publishing writes. The tests work on the real process environment, so the fixture removes the
 * four variables before and after each one. Expected defaults come from the same catalog and
 * identity functions that the code uses, so no product text is spelled out here.
 */
#include "processor/trace/trace_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "processor/storage/storage_dirs.h"
#include "processor/storage/storage_identity.h"
#include "processor/trace/catalog_messages.h"
#include "tests/support/text.h"

namespace {
namespace CORVALEN_UNIT {

using Processor::String;
using TestSupport::U8;

class TraceEnvTest : public ::testing::Test {
protected:
    void SetUp() override { Clear(); }
    void TearDown() override { Clear(); }
    static void Clear() {
        // Keys 0 to 3 are the ones with a name; a key beyond them would hand unsetenv a null
        // pointer.
        for (int key = 0; key < 4; ++key) {
            unsetenv(Processor::trace_env_name(key));
        }
    }
};

TEST_F(TraceEnvTest, NamesAndDefaults) {
    EXPECT_STREQ(Processor::trace_env_name(0), "ENV_TRACE_PRODUCT_NAME");
    EXPECT_STREQ(Processor::trace_env_name(1), "ENV_TRACE_TASK_GUID");
    EXPECT_STREQ(Processor::trace_env_name(2), "ENV_TRACE_PROCESS_GUID");
    EXPECT_STREQ(Processor::trace_env_name(3), "ENV_TRACE_STORAGE_DIR");
    // 4 and -1 lie just outside the key range on either side.
    EXPECT_EQ(Processor::trace_env_name(4), nullptr);
    EXPECT_EQ(Processor::trace_env_name(-1), nullptr);

    EXPECT_EQ(Processor::trace_env_default(0),
              String(::catalog_message(Processor::kMsgProductFullName)));
    EXPECT_TRUE(Processor::trace_env_default(1).isEmpty());
    EXPECT_EQ(Processor::trace_env_default(2), Processor::process_guid_text());
    EXPECT_TRUE(Processor::trace_env_default(7).isEmpty());
    EXPECT_FALSE(Processor::trace_env_set(7, String(u"x")));
}

TEST_F(TraceEnvTest, StorageFolderFallsBackToTheShortProductName) {
    // The fallback is reached only while the resource gives no folder name, so a filled one stops
    // the test here.
    ASSERT_TRUE(Processor::storage_dir_name().isEmpty()) << "no storage_dir_name resource";
    EXPECT_EQ(Processor::trace_env_get(3),
              String(::catalog_message(Processor::kMsgProductShortName)));
    EXPECT_FALSE(Processor::trace_env_get(3).isEmpty());
}

TEST_F(TraceEnvTest, VariablesOverrideDefaultsUnlessEmpty) {
    ASSERT_TRUE(Processor::trace_env_set(1, String(u"task-\u00e9")));
    // U+00E9 is stored as the two UTF-8 bytes C3 A9, and reading it back gives the same text.
    EXPECT_STREQ(std::getenv("ENV_TRACE_TASK_GUID"), "task-\xC3\xA9");
    EXPECT_EQ(U8(Processor::trace_env_get(1)), "task-\xC3\xA9");
    setenv("ENV_TRACE_PRODUCT_NAME", "", 1);
    EXPECT_EQ(Processor::trace_env_get(0), Processor::trace_env_default(0));
}

TEST_F(TraceEnvTest, PublishSetsAllButTheTask) {
    Processor::trace_env_publish();
    // Still null because SetUp cleared it and publishing skips the task key.
    EXPECT_EQ(std::getenv("ENV_TRACE_TASK_GUID"), nullptr);
    ASSERT_NE(std::getenv("ENV_TRACE_PROCESS_GUID"), nullptr);
    EXPECT_EQ(std::string(std::getenv("ENV_TRACE_PROCESS_GUID")),
              U8(Processor::process_guid_text()));
    ASSERT_NE(std::getenv("ENV_TRACE_PRODUCT_NAME"), nullptr);
    EXPECT_EQ(std::string(std::getenv("ENV_TRACE_PRODUCT_NAME")),
              U8(Processor::trace_env_default(0)));
    ASSERT_NE(std::getenv("ENV_TRACE_STORAGE_DIR"), nullptr);
}

}  // namespace CORVALEN_UNIT
}  // namespace
