// Fuzz target: the menus of a resource document.
//
// The input is read as the resource document. A document that reads is given to a shell window
// of an application over the memory framebuffer: the popup menu from "menu_default" and the menu
// bar from "main_menu", as the program's main window loads them, and every tool bar and task
// bar section. The window is then created,
// shown and brought up to date, so that every command that the update pass reaches asks the verb
// processor about its verb.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/catalog/resource_xml.h"
#include "fuzz/shell_fuzz_window.h"
#include "toolkit/layout/testing/root_mdi_client.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"
#include "widgetlib/shell/fxq_xml_shell_window.h"

namespace {

// The application and the root's MDI client, which frames top windows. Made once; destroyed at
// exit before the graphics layer's own objects, which it stops.
struct Scene {
    WidgetlibTesting::QuelmarOnScreen screen{Platform::FramebufferMode::Standard(16, 640, 480)};
    MdiTesting::ScopedRootMdiClient desktop{screen.root, 640, 480};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<XmlNode> document = ReadFuzzDocument(text, "resource_menus");
    if (!document) {
        return 0;
    }
    static Scene scene;
    WidgetlibTesting::QuelmarOnScreen& on = scene.screen;
    auto* window = new FuzzShellWindow(&on.app, 320, 200);
    window->document = document.get();
    // The menus as the program's main window loads them; every tool bar and task bar.
    (void)window->loadPopupMenu(document.get(), "menu_default");
    (void)window->loadMainMenu(document.get(), "main_menu");
    for (const XmlNode* section : *document) {
        const std::string name = section->getAttr("name", "");
        if (section->name == kResourceToolbarTag) {
            (void)window->loadToolbars(document.get(), name);
        } else if (section->name == kResourceTaskbarTag) {
            (void)window->loadTaskbar(document.get(), name);
        }
    }
    window->create();
    window->show();
    on.Settle();
    delete window;
    on.Settle();
    return 0;
}
