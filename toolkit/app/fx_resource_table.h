// The application's resource table: its fonts and colours (and numbers) by key
// (kind << 16 | index), each with its settings name, its value and the marks that say where the
// value came from, and the list of changes the event loop announces to the root window.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "toolkit/paint/fx_font_desc.h"
#include "toolkit/paint/fx_resource_ref.h"

inline constexpr uint32_t FX_RESOURCE_FONT = 0;
inline constexpr uint32_t FX_RESOURCE_COLOR = 1;
inline constexpr uint32_t FX_RESOURCE_UNSIGNED = 2;

// The application's colours by index, with their settings names. Index 4 has no entry.
inline constexpr uint32_t FX_COLOR_BASE = 0;         // "basecolor"
inline constexpr uint32_t FX_COLOR_BORDER = 1;       // "bordercolor"
inline constexpr uint32_t FX_COLOR_HILITE = 2;       // "hilitecolor"
inline constexpr uint32_t FX_COLOR_SHADOW = 3;       // "shadowcolor"
inline constexpr uint32_t FX_COLOR_BACK = 5;         // "backcolor"
inline constexpr uint32_t FX_COLOR_FORE = 6;         // "forecolor"
inline constexpr uint32_t FX_COLOR_SELBACK = 7;      // "selbackcolor"
inline constexpr uint32_t FX_COLOR_SELFORE = 8;      // "selforecolor"
inline constexpr uint32_t FX_COLOR_TIPBACK = 9;      // "tipbackcolor"
inline constexpr uint32_t FX_COLOR_TIPFORE = 10;     // "tipforecolor"
inline constexpr uint32_t FX_COLOR_GRAYEDTEXT = 11;  // "grayedtex"

// Marks of an entry: its value is the built-in default (not written back, re-derived when the
// theme or screen mode changes); it came from the command line (never written back); the program
// set it (not loaded from the settings).
inline constexpr uint32_t FX_RESOURCE_DEFAULT = 0x1;
inline constexpr uint32_t FX_RESOURCE_COMMAND_LINE = 0x1000000;
inline constexpr uint32_t FX_RESOURCE_PROGRAM_SET = 0x2000000;
// Added by setFontDesc and setColor.
inline constexpr uint32_t FX_RESOURCE_FONT_SET = 0x2000010;
inline constexpr uint32_t FX_RESOURCE_COLOR_SET = 0x2000020;

// A font description that is derived from another (the family's bold, italic and menu forms and
// every built-in description carry it).
inline constexpr uint32_t FX_FONT_DERIVED = 0x2000;

struct FXResourceEntry {
    // A colour or number; for a font its font object (none until fonts are made).
    FXResourceRef::Value value = 0;
    uint32_t flags = 0;
    uint32_t kind = 0;
    // Also the entry's key in section "SETTINGS".
    std::string name;
    // The description a font entry's font takes.
    FXFontDesc font;

    bool isDefault() const { return (flags & FX_RESOURCE_DEFAULT) != 0; }
};

struct FXResourceChange {
    uint32_t kind = 0;
    uint32_t index = 0;
    FXResourceRef::Value oldValue = 0;
    FXResourceRef::Value newValue = 0;
    FXResourceChange* next = nullptr;
};

class FXResourceTable {
public:
    FXResourceTable() = default;
    ~FXResourceTable();
    FXResourceTable(const FXResourceTable&) = delete;
    FXResourceTable& operator=(const FXResourceTable&) = delete;

    static constexpr uint32_t key(uint32_t kind, uint32_t index) { return kind << 16 | index; }

    // The entry of (kind, index), or null.
    FXResourceEntry* find(uint32_t kind, uint32_t index);
    // Adds the entry, or replaces the one of (kind, index).
    FXResourceEntry& add(uint32_t kind, uint32_t index, const char* name);
    // The key of the entry of that kind with that name; -1 when there is none, unless `create`
    // registers the name under the index one above the highest of that kind.
    int64_t findByName(uint32_t kind, const char* name, bool create);

    std::map<uint32_t, FXResourceEntry>& entries() { return entries_; }

    // Puts a change at the head of the change list.
    void pushChange(uint32_t kind, uint32_t index, FXResourceRef::Value oldValue,
                    FXResourceRef::Value newValue);
    bool hasChanges() const { return changes_ != nullptr; }
    // The list, now the caller's to free (freeChanges); the table's list is empty afterwards.
    FXResourceChange* takeChanges();
    static void freeChanges(FXResourceChange* list);

private:
    std::map<uint32_t, FXResourceEntry> entries_;
    FXResourceChange* changes_ = nullptr;
};
