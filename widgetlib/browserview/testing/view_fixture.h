// A grid view over a scripted browser in a shell of the application on the stand-in screen.
//
//     ViewsTesting::ViewFixture f;
//     const int folder = f.browser->add(0, true);
//     f.Show(folder);  // lists the folder's children
#pragma once

#include <cstdint>
#include <memory>

#include "toolkit/window/fx_shell.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"
#include "widgetlib/browserview/testing/scripted_browser.h"

namespace ViewsTesting {

struct ViewFixture {
    explicit ViewFixture(uint32_t options = 0, int width = 200, int height = 200, int perRow = 4,
                         int cellW = 20, int cellH = 20);
    ~ViewFixture();

    // Makes the folder current, creates and shows the view, and runs the update passes.
    void Show(int folder);
    void Settle();
    // A new item of the node (the caller owns it).
    std::unique_ptr<ScriptItem> Item(int id) const {
        return std::unique_ptr<ScriptItem>(browser->make(id));
    }
    // The node id of the focused object's item, -1 without one.
    int Focused() const { return IdOf(view->getFocusedItem()); }

    WidgetlibTesting::QuelmarOnScreen screen;
    FXShell* shell;
    Processor::ObjectRef<ScriptedBrowser> browser;
    GridView* view;
    int width;
    int height;
};

}  // namespace ViewsTesting
