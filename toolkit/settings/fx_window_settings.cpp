/*
 * Builds the window's section name once, in the constructor, and passes integer reads and writes
 * with that name to the registry the window reported.
 */
#include "toolkit/settings/fx_window_settings.h"

#include "toolkit/settings/fx_settings.h"

FXWindowSettings::FXWindowSettings(const FXSettingsWindow& window)
    : store_(window.applicationRegistry()) {
    if (window.settingsKey().empty()) {
        return;
    }
    for (const FXSettingsWindow* at = &window; at != nullptr; at = at->settingsParent()) {
        const FXString key = at->settingsKey();
        if (!key.empty()) {
            // Each key goes in front because the walk climbs: "c", then "b.c", then "a.b.c".
            section_ = section_.empty() ? key : key + u'.' + section_;
        }
        if (at->isTopWindow()) {
            break;
        }
    }
}

FXWindowSettings::~FXWindowSettings() = default;

int32_t FXWindowSettings::readIntEntry(const FXString& key, int32_t def) {
    return store_->readIntEntry(section_, key, def);
}

bool FXWindowSettings::writeIntEntry(const FXString& key, int32_t value) {
    return store_->writeIntEntry(section_, key, value);
}
