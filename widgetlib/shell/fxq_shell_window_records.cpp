// The shell window's category records (the entries of its category view), the texts and icons
// the shell browser asks of them, the content-browser items bound to them, the icon and font
// caches, and what a double click or an in-place rename in the category view does.
#include <cstring>
#include <tuple>

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/menu/fx_menu_pane.h"
#include "widgetlib/FXQTextLayout/fxq_verb_processor.h"
#include "widgetlib/app/fxq_app.h"
#include "widgetlib/iconlist/fxq_icon_group.h"
#include "widgetlib/iconlist/fxq_icon_item.h"
#include "widgetlib/iconlist/fxq_icon_list.h"
#include "widgetlib/shell/fxq_shell_browser.h"
#include "widgetlib/shell/fxq_shell_browser_item.h"
#include "widgetlib/shell/fxq_shell_category_group.h"
#include "widgetlib/shell/fxq_shell_category_view.h"
#include "widgetlib/shell/fxq_shell_window.h"

namespace {

// The position is the size index that SizeKey() takes: 2 gives "icon_large", while -1 and 4 give
// the empty name. SizeKey() has the bound of 4 written into it, so this table and kOverlayKeys
// must both keep four entries.
const char* const kIconKeys[] = {"icon_small", "icon_medium", "icon_large", "icon_extra"};
const char* const kOverlayKeys[] = {"overlay_small", "overlay_medium", "overlay_large",
                                    "overlay_extra"};

// The attribute of a size index; any other index asks the attribute with the empty name.
std::string SizeKey(const char* const* keys, int32_t index) {
    return index >= 0 && index < 4 ? keys[index] : "";
}

// Each byte one code unit.
FXString WidenBytes(const std::string& text) {
    FXString wide;
    for (const char byte : text) {
        // The step through unsigned char matters where char is signed: byte 0xE9 would otherwise
        // be sign-extended to 0xFFE9 and not stay 0x00E9.
        wide.append(static_cast<char16_t>(static_cast<unsigned char>(byte)));
    }
    return wide;
}

// Each code unit cut to its low byte (icon file names are ASCII).
std::string NarrowUnits(const FXString& text) {
    std::string narrow;
    for (int32_t i = 0; i < text.length(); ++i) {
        // Units above 0xFF lose their high byte: 0x0141 becomes 0x41. getCachedIcon() therefore
        // keys its cache by the wide name and uses this form just for loading.
        narrow.push_back(static_cast<char>(text[i] & 0xFF));
    }
    return narrow;
}

const FXQShellBrowserItem* AsCategory(const FXQBrowserItem* item) {
    return dynamic_cast<const FXQShellBrowserItem*>(item);
}

// Compares number and name, not addresses, because the browser's item is a separate object from
// the record. A null on either side is no match, so two nulls do not match either.
bool Names(const FXQBrowserItem* item, const FXQCategoryRecord* record) {
    const FXQShellBrowserItem* category = AsCategory(item);
    return category != nullptr && record != nullptr && category->number == record->number &&
           category->name == record->name;
}

// The description with everything after the face's terminating zero cleared, so that equal
// faces compare equal whatever the rest of the field held.
FXFontDesc Normalised(const FXFontDesc& description) {
    // FontOrder compares all the bytes of the face, so leftovers behind the terminator would make
    // one font look like two. "Arial", zero, "xy" becomes "Arial" followed by zeros. A face that
    // fills the field without a zero comes through unchanged.
    FXFontDesc normal = description;
    bool ended = false;
    for (char16_t& unit : normal.face) {
        if (ended) {
            unit = 0;
        }
        ended = ended || unit == 0;
    }
    return normal;
}

}  // namespace

// The set holds plain pointers but owns the records. A record deleted elsewhere must be erased
// from it first, as removeCategoryRecord() does, or it would be deleted twice here.
FXQShellWindow::OwnedRecords::~OwnedRecords() {
    for (FXQCategoryRecord* record : *this) {
        delete record;
    }
}

