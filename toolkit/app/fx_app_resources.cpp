// The application's resources: the built-in defaults of its fonts and colours, setting them,
// and loading them from and saving them into section "SETTINGS" of the registry.
#include <algorithm>

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/fx_theme.h"
#include "toolkit/paint/fx_color_math.h"
#include "toolkit/settings/fx_registry.h"

namespace {

// Works on one shared table, resources_, whose entries are found by kind and index and hold a
// value, flags and, for fonts, a description. The getSystem methods compute built-in defaults, and
// the loadDefault methods store them under the default flag. That flag steers the rest:
// reloadDefaults recomputes the entries that carry it, and saveResources removes their registry
// keys instead of writing them. An explicit set, or a key found in the registry, clears the flag.
// Font entries hold a pointer to a font object in their value, colours the colour itself.
constexpr const char16_t* kSettings = u"SETTINGS";

FXString KeyOf(const FXResourceEntry& entry) {
    return FXString(entry.name.c_str(), "");
}

// Raises the weight but stops at 900: 400 raised by 300 gives 700, while 700 raised by 300 gives
// 900, not 1000. The derived flag tells setFontDesc to work the description out again from the
// base font.
FXFontDesc WithWeight(FXFontDesc desc, int32_t raise) {
    desc.weight = std::min(desc.weight + raise, 900);
    desc.flags |= FX_FONT_DERIVED;
    return desc;
}

}  // namespace

bool FXApp::getSystemFont(uint32_t index, FXFontDesc& desc) {
    // Reads the description now in the table, so the derived fonts follow what was set and not the
    // built-in face. An index that is not in the table gives an empty description.
    const auto current = [this](uint32_t of) {
        const FXResourceEntry* entry = resources_.find(FX_RESOURCE_FONT, of);
        return entry != nullptr ? entry->font : FXFontDesc{};
    };
    // Fonts 1, 2 and 3 build on font 0, and font 4 on font 3, so a base has to be stored before
    // the fonts derived from it are asked for. With font 0 at weight 400, font 3 has 400 too, and
    // fonts 1 and 4 come out at 700.
    switch (index) {
        case 0:
            desc = FXFontDesc{};
            desc.setFace(FXString(u"helvetica"));
            desc.size = 140;
            desc.weight = 400;
            desc.slant = 1;
            desc.flags = 0x2042;
            return true;
        case 1:
            desc = WithWeight(current(0), 300);
            return true;
        case 2:
            desc = current(0);
            desc.slant = 2;
            desc.flags |= FX_FONT_DERIVED;
            return true;
        case 3:
            desc = current(0);
            desc.flags |= FX_FONT_DERIVED;
            return true;
        case 4:
            desc = WithWeight(current(3), 300);
            return true;
        default:
            return false;
    }
}

bool FXApp::getSystemColor(uint32_t index, FXColor& color) {
    // The theme's numbering, for the entries it is asked about.
    static constexpr int32_t kThemeIndex[] = {0, 1, 2, 3, -1, 5, 4, 7, 6};
    // The bound of 9 is the length of kThemeIndex and must be tested before the array is read.
    // Index 6 asks the theme for its colour 4 and index 8 for its colour 6; index 4 maps to -1 and
    // skips the theme. When there is no theme, or it answers false, the fixed colours below apply.
    if (index < 9 && kThemeIndex[index] >= 0 && getTheme() != nullptr &&
        getTheme()->getSystemColor(color, kThemeIndex[index])) {
        return true;
    }
    switch (index) {
        case 0:
        case 11:
            color = 0xFFC0C0C0;
            return true;
        case 1:
        case 6:
        case 10:
            color = 0xFF000000;
            return true;
        case 2:
            // This colour and the next are computed from the base colour at the time of the call,
            // so a changed base shows up when the defaults are loaded again.
            color = fxhilitecolor(getBaseColor());
            return true;
        case 3:
            color = fxshadowcolor(getBaseColor());
            return true;
        case 5:
        case 8:
            color = 0xFFFFFFFF;
            return true;
        case 7:
            color = 0xFF800000;
            return true;
        case 9:
            color = 0xFFC0FFFF;
            return true;
        default:
            return false;
    }
}

bool FXApp::getSystemUnsigned(uint32_t, uint32_t&) {
    return false;
}

FXResourceRef FXApp::getFont(uint32_t index) {
    // Indexes 6 and 7 are read as other names for fonts 0 and 3. Setting differs: setFontDesc
    // treats 6 as the whole family.
    if (index == 6) {
        index = 0;
    } else if (index == 7) {
        index = 3;
    }
    FXResourceEntry* entry = resources_.find(FX_RESOURCE_FONT, index);
    if (entry == nullptr) {
        static FXResourceRef::Value empty = 0;
        return FXResourceRef(&empty, 0);
    }
    // The font object is made at the first request and stored in the entry, so later calls refer
    // to the same object. An index above 4 has no built-in description and starts from that of
    // font 0.
    if (entry->value == 0) {
        FXFontDesc desc;
        (void)getSystemFont(index > 4 ? 0 : index, desc);
        entry->value = reinterpret_cast<FXResourceRef::Value>(new FXFontDevice(this, desc));
    }
    return FXResourceRef(&entry->value, entry->flags);
}

