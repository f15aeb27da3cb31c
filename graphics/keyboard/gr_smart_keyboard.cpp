/*
 * Decodes medium-raw key bytes through a linked list of layouts and tracks modifiers, locks and
 * dead keys between them. parseLayouts checks a layout file, keeps a copy in file_ and builds the
 * list over it, so layouts and copy live and die together. processScanCode translates a byte with
 * the state as it was, fills the event, and then lets handleKey update state_ for the next key.
 * handleKey in turn drives toggleLock and nextLayout. LEDs are reached through virtual calls that
 * a derived keyboard answers.
 */
#include "graphics/keyboard/gr_smart_keyboard.h"

#include <cstring>
#include <new>
#include <vector>

#include "common/catalog/load_resource.h"
#include "graphics/event/gr_event.h"
#include "graphics/event/gr_event_hook.h"
#include "graphics/keyboard/gr_kbd_format.h"
#include "graphics/keyboard/gr_key_layout.h"
#include "graphics/keyboard/gr_key_state.h"
#include "platform/clock.h"

namespace {

constexpr uint32_t kHeldShift = 1;
constexpr uint32_t kHeldControl = 2;
constexpr const char* kLayoutFile = "keyboard.kbd";

}  // namespace

bool GrKeyboard::open() {
    resync();
    return true;
}

int32_t GrKeyboard::layoutCount() const {
    int32_t count = 0;
    for (const GrKeyLayout* layout = first_; layout != nullptr; layout = layout->next) {
        ++count;
    }
    return count;
}

GrSmartKeyboard::~GrSmartKeyboard() {
    freeLayouts();
}

void GrSmartKeyboard::freeLayouts() {
    GrKeyLayout* layout = first_;
    while (layout != nullptr) {
        GrKeyLayout* next = layout->next;
        delete layout;
        layout = next;
    }
    first_ = last_ = current_ = nullptr;
    // The layouts point into this buffer, so it goes after them. The pending dead key goes as
    // well, since its table index means nothing without its layout.
    file_.reset();
    deadTable_ = -1;
    deadCharacter_ = 0;
}

bool GrSmartKeyboard::open() {
    return GrKeyboard::open() && loadLayouts(kLayoutFile);
}

bool GrSmartKeyboard::close() {
    freeLayouts();
    return GrKeyboard::close();
}

bool GrSmartKeyboard::loadLayouts(const char* name) {
    size_t length = 0;
    const std::unique_ptr<uint8_t[]> bytes = load_resource(name, &length);
    // parseLayouts makes its own copy, so the loaded bytes may be freed on return.
    return bytes != nullptr && parseLayouts(bytes.get(), length);
}