bool FXQShellWindow::FontOrder::operator()(const FXFontDesc& a, const FXFontDesc& b) const {
    // A byte comparison gives a consistent order, not an alphabetical one, which is enough for a
    // map key. It needs faces that went through Normalised().
    const int face = std::memcmp(a.face, b.face, sizeof(a.face));
    if (face != 0) {
        return face < 0;
    }
    return std::tie(a.size, a.weight, a.slant, a.encoding, a.setwidth, a.flags) <
           std::tie(b.size, b.weight, b.slant, b.encoding, b.setwidth, b.flags);
}

void FXQShellWindow::FontDeleter::operator()(FXFont* font) const {
    font->destroy();
    delete font;
}

FXQShellWindow::IconCache::~IconCache() {
    // The application keeps its shared icons: handing them back leaves them in its cache.
    for (auto& entry : icons) {
        if (app != nullptr) {
            app->deleteResource(entry.second);
        }
    }
}

// Returns a record that is not yet in categoryRecords: it belongs to the caller until
// addCategoryRecord() takes it. Name and number are also written as "verb" and "id" so that
// findCategoryRecordBy() can match them; for number 7 "id" is "7". Changing these attributes later
// does not change the two fields that findCategoryRecord() compares.
FXQCategoryRecord* FXQShellWindow::createCategoryRecord(const std::string& name, int32_t number) {
    auto* record = new FXQCategoryRecord;
    record->name = name;
    record->number = number;
    setCategoryAttribute(record, "verb", name);
    setCategoryAttribute(record, "id", std::to_string(number));
    return record;
}

FXQCategoryRecord* FXQShellWindow::findCategoryRecord(const std::string& name, int32_t number) {
    for (FXQCategoryRecord* record : categoryRecords) {
        if (record->number == number && record->name == name) {
            return record;
        }
    }
    return nullptr;
}

FXQCategoryRecord* FXQShellWindow::findCategoryRecordBy(const std::string& name,
                                                        const std::string& key,
                                                        const FXString& value) {
    for (FXQCategoryRecord* record : categoryRecords) {
        if (!name.empty() && record->name != name) {
            continue;
        }
        // A missing attribute reads as an empty string, so an empty value also finds records that
        // lack the key. An empty key accepts any record that passed the name test.
        if (key.empty() || getCategoryAttribute(record, key, FXString()) == value) {
            return record;
        }
    }
    return nullptr;
}

void FXQShellWindow::selectCategory(const FXQCategoryRecord* record) {
    FXQShellBrowser* browser = getShellBrowser();
    if (browser == nullptr) {
        return;
    }
    if (record == nullptr) {
        (void)browser->setCurrentItem(nullptr, true);
        return;
    }
    const FXQShellBrowserItem item(record->name, record->number);
    (void)browser->selectItem(&item, 0, 0, true);
}

FXQCategoryRecord* FXQShellWindow::currentCategoryRecord() {
    FXQShellBrowser* browser = getShellBrowser();
    const FXQShellBrowserItem* current =
        browser != nullptr ? AsCategory(browser->getCurrentItem()) : nullptr;
    return current != nullptr ? findCategoryRecord(current->name, current->number) : nullptr;
}

FXQCategoryRecord* FXQShellWindow::categoryRecordOf(const FXQBrowserViewItem* item) {
    if (dynamic_cast<const FXQIconItem*>(item) == nullptr) {
        return nullptr;
    }
    const FXQShellBrowserItem* category = AsCategory(item->getItem());
    return category != nullptr ? findCategoryRecord(category->name, category->number) : nullptr;
}

// Adds to the set without clearing it, so records of several groups can be gathered by repeated
// calls. The result says whether the set holds anything at the end: it is true for an empty or
// null group too if an earlier call found something.
bool FXQShellWindow::collectCategoryRecords(const FXQBrowserViewGroup* group,
                                            std::set<FXQCategoryRecord*>& records) {
    if (group != nullptr) {
        for (FXQTerminal* child : group->getChildren()) {
            if (FXQCategoryRecord* record =
                    categoryRecordOf(dynamic_cast<FXQBrowserViewItem*>(child))) {
                records.insert(record);
            }
        }
    }
    return !records.empty();
}

