// The icon list benchmarks' list: a DETAILS list in a shell on the stand-in screen over a
// scripted browser's folder of numbered items, created, shown, placed and filled.
#pragma once

#include <cstdint>
#include <memory>

#include "toolkit/app/fx_app_core.h"
#include "toolkit/window/fx_shell.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"
#include "widgetlib/browserview/testing/scripted_browser.h"
#include "widgetlib/iconlist/fxq_icon_list.h"

namespace Bench {

// Runs the refresh and update passes until the screen is still.
inline void Settle(WidgetlibTesting::QuelmarOnScreen& screen) {
    for (int i = 0; i < 2; ++i) {
        screen.app.core()->refresh();
        while (screen.app.core()->updatePass()) {
        }
        screen.Settle();
    }
}

struct ListedFolder {
    FXShell* shell = nullptr;  // owns the list; deleted by the caller
    Processor::ObjectRef<ViewsTesting::ScriptedBrowser> browser;
    FXQIconList* list = nullptr;
    std::unique_ptr<ViewsTesting::ScriptItem> folder;
};

inline ListedFolder MakeDetailsList(WidgetlibTesting::QuelmarOnScreen& screen, int items,
                                    uint32_t options, int32_t width, int32_t height) {
    ListedFolder made;
    made.shell = new FXShell(&screen.app, 0, 0, 0, 1024, 768);
    made.browser = ViewsTesting::MakeScriptedBrowser(&screen.app);
    made.list = new FXQIconList(made.shell, made.browser, options);
    const int folder = made.browser->add(0, true);
    for (int i = 0; i < items; ++i) {
        made.browser->add(folder, false, 0, i);
    }
    made.folder.reset(made.browser->make(folder));
    made.browser->setCurrentFolder(made.folder.get(), false);
    made.list->addViewStyle(FXQIconList::VIEW_DETAILS);
    made.shell->create();
    made.shell->show();
    made.list->position(0, 0, width, height);
    Settle(screen);
    return made;
}

}  // namespace Bench
