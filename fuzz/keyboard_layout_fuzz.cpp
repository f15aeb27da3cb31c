// Fuzz target: the keyboard-layout file. The input is a "keyboard.kbd". When the keyboard takes
// it, every key code is translated under every modifier and lock state, the key symbol of every
// character the layouts hold (and of the first 0x250 code points) is looked up, every dead-key
// table composes those characters, and every code goes through the keyboard as a press and a
// release.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "graphics/event/gr_event.h"
#include "graphics/keyboard/gr_kbd_format.h"
#include "graphics/keyboard/gr_key_layout.h"
#include "graphics/keyboard/gr_smart_keyboard.h"

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "keyboard layout fuzz: %s\n", what);
    std::abort();
}

// The keyboard without a console: the LEDs go nowhere.
class FuzzKeyboard : public GrSmartKeyboard {
public:
    uint8_t readLeds() override { return 0; }
    void writeLeds(uint8_t) override {}
    bool hasInput() override { return false; }
    bool readEvent(GrEvent&) override { return false; }
};

volatile uint32_t sink;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzKeyboard keyboard;
    const bool taken = keyboard.parseLayouts(data, size);
    if (!taken) {
        if (keyboard.layoutCount() != 0 || keyboard.currentLayout() != nullptr) {
            Fail("a refused file left layouts");
        }
        return 0;
    }
    if (size < kbd_format::kMinimumFileSize || keyboard.layoutCount() < 1 ||
        keyboard.layoutCount() != kbd_format::GetLe16(data)) {
        Fail("a taken file has the wrong layouts");
    }
    std::set<uint32_t> characters;
    for (uint32_t c = 0; c < 0x250; ++c) {
        characters.insert(c);
    }
    for (GrKeyLayout* layout = keyboard.firstLayout(); layout != nullptr; layout = layout->next) {
        const auto* smart = static_cast<const GrSmartKeyLayout*>(layout);
        sink = smart->layoutName()[0];
        for (uint32_t code = 0; code < 130; ++code) {
            for (uint32_t state = 0; state < 0x80; ++state) {
                uint32_t out = state;
                uint32_t character = 0;
                sink = smart->translate(code, out, character);
                if ((out & ~state) != 0) {
                    Fail("translation added a modifier");
                }
                characters.insert(character);
            }
        }
        for (const uint32_t c : characters) {
            sink = smart->keysymForChar(c);
            const int32_t table = smart->findDeadKey(c);
            if (table >= 0) {
                for (const uint32_t base : characters) {
                    uint32_t composed = base;
                    sink = smart->compose(table, composed) ? composed : 0;
                }
            }
        }
    }
    for (const uint32_t c : characters) {
        sink = keyboard.keysymForChar(c);
    }
    for (uint32_t byte = 0; byte < 256; ++byte) {
        GrEvent event;
        sink = keyboard.processScanCode(event, static_cast<uint8_t>(byte));
        if (event.characterCount > 2) {
            Fail("more than two characters");
        }
    }
    return 0;
}
