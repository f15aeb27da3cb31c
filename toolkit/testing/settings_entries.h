// The entries of a settings store as plain values, for comparing stores in tests and in the
// settings fuzz target.
#pragma once

#include <map>
#include <string>
#include <utility>

#include "toolkit/settings/fx_settings.h"

namespace ToolkitTesting {

struct SettingsValue {
    std::u16string text;
    bool mark = false;
    bool operator==(const SettingsValue& other) const {
        return text == other.text && mark == other.mark;
    }
};

// Each entry under "<section>/<key>" (the spellings as stored, in UTF-8; every unit of a name
// read from a file is below 256, and a section name read from a file holds no "/"). Sections
// without entries do not appear.
std::map<std::string, SettingsValue> SettingsEntries(const FXSettings& settings);

}  // namespace ToolkitTesting
