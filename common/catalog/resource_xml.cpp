#include "common/catalog/resource_xml.h"

#include <mutex>

#include "common/xml/xml_file.h"
#include "common/zip/resource_archive.h"

namespace {

UString Widen(const char* name) {
    UString wide;
    for (const char* p = name ? name : ""; *p; ++p)
        wide.push_back(static_cast<unsigned char>(*p));
    return wide;
}

}  // namespace

std::unique_ptr<XmlNode> parse_resource_document(i_file& file) {
    XmlRoot root;
    int line = 0, column = 0;
    if (!XmlParse(root, file, line, column))
        return nullptr;
    return root;
}

const XmlNode* get_resource_xml() {
    static std::unique_ptr<XmlNode> document;
    static std::once_flag once;
    std::call_once(once, [] {
        std::unique_ptr<si_file> file(resource_file_opener("dravo.xml"));
        if (file)
            document = parse_resource_document(*file);
    });
    return document.get();
}

const char16_t* find_resource_string(const XmlNode* root, const char* name) {
    if (!root)
        return nullptr;
    const UString wide = Widen(name);
    for (const XmlNode* child : *root) {
        if (child->name != "string")
            continue;
        auto it = child->attributes.find("name");
        if (it != child->attributes.end() && it->second == wide)
            return child->texts[0].c_str();
    }
    return nullptr;
}

const char16_t* find_resource_attribute(const XmlNode* root, const char* name) {
    if (!root || !name)
        return nullptr;
    auto it = root->attributes.find(name);
    return it == root->attributes.end() ? nullptr : it->second.c_str();
}

const char16_t* get_resource_string(const char* name) {
    return find_resource_string(get_resource_xml(), name);
}

const char16_t* get_resource_attribute(const char* name) {
    return find_resource_attribute(get_resource_xml(), name);
}
