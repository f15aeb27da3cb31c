#include "processor/trace/runtime_texts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace Processor {
namespace {

// The named string of the shipped resource document as xmllint reads it.
std::string XmllintString(const std::string& name) {
    const char* source = std::getenv("CORVALEN_SOURCE_DIR");
    const std::string command = "xmllint --xpath 'string(/resource/string[@name=\"" + name +
                                "\"])' '" + std::string(source != nullptr ? source : ".") +
                                "/resources/dravo.xml' 2>/dev/null";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        size_t n = 0;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            out.append(buffer, n);
        }
        pclose(pipe);
    }
    // xmllint ends its answer with a line feed.
    if (!out.empty() && out.back() == '\n') {
        out.pop_back();
    }
    return out;
}

std::string Utf8(const String& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

TEST(RuntimeTextsTest, ResourceStringsOfTheResourceDocument) {
    const std::string product = XmllintString("product_name");
    ASSERT_FALSE(product.empty()) << "xmllint found no product_name in dravo.xml";
    EXPECT_EQ(Utf8(ResourceString("product_name")), product);
    // Present but empty, and absent: both give the empty text.
    EXPECT_EQ(XmllintString("storage_dir_name"), "");
    EXPECT_TRUE(ResourceString("storage_dir_name").isEmpty());
    EXPECT_TRUE(ResourceString("no_such_name").isEmpty());
    EXPECT_TRUE(ResourceString("").isEmpty());
}

}  // namespace
}  // namespace Processor