void FXApp::setFontDesc(uint32_t index, const FXFontDesc& desc, uint32_t flags) {
    if (index == 6) {
        // Font 0 goes first because the members below are derived from it as stored.
        setFontDesc(0, desc, flags);
        const struct {
            uint32_t index;
            int32_t weight;
            int32_t slant;
        } kFamily[] = {{1, 700, 0}, {2, 0, 2}, {3, 0, 0}, {4, 700, 0}};
        for (const auto& member : kFamily) {
            const FXResourceEntry* entry = resources_.find(FX_RESOURCE_FONT, member.index);
            // A member that was set explicitly has lost its default flag and keeps its own font.
            if (entry == nullptr || !entry->isDefault()) {
                continue;
            }
            FXFontDesc derived = desc;
            derived.weight = std::max(derived.weight, member.weight);
            if (member.slant != 0) {
                derived.slant = member.slant;
            }
            // With this flag the inner call takes its description from getSystemFont, which reads
            // the table. That is why font 3 stands before font 4 in kFamily.
            derived.flags |= FX_FONT_DERIVED;
            setFontDesc(member.index, derived, flags);
        }
        return;
    }
    FXResourceEntry* entry = resources_.find(FX_RESOURCE_FONT, index);
    if (entry == nullptr) {
        return;
    }
    FXFontDesc taken = desc;
    // A derived description is replaced by the one getSystemFont builds for this index, and the
    // entry counts as default again. If getSystemFont refuses the index, the description passed in
    // is kept.
    if ((desc.flags & FX_FONT_DERIVED) != 0) {
        (void)getSystemFont(index, taken);
        entry->flags |= FX_RESOURCE_DEFAULT;
    } else {
        entry->flags &= ~FX_RESOURCE_DEFAULT;
    }
    // The caller's flags are added after the default flag was cleared, so loadDefaultFont, which
    // passes FX_RESOURCE_DEFAULT, still ends with a default entry.
    entry->flags |= flags | FX_RESOURCE_FONT_SET;
    resources_.pushChange(FX_RESOURCE_FONT, index, entry->value, entry->value);
    entry->font = taken;
    // The font object keeps its identity: windows hold it, not the description.
    auto* font = reinterpret_cast<FXFont*>(entry->value);
    if (font == nullptr) {
        entry->value = reinterpret_cast<FXResourceRef::Value>(new FXFontDevice(this, taken));
        return;
    }
    // A font that is already created is destroyed before its description changes and created again
    // afterwards. One that is not yet created just takes the new description.
    const bool created = font->id() != nullptr;
    if (created) {
        font->destroy();
    }
    font->setFontDesc(taken);
    if (created) {
        font->create();
    }
}

FXResourceRef FXApp::getColor(uint32_t index) {
    FXResourceEntry* entry = resources_.find(FX_RESOURCE_COLOR, index);
    if (entry == nullptr) {
        static FXResourceRef::Value none = 0;
        return FXResourceRef(&none, 0);
    }
    return FXResourceRef(&entry->value, entry->flags);
}

void FXApp::setColor(uint32_t index, FXColor color, uint32_t flags) {
    FXResourceEntry* entry = resources_.find(FX_RESOURCE_COLOR, index);
    // Setting the colour an entry already has changes nothing, its flags included: a default entry
    // stays default and no change is pushed.
    if (entry == nullptr || entry->value == color) {
        return;
    }
    // The change is pushed while the entry still holds the old colour, since both old and new are
    // passed.
    resources_.pushChange(FX_RESOURCE_COLOR, index, entry->value, color);
    entry->value = color;
    entry->flags = (entry->flags & ~FX_RESOURCE_DEFAULT) | flags | FX_RESOURCE_COLOR_SET;
}

FXResourceRef FXApp::getUnsigned(uint32_t) {
    static FXResourceRef::Value zero = 0;
    return FXResourceRef(&zero, 0);
}

void FXApp::registerResource(uint32_t kind, uint32_t index, const char* name) {
    (void)resources_.add(kind, index, name);
}

int64_t FXApp::findFontResource(const char* name, bool create) {
    return resources_.findByName(FX_RESOURCE_FONT, name, create);
}

int64_t FXApp::findColorResource(const char* name, bool create) {
    return resources_.findByName(FX_RESOURCE_COLOR, name, create);
}

int64_t FXApp::findUnsignedResource(const char* name, bool create) {
    return resources_.findByName(FX_RESOURCE_UNSIGNED, name, create);
}

bool FXApp::isFontDefault(uint32_t index) {
    const FXResourceEntry* entry = resources_.find(FX_RESOURCE_FONT, index);
    // An index that is not in the table answers false, the same as an entry that was set
    // explicitly.
    return entry != nullptr && entry->isDefault();
}

