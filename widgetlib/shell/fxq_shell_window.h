// FXQShellWindow: the program's main window framework (menu bar and tool bars, task bar,
// category view, status bar). This header declares what the shell browser and the category
// view ask of the window: its browsers, its category records with their texts and icons, the
// content-browser items bound to records, and the context menus kept per verb. The window
// itself (its parts, layouts, menus and caches) is built on these declarations.
#pragma once

#include <cstdint>
#include <string>

#include "toolkit/text/fx_string.h"
#include "toolkit/window/fx_main_window.h"
#include "widgetlib/shell/fxq_category_record.h"

class FXIcon;
class FXMenuPane;
class FXQBrowser;
class FXQBrowserItem;
class FXQShellBrowser;

class FXQShellWindow : public FXMainWindow {
public:
    // The browser over the category records; the window holds it by a counted reference.
    virtual FXQShellBrowser* getShellBrowser() = 0;
    // The content browser (for example the disk-administration browser), made on first use;
    // null when the window has none.
    virtual FXQBrowser* getContentBrowser() = 0;
    // The first record with that number and that name, or null.
    virtual FXQCategoryRecord* findCategoryRecord(const std::string& name, int32_t number) = 0;
    // The content-browser item bound to the record (the window owns it), or null.
    virtual FXQBrowserItem* getCategoryItem(const FXQCategoryRecord* record) = 0;
    // The record's "help", "desc" and "title" texts; the title is "Untitled" without a record
    // or attribute, the others empty.
    virtual FXString getCategoryHelp(const std::string& name, int32_t number) = 0;
    virtual FXString getCategoryDescription(const std::string& name, int32_t number) = 0;
    virtual FXString getCategoryTitle(const std::string& name, int32_t number) = 0;
    // The icons of "icon_small" .. "icon_extra" (size index 0 to 3), and of "overlay_small" ..
    // "overlay_extra" for the overlay; null without a record.
    virtual FXIcon* getCategoryIcon(const std::string& name, int32_t number, int32_t index) = 0;
    virtual FXIcon* getCategoryOpenIcon(const std::string& name, int32_t number, int32_t index) = 0;
    virtual FXIcon* getCategoryOverlayIcon(const std::string& name, int32_t number,
                                           int32_t index) = 0;
    // The pane kept for the verb, else the window's default popup; the window owns both.
    virtual FXMenuPane* popupFor(const std::string& verb) = 0;

protected:
    FXQShellWindow(FXApp* app, const FXString& title) : FXMainWindow(app, title) {}
    FXQShellWindow() = default;
};