// Takes ownership of the record. Null as a result does not mean that the record was refused:
// without a group or a category view it is still kept in categoryRecords and may have become the
// current item.
FXQBrowserViewItem* FXQShellWindow::addCategoryRecord(FXQBrowserViewGroup* group,
                                                      FXQCategoryRecord* record) {
    if (record == nullptr) {
        return nullptr;
    }
    FXQCategoryRecord* same = findCategoryRecord(record->name, record->number);
    if (same != record) {
        if (same != nullptr) {
            // Another record with the same name and number is replaced: the old one is deleted
            // along with its bound item, so pointers to it end here. Adding the same pointer again
            // must skip this, or the record being added would be deleted.
            removeCategoryRecord(same);
        }
        categoryRecords.insert(record);
    }
    FXQShellBrowser* browser = getShellBrowser();
    if (browser != nullptr && browser->getCurrentItem() == nullptr) {
        const FXQShellBrowserItem item(record->name, record->number);
        (void)browser->setCurrentItem(&item, false);
        browser->setItemInSet(0, &item, true, false);
    }
    // The sign test comes first because -1 cast to unsigned would be 4294967295 and become the
    // maximum. The value can only grow here: 7 followed by 3 stays 7.
    if (record->number > 0 && static_cast<uint32_t>(record->number) > maxCategory) {
        maxCategory = static_cast<uint32_t>(record->number);
    }
    FXQShellCategoryView* view = getCategoryView();
    if (group == nullptr || view == nullptr) {
        return nullptr;
    }
    const FXQShellBrowserItem key(record->name, record->number);
    if (FXQBrowserViewItem* existing = view->findGroupItem(group, &key)) {
        return existing;
    }
    return view->addItem(group, record);
}

FXQBrowserViewItem* FXQShellWindow::addNamedCategoryRecord(FXQBrowserViewGroup* group,
                                                           FXQCategoryRecord* record) {
    // The caller must not use a record with an empty name after the call, as it is deleted here. A
    // null record passes on to addCategoryRecord(), which answers null.
    if (record != nullptr && record->name.empty()) {
        // The window takes every record it is given: one it refuses is not kept anywhere.
        delete record;
        return nullptr;
    }
    return addCategoryRecord(group, record);
}

FXQBrowserViewItem* FXQShellWindow::addCategoryFromItem(FXQShellCategoryGroup* group,
                                                        const FXQCommandItem& item) {
    if (item.verb.empty()) {
        return nullptr;
    }
    FXQCategoryRecord* record = createCategoryRecord(item.verb, item.number);
    setCategoryAttribute(record, "icon_small", item.iconNames[ICONSIZE_SMALL]);
    setCategoryAttribute(record, "icon_medium", item.iconNames[ICONSIZE_MEDIUM]);
    setCategoryAttribute(record, "icon_large", item.iconNames[ICONSIZE_LARGE]);
    setCategoryAttribute(record, "group", group != nullptr ? group->getId() : std::string());
    return addCategoryRecord(group, record);
}

void FXQShellWindow::removeCategoryRecord(FXQCategoryRecord* record) {
    if (record == nullptr) {
        return;
    }
    // The bound item goes first: its key is the record's address, and a later record allocated at
    // the same address would otherwise inherit it.
    categoryItems.erase(record);
    // A record that was never added is not in the set and stays with its caller.
    if (categoryRecords.erase(record) != 0) {
        delete record;
    }
}

// Takes the category out of the browser, then the view, then the records. The record must go last,
// because Names() and the view's removeItem() are still given it.
void FXQShellWindow::removeCategoryItem(FXQBrowserViewGroup* group, FXQCategoryRecord* record) {
    if (record == nullptr) {
        return;
    }
    FXQShellBrowser* browser = getShellBrowser();
    if (browser != nullptr && Names(browser->getCurrentItem(), record)) {
        (void)browser->setCurrentItem(nullptr, true);
    }
    if (group != nullptr && getCategoryView() != nullptr) {
        getCategoryView()->removeItem(group, record);
    }
    removeCategoryRecord(record);
}

