#include "processor/trace/runtime_texts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/shell.h"
#include "tests/support/text.h"

namespace Processor {
namespace {
namespace CORVALEN_UNIT {

using TestSupport::U8;

// The named string of the shipped resource document as xmllint reads it.
std::string XmllintString(const std::string& name) {
    const char* source = std::getenv("CORVALEN_SOURCE_DIR");
    const std::string command = "xmllint --xpath 'string(/resource/string[@name=\"" + name +
                                "\"])' '" + std::string(source != nullptr ? source : ".") +
                                "/resources/dravo.xml' 2>/dev/null";
    std::string out;
    (void)TestSupport::Shell(command, &out);
    // xmllint ends its answer with a line feed.
    if (!out.empty() && out.back() == '\n') {
        out.pop_back();
    }
    return out;
}

TEST(RuntimeTextsTest, ResourceStringsOfTheResourceDocument) {
    const std::string product = XmllintString("product_name");
    ASSERT_FALSE(product.empty()) << "xmllint found no product_name in dravo.xml";
    EXPECT_EQ(U8(ResourceString("product_name")), product);
    // Present but empty, and absent: both give the empty text.
    EXPECT_EQ(XmllintString("storage_dir_name"), "");
    EXPECT_TRUE(ResourceString("storage_dir_name").isEmpty());
    EXPECT_TRUE(ResourceString("no_such_name").isEmpty());
    EXPECT_TRUE(ResourceString("").isEmpty());
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Processor
