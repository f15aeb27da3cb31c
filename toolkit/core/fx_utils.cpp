/*
 * Wraps a few system services and supplies number and key helpers for the toolkit. The functions
 * are independent of one another, and the random sequence keeps its state in the caller's seed.
 * The key translation works from two small tables and a few numeric ranges, tried in a fixed
 * order.
 */
#include "toolkit/core/fx_utils.h"
#include "toolkit/core/fx_keys.h"

#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>

void fxsleep(uint32_t microseconds) {
    // nanosleep requires a nanosecond part below one second, hence the split: 2500000 becomes 2 s
    // and 500000000 ns.
    timespec request{static_cast<time_t>(microseconds / 1000000),
                     static_cast<long>(microseconds % 1000000) * 1000};
    timespec remaining{};
    while (nanosleep(&request, &remaining) != 0 && errno == EINTR) {
        request = remaining;
    }
}

uint32_t fxnextrandom(uint32_t& seed) {
    seed = seed * 1664525u + 1013904223u;
    return seed;
}

namespace {

template <class Real>
int32_t Classify(Real number) {
    // A NaN compares false with every number, so its sign has to come from the sign bit.
    if (std::isnan(number)) {
        return std::signbit(number) ? -2 : 2;
    }
    if (std::isinf(number)) {
        return number > 0 ? 1 : -1;
    }
    return 0;
}

}  // namespace

int32_t fxfloatclass(float number) {
    return Classify(number);
}

int32_t fxdoubleclass(double number) {
    return Classify(number);
}

int32_t fxgetpid() {
    return static_cast<int32_t>(getpid());
}

namespace {

constexpr uint32_t kThirdLevel = 0x2000;

// Keypad keys and the characters they type.
struct KeypadKey {
    uint32_t key;
    uint32_t character;
};
constexpr KeypadKey kKeypad[] = {
    {0x7F80, ' '}, {0x7F89, '\t'}, {0x7F8D, '\r'}, {0x7FAA, '*'}, {0x7FAB, '+'},
    {0x7FAD, '-'}, {0x7FAE, '.'},  {0x7FAF, '/'},  {0x7FBD, '='},
};

// Keys whose third level types a bracket, a brace, the at sign or the backslash.
struct ThirdLevelKey {
    uint32_t key;
    uint32_t character;
};
constexpr ThirdLevelKey kThirdLevelKeys[] = {
    {'0', '}'}, {'7', '{'}, {'8', '['}, {'9', ']'}, {'q', '@'}, {223, '\\'},
};

}  // namespace

// The first matching rule wins. Control with a lower-case letter comes before the third level, so
// 'q' under 0x2004 gives 17 and not '@'. A third-level key without a table entry falls through to
// its ordinary character.
uint32_t fxkeychar(uint32_t key, uint32_t state) {
    if ((state & KEY_CONTROL_MASK) != 0 && key >= 'a' && key <= 'z') {
        return key - 'a' + 1;
    }
    if ((state & kThirdLevel) != 0) {
        for (const ThirdLevelKey& entry : kThirdLevelKeys) {
            if (entry.key == key) {
                return entry.character;
            }
        }
    }
    for (const KeypadKey& entry : kKeypad) {
        if (entry.key == key) {
            return entry.character;
        }
    }
    // The keypad digits are contiguous: 0x7FB5 gives '0' + 5, which is '5'.
    if (key >= 0x7FB0 && key <= 0x7FB9) {
        return '0' + (key - 0x7FB0);
    }
    if (key >= 0xFF08 && key <= 0xFF0D) {  // BackSpace, Tab, Linefeed, Clear, Return
        return key & 0xFF;
    }
    if (key == 0xFF1B) {  // Escape
        return 27;
    }
    if (key < 32 || key > 255) {
        return 0;
    }
    return key;
}
