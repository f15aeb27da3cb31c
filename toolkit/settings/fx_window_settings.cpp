#include "toolkit/settings/fx_window_settings.h"

FXWindowSettings::FXWindowSettings(const FXSettingsWindow& window)
    : store_(window.applicationRegistry()) {
    if (window.settingsKey().empty()) {
        return;
    }
    for (const FXSettingsWindow* at = &window; at != nullptr; at = at->settingsParent()) {
        const FXString key = at->settingsKey();
        if (!key.empty()) {
            section_ = section_.empty() ? key : key + u'.' + section_;
        }
        if (at->isTopWindow()) {
            break;
        }
    }
}

FXWindowSettings::~FXWindowSettings() = default;