bool GrSmartKeyboard::parseLayouts(const uint8_t* bytes, size_t length) {
    using namespace kbd_format;
    // The old layouts go before any check, which is why a refused file leaves none.
    freeLayouts();
    if (bytes == nullptr || length < kMinimumFileSize) {
        return false;
    }
    const uint32_t count = GetLe16(bytes);
    // A medium-raw keyboard without a layout would leave the user no key at all.
    if (count == 0 || kHeaderSize + static_cast<size_t>(count) * sizeof(LayoutBlock) > length) {
        return false;
    }
    // Every block and table is checked before any layout is made.
    std::vector<std::vector<size_t>> tables(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* block = bytes + kHeaderSize + sizeof(LayoutBlock) * i;
        const uint32_t tableCount = GetLe32(block + offsetof(LayoutBlock, deadTableCount));
        if (tableCount > kMaxDeadTables) {
            return false;
        }
        // 64 bits wide, so that adding 32-bit sizes from the file cannot wrap round and pass the
        // length checks.
        uint64_t offset = GetLe32(block + offsetof(LayoutBlock, firstDeadTable));
        for (uint32_t t = 0; t < tableCount; ++t) {
            if (offset + kDeadTableHeaderSize > length) {
                return false;
            }
            const uint32_t size = GetLe32(bytes + offset);
            const uint64_t pairs = GetLe32(bytes + offset + 8);
            // A table with 2 pairs must claim at least 12 + 4 * 2 = 20 bytes. The lower bound also
            // keeps offset moving forward, as the next table starts where this one ends.
            if (size < kDeadTableHeaderSize + kDeadPairSize * pairs || offset + size > length) {
                return false;
            }
            tables[i].push_back(static_cast<size_t>(offset));
            offset += size;
        }
    }
    file_.reset(new (std::nothrow) uint8_t[length]);
    if (!file_) {
        return false;
    }
    std::memcpy(file_.get(), bytes, length);
    for (uint32_t i = 0; i < count; ++i) {
        const auto* block = reinterpret_cast<const LayoutBlock*>(file_.get() + kHeaderSize +
                                                                 sizeof(LayoutBlock) * i);
        std::vector<const uint8_t*> dead;
        for (const size_t offset : tables[i]) {
            // Offsets were collected rather than pointers because the layouts must refer to the
            // copy, not to the caller's bytes.
            dead.push_back(file_.get() + offset);
        }
        auto* layout = new GrSmartKeyLayout(block, std::move(dead));
        layout->previous = last_;
        if (last_ != nullptr) {
            last_->next = layout;
        } else {
            // The first layout in the file is the one in use after loading.
            first_ = layout;
            current_ = layout;
        }
        last_ = layout;
    }
    return true;
}

uint32_t GrSmartKeyboard::processScanCode(GrEvent& event, uint8_t byte) {
    // The cast holds because parseLayouts makes the list's entries as GrSmartKeyLayout.
    auto* layout = static_cast<GrSmartKeyLayout*>(current_);
    if (layout == nullptr) {
        return 0;
    }
    // Bit 7 marks a release and the rest is the key: 30 presses A, 0x9E (30 + 0x80) releases it.
    const bool pressed = (byte & 0x80) == 0;
    const uint32_t code = byte & 0x7Fu;
    // A press of a key already marked down is a repeat, so the old mark is read before it is
    // replaced.
    event.repeat = pressed && keyDown_[code] != 0 ? 1 : 0;
    keyDown_[code] = pressed ? 1 : 0;
    uint32_t state = state_;
    uint32_t character = 0;
    const uint32_t keysym = layout->translate(code, state, character);
    event.keysym = keysym;
    event.characterCount = 0;
    event.first = 0;
    event.second = 0;
    // Keys without a character, such as Shift, skip this block and leave a pending dead key
    // waiting, so a dead key can still compose with a capital.
    if (character != 0) {
        event.characterCount = 1;
        event.first = static_cast<char16_t>(character);
        if (pressed) {
            if (deadTable_ < 0) {
                const int32_t table = layout->findDeadKey(character);
                if (table >= 0) {
                    deadTable_ = table;
                    deadCharacter_ = character;
                    // The dead key's own press reports one character with value 0; the real one
                    // follows with the next press that has a character.
                    event.first = 0;
                }
            } else {
                // Space yields the dead character itself. Another character is composed with it
                // or, when the table has no such pair, both are sent in the order typed.
                if (character == ' ') {
                    event.first = static_cast<char16_t>(deadCharacter_);
                } else {
                    uint32_t composed = character;
                    if (layout->compose(deadTable_, composed)) {
                        event.first = static_cast<char16_t>(composed);
                    } else {
                        event.characterCount = 2;
                        event.first = static_cast<char16_t>(deadCharacter_);
                        event.second = static_cast<char16_t>(character);
                    }
                }
                deadTable_ = -1;
                deadCharacter_ = 0;
            }
        }
    }
    // Called after translation, so changes a modifier or lock makes to state_ show from the next
    // event on.
    handleKey(keysym, pressed);
    event.type = pressed ? kGrKeyPress : kGrKeyRelease;
    event.window = nullptr;
    // The cut to 32 bits makes the time start again from 0 about every 49.7 days.
    event.time = static_cast<uint32_t>(Platform::MonotonicMilliseconds());
    event.state = state;
    return state;
}

