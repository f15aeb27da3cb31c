// The element road over page fixtures of the resource XML, against a walk of the same files
// with Python's xml.etree.ElementTree, and the replacement of one element against the page built
// whole from the edited XML.
#include <gtest/gtest.h>

#include <string>

#include "common/xml/xml_parse.h"
#include "toolkit/testing/oracle.h"
#include "widgetlib/FXQTextLayout/fxq_text_layout.h"
#include "widgetlib/FXQTextLayout/testing/fixed_font_page.h"
#include "widgetlib/FXQTextLayout/testing/page_dump.h"
#include "widgetlib/FXQTextLayout/testing/page_invariants.h"

namespace {
namespace CORVALEN_UNIT {

// The path ends in a slash, so callers append "testdata/" or "testing/" directly. It is for the
// outside programs, which need a full path; ReadSourceFile is given the path from the source root
// instead.
const std::string kDir = std::string(CORVALEN_SOURCE_DIR) + "/widgetlib/FXQTextLayout/";

// A parse error is recorded with EXPECT and not ASSERT, because gtest's fatal checks work only in
// functions that return void. The test therefore goes on with whatever root holds, and the failure
// message shows where the text broke as line:column.
XmlRoot parse(const std::string& text) {
    XmlRoot root;
    MemoryXmlInput input(text);
    int line = 0, column = 0;
    EXPECT_TRUE(XmlParse(root, input, line, column)) << line << ":" << column;
    return root;
}

// The result points into the tree that root owns, so the caller must keep its XmlRoot alive while
// it uses the node. A null root is answered with null and a recorded failure instead of a crash
// here.
const XmlNode* page(const XmlRoot& root, const char* id) {
    const XmlNode* found =
        root
            ? root->findChildWith("vad:text", "id", utf16(id).unicodeString().getTerminatedBuffer())
            : nullptr;
    EXPECT_NE(found, nullptr) << id;
    return found;
}

// The pictures the page names that the program's archive holds, comma-separated: the walk shows
// those as primitives, as the layout does.
void collectPictures(const XmlNode* element, FXQTextLayout& layout, std::string& out) {
    // Walks the whole subtree, descending into picture elements too. Only "src" is read, so a
    // fixture has to name its pictures by that attribute for both sides to agree. A picture used
    // twice is listed twice.
    for (const XmlNode* child : *element) {
        const bool picture =
            child->name == "img" || child->name == "image" || child->name == "icon";
        const std::string source = child->getAttr("src", "");
        // The second argument must match what the tag handlers ask for: true for icon, false for
        // img and image. A picture that getImage refuses gets no primitive in the layout, so it
        // has to stay out of the list as well.
        if (picture && !source.empty() && layout.getImage(utf16(source), child->name == "icon")) {
            out += (out.empty() ? "" : ",") + source;
        }
        collectPictures(child, layout, out);
    }
}

// Runs the Python walk with the picture list in its environment. Given a file and a page id it
// returns the text and block kinds to compare with; given an element id and a replacement as well,
// it returns the edited XML, which the caller parses again.
std::string walk(const std::vector<std::string>& arguments, const std::string& pictures = "") {
    std::vector<std::string> command = {"env", "PICTURES=" + pictures, "python3",
                                        kDir + "testing/page_walk.py"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return ToolkitTesting::RunOracle(command, "");
}

// Python's own encoder does the quoting, so both sides escape line feeds, quotes and characters
// beyond ASCII in the same way. The print call adds a line feed at the end, which the comparison
// relies on.
std::string json(const std::string& text) {
    return ToolkitTesting::RunOracle(
        {"python3", "-c", "import json,sys; print(json.dumps(sys.stdin.read()))"}, text);
}

struct Fixture {
    const char* file;
    const char* page;
};
const Fixture kFixtures[] = {{"start_page.xml", "local_tasks"}, {"nested.xml", "nested"}};

TEST(FXQTextLayoutElements, FixturesAreWellFormed) {
    for (const Fixture& f : kFixtures) {
        // The start value is not 0, so a run that never sets the status counts as a failure.
        int status = -1;
        ToolkitTesting::RunOracle({"xmllint", "--noout", kDir + "testdata/" + f.file}, "", status);
        EXPECT_EQ(status, 0) << f.file;
    }
}

TEST(FXQTextLayoutElements, TextAndBlocksEqualAnElementTreeWalk) {
    for (const Fixture& f : kFixtures) {
        SCOPED_TRACE(f.file);
        XmlRoot root = parse(ToolkitTesting::ReadSourceFile("widgetlib/FXQTextLayout/testdata/" +
                                                            std::string(f.file)));
        PageFixture layout;
        ASSERT_TRUE(layout.layout.setContent(page(root, f.page)));
        std::string pictures;
        // The pictures are asked of the same layout that has just built the page, so the list and
        // the page agree on which files could be loaded.
        collectPictures(page(root, f.page), layout.layout, pictures);
        const std::string expected = walk({kDir + "testdata/" + f.file, f.page}, pictures);
        // The JSON text already ends in the line feed from print, so the string compared is the
        // text line followed by the kinds and one more line feed.
        EXPECT_EQ(json(utf8(layout.layout.flatText())) + dumpKinds(layout.layout) + "\n", expected);
    }
}

// The fixture pages, the start page among them, laid out at three widths keep their geometry,
// and so do they after each of their elements is replaced by the last one.
TEST(FXQTextLayoutElements, FixturePagesKeepTheirGeometry) {
    for (const Fixture& f : kFixtures) {
        SCOPED_TRACE(f.file);
        XmlRoot root = parse(ToolkitTesting::ReadSourceFile("widgetlib/FXQTextLayout/testdata/" +
                                                            std::string(f.file)));
        const XmlNode* element = page(root, f.page);
        ASSERT_NE(element, nullptr);
        FixedFontLayout layout(testApp(), 6);
        ASSERT_TRUE(layout.setContent(element));
        // The checkers return a description of what is broken, so an empty string means that the
        // page passed and a failure prints the reason.
        EXPECT_EQ(checkGeometry(layout), "");
        std::vector<FXString> ids;
        for (const auto& [id, block] : layout.ids()) {
            ids.push_back(id);
        }
        ASSERT_FALSE(element->children.empty());
        // A copy of the page's last child stands in for every element in turn, so blocks of
        // different kinds and depths all get the same new content.
        const XmlNode replacement(*element->children.back());
        for (const FXString& id : ids) {
            SCOPED_TRACE(utf8(id));
            // Each id starts from a newly built page. Otherwise one replacement could remove the
            // ids that later rounds look for.
            FixedFontLayout replaced(testApp(), 6);
            ASSERT_TRUE(replaced.setContent(element));
            // The result is not checked: a refused replacement also passes, provided the page
            // still satisfies both checkers afterwards.
            replaced.replaceElement(id, &replacement);
            EXPECT_EQ(checkPage(replaced), "");
            EXPECT_EQ(checkGeometry(replaced), "");
        }
    }
}

// The blank before A and the one after B go, while the one between them stays, which gives "A B".
// Tag names depend on case: "b" is in the tag table and "B" is not, so the latter appears as the
// text "<B>", and neither x nor y follows it.
TEST(FXQTextLayoutElements, BlanksAroundOutlineTagsAreTrimmed) {
    XmlRoot root =
        parse("<resource><vad:text id='p'><td> <b>A</b> B </td> <B>x</B> y</vad:text></resource>");
    PageFixture layout;
    ASSERT_TRUE(layout.layout.setContent(page(root, "p")));
    EXPECT_EQ(dumpText(layout.layout), "A B<B>");
}

TEST(FXQTextLayoutElements, UnknownRootBuildsNothing) {
    XmlRoot root = parse("<page>text</page>");
    PageFixture layout;
    EXPECT_FALSE(layout.layout.setContent(root.get()));
}

// Every record of the replaced layout and of the one built whole from the edited XML.
std::string everything(const FXQTextLayout& layout) {
    // Text, blocks, snapshots, runs and regions go into one string, so a single comparison covers
    // them all and a failure shows which part differs.
    return dumpText(layout) + "\n" + dumpBlocks(layout) + "\n" + dumpSnapshots(layout) + "\n" +
           dumpRuns(layout) + "\n" + dumpRegions(layout);
}

TEST(FXQTextLayoutElements, ReplacedElementEqualsThePageBuiltWhole) {
    struct Case {
        const char* file;
        const char* page;
        const char* id;
        const char* replacement;
    };
    // The cases change the id, keep it, add blocks with ids of their own, or turn one paragraph
    // into a block with two. The last two change what stands just before the text that follows the
    // element.
    const Case cases[] = {
        {"nested.xml", "nested", "left",
         "<table id=\"new\"><tr><td>x<b>y</b>z</td><td>w</td></tr><tr "
         "id=\"extra\"><td>more</td></tr></table>"},
        {"nested.xml", "nested", "intro", "<p id=\"intro\">short</p>"},
        {"nested.xml", "nested", "outro", "<div id=\"d\"><p>a</p><p>b</p></div>"},
        {"start_page.xml", "local_tasks", "task_clone",
         "<tr id=\"task_clone\"><td colspan=\"2\"><a verb=\"v\">Replaced "
         "<i>task</i></a></td></tr>"},
        // The picture after the replaced element gains or loses the soft break before it.
        {"start_page.xml", "local_tasks", "header", "<tr id=\"header\"><td>Plain header</td></tr>"},
        {"start_page.xml", "local_tasks", "task_add",
         "<tr id=\"task_add\"><td>Ends in a line feed<br/></td></tr>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.id);
        const std::string original = ToolkitTesting::ReadSourceFile(
            "widgetlib/FXQTextLayout/testdata/" + std::string(c.file));
        XmlRoot root = parse(original);
        // The script makes the same edit on the XML itself, so the expected page is built without
        // going through replaceElement at all.
        XmlRoot edited = parse(walk({kDir + "testdata/" + c.file, c.page, c.id, c.replacement}));
        XmlRoot replacement = parse(c.replacement);
        PageFixture replaced, whole;
        ASSERT_TRUE(replaced.layout.setContent(page(root, c.page)));
        ASSERT_TRUE(replaced.layout.replaceElement(utf16(c.id), replacement.get()));
        ASSERT_TRUE(whole.layout.setContent(page(edited, c.page)));
        EXPECT_EQ(everything(replaced.layout), everything(whole.layout));
        // Equal dumps would not show a fault that both pages share, so the invariants are checked
        // separately.
        EXPECT_EQ(checkPage(replaced.layout), "");
    }
}

TEST(FXQTextLayoutElements, EmptyElementReplacedAtTheStartOfItsAncestors) {
    // The old row is empty and stands where its table and the page begin: they stay there.
    XmlRoot root = parse(
        "<vad:text><table><tr id='r'><td rowspan='3'></td></tr><tr><td>b</td></tr>"
        "</table><tr id='r2'><td>new</td></tr></vad:text>");
    // Row r covers [0,0), the same position at which the table and the page start. Putting "new"
    // there adds three characters: the table must still start at 0 and grow, and not be pushed to
    // 3 as if it came after the row.
    XmlRoot edited = parse(
        "<vad:text><table><tr id='n'><td>new</td></tr><tr><td>b</td></tr>"
        "</table><tr id='r2'><td>new</td></tr></vad:text>");
    XmlRoot replacement = parse("<tr id='n'><td>new</td></tr>");
    PageFixture replaced, whole;
    ASSERT_TRUE(replaced.layout.setContent(root.get()));
    ASSERT_TRUE(replaced.layout.replaceElement(FXString(u"r"), replacement.get()));
    ASSERT_TRUE(whole.layout.setContent(edited.get()));
    EXPECT_EQ(everything(replaced.layout), everything(whole.layout));
    EXPECT_EQ(checkPage(replaced.layout), "");
}

TEST(FXQTextLayoutElements, RemovingAnElementLeavesNoRecordOfIt) {
    XmlRoot root =
        parse(ToolkitTesting::ReadSourceFile("widgetlib/FXQTextLayout/testdata/nested.xml"));
    PageFixture layout;
    ASSERT_TRUE(layout.layout.setContent(page(root, "nested")));
    const std::string text = dumpText(layout.layout);
    // A null replacement means removal of the element.
    ASSERT_TRUE(layout.layout.replaceElement(FXString(u"left"), nullptr));
    // The text stays; the block, its id and the placeholders of its spans go.
    EXPECT_EQ(dumpText(layout.layout), text);
    EXPECT_EQ(layout.layout.findBlock(FXString(u"left")), nullptr);
    EXPECT_NE(layout.layout.findBlock(FXString(u"right")), nullptr);
    EXPECT_EQ(checkPage(layout.layout), "");
    // The id went with the block, so a second removal finds nothing and returns false. The root is
    // refused too, although its block is still there.
    EXPECT_FALSE(layout.layout.replaceElement(FXString(u"left"), nullptr));
    const FXString rootId = FXString(u"nested");
    EXPECT_FALSE(layout.layout.replaceElement(rootId, nullptr));
}

TEST(FXQTextLayoutElements, ReplacementThatCannotBeBuiltLeavesThePage) {
    XmlRoot root =
        parse(ToolkitTesting::ReadSourceFile("widgetlib/FXQTextLayout/testdata/nested.xml"));
    XmlRoot unknown = parse("<nosuchtag>x</nosuchtag>");
    PageFixture layout;
    ASSERT_TRUE(layout.layout.setContent(page(root, "nested")));
    const std::string before = everything(layout.layout);
    // The first call fails on its content, since "left" exists on this page; in the second the id
    // is missing as well. The dump taken before both calls shows that neither leaves a half-made
    // change behind.
    EXPECT_FALSE(layout.layout.replaceElement(FXString(u"left"), unknown.get()));
    EXPECT_FALSE(layout.layout.replaceElement(FXString(u"nosuchid"), unknown.get()));
    EXPECT_EQ(everything(layout.layout), before);
}

}  // namespace CORVALEN_UNIT
}  // namespace
