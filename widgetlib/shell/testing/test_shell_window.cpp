#include "widgetlib/shell/testing/test_shell_window.h"

#include "toolkit/menu/fx_menu_pane.h"
#include "widgetlib/app/fxq_app.h"

namespace ShellTesting {

namespace {

FXString Text(const std::string& prefix, const FXQBrowserItem* item) {
    return FXString((prefix + std::to_string(ViewsTesting::IdOf(item))).c_str(), nullptr);
}

const char* const kIconKeys[] = {"icon_small", "icon_medium", "icon_large", "icon_extra"};
const char* const kOverlayKeys[] = {"overlay_small", "overlay_medium", "overlay_large",
                                    "overlay_extra"};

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

FXIcon* ContentBrowser::getItemIcon(const FXQBrowserItem* item, int32_t size) {
    log.push_back("icon " + std::to_string(ViewsTesting::IdOf(item)) + " " + std::to_string(size));
    return nullptr;
}

FXIcon* ContentBrowser::getItemOpenIcon(const FXQBrowserItem* item, int32_t size) {
    log.push_back("open " + std::to_string(ViewsTesting::IdOf(item)) + " " + std::to_string(size));
    return nullptr;
}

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
    if (onSetChange) {
        onSetChange();
    }
    ScriptedBrowser::setItemInSet(index, item, add, notify);
}

TestShellWindow::TestShellWindow(FXApp* app, uint32_t options, int32_t w, int32_t h)
    : FXQShellWindow(app, FXString(u"Shell"), nullptr, nullptr, options, 0, 0, w, h) {
    defaultPopup = new FXMenuPane(this);
}

void TestShellWindow::createMenus() {
    if (onCreateMenus) {
        onCreateMenus(*this);
    }
}

TestShellWindow::~TestShellWindow() {
    delete defaultPopup;
    for (auto& entry : popups) {
        delete entry.second;
    }
    bindings.clear();
}

FXQCategoryRecord* TestShellWindow::findCategoryRecord(const std::string& name, int32_t number) {
    for (FXQCategoryRecord& record : records) {
        if (record.number == number && record.name == name) {
            return &record;
        }
    }
    return nullptr;
}

FXQBrowserItem* TestShellWindow::getCategoryItem(const FXQCategoryRecord* record) {
    const auto found = bindings.find(record);
    return found != bindings.end() ? found->second.get() : nullptr;
}

FXString TestShellWindow::attribute(const std::string& name, int32_t number, const std::string& key,
                                    const char* fallback) {
    const FXQCategoryRecord* record = findCategoryRecord(name, number);
    if (record != nullptr) {
        const auto found = record->attributes.find(key);
        if (found != record->attributes.end()) {
            return found->second;
        }
    }
    return FXString(fallback, nullptr);
}

FXString TestShellWindow::getCategoryHelp(const std::string& name, int32_t number) {
    return attribute(name, number, "help", "");
}

FXString TestShellWindow::getCategoryDescription(const std::string& name, int32_t number) {
    return attribute(name, number, "desc", "");
}

FXString TestShellWindow::getCategoryTitle(const std::string& name, int32_t number) {
    return attribute(name, number, "title", "Untitled");
}

FXIcon* TestShellWindow::getCategoryIcon(const std::string&, int32_t, int32_t index) {
    log.push_back("icon " + Key(kIconKeys, index));
    return nullptr;
}

FXIcon* TestShellWindow::getCategoryOpenIcon(const std::string&, int32_t, int32_t index) {
    log.push_back("open " + Key(kIconKeys, index));
    return nullptr;
}

FXIcon* TestShellWindow::getCategoryOverlayIcon(const std::string&, int32_t, int32_t index) {
    log.push_back("overlay " + Key(kOverlayKeys, index));
    return nullptr;
}

FXMenuPane* TestShellWindow::popupFor(const std::string& verb) {
    const auto found = popups.find(verb);
    return found != popups.end() ? found->second : defaultPopup;
}

FXQCategoryRecord* TestShellWindow::addRecord(
    const std::string& name, int32_t number, const std::map<std::string, std::string>& attributes) {
    FXQCategoryRecord& record = records.emplace_back();
    record.name = name;
    record.number = number;
    for (const auto& [key, value] : attributes) {
        record.attributes[key] = FXString(value.c_str(), nullptr);
    }
    return &record;
}

void TestShellWindow::useContentBrowser() {
    content = Processor::MakeObject<ContentBrowser>(static_cast<FXQuelmarApp*>(getApp()));
}

void TestShellWindow::bind(const std::string& name, int32_t number, int node) {
    const FXQCategoryRecord* record = findCategoryRecord(name, number);
    bindings[record].reset(content->make(node));
}

FXMenuPane* TestShellWindow::registerPopup(const std::string& verb, FXWindow* owner) {
    FXMenuPane*& pane = popups[verb];
    delete pane;
    pane = new FXMenuPane(owner != nullptr ? owner : this);
    return pane;
}

}  // namespace ShellTesting
