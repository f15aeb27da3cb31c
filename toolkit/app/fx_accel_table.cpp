/*
 * Maps hotkeys to targets and forwards key events to them, and parses the texts that hotkeys come
 * from. A press or release reaches send(), which builds a hotkey from the event and looks it up,
 * so entries must be registered under keys composed the same way with fxmakehotkey. Separately,
 * fxshortcutkey() reads texts such as "Ctrl+S", and fxmnemonickey() reads the character marked by
 * "&" in a label.
 */
#include "toolkit/app/fx_accel_table.h"

#include <unicode/uchar.h>

#include "graphics/keyboard/gr_keyboard.h"
#include "toolkit/app/fx_event.h"

namespace {

const FXMapEntry FXAccelTableMap[] = {
    FXMAPFUNC(SEL_KEY_PRESS, 0, FXAccelTable::onKeyPress),
    FXMAPFUNC(SEL_KEY_RELEASE, 0, FXAccelTable::onKeyRelease),
};

}  // namespace

FXIMPLEMENT(FXAccelTable, FXObject, FXAccelTableMap, ARRAYNUMBER(FXAccelTableMap))

FXAccelTable::~FXAccelTable() {
    entries_.clear();
}

void FXAccelTable::addAccel(FXHotKey hotkey, FXObject* target, FXSelector down, FXSelector up) {
    // Adding a hotkey that is already present replaces its target and both selectors.
    entries_[hotkey] = Entry{target, down, up};
}

void FXAccelTable::removeAccel(FXHotKey hotkey) {
    entries_.erase(hotkey);
}

bool FXAccelTable::hasAccel(FXHotKey hotkey) const {
    return entries_.count(hotkey) != 0;
}

// Null means either that there is no entry or that the entry has a null target; hasAccel() tells
// the two apart.
FXObject* FXAccelTable::targetOfAccel(FXHotKey hotkey) const {
    auto found = entries_.find(hotkey);
    return found != entries_.end() ? found->second.target : nullptr;
}

int32_t FXAccelTable::send(FXObject* sender, void* argument, bool press) {
    const auto* event = static_cast<const FXEvent*>(argument);
    if (event == nullptr) {
        return 0;
    }
    // State bits outside 0xd are dropped, so they cannot prevent a match. A hotkey registered with
    // such a bit would not be found.
    const FXHotKey hotkey = fxmakehotkey(event->state & 0xd, event->code);
    auto found = entries_.find(hotkey);
    if (found == entries_.end() || found->second.target == nullptr) {
        return 0;
    }
    const FXSelector selector = press ? found->second.down : found->second.up;
    // A zero selector means no message for this direction, and the event is then reported as not
    // handled.
    if (selector == 0) {
        return 0;
    }
    // The result of handle() is ignored: once a message is sent, the event counts as handled. The
    // table is not read after the call.
    found->second.target->handle(sender, selector, argument);
    return 1;
}

int32_t FXAccelTable::onKeyPress(FXObject* sender, FXSelector, void* argument) {
    return send(sender, argument, true);
}

int32_t FXAccelTable::onKeyRelease(FXObject* sender, FXSelector, void* argument) {
    return send(sender, argument, false);
}

namespace {

bool IsSeparator(char16_t c) {
    return c == u' ' || c == u'+' || c == u'-';
}

bool EndsKey(const char16_t* text, int32_t i, int32_t n) {
    return i >= n || text[i] == u'\t' || text[i] == u'\n';
}

// The modifier prefix at i (followed by a separator), or 0.
uint32_t Prefix(const char16_t* text, int32_t& i, int32_t n) {
    // The words must be lower case, since only the typed text is folded before the comparison.
    static constexpr struct {
        const char16_t* word;
        uint32_t modifier;
    } kPrefixes[] = {{u"ctrl", KEY_CONTROL_MASK},
                     {u"ctl", KEY_CONTROL_MASK},
                     {u"alt", KEY_ALT_MASK},
                     {u"shift", KEY_SHIFT_MASK}};
    for (const auto& prefix : kPrefixes) {
        int32_t j = 0;
        while (prefix.word[j] != 0 && i + j < n && u_tolower(text[i + j]) == prefix.word[j]) {
            ++j;
        }
        // Without a following separator the word is no modifier, and i stays where it was, so the
        // caller can read the same characters as a key.
        if (prefix.word[j] == 0 && i + j < n && IsSeparator(text[i + j])) {
            i += j;
            return prefix.modifier;
        }
    }
    return 0;
}

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

}  // namespace

