#include "common/catalog/resource_xml.h"

#include <gtest/gtest.h>

#include "common/file/testing/memory_file.h"

namespace {
namespace CORVALEN_UNIT {

using file_testing::memory_file;

std::unique_ptr<XmlNode> Document(const std::string& text) {
    memory_file file(text);
    return parse_resource_document(file);
}

TEST(ResourceDocument, Lookups) {
    auto root = Document(
        "<resource version=\"3\"><string name=\"a\">first</string><file href=\"x.png\"/>"
        "<string name=\"a\">second</string><string name=\"empty\"/><other name=\"b\">no</other>"
        "<string name=\"b\">\xC3\xA9t\xC3\xA9</string></resource>");
    ASSERT_TRUE(root);
    EXPECT_EQ(std::u16string(find_resource_string(root.get(), "a")), u"first");
    EXPECT_EQ(std::u16string(find_resource_string(root.get(), "empty")), u"");
    EXPECT_EQ(std::u16string(find_resource_string(root.get(), "b")), u"\u00e9t\u00e9");
    EXPECT_EQ(find_resource_string(root.get(), "c"), nullptr);
    EXPECT_EQ(find_resource_string(nullptr, "a"), nullptr);
    EXPECT_EQ(std::u16string(find_resource_attribute(root.get(), "version")), u"3");
    EXPECT_EQ(find_resource_attribute(root.get(), "name"), nullptr);
}

TEST(ResourceDocument, PartlyReadDocumentIsNotUsed) {
    for (const char* text : {"<resource><string name=\"a\">x</string>",  // ends early
                             "<resource><string name=\"a\">x</string></resource><extra/>",
                             "<resource><string name=\"a\">x</strin></resource>", ""}) {
        EXPECT_FALSE(Document(text)) << text;
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
