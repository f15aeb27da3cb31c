// The XML shell window's category side: groups and items described in a resource document,
// kept in step with the content browser, and written back as a document.
#include <set>
#include <vector>

#include "common/catalog/resource_xml.h"
#include "common/xml/xml_write.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/menu/fx_menu_pane.h"
#include "widgetlib/browser/fxq_browser.h"
#include "widgetlib/browser/fxq_browser_item.h"
#include "widgetlib/shell/fxq_shell_browser.h"
#include "widgetlib/shell/fxq_shell_category_group.h"
#include "widgetlib/shell/fxq_shell_category_view.h"
#include "widgetlib/shell/fxq_xml_readers.h"
#include "widgetlib/shell/fxq_xml_section_walker.h"
#include "widgetlib/shell/fxq_xml_shell_window.h"

using namespace FXQXmlReaders;

namespace {

// The refresh flag that brings the category view in step with the content browser, and the
// refresh the shell browser then schedules (rebuild from the root).
constexpr uint32_t kSyncCategories = 0x20000;
constexpr uint32_t kRebuildRefresh = 0x11;

// The size a "size" attribute gives: "+n" adds to the base size, "-n" subtracts, a plain n sets
// it. A size below 1, one that does not fit, or a text that is no number keeps the base size.
int32_t FontSize(const std::string& text, int32_t base) {
    const std::optional<int32_t> number = FXQXmlReaders::ParseInt32(text);
    if (!number) {
        return base;
    }
    // Adding the base in 64 bits keeps the sum exact: with a base of 90, "+2147483647" gives
    // 2147483737, which is out of range, so 90 is kept.
    int64_t size = *number;
    // The sign is looked up in the text because the parsed number no longer shows it: "+2" and "2"
    // both parse to 2. With a base of 90 they give 92 and 2, and "-2" gives 88.
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        size += base;
    }
    return size >= 1 && size <= INT32_MAX ? static_cast<int32_t>(size) : base;
}

// Whether the document's template describes an item of that name.
bool TemplateHolds(const XmlNode* document, const std::string& name) {
    // Without a document no item counts as templated, so exportCategories writes such records with
    // all their attributes.
    if (document == nullptr) {
        return false;
    }
    const XmlNode* templates = document->findChild("template");
    return templates != nullptr && ChildWith(*templates, kResourceItemTag, "verb", name) != nullptr;
}

}  // namespace

// Starts from the application's normal font and replaces just what the element states, so an
// element without attributes describes the normal font itself. If there is no normal font, the
// description's own defaults are the base.
FXFontDesc FXQXMLShellWindow::fontFromElement(const XmlNode& element) {
    FXFontDesc description;
    auto* normal = reinterpret_cast<FXFont*>(getApp()->getNormalFont().value());
    if (normal != nullptr) {
        normal->getFontDesc(description);
    }
    if (element.hasAttr("face")) {
        description.setFace(TextAttr(element, "face", FXString()));
    }
    if (element.hasAttr("size")) {
        description.size = FontSize(NarrowAttr(element, "size"), description.size);
    }
    // The check keeps the normal font's weight when the attribute is absent. Once it is present, a
    // known word sets the weight ("bold" gives 700) and a text without one gives 0.
    if (element.hasAttr("weight")) {
        description.weight = static_cast<int32_t>(FlagsAttr(element, "weight", kFontWeights, 0));
    }
    if (element.hasAttr("slant")) {
        description.slant = static_cast<int32_t>(FlagsAttr(element, "slant", kFontSlants, 0));
    }
    // The normal font's flags are the fallback here, so a "flags" attribute replaces them as a
    // whole rather than adding to them.
    description.flags = FlagsAttr(element, "flags", kFontFlags, description.flags);
    return description;
}

// Makes the group first and its font afterwards. A "font" child either names a stock font or
// describes one through its attributes; without that child the group keeps the font it was made
// with.
FXQShellCategoryGroup* FXQXMLShellWindow::addCategoryGroupFromElement(const XmlNode& element) {
    const uint32_t flags = FlagsAttr(element, "flags", kGroupFlags, 0);
    FXQShellCategoryGroup* group = addCategoryGroup(NarrowAttr(element, "verb"),
                                                    TextAttr(element, "title", FXString()), flags);
    const XmlNode* font = element.findChild("font");
    if (group == nullptr || font == nullptr) {
        return group;
    }
    const std::string stock = NarrowAttr(*font, "stock");
    // A stock name takes precedence: when one is given, the other attributes of the font element
    // are not read.
    if (stock.empty()) {
        setGroupFont(group, fontFromElement(*font));
        return group;
    }
    const int64_t index = getApp()->findFontResource(stock.c_str());
    auto* named =
        index >= 0
            ? reinterpret_cast<FXFont*>(getApp()->getFont(static_cast<uint32_t>(index)).value())
            : nullptr;
    if (named != nullptr) {
        FXFontDesc description;
        named->getFontDesc(description);
        setGroupFont(group, description);
    }
    return group;
}

