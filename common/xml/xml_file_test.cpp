/*
 * Exercises parsing and writing through file objects, both real files in a sandbox and in-memory
 * ones, in text and binary form. Besides round trips, the tests check that failures show up in the
 * file's recorded error or as a false parse result.
 */
#include "common/xml/xml_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include "common/file/posix_file.h"
#include "common/file/testing/memory_file.h"
#include "common/xml/xml_write.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"

namespace {
namespace CORVALEN_UNIT {

using file_testing::memory_file;
using TestSupport::ReadFile;
using TestSupport::Sandbox;
using TestSupport::Shell;

TEST(XmlFile, WriteToAFileAndReadBack) {
    Sandbox temp;
    const std::string path = temp.File("state.xml");
    XmlRoot root = std::make_unique<XmlNode>("shell");
    root->setAttr("x", 10u);
    root->appendChild(new XmlNode("toolbar"));
    root->children[0]->setAttr("name", "main_toolbar");
    {
        posix_file file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        XmlWrite(root, file, kXmlIndent | kXmlByteOrderMark);
        EXPECT_TRUE(file.ok());
    }
    // An outside parser checks that the output is well-formed, so a mistake shared by the writer
    // and the reader does not go unnoticed.
    EXPECT_EQ(Shell("xmllint --noout '" + path + "'"), 0);
    EXPECT_EQ(ReadFile(path).substr(0, 3), "\xEF\xBB\xBF");

    posix_file file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    XmlRoot back;
    int line = 0, column = 0;
    ASSERT_TRUE(XmlParse(back, file, line, column));
    EXPECT_EQ(back->getAttrUInt("x", 0), 10u);
    EXPECT_EQ(back->findChildWith("toolbar", "name", u"main_toolbar"), back->children[0]);
}

TEST(XmlFile, BinaryFormFromAFile) {
    XmlRoot root = std::make_unique<XmlNode>("r");
    root->texts[0] = u"binary";
    memory_file file("");
    StringXmlOutput bytes;
    XmlWrite(root, static_cast<XmlOutput&>(bytes), kXmlBinary);
    file.bytes() = bytes.Text();
    XmlRoot back;
    int line, column;
    ASSERT_TRUE(XmlParse(back, file, line, column));
    EXPECT_EQ(back->texts[0], u"binary");

    // Cut short: the short read is recorded in the file and the parse fails.
    memory_file cut(bytes.Text().substr(0, bytes.Text().size() - 2));
    // The uncut document ends with the text length 6 and the bytes of "binary". Two bytes less
    // leave four of them, so the last ReadAll comes up short.
    EXPECT_FALSE(XmlParse(back, cut, line, column));
    EXPECT_EQ(cut.last_error().GetCode(), file_error::end_of_file);
    EXPECT_FALSE(back);
}

TEST(XmlFile, RefusedBinaryDocumentIsRecordedInTheFile) {
    XmlRoot root = std::make_unique<XmlNode>("r");
    // 300 attributes exceed the 255 that the one-byte count can hold, so the writer refuses the
    // root.
    for (int i = 0; i < 300; ++i)
        root->setAttr("a" + std::to_string(i), i);
    Sandbox temp;
    posix_file file(::open(temp.File("b").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    XmlWrite(root, file, kXmlBinary);
    EXPECT_EQ(file.last_error().GetCode(), file_error::not_supported);
}

TEST(XmlFile, ReadErrorFailsTheParse) {
    memory_file file("<a>text</a>");
    // The markup itself is well-formed; the error recorded beforehand is what has to make the
    // parse fail.
    file.set_error(1, file_error::read);
    XmlRoot root;
    int line, column;
    EXPECT_FALSE(XmlParse(root, file, line, column));
}

}  // namespace CORVALEN_UNIT
}  // namespace
