/*
 * Flattens a two-level settings store into one sorted map, walking the sections and then each
 * section's entries by slot index. The result holds copies, so two stores can be compared with ==.
 */
#include "toolkit/testing/settings_entries.h"

#include "toolkit/dict/fx_string_dict.h"

namespace ToolkitTesting {
namespace {

std::string Utf8(const FXString& text) {
    std::string bytes;
    text.unicodeString().toUTF8String(bytes);
    return bytes;
}

}  // namespace

std::map<std::string, SettingsValue> SettingsEntries(const FXSettings& settings) {
    std::map<std::string, SettingsValue> entries;
    for (int32_t s = settings.first(); s < settings.size(); s = settings.next(s)) {
        const std::string section = Utf8(settings.key(s)) + "/";
        const auto* dict = static_cast<const FXStringDict*>(settings.data(s));
        // A slot without a dictionary adds nothing.
        if (dict == nullptr) {
            continue;
        }
        for (int32_t e = dict->first(); e < dict->size(); e = dict->next(e)) {
            const char16_t* text = dict->data(e);
            // A null text becomes an empty one, so the two compare equal.
            entries[section + Utf8(dict->key(e))] = SettingsValue{
                text == nullptr ? std::u16string() : std::u16string(text), dict->mark(e)};
        }
    }
    return entries;
}

}  // namespace ToolkitTesting