// Creates a record from an item element and files it in the group. The verb and number of the
// command item win over the element's own, which lets syncCategories use a template element under
// a number of its choice. Returns null, with nothing created, when neither source gives a name.
FXQCategoryRecord* FXQXMLShellWindow::readCategoryItem(FXQShellCategoryGroup* group,
                                                       const XmlNode& element,
                                                       const FXQCommandItem& item) {
    const std::string name = !item.verb.empty() ? item.verb : NarrowAttr(element, "verb");
    // Zero stands for no number, so the "id" attribute is then consulted, and 0 remains if that is
    // absent or malformed.
    const int32_t number = item.number != 0 ? item.number : IntAttr(element, "id", 0);
    if (name.empty()) {
        return nullptr;
    }
    // The item's own menu fills a popup made for its verb. The pane is passed as the parent of a
    // root walk, so the entries go directly into it.
    if (const XmlNode* menu = element.findChild(kResourceMenuTag)) {
        FXQXmlSectionWalker walker(*this, FXQXmlSectionWalker::MENU);
        FXQXmlSectionWalker::Parent pane;
        pane.window = newPopupForVerb(name);
        (void)walker.walk(pane, menu, true);
    }
    FXQCategoryRecord* record = createCategoryRecord(name, number);
    // The attributes are copied first, so that the child elements read below override attributes
    // with the same key.
    for (const auto& [key, value] : element.attributes) {
        record->attributes[key] = ToFXString(value);
    }
    struct ChildText {
        const char* tag;
        const char* key;
    };
    // The tag and the key differ for "description", which is stored as "desc", the name that the
    // attribute form uses too.
    for (const ChildText& text : {ChildText{"title", "title"}, ChildText{"help", "help"},
                                  ChildText{"description", "desc"}}) {
        if (const XmlNode* child = element.findChild(text.tag)) {
            record->attributes[text.key] = ElementText(*child);
        }
    }
    for (const XmlNode* child : element) {
        if (child->name != "icon") {
            continue;
        }
        const std::string type = NarrowAttr(*child, "type");
        // Icons are stored under keys built from their type, such as "icon_small". An icon of
        // another type is ignored, and of two with the same type the later one stays.
        if (type == "small" || type == "large" || type == "extra") {
            record->attributes["icon_" + type] = TextAttr(*child, "href", FXString());
        }
    }
    (void)addNamedCategoryRecord(group, record);
    return record;
}

// Handles the category refresh for this window, then passes the flags on to the child windows
// whether or not that bit was set.
void FXQXMLShellWindow::sendUpdate(uint32_t flags) {
    if ((flags & kSyncCategories) != 0) {
        if (FXQBrowser* content = getContentBrowser()) {
            if (FXQBrowserItem* current = content->getCurrentItem()) {
                current->invalidate();
            }
            // The categories are synchronized before the shell browser's refresh is scheduled, so
            // the rebuild is requested for groups that are already up to date.
            syncCategories();
        }
        if (FXQShellBrowser* browser = getShellBrowser()) {
            browser->scheduleUpdate(kRebuildRefresh);
        }
    }
    for (FXWindow* child = getFirst(); child != nullptr; child = child->getNext()) {
        child->sendUpdate(flags);
        // Each child has just been told of these flags, so they are cleared from its pending
        // refresh.
        child->clearPendingRefresh(flags);
    }
}

// Together with the identity and the group, the kind is what syncCategories matches records by. An
// empty kind makes it create no record for the item.
std::string FXQXMLShellWindow::contentItemKind(const FXQBrowserItem*) {
    return std::string();
}

// The identity ends up in a record's "guid" attribute, which tells apart items of the same kind.
FXString FXQXMLShellWindow::contentItemIdentity(const FXQBrowserItem*) {
    return FXString();
}

// The name of the group an item belongs to. syncCategories adds new records to that group and
// stores the name in their "group" attribute.
std::string FXQXMLShellWindow::contentItemGroup(const FXQBrowserItem*) {
    return std::string();
}