void FXQShellWindow::removeCategory(FXQCategoryRecord* record) {
    FXQShellCategoryView* view = getCategoryView();
    if (view == nullptr) {
        removeCategoryRecord(record);
        return;
    }
    FXQBrowserViewItem* item = view->findItem(record);
    removeCategoryItem(item != nullptr ? item->getGroup() : nullptr, record);
}

FXQBrowserItem* FXQShellWindow::getCategoryItem(const FXQCategoryRecord* record) {
    const auto found = categoryItems.find(record);
    return found != categoryItems.end() ? found->second.get() : nullptr;
}

bool FXQShellWindow::hasCategoryItem(const FXQCategoryRecord* record) {
    return getCategoryItem(record) != nullptr;
}

// Takes ownership of the item; a previous one is deleted. Null removes the entry, after which
// hasCategoryItem() answers false.
void FXQShellWindow::setCategoryItem(const FXQCategoryRecord* record, FXQBrowserItem* item) {
    if (item == nullptr) {
        categoryItems.erase(record);
        return;
    }
    categoryItems[record].reset(item);
}

FXString FXQShellWindow::getCategoryAttribute(const FXQCategoryRecord* record,
                                              const std::string& key, const FXString& fallback) {
    if (record == nullptr) {
        return fallback;
    }
    const auto found = record->attributes.find(key);
    // The fallback is for a missing key: a "title" stored as empty text comes back empty, not as
    // "Untitled".
    return found != record->attributes.end() ? found->second : fallback;
}

void FXQShellWindow::setCategoryAttribute(FXQCategoryRecord* record, const std::string& key,
                                          const std::string& value) {
    if (record != nullptr) {
        record->attributes[key] = WidenBytes(value);
    }
}

FXString FXQShellWindow::getCategoryHelp(const std::string& name, int32_t number) {
    return getCategoryAttribute(findCategoryRecord(name, number), "help", FXString());
}

FXString FXQShellWindow::getCategoryDescription(const std::string& name, int32_t number) {
    return getCategoryAttribute(findCategoryRecord(name, number), "desc", FXString());
}

FXString FXQShellWindow::getCategoryTitle(const std::string& name, int32_t number) {
    return getCategoryAttribute(findCategoryRecord(name, number), "title", FXString(u"Untitled"));
}

FXIcon* FXQShellWindow::getCategoryIcon(const std::string& name, int32_t number, int32_t index) {
    const FXQCategoryRecord* record = findCategoryRecord(name, number);
    if (record == nullptr) {
        return nullptr;
    }
    return getCachedIcon(getCategoryAttribute(record, SizeKey(kIconKeys, index), FXString()));
}

FXIcon* FXQShellWindow::getCategoryOpenIcon(const std::string& name, int32_t number,
                                            int32_t index) {
    // The same attributes, whatever a derived window answers for the closed icon.
    return FXQShellWindow::getCategoryIcon(name, number, index);
}

FXIcon* FXQShellWindow::getCategoryOverlayIcon(const std::string& name, int32_t number,
                                               int32_t index) {
    const FXQCategoryRecord* record = findCategoryRecord(name, number);
    if (record == nullptr) {
        return nullptr;
    }
    return getCachedIcon(getCategoryAttribute(record, SizeKey(kOverlayKeys, index), FXString()));
}

FXIcon* FXQShellWindow::getCachedIcon(const FXString& name) {
    if (name.empty()) {
        return nullptr;
    }
    const auto found = iconCache.icons.find(name);
    if (found != iconCache.icons.end()) {
        return found->second;
    }
    auto* app = dynamic_cast<FXQuelmarApp*>(getApp());
    if (app == nullptr) {
        return nullptr;
    }
    const std::string narrow = NarrowUnits(name);
    FXIcon* icon =
        app->getSharedIcon(narrow.c_str(), kCommandIconOptions, kCommandIconTransparent, true);
    // A failed load is not remembered, so the next request for the name tries again.
    if (icon == nullptr) {
        return nullptr;
    }
    iconCache.app = app;
    iconCache.icons[name] = icon;
    // Done at loading because later hits return the cached pointer above without coming here.
    if (isCreated()) {
        icon->create();
    }
    return icon;
}