uint32_t GrSmartKeyboard::keysymForChar(uint32_t character) {
    // Searches from the first layout, not the current one; the first match wins, and 0 means that
    // no layout has the character.
    for (const GrKeyLayout* layout = first_; layout != nullptr; layout = layout->next) {
        if (const uint32_t keysym = layout->keysymForChar(character); keysym != 0) {
            return keysym;
        }
    }
    return 0;
}

void GrSmartKeyboard::handleKey(uint32_t keysym, bool pressed) {
    switch (keysym) {
        case kGrKeyScrollLock:
            toggleLock(kGrStateScrollLock, pressed);
            break;
        case kGrKeyInsert:
            toggleLock(kGrStateInsert, pressed);
            break;
        case kGrKeyNumLock:
            toggleLock(kGrStateNumLock, pressed);
            break;
        case kGrKeyCapsLock:
            toggleLock(kGrStateCapsLock, pressed);
            break;
        case kGrKeyShiftL:
        case kGrKeyShiftR:
            if (pressed) {
                state_ |= kGrStateShift;
                heldModifiers_ |= kHeldShift;
            } else {
                state_ &= ~kGrStateShift;
                // With both held, heldModifiers_ is 3. Releasing Shift sees the Control bit,
                // switches the layout and leaves 2; releasing Control then finds no Shift bit, so
                // one chord switches once.
                if ((heldModifiers_ & kHeldControl) != 0) {
                    nextLayout();
                }
                heldModifiers_ &= ~kHeldShift;
            }
            // Returns past the reset at the end, which would otherwise break the chord.
            return;
        case kGrKeyControlL:
        case kGrKeyControlR:
            if (pressed) {
                state_ |= kGrStateControl;
                heldModifiers_ |= kHeldControl;
            } else {
                state_ &= ~kGrStateControl;
                if ((heldModifiers_ & kHeldShift) != 0) {
                    nextLayout();
                }
                heldModifiers_ &= ~kHeldControl;
            }
            return;
        case kGrKeyAltL:
            state_ = pressed ? state_ | kGrStateAlt : state_ & ~kGrStateAlt;
            break;
        case kGrKeyAltR:
            // Right Alt counts as Alt too, so tests for Alt accept either key.
            state_ = pressed ? state_ | kGrStateAlt | kGrStateAltGr
                             : state_ & ~(kGrStateAlt | kGrStateAltGr);
            break;
        default:
            break;
    }
    // Anything but Shift and Control in between stops the layout switch.
    heldModifiers_ = 0;
}

void GrSmartKeyboard::toggleLock(uint32_t bit, bool pressed) {
    if (!pressed) {
        heldLocks_ &= ~bit;
    } else if ((heldLocks_ & bit) == 0) {
        heldLocks_ |= bit;
        state_ ^= bit;
    }
    // Rebuilt in full from state_ on each call. Insert toggles like the locks but has no light.
    uint8_t leds = 0;
    if ((state_ & kGrStateNumLock) != 0) {
        leds |= kGrLedNumLock;
    }
    if ((state_ & kGrStateScrollLock) != 0) {
        leds |= kGrLedScrollLock;
    }
    if ((state_ & kGrStateCapsLock) != 0) {
        leds |= kGrLedCapsLock;
    }
    writeLeds(leds);
}

void GrSmartKeyboard::nextLayout() {
    GrKeyLayout* previous = current_;
    if (current_ == nullptr) {
        return;
    }
    current_ = current_->next != nullptr ? current_->next : first_;
    // A single layout wraps round to itself, which is no change and is not announced.
    if (current_ == previous) {
        return;
    }
    if (const GrEventHook hook = GrCurrentEventHook()) {
        GrEvent event;
        event.type = kGrLayoutChanged;
        event.layoutName = current_->layoutName();
        hook(event);
    }
}