bool FXApp::isColorDefault(uint32_t index) {
    const FXResourceEntry* entry = resources_.find(FX_RESOURCE_COLOR, index);
    return entry != nullptr && entry->isDefault();
}

bool FXApp::isUnsignedDefault(uint32_t index) {
    const FXResourceEntry* entry = resources_.find(FX_RESOURCE_UNSIGNED, index);
    return entry != nullptr && entry->isDefault();
}

void FXApp::loadDefaultFont(uint32_t index) {
    FXFontDesc desc;
    if (getSystemFont(index, desc)) {
        setFontDesc(index, desc, FX_RESOURCE_DEFAULT);
    }
}

void FXApp::loadDefaultColor(uint32_t index) {
    FXColor color = 0;
    if (getSystemColor(index, color)) {
        setColor(index, color, FX_RESOURCE_DEFAULT);
    }
}

void FXApp::loadDefaultUnsigned(uint32_t index) {
    uint32_t value = 0;
    FXResourceEntry* entry = resources_.find(FX_RESOURCE_UNSIGNED, index);
    // FXApp's own getSystemUnsigned answers false for every index, and then the entry keeps its
    // value and flags.
    if (entry != nullptr && getSystemUnsigned(index, value)) {
        entry->value = value;
        entry->flags |= FX_RESOURCE_DEFAULT;
    }
}

void FXApp::reloadDefaults() {
    for (auto& [key, entry] : resources_.entries()) {
        if (!entry.isDefault()) {
            continue;
        }
        loadDefaultEntry(key, entry);
    }
}

void FXApp::loadDefaultEntry(uint32_t key, const FXResourceEntry& entry) {
    // The low 16 bits of the key are the index, so a key of 0x10005 gives 5. The kind is taken
    // from the entry instead.
    const uint32_t index = key & 0xFFFF;
    if (entry.kind == FX_RESOURCE_FONT) {
        loadDefaultFont(index);
    } else if (entry.kind == FX_RESOURCE_COLOR) {
        loadDefaultColor(index);
    } else {
        loadDefaultUnsigned(index);
    }
}

void FXApp::loadResource(FXResourceEntry& entry) {
    const FXString key = KeyOf(entry);
    // Needs registry_ to be set, as it is not tested here. Without a stored key the entry is just
    // marked default; its value is not filled in here but by the loadDefault methods.
    if (!registry_->existingEntry(kSettings, key)) {
        entry.flags |= FX_RESOURCE_DEFAULT;
        return;
    }
    entry.flags &= ~FX_RESOURCE_DEFAULT;
    if (entry.kind == FX_RESOURCE_COLOR) {
        // The present value is passed along as the fallback for the read.
        entry.value = registry_->readColorEntry(kSettings, key, static_cast<FXColor>(entry.value));
    } else if (entry.kind == FX_RESOURCE_FONT) {
        FXFontDesc desc;
        // Text that cannot be parsed leaves both the description and the font object as they were.
        if (fxparseFontDesc(desc, registry_->readStringEntry(kSettings, key))) {
            entry.font = desc;
            if (auto* font = reinterpret_cast<FXFont*>(entry.value)) {
                font->setFontDesc(desc);
            } else {
                entry.value = reinterpret_cast<FXResourceRef::Value>(new FXFontDevice(this, desc));
            }
        }
    } else {
        entry.value =
            registry_->readUnsignedEntry(kSettings, key, static_cast<uint32_t>(entry.value));
    }
}

void FXApp::saveResources() {
    if (registry_ == nullptr) {
        return;
    }
    for (auto& [key, entry] : resources_.entries()) {
        // Entries from the command line are passed over entirely, so whatever the registry already
        // holds under their names is neither overwritten nor deleted.
        if ((entry.flags & FX_RESOURCE_COMMAND_LINE) != 0) {
            continue;
        }
        const FXString name = KeyOf(entry);
        if (entry.isDefault()) {
            // Deleting the key is what keeps a default a default: the next loadResource finds
            // nothing and sets the flag again. A written value would come back as an explicit
            // setting.
            if (registry_->existingEntry(kSettings, name)) {
                (void)registry_->deleteEntry(kSettings, name);
            }
        } else if (entry.kind == FX_RESOURCE_COLOR) {
            (void)registry_->writeColorEntry(kSettings, name, static_cast<FXColor>(entry.value));
        } else if (entry.kind == FX_RESOURCE_UNSIGNED) {
            (void)registry_->writeUnsignedEntry(kSettings, name,
                                                static_cast<uint32_t>(entry.value));
        } else {
            FXString text;
            // The text is made from the entry's description, not from the font object, and
            // loadResource parses it back with fxparseFontDesc.
            fxunparseFontDesc(entry.font, text);
            (void)registry_->writeStringEntry(kSettings, name, text);
        }
    }
}
