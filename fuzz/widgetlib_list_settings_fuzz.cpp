// Fuzz target: the icon list's settings (view style, column order and visibility, sort column
// and direction, group column) read from a settings file.
//
// The input is the application's settings file. A DETAILS list with the settings key "list",
// six allowed styles, grouping allowed and five columns (the check column, NAME, DETAILS and
// two of its own, SIZE numeric and TYPE groupable) is made over a small scripted folder, shown
// (which loads its settings) and laid out in the style it took. Its settings are then saved,
// the registry written to a file and read back into an empty one, and a second list made the
// same way loads them: it must come up with the same style, column order, visible columns,
// sort column and direction, and group column.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_report.h"
#include "graphics/cursor/gr_cursor.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/settings/fx_registry.h"
#include "toolkit/window/fx_shell.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"
#include "widgetlib/browserview/testing/scripted_browser.h"
#include "widgetlib/iconlist/fxq_header.h"
#include "widgetlib/iconlist/fxq_icon_item.h"
#include "widgetlib/iconlist/fxq_icon_list.h"

namespace {

constexpr const char* kTarget = "widgetlib_list_settings";
constexpr int32_t kSizeKey = 1;
constexpr int32_t kTypeKey = 2;

// A file in memory that the registry opens by its /proc path.
class MemoryFile {
public:
    MemoryFile() : fd_(memfd_create("settings", 0)) {
        if (fd_ < 0) {
            FuzzFail(kTarget, "cannot make a memory file");
        }
    }
    ~MemoryFile() { close(fd_); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    void fill(const std::string& bytes) {
        if (ftruncate(fd_, 0) != 0 ||
            pwrite(fd_, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
            FuzzFail(kTarget, "cannot fill the memory file");
        }
    }
    void empty() {
        if (ftruncate(fd_, 0) != 0) {
            FuzzFail(kTarget, "cannot empty the memory file");
        }
    }
    FXString path() const {
        return FXString(("/proc/self/fd/" + std::to_string(fd_)).c_str(), nullptr);
    }

private:
    int fd_;
};

// What the list shows of its settings.
struct State {
    int32_t style = 0;
    std::vector<std::string> order;
    std::vector<std::string> visible;
    int32_t sortKey = 0;
    int32_t sortOrder = 0;
    int32_t groupKey = 0;

    bool operator==(const State&) const = default;
};

std::string Narrow(const FXString& text) {
    std::string utf8;
    text.unicodeString().toUTF8String(utf8);
    return utf8;
}

class FuzzList : public FXQIconList {
public:
    FuzzList(FXComposite* parent, const Processor::ObjectRef<FXQBrowser>& browser)
        : FXQIconList(parent, browser, ICONLIST_DEFAULT_COLUMNS) {}
    bool initColumns(Column& column) override {
        if (column.key == kSizeKey) {
            column.title = FXString(u"Size");
            column.name = FXString(u"SIZE");
            column.flags |= COLUMN_SORTABLE | COLUMN_NUMERIC | COLUMN_RIGHT;
            return true;
        }
        if (column.key == kTypeKey) {
            column.title = FXString(u"Type");
            column.name = FXString(u"TYPE");
            column.flags |= COLUMN_SORTABLE | COLUMN_GROUPABLE;
            return true;
        }
        return FXQIconList::initColumns(column);
    }
    void addDefaultColumns() override {
        addColumn(COLUMN_KEY_CHECK);
        FXQIconList::addDefaultColumns();
        addColumn(kSizeKey);
        addColumn(kTypeKey);
    }
};

struct Scene {
    Scene() : screen(Platform::FramebufferMode::Standard(32, 320, 240)) {
        GrSetCursor(nullptr);
        browser = ViewsTesting::MakeScriptedBrowser(&screen.app);
        folder = browser->add(0, true);
        for (int i = 0; i < 6; ++i) {
            browser->add(folder, i % 2 == 0);
        }
    }

    // A new list in a new shell, shown (loading its settings), laid out; its state.
    State ShowList() {
        auto* shell = new FXShell(&screen.app, 0, 0, 0, 320, 240);
        auto* list = new FuzzList(shell, browser);
        list->setSettingsKey(u"list");
        list->setGroupingEnabled(true);
        for (int32_t style = FXQIconList::VIEW_DETAILS; style <= FXQIconList::VIEW_CATEGORY;
             ++style) {
            list->addViewStyle(style);
        }
        list->addViewStyle(FXQIconList::VIEW_LIST);
        const std::unique_ptr<ViewsTesting::ScriptItem> item(browser->make(folder));
        browser->setCurrentFolder(item.get(), false);
        shell->create();
        shell->show();
        shell->position(0, 0, 320, 240);
        list->position(0, 0, 320, 240);
        for (int round = 0; round < 2; ++round) {
            screen.app.core()->refresh();
            while (screen.app.core()->updatePass()) {
            }
            screen.Settle();
        }
        list->layout();
        State state;
        state.style = list->getViewStyle();
        FXQHeader* header = list->getHeader();
        for (int32_t i = 0; i < header->getNumItems(); ++i) {
            const FXQIconList::Column* column = header->getItemColumn(i);
            state.order.push_back(Narrow(column->name));
            if ((column->flags & COLUMN_HIDDEN) == 0) {
                state.visible.push_back(Narrow(column->name));
            }
        }
        state.sortKey = list->getSortColumn();
        state.sortOrder = list->getSortOrder();
        state.groupKey = list->getGroupColumn();
        if (state.sortOrder != 1 && state.sortOrder != -1) {
            FuzzFail(kTarget, "the list was left without a sort direction");
        }
        lastList = list;
        lastShell = shell;
        return state;
    }
    void DropList() {
        delete lastShell;
        lastShell = nullptr;
        lastList = nullptr;
    }

    WidgetlibTesting::QuelmarOnScreen screen;
    Processor::ObjectRef<ViewsTesting::ScriptedBrowser> browser;
    int folder = 0;
    FXShell* lastShell = nullptr;
    FuzzList* lastList = nullptr;
    MemoryFile file;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Made once; destroyed at exit before the graphics layer's own objects, which it stops.
    static Scene made;
    Scene* scene = &made;
    FXRegistry* registry = scene->screen.app.reg();
    registry->clear();
    scene->file.fill(std::string(reinterpret_cast<const char*>(data), size));
    if (!registry->readFile(scene->file.path(), true)) {
        FuzzFail(kTarget, "the settings file did not open");
    }
    const State first = scene->ShowList();
    scene->lastList->saveSettings();
    scene->DropList();

    scene->file.empty();
    if (!registry->writeFile(scene->file.path())) {
        FuzzFail(kTarget, "the settings could not be written");
    }
    registry->clear();
    if (!registry->readFile(scene->file.path(), true)) {
        FuzzFail(kTarget, "the written settings did not open");
    }
    const State again = scene->ShowList();
    scene->DropList();
    if (!(again == first)) {
        FuzzFail(kTarget,
                 "the saved settings load otherwise: style " + std::to_string(first.style) + " / " +
                     std::to_string(again.style) + ", sort " + std::to_string(first.sortKey) + ":" +
                     std::to_string(first.sortOrder) + " / " + std::to_string(again.sortKey) + ":" +
                     std::to_string(again.sortOrder) + ", group " + std::to_string(first.groupKey) +
                     " / " + std::to_string(again.groupKey));
    }
    return 0;
}
