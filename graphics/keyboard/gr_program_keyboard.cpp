// The program's keyboard. This file holds only the three functions that make, find and end it.
#include <atomic>

#include "graphics/keyboard/gr_keyboard.h"
#include "graphics/keyboard/gr_linux_keyboard.h"

namespace {

std::atomic<GrKeyboard*> gKeyboard{nullptr};
static_assert(std::atomic<GrKeyboard*>::is_always_lock_free);

}  // namespace

bool GrOpenKeyboard() {
    GrCloseKeyboard();
    auto* keyboard = new GrLinuxKeyboard;
    if (!keyboard->open()) {
        delete keyboard;
        return false;
    }
    gKeyboard.store(keyboard);
    return true;
}

void GrCloseKeyboard() {
    GrKeyboard* keyboard = gKeyboard.exchange(nullptr);
    if (keyboard == nullptr) {
        return;
    }
    // The keyboard goes either way; nobody is left to tell of a console not given back.
    (void)keyboard->close();
    delete keyboard;
}

GrKeyboard* GrProgramKeyboard() {
    return gKeyboard.load();
}