// Works in two passes. The first pairs each item of the content browser with a record, making one
// if needed, and notes it as present; the second removes the categories whose records were not
// seen. Without a document or a content browser nothing changes.
void FXQXMLShellWindow::syncCategories() {
    const XmlNode* document = resourceDocument();
    FXQBrowser* content = getContentBrowser();
    if (document == nullptr || content == nullptr) {
        return;
    }
    // The iterator is owned here and released on every way out.
    std::unique_ptr<FXQBrowser::iterator> children(content->createIterator(nullptr, 1));
    if (!children) {
        return;
    }
    const XmlNode* templates = document->findChild("template");
    std::set<const FXQCategoryRecord*> present;
    for (; children->isValid(); children->next()) {
        const FXQBrowserItem* item = children->current();
        if (item == nullptr) {
            continue;
        }
        const std::string kind = contentItemKind(item);
        const FXString identity = contentItemIdentity(item);
        const std::string groupName = contentItemGroup(item);
        const FXString wideGroup = ToFXString(UString(groupName.begin(), groupName.end()));
        FXQCategoryRecord* record = nullptr;
        for (FXQCategoryRecord* candidate : categoryRecords) {
            // A record without a group matches an item from any group and is bound to that item's
            // group below. Name and identity have to agree in every case, with a missing "guid"
            // read as empty.
            const FXString group = getCategoryAttribute(candidate, "group", FXString());
            if (candidate->name == kind &&
                getCategoryAttribute(candidate, "guid", FXString()) == identity &&
                (group.empty() || group == wideGroup)) {
                record = candidate;
                break;
            }
        }
        if (record != nullptr) {
            record->attributes["group"] = wideGroup;
            // Marking the record keeps it from the removal pass further down.
            present.insert(record);
            continue;
        }
        // The next category number; none is left once the numbers have reached the top.
        if (kind.empty() || maxCategory >= static_cast<uint32_t>(INT32_MAX)) {
            continue;
        }
        // The template is used whenever the document has one, even if it does not describe this
        // kind. The section of the item's group is searched just when there is no template at all.
        const XmlNode* source = templates;
        if (source == nullptr) {
            source = FindSection(document, "group", groupName);
        }
        const XmlNode* element =
            source != nullptr ? ChildWith(*source, kResourceItemTag, "verb", kind) : nullptr;
        FXQCommandItem made;
        made.verb = kind;
        // The check above keeps the sum within INT32_MAX. It is at least 1, so readCategoryItem
        // does not take it for a missing number and read the element's "id".
        made.number = static_cast<int32_t>(maxCategory + 1);
        FXQShellCategoryGroup* group = addCategoryGroup(groupName, FXString(), 0);
        if (element != nullptr) {
            record = readCategoryItem(group, *element, made);
        } else {
            // A kind that the document does not describe still gets a bare record with its name
            // and number.
            record = createCategoryRecord(made.verb, made.number);
            (void)addNamedCategoryRecord(group, record);
        }
        if (record == nullptr) {
            continue;
        }
        // Set after the element has been read, so these values override a "guid" or "group" copied
        // from it. The next synchronization finds the record by them; without the identity it
        // would make a second record for the same item.
        record->attributes["guid"] = identity;
        record->attributes["group"] = wideGroup;
        // The category gets a clone, so it does not depend on the content browser keeping its own
        // item.
        setCategoryItem(record, item->clone());
        present.insert(record);
    }
    // The records to remove are collected first, so that categoryItems is not being iterated while
    // removeCategory runs. A record without an entry in categoryItems is no candidate and stays.
    std::vector<FXQCategoryRecord*> gone;
    for (const auto& entry : categoryItems) {
        if (present.count(entry.first) == 0) {
            gone.push_back(const_cast<FXQCategoryRecord*>(entry.first));
        }
    }
    for (FXQCategoryRecord* record : gone) {
        removeCategory(record);
    }
    // Groups can lose their last category in the removals above, so the empty ones are cleared at
    // the end.
    if (FXQShellCategoryView* view = getCategoryView()) {
        view->removeEmptyCategories();
    }
}

// Rebuilds a resource document from the category view, in the view's order of groups and items,
// and writes it to the stream. An empty group or item name selects everything; the document passed
// in serves just to look up templates.
void FXQXMLShellWindow::exportCategories(XmlOutput& stream, const XmlNode* document,
                                         const std::string& groupName,
                                         const std::string& itemName) {
    XmlRoot root = std::make_unique<XmlNode>("resource");
    root->setAttr(kResourceNamespaceAttr, kResourceNamespace);
    FXQShellCategoryView* view = getCategoryView();
    const size_t groups = view != nullptr ? view->numGroups() : 0;
    for (size_t index = 0; index < groups; ++index) {
        auto* group = dynamic_cast<FXQShellCategoryGroup*>(view->groupAt(index));
        if (group == nullptr || (!groupName.empty() && group->getId() != groupName)) {
            continue;
        }
        auto* element = new XmlNode("group");
        // The group is appended before its items are filtered, so a matching group is written even
        // when none of its items is.
        root->appendChild(element);
        element->setAttr("name", group->getId());
        for (FXQTerminal* child : group->getChildren()) {
            // A child that is no browser item, or has no record, gives null and is passed over.
            const FXQCategoryRecord* record =
                categoryRecordOf(dynamic_cast<FXQBrowserViewItem*>(child));
            if (record == nullptr || (!itemName.empty() && record->name != itemName)) {
                continue;
            }
            auto* entry = new XmlNode(kResourceItemTag);
            element->appendChild(entry);
            const bool templated = TemplateHolds(document, record->name);
            for (const auto& [key, value] : record->attributes) {
                // A templated record is written without its "icon" attribute; its other attributes
                // go out unchanged.
                if (key == "icon" && templated) {
                    continue;
                }
                entry->setAttr(key, ToUString(value));
            }
        }
    }
    XmlWrite(root, stream, kXmlIndent | kXmlByteOrderMark);
}