FXHotKey fxshortcutkey(const FXString& string) {
    const char16_t* text = string.text();
    const int32_t n = string.length();
    uint32_t modifiers = 0;
    int32_t i = 0;
    // Each round skips separators and takes one modifier. "Ctrl+Shift+S" collects two masks and
    // leaves i at "S"; a text that ends before any key gives 0.
    while (true) {
        while (i < n && IsSeparator(text[i])) {
            ++i;
        }
        if (EndsKey(text, i, n)) {
            return 0;
        }
        const uint32_t modifier = Prefix(text, i, n);
        if (modifier == 0) {
            break;
        }
        modifiers |= modifier;
    }
    uint32_t keysym = 0;
    // A digit must follow, so a lone "F" falls through to the single-character case. "F5" gives
    // KEY_F1 + 4, and "F12" gives KEY_F1 + 1 * 10 + 2 - 1, which is KEY_F1 + 11.
    if ((text[i] == u'f' || text[i] == u'F') && i + 1 < n && IsDigit(text[i + 1])) {
        if (EndsKey(text, i + 2, n)) {
            keysym = KEY_F1 + (text[i + 1] - u'0') - 1;
        } else if (IsDigit(text[i + 2]) && EndsKey(text, i + 3, n)) {
            keysym = KEY_F1 + (text[i + 1] - u'0') * 10 + (text[i + 2] - u'0') - 1;
        }
    } else if (EndsKey(text, i + 1, n)) {
        // Case follows the shift modifier rather than the spelling: "Ctrl+S" and "ctrl+s" give the
        // same hotkey.
        keysym = static_cast<uint32_t>((modifiers & KEY_SHIFT_MASK) != 0 ? u_toupper(text[i])
                                                                         : u_tolower(text[i]));
    } else if (i + 1 < n && u_tolower(text[i]) == u'b' && u_tolower(text[i + 1]) == u'k') {
        // Two letters decide, in either case, so "Bksp" matches as well as "BK".
        keysym = KEY_BackSpace;
    }
    return fxmakehotkey(modifiers, keysym);
}

namespace {

// The index of the marked character's "&" (passing over "&&"), or -1; scanning stops at a tab.
int32_t MarkedAmpersand(const FXString& string) {
    const char16_t* text = string.text();
    const int32_t n = string.length();
    for (int32_t i = 0; i < n && text[i] != u'\t'; ++i) {
        if (text[i] == u'&') {
            // Skips both characters of a pair: in "Save && &Quit" the pair at 5 and 6 is passed
            // over and 8 is returned.
            if (i + 1 < n && text[i + 1] == u'&') {
                ++i;
                continue;
            }
            return i;
        }
    }
    return -1;
}

}  // namespace

FXHotKey fxmnemonickey(const FXString& string) {
    const int32_t at = MarkedAmpersand(string);
    // A final "&" marks no character, so there is no key for it.
    if (at < 0 || at + 1 >= string.length()) {
        return 0;
    }
    const char16_t c = string.text()[at + 1];
    GrKeyboard* keyboard = GrProgramKeyboard();
    if (keyboard == nullptr || !(u_isalpha(c) || u_isdigit(c))) {
        return 0;
    }
    // The character is lowered first, so "&File" and "&file" both give Alt with the keysym of "f".
    return fxmakehotkey(KEY_ALT_MASK, keyboard->keysymForChar(static_cast<uint32_t>(u_tolower(c))));
}

int32_t fxmnemonicpos(const FXString& string) {
    // The index is that of the "&" in the raw string, with earlier "&&" pairs counted as two
    // characters.
    return MarkedAmpersand(string);
}
