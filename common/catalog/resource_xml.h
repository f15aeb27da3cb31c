// The resource document "dravo.xml": named strings, file references and the start page's markup,
// read through the resource-file opener. Its root element is "resource"; the named strings are
// its "string" children with an attribute "name" and the text as value.
#pragma once

#include <memory>

#include "common/file/file_object.h"
#include "common/xml/xml_node.h"

// The prefix of the resource document's own elements, the same for every reader of the document
// (the start page, the shell window's menus, tool bars and task bar).
#define CORVALEN_RESOURCE_PREFIX "vad:"
// The namespace the prefix stands for, declared on a document's root element so that XML tools
// read the prefixed elements too.
inline constexpr const char* kResourceNamespaceAttr = "xmlns:vad";
inline constexpr const char* kResourceNamespace = "urn:quelmar:page";
inline constexpr const char* kResourceMenuTag = CORVALEN_RESOURCE_PREFIX "menu";
inline constexpr const char* kResourceToolbarTag = CORVALEN_RESOURCE_PREFIX "toolbar";
inline constexpr const char* kResourceTaskbarTag = CORVALEN_RESOURCE_PREFIX "taskbar";
inline constexpr const char* kResourceItemTag = CORVALEN_RESOURCE_PREFIX "item";
inline constexpr const char* kResourceIconTag = CORVALEN_RESOURCE_PREFIX "icon";
inline constexpr const char* kResourceTextTag = CORVALEN_RESOURCE_PREFIX "text";

// The parsed document, made on first use and destroyed at exit; null when "dravo.xml" does not
// open or is not a well-formed document (a document that failed part-way is not used).
[[nodiscard]] const XmlNode* get_resource_xml();

// The text of the first "string" child of the root whose "name" is name (widened byte by
// byte), owned by the document; null without a document or a match.
[[nodiscard]] const char16_t* get_resource_string(const char* name);
// The root element's attribute of that name, or null.
[[nodiscard]] const char16_t* get_resource_attribute(const char* name);

// The lookups over a given document root (null: none).
[[nodiscard]] const char16_t* find_resource_string(const XmlNode* root, const char* name);
[[nodiscard]] const char16_t* find_resource_attribute(const XmlNode* root, const char* name);
// Parses a resource document from file; null when it is not well formed.
[[nodiscard]] std::unique_ptr<XmlNode> parse_resource_document(i_file& file);
