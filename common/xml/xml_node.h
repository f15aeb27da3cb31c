// XmlNode: one element of the program's XML tree, with its attributes, its child elements and
// the text pieces between them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/ustring.h"

class XmlNode {
public:
    using Children = std::vector<XmlNode*>;

    // An element with one empty text piece and no children.
    explicit XmlNode(std::string nodeName);
    // Copies name, attributes and texts and deep-copies the children; the copy has no parent.
    XmlNode(const XmlNode& other);
    XmlNode& operator=(const XmlNode&) = delete;
    ~XmlNode();

    // A deep copy, or null for null.
    static XmlNode* clone(const XmlNode* node);

    Children::const_iterator begin() const { return children.begin(); }
    Children::const_iterator end() const { return children.end(); }

    XmlNode* findChild(const std::string& childName) const;
    XmlNode* findChildWith(const std::string& childName, const std::string& attrName,
                           const UString& value) const;

    // Takes ownership of the child and adds an empty text piece after it.
    void appendChild(XmlNode* child);
    // Inserts at text position k: the child lands at child index k-1, right after text piece
    // k-1, followed by a new empty piece at index k (k = 0: at the front, before piece 0).
    void insertChild(size_t textPosition, XmlNode* child);
    // Inserts the child at child index childPosition.
    void insertChildAt(size_t childPosition, XmlNode* child);
    // Detaches the child and joins the text pieces around it; the caller owns the result.
    // Null when the node is not a child of this element.
    std::unique_ptr<XmlNode> removeChild(XmlNode* child);

    [[nodiscard]] bool hasAttr(const std::string& attrName) const;
    [[nodiscard]] UString getAttr(const std::string& attrName, const UString& def) const;
    // The value narrowed to its low bytes.
    [[nodiscard]] std::string getAttr(const std::string& attrName, const std::string& def) const;
    [[nodiscard]] std::string getAttr(const std::string& attrName, const char* def) const {
        return getAttr(attrName, std::string(def ? def : ""));
    }
    [[nodiscard]] unsigned long getAttrUInt(const std::string& attrName, unsigned long def) const;
    [[nodiscard]] long getAttrInt(const std::string& attrName, long def) const;

    void setAttr(const std::string& attrName, const UString& value);
    // Each byte becomes one 16-bit unit.
    void setAttr(const std::string& attrName, const std::string& value);
    void setAttr(const std::string& attrName, const char* value) {
        setAttr(attrName, std::string(value ? value : ""));
    }
    void setAttr(const std::string& attrName, unsigned value);
    void setAttr(const std::string& attrName, int value);

    std::string name;
    std::map<std::string, UString> attributes;
    Children children;           // owned
    std::vector<UString> texts;  // always children.size() + 1 pieces
    XmlNode* parent = nullptr;
};

// The owning slot that holds a document's root element.
using XmlRoot = std::unique_ptr<XmlNode>;
