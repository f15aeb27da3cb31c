/*
 * Checks the tree's editing, lookup, attribute and copy behaviour on small hand-built trees. Nodes
 * are made with new and handed to a root on the stack, which frees them when the test ends; a node
 * taken out again belongs to the returned pointer.
 */
#include "common/xml/xml_node.h"

#include <gtest/gtest.h>

namespace {
namespace CORVALEN_UNIT {

TEST(XmlNode, ChildEditingKeepsOneMoreTextThanChildren) {
    XmlNode root("r");
    root.texts[0] = u"a";
    auto* b = new XmlNode("b");
    auto* c = new XmlNode("c");
    auto* d = new XmlNode("d");
    root.appendChild(b);
    root.texts[1] = u"z";
    root.insertChild(0, c);    // before b
    root.insertChildAt(2, d);  // after b
    ASSERT_EQ(root.children, (XmlNode::Children{c, b, d}));
    // The two inserts place their empty piece differently: c at text position 0 puts one before
    // "a", and d at child index 2 puts one between b and d, which leaves "z" after d.
    EXPECT_EQ(root.texts, (std::vector<UString>{u"", u"a", u"", u"z"}));
    EXPECT_EQ(d->parent, &root);

    auto removed = root.removeChild(c);
    ASSERT_EQ(removed.get(), c);
    EXPECT_EQ(c->parent, nullptr);
    EXPECT_EQ(root.texts, (std::vector<UString>{u"a", u"", u"z"}));
    XmlNode other("o");
    // A node on the stack must come back as null here, since an owning pointer to it would delete
    // it.
    EXPECT_EQ(root.removeChild(&other), nullptr);
}

TEST(XmlNode, InsertAtTextPositionFollowsThatTextPiece) {
    XmlNode root("r");
    auto* a = new XmlNode("a");
    auto* b = new XmlNode("b");
    root.appendChild(a);
    root.appendChild(b);
    root.texts = {u"t0", u"t1", u"t2"};
    auto* x = new XmlNode("x");
    root.insertChild(2, x);  // after piece t1, before b
    ASSERT_EQ(root.children, (XmlNode::Children{a, x, b}));
    EXPECT_EQ(root.texts, (std::vector<UString>{u"t0", u"t1", u"", u"t2"}));
    EXPECT_EQ(x->parent, &root);
    auto* y = new XmlNode("y");
    // Four pieces are present, so 4 is the highest position that is not clamped.
    root.insertChild(4, y);  // after the last piece
    ASSERT_EQ(root.children, (XmlNode::Children{a, x, b, y}));
    EXPECT_EQ(root.texts, (std::vector<UString>{u"t0", u"t1", u"", u"t2", u""}));
}

TEST(XmlNode, LookupsAndAttributes) {
    XmlNode root("r");
    auto* s1 = new XmlNode("string");
    s1->setAttr("name", "x");
    auto* s2 = new XmlNode("string");
    s2->setAttr("name", "y");
    root.appendChild(s1);
    root.appendChild(s2);
    EXPECT_EQ(root.findChild("string"), s1);
    EXPECT_EQ(root.findChild("strin"), nullptr);
    EXPECT_EQ(root.findChildWith("string", "name", u"y"), s2);
    EXPECT_EQ(root.findChildWith("string", "name", u"z"), nullptr);

    // Leading space and sign are accepted, and parsing stops at the "x".
    root.setAttr("n", UString(u" -42x"));
    root.setAttr("w", UString(u"\u0141"));
    EXPECT_EQ(root.getAttrInt("n", 7), -42);
    EXPECT_EQ(root.getAttrInt("missing", 7), 7);
    // The attribute exists, so the default 9 is not used; its low byte is "A", which is no digit,
    // hence 0.
    EXPECT_EQ(root.getAttrUInt("w", 9), 0u);
    EXPECT_EQ(root.getAttr("w", ""), "\x41");  // narrowed to the low byte
    EXPECT_EQ(root.getAttr("missing", "d"), "d");
    // This value is beyond a 32-bit int, so it would turn negative if it went through the int
    // overload.
    root.setAttr("u", 4000000000u);
    EXPECT_EQ(root.getAttr("u", UString()), u"4000000000");
}

TEST(XmlNode, CopyIsDeep) {
    XmlNode root("r");
    root.appendChild(new XmlNode("a"));
    root.children[0]->appendChild(new XmlNode("b"));
    // A non-null parent is set so that the null in the copy shows the pointer was not carried
    // over.
    root.parent = &root;
    std::unique_ptr<XmlNode> copy(XmlNode::clone(&root));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->parent, nullptr);
    ASSERT_EQ(copy->children.size(), 1u);
    EXPECT_NE(copy->children[0], root.children[0]);
    EXPECT_EQ(copy->children[0]->parent, copy.get());
    EXPECT_EQ(copy->children[0]->children[0]->name, "b");
    EXPECT_EQ(XmlNode::clone(nullptr), nullptr);
}

}  // namespace CORVALEN_UNIT
}  // namespace
