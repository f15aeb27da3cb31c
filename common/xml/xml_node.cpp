/*
 * Builds, copies, edits and searches an element tree whose nodes own their children through raw
 * pointers. The editing methods change children and texts together, because text piece i stands
 * before child i and one more piece follows the last child. A child handed in is held by a
 * unique_ptr until the vector has it, so an allocation that fails part-way neither leaks it nor
 * leaves the two lists out of step. Attributes are stored as 16-bit units, and the narrow and
 * numeric accessors convert to and from that form.
 */
#include "common/xml/xml_node.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

XmlNode::XmlNode(std::string nodeName) : name(std::move(nodeName)), texts(1) {}

XmlNode::XmlNode(const XmlNode& other)
    : name(other.name), attributes(other.attributes), texts(other.texts) {
    // With the space reserved, push_back cannot throw after release() has given up the copy.
    children.reserve(other.children.size());
    for (const XmlNode* child : other.children) {
        auto copy = std::make_unique<XmlNode>(*child);
        copy->parent = this;
        children.push_back(copy.release());
    }
}

XmlNode::~XmlNode() {
    // Deleting a child runs this destructor for its whole subtree, so a node that is to outlive
    // its parent must first be detached with removeChild.
    for (XmlNode* child : children)
        delete child;
}

XmlNode* XmlNode::clone(const XmlNode* node) {
    return node ? new XmlNode(*node) : nullptr;
}

XmlNode* XmlNode::findChild(const std::string& childName) const {
    for (XmlNode* child : children) {
        if (child->name == childName)
            return child;
    }
    return nullptr;
}

XmlNode* XmlNode::findChildWith(const std::string& childName, const std::string& attrName,
                                const UString& value) const {
    for (XmlNode* child : children) {
        if (child->name != childName)
            continue;
        auto it = child->attributes.find(attrName);
        if (it != child->attributes.end() && it->second == value)
            return child;
    }
    return nullptr;
}

void XmlNode::appendChild(XmlNode* child) {
    std::unique_ptr<XmlNode> owned(child);
    // Space for the extra piece is taken first, so that emplace_back cannot throw once the child
    // is in the list.
    texts.reserve(texts.size() + 1);
    children.push_back(owned.get());
    owned.release()->parent = this;
    texts.emplace_back();
}

void XmlNode::insertChild(size_t textPosition, XmlNode* child) {
    if (textPosition == 0) {
        insertChildAt(0, child);
        return;
    }
    // The child follows text piece k-1 and is followed by a new empty piece, before what stood
    // at k.
    std::unique_ptr<XmlNode> owned(child);
    // A position past the end counts as the end: with 3 pieces, 9 becomes 3 and the child goes to
    // index 2, after both present children.
    textPosition = std::min(textPosition, texts.size());
    texts.reserve(texts.size() + 1);
    // Both vectors get their space before either changes, so the two inserts cannot fail between
    // them.
    children.reserve(children.size() + 1);
    texts.insert(texts.begin() + textPosition, UString());
    children.insert(children.begin() + (textPosition - 1), owned.get());
    owned.release()->parent = this;
}

void XmlNode::insertChildAt(size_t childPosition, XmlNode* child) {
    std::unique_ptr<XmlNode> owned(child);
    childPosition = std::min(childPosition, children.size());
    texts.reserve(texts.size() + 1);
    children.insert(children.begin() + childPosition, owned.get());
    owned.release()->parent = this;
    // The new piece goes before the child, and the old piece at this index now follows it:
    // inserting at 0 into texts {"a"} gives {"", "a"}.
    texts.insert(texts.begin() + childPosition, UString());
}

std::unique_ptr<XmlNode> XmlNode::removeChild(XmlNode* child) {
    auto it = std::find(children.begin(), children.end(), child);
    if (it == children.end())
        return nullptr;
    size_t i = it - children.begin();
    // The pieces on both sides of child i become one: {"a", "b", "c"} without child 0 becomes
    // {"ab", "c"}.
    texts[i] += texts[i + 1];
    texts.erase(texts.begin() + i + 1);
    children.erase(it);
    child->parent = nullptr;
    return std::unique_ptr<XmlNode>(child);
}

bool XmlNode::hasAttr(const std::string& attrName) const {
    return attributes.find(attrName) != attributes.end();
}

UString XmlNode::getAttr(const std::string& attrName, const UString& def) const {
    auto it = attributes.find(attrName);
    return it == attributes.end() ? def : it->second;
}

std::string XmlNode::getAttr(const std::string& attrName, const std::string& def) const {
    auto it = attributes.find(attrName);
    if (it == attributes.end())
        return def;
    std::string narrow;
    narrow.reserve(it->second.size());
    for (char16_t unit : it->second)
        narrow.push_back(static_cast<char>(unit & 0xFF));
    return narrow;
}

unsigned long XmlNode::getAttrUInt(const std::string& attrName, unsigned long def) const {
    if (!hasAttr(attrName))
        return def;
    // A value that is present but does not start with a number gives 0, not def.
    return std::strtoul(getAttr(attrName, std::string()).c_str(), nullptr, 10);
}

long XmlNode::getAttrInt(const std::string& attrName, long def) const {
    if (!hasAttr(attrName))
        return def;
    return std::strtol(getAttr(attrName, std::string()).c_str(), nullptr, 10);
}

void XmlNode::setAttr(const std::string& attrName, const UString& value) {
    attributes[attrName] = value;
}

void XmlNode::setAttr(const std::string& attrName, const std::string& value) {
    UString wide;
    wide.reserve(value.size());
    // The cast stops sign extension where char is signed: byte 0xE9 becomes 0x00E9, not 0xFFE9.
    for (char byte : value)
        wide.push_back(static_cast<unsigned char>(byte));
    attributes[attrName] = std::move(wide);
}

void XmlNode::setAttr(const std::string& attrName, unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "%u", value);
    setAttr(attrName, std::string(text));
}

void XmlNode::setAttr(const std::string& attrName, int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    setAttr(attrName, std::string(text));
}
