/*
 * Supplies scripted test doubles around the XML shell window. Item texts are built from node ids,
 * and icon questions, updates, renames and commands are appended to plain lists that a test reads
 * afterwards. The window overrides log a question first and then hand it to the real shell window,
 * so its own lookup still runs. A test normally adds records, creates the content browser and then
 * binds the two, because binding needs both the record and the browser.
 */
#include "widgetlib/shell/testing/test_shell_window.h"

#include <cstdlib>

#include "common/xml/xml_io.h"
#include "toolkit/menu/fx_menu_pane.h"
#include "widgetlib/FXQTextLayout/fxq_verb_processor.h"
#include "widgetlib/app/fxq_app.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"

namespace ShellTesting {

// Falls back to the current directory when the variable is unset. A variable set to an empty
// string is returned as it is, since the test is for null alone.
std::string Source() {
    const char* root = std::getenv("CORVALEN_SOURCE_DIR");
    return root != nullptr ? root : ".";
}

std::unique_ptr<XmlNode> Load(const std::string& text) {
    MemoryXmlInput input(text);
    return FXQXMLShellWindow::loadResourceDocument(&input);
}

namespace {

// Joins the prefix and the node id, so "Disk " with node 3 gives "Disk 3".
FXString Text(const std::string& prefix, const FXQBrowserItem* item) {
    return FXString((prefix + std::to_string(ViewsTesting::IdOf(item))).c_str(), nullptr);
}

const char* const kIconKeys[] = {"icon_small", "icon_medium", "icon_large", "icon_extra"};
const char* const kOverlayKeys[] = {"overlay_small", "overlay_medium", "overlay_large",
                                    "overlay_extra"};

// Both key tables have four entries, matching the bound here; index 2 of the icon table gives
// "icon_large". An index outside 0 to 3 gives an empty name instead of reading past the table, and
// the log entry then ends after its prefix.
std::string Key(const char* const* keys, int32_t index) {
    return index >= 0 && index < 4 ? keys[index] : "";
}

}  // namespace

FXString ContentBrowser::getItemTitle(const FXQBrowserItem* item) {
    return Text("Disk ", item);
}

FXString ContentBrowser::getItemHelp(const FXQBrowserItem* item) {
    return Text("help ", item);
}

FXString ContentBrowser::getItemDescription(const FXQBrowserItem* item) {
    return Text("desc ", item);
}

FXString ContentBrowser::getItemTip(const FXQBrowserItem* item) {
    return Text("tip ", item);
}

int32_t ContentBrowser::getItemKind(const FXQBrowserItem*) {
    return 7;
}

// Logs and returns null, so no icon resource is needed. Node 3 at size 1 is logged as "icon 3 1".
FXIcon* ContentBrowser::getItemIcon(const FXQBrowserItem* item, int32_t size) {
    log.push_back("icon " + std::to_string(ViewsTesting::IdOf(item)) + " " + std::to_string(size));
    return nullptr;
}

FXIcon* ContentBrowser::getItemOpenIcon(const FXQBrowserItem* item, int32_t size) {
    log.push_back("open " + std::to_string(ViewsTesting::IdOf(item)) + " " + std::to_string(size));
    return nullptr;
}

// The state comes before the size: node 3, state 0, size 1 reads "overlay 3 0 1".
FXIcon* ContentBrowser::getOverlayIcon(const FXQBrowserItem* item, int32_t state, int32_t size) {
    log.push_back("overlay " + std::to_string(ViewsTesting::IdOf(item)) + " " +
                  std::to_string(state) + " " + std::to_string(size));
    return nullptr;
}

void ContentBrowser::scheduleUpdate(uint32_t flags) {
    log.push_back("update " + std::to_string(flags));
    ScriptedBrowser::scheduleUpdate(flags);
}

void ContentBrowser::setItemInSet(int32_t index, const FXQBrowserItem* item, bool add,
                                  bool notify) {
    // Tested first because calling an empty std::function throws. The hook sees the set as it was
    // before this change.
    if (onSetChange) {
        onSetChange();
    }
    ScriptedBrowser::setItemInSet(index, item, add, notify);
}

int32_t CommandLog::onDefault(FXObject* sender, FXSelector selector, void*) {
    // The selector is split into its type and id halves, so a test can compare them separately.
    // The sender is kept as a plain pointer and may be dangling once that object is gone; compare
    // it, don't follow it.
    seen.emplace_back(std::to_string(FXSELTYPE(selector)) + " " + std::to_string(FXSELID(selector)),
                      sender);
    return answer;
}

TestShellWindow::TestShellWindow(FXApp* app, uint32_t options, int32_t w, int32_t h)
    : FXQXMLShellWindow(app, FXString(u"Shell"), options, 0, 0, w, h, 0, 0, 0, 0, 0, 0) {
    verbProcessor->setCommandTarget(&commands);
    defaultPopup.reset(new FXMenuPane(this));
}

// Without a hook no menus are built. The hook receives the window itself, so it can reach the
// inherited fields that the class makes public.
void TestShellWindow::createMenus() {
    if (onCreateMenus) {
        onCreateMenus(*this);
    }
}

// categoryItems is inherited while content is a member of this class, so without the explicit
// clear the browser reference would be dropped before the items bound to it.
TestShellWindow::~TestShellWindow() {
    // The bound items go before their browser.
    categoryItems.clear();
}

// The entry names the icon attribute for the index, not the category: index 1 logs "icon
// icon_medium". The result is the base class's own.
FXIcon* TestShellWindow::getCategoryIcon(const std::string& name, int32_t number, int32_t index) {
    log.push_back("icon " + Key(kIconKeys, index));
    return FXQXMLShellWindow::getCategoryIcon(name, number, index);
}

FXIcon* TestShellWindow::getCategoryOpenIcon(const std::string& name, int32_t number,
                                             int32_t index) {
    log.push_back("open " + Key(kIconKeys, index));
    return FXQXMLShellWindow::getCategoryOpenIcon(name, number, index);
}

FXIcon* TestShellWindow::getCategoryOverlayIcon(const std::string& name, int32_t number,
                                                int32_t index) {
    log.push_back("overlay " + Key(kOverlayKeys, index));
    return FXQXMLShellWindow::getCategoryOverlayIcon(name, number, index);
}

// An id with no entry in contentKinds gives an empty kind. An entry must hold three strings,
// because this method and the two below index it without a bounds check.
std::string TestShellWindow::contentItemKind(const FXQBrowserItem* item) {
    const auto found = contentKinds.find(ViewsTesting::IdOf(item));
    return found != contentKinds.end() ? found->second[0] : std::string();
}

FXString TestShellWindow::contentItemIdentity(const FXQBrowserItem* item) {
    const auto found = contentKinds.find(ViewsTesting::IdOf(item));
    return found != contentKinds.end() ? FXString(found->second[1].c_str(), "") : FXString();
}

std::string TestShellWindow::contentItemGroup(const FXQBrowserItem* item) {
    const auto found = contentKinds.find(ViewsTesting::IdOf(item));
    return found != contentKinds.end() ? found->second[2] : std::string();
}

// The request is recorded even when acceptRenames makes the answer false. The item itself is left
// unchanged.
bool TestShellWindow::renameContentItem(FXQBrowserItem* item, const FXString& text) {
    renames.push_back(std::to_string(ViewsTesting::IdOf(item)) + " " +
                      WidgetlibTesting::Narrow(text));
    return acceptRenames;
}

FXQCategoryRecord* TestShellWindow::addRecord(
    const std::string& name, int32_t number, const std::map<std::string, std::string>& attributes) {
    FXQCategoryRecord* record = createCategoryRecord(name, number);
    // Attributes are set, in key order, before the insertion, so categoryRecords receives a
    // finished record.
    for (const auto& [key, value] : attributes) {
        setCategoryAttribute(record, key, value);
    }
    categoryRecords.insert(record);
    return record;
}

void TestShellWindow::useContentBrowser() {
    // The cast is unchecked: the window's application must really be an FXQuelmarApp. Call this
    // before bind(), which dereferences content.
    content = Processor::MakeObject<ContentBrowser>(static_cast<FXQuelmarApp*>(getApp()));
}

void TestShellWindow::bind(const std::string& name, int32_t number, int node) {
    setCategoryItem(findCategoryRecord(name, number), content->make(node));
}

FXMenuPane* TestShellWindow::registerPopup(const std::string& verb, FXWindow* owner) {
    // Registering the same verb again deletes its earlier pane, so pointers returned for it before
    // become invalid.
    OwnedPane& pane = popups[verbId(verb)];
    pane.reset(new FXMenuPane(owner != nullptr ? owner : this));
    return pane.get();
}

}  // namespace ShellTesting
