// FXWindowSettings: the binding of a window to its section in the application's settings. The
// section name is made from the settings keys of the window and its ancestors up to its top
// window, joined with "." from the outermost down: a window with key "b" inside a top window
// with key "a" has the section "a.b".
#pragma once

#include <cstdint>

#include "toolkit/text/fx_string.h"

class FXSettings;

// What the binding reads of a window: the window core implements it for every window.
class FXSettingsWindow {
public:
    virtual ~FXSettingsWindow() = default;
    // The parent window, or null for the root.
    virtual const FXSettingsWindow* settingsParent() const = 0;
    // The window's settings key; empty by default.
    virtual FXString settingsKey() const = 0;
    // True for a top window (FXTopWindow and the classes derived from it).
    virtual bool isTopWindow() const = 0;
    // The application's registry.
    virtual FXSettings* applicationRegistry() const = 0;
};

class FXWindowSettings {
public:
    // The store is the window's application registry. The section name is empty when the
    // window's own key is; otherwise the non-empty keys of the window and its ancestors, going up
    // until after the first top window or to the window without a parent, joined with ".".
    explicit FXWindowSettings(const FXSettingsWindow& window);
    virtual ~FXWindowSettings();

    FXSettings* store() const { return store_; }
    const FXString& section() const { return section_; }
    // A store is present and the section name is not empty.
    bool isValid() const { return store_ != nullptr && !section_.empty(); }
    int32_t readIntEntry(const FXString& key, int32_t def);
    // The store's write: always true, so callers may drop it.
    bool writeIntEntry(const FXString& key, int32_t value);

private:
    FXSettings* store_;
    FXString section_;
};