FXQShellCategoryGroup* FXQShellWindow::addCategoryGroup(const std::string& id,
                                                        const FXString& title, uint32_t flags) {
    if (getCategoryView() == nullptr && makeCategoryView() == nullptr) {
        return nullptr;
    }
    FXQShellCategoryGroup* group = getCategoryView()->getCategory(id);
    if (group == nullptr) {
        return nullptr;
    }
    if (!title.empty()) {
        group->setCaption(title);
    }
    if ((flags & GROUP_COLLAPSED) != 0) {
        group->setExpanded(1, true);
    }
    if (isCreated()) {
        group->create();
    }
    return group;
}

FXFont* FXQShellWindow::getFont(const FXFontDesc& description) {
    const FXFontDesc normal = Normalised(description);
    // operator[] makes an empty slot for a new description, and the font is built into it once.
    // The cache owns the font; callers share the pointer and must not delete it.
    auto& slot = fontCache[normal];
    if (!slot) {
        slot.reset(new FXFontDevice(getApp(), normal));
    }
    return slot.get();
}

void FXQShellWindow::setGroupFont(FXQBrowserViewGroup* group, const FXFontDesc& description) {
    if (auto* iconGroup = dynamic_cast<FXQIconGroup*>(group)) {
        iconGroup->setFont(getFont(description));
    }
}

uint32_t FXQShellWindow::viewModeStyle(uint32_t mode) {
    // Indexed by mode: 0 is the category view and 4 the details view. From 5 on the answer is 0,
    // which also catches a negative number converted to unsigned.
    static constexpr uint32_t kStyles[] = {FXQIconList::VIEW_CATEGORY, FXQIconList::VIEW_TILES,
                                           FXQIconList::VIEW_ICONS, FXQIconList::VIEW_LIST,
                                           FXQIconList::VIEW_DETAILS};
    return mode < 5 ? kStyles[mode] : 0;
}

bool FXQShellWindow::renameContentItem(FXQBrowserItem*, const FXString&) {
    return false;
}

int32_t FXQShellWindow::onCategoryDefault(FXObject*, FXSelector, void* argument) {
    // The argument has to be a pointer to FXQBrowserItem itself: the cast from void* checks
    // nothing, and AsCategory() tests the kind only afterwards.
    const FXQShellBrowserItem* item = AsCategory(static_cast<const FXQBrowserItem*>(argument));
    if (item == nullptr) {
        return 1;
    }
    FXMenuPane* pane = popupFor(item->name);
    if (pane == nullptr) {
        return 1;
    }
    for (FXWindow* child = pane->getFirst(); child != nullptr; child = child->getNext()) {
        // The first default entry decides: if it is disabled, the search ends with 1 and no later
        // one is tried.
        if (!child->isDefault()) {
            continue;
        }
        // The entry brings its state up to date before isEnabled() is read, since this path does
        // not open the pane. The update goes to this window, the command to the verb processor's
        // target, whose result is returned.
        handle(child, FXSEL(SEL_UPDATE, child->getSelector()), nullptr);
        FXObject* target = verbProcessor ? verbProcessor->getCommandTarget() : nullptr;
        if (child->isEnabled() && target != nullptr) {
            return target->handle(child, FXSEL(SEL_COMMAND, child->getSelector()), nullptr);
        }
        return 1;
    }
    return 1;
}

int32_t FXQShellWindow::onCategoryChanged(FXObject*, FXSelector, void* argument) {
    auto* item = static_cast<FXQBrowserViewItem*>(argument);
    auto* iconItem = dynamic_cast<FXQIconItem*>(item);
    FXQCategoryRecord* record = categoryRecordOf(item);
    FXQBrowserItem* bound = record != nullptr ? getCategoryItem(record) : nullptr;
    // A null argument, a view item that is no icon item and a category without a bound item all
    // end here with 1; renameContentItem() is not asked then.
    if (iconItem == nullptr || bound == nullptr) {
        return 1;
    }
    return renameContentItem(bound, iconItem->getText(FXQIconList::COLUMN_KEY_NAME)) ? 1 : 0;
}
