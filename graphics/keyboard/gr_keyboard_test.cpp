// The console keyboard over a recorded console, with the layouts the build made from the X key
// symbols and xkb-data's US keymap (and, for dead keys, the X Compose file).
#include <gtest/gtest.h>
#include <linux/kd.h>
#include <linux/vt.h>
#include <termios.h>

#include <csignal>
#include <string>
#include <vector>

#include "graphics/display/gr_display.h"
#include "graphics/display/gr_wait_event.h"
#include "graphics/display/testing/open_display.h"
#include "graphics/event/gr_event.h"
#include "graphics/font/testing/served_files.h"
#include "graphics/keyboard/gr_kbd_format.h"
#include "graphics/keyboard/gr_key_layout.h"
#include "graphics/keyboard/gr_key_ring.h"
#include "graphics/keyboard/gr_key_state.h"
#include "graphics/keyboard/gr_linux_keyboard.h"
#include "graphics/keyboard/testing/key_codes.h"
#include "graphics/window/gr_window.h"
#include "platform/testing/console_recorder.h"
#include "platform/testing/manual_clock.h"

namespace {
namespace CORVALEN_UNIT {

using namespace key_testing;

// Opens a keyboard over the console recorder and a served layout file. The helpers hand bytes
// straight to processScanCode on the test's own thread, so tests that use them need not wait for
// the reader thread; the layouts come from a virtual method that derived fixtures replace.
class Keyboard : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(console_.ready());
        // Served before open, which refuses to start without a valid layout file.
        served_.serve("keyboard.kbd", layouts());
        ASSERT_TRUE(keyboard_.open());
    }
    // Runs also after tests that closed the keyboard themselves or whose last open failed, so
    // close has to bear being called on a closed keyboard.
    void TearDown() override { (void)keyboard_.close(); }

    // Called from SetUp and not from a constructor, so the override of a derived fixture takes
    // effect.
    virtual std::string layouts() { return BuiltLayouts(); }

    GrEvent key(uint8_t byte) {
        GrEvent event;
        (void)keyboard_.processScanCode(event, byte);
        return event;
    }
    // Press and release; the press's event.
    GrEvent tap(uint8_t code) {
        // The release that follows makes a second tap of the same code a new press and not a
        // repeat.
        const GrEvent press = key(code);
        (void)key(code | kRelease);
        return press;
    }
    // An event carries up to two characters, since a dead key without a fitting pair delivers
    // both. The count decides, not the value: a dead key's own press gives a string of one zero
    // character, not an empty one.
    std::u16string typed(const GrEvent& event) {
        std::u16string text;
        if (event.characterCount > 0) {
            text += event.first;
        }
        if (event.characterCount > 1) {
            text += event.second;
        }
        return text;
    }

    // The order of these members matters: keyboard_ is declared last and so destroyed first, while
    // the seam, the console and the served files still exist.
    Platform::ConsoleRecorder console_;
    Platform::ScopedSeam<Platform::ConsoleSeam> seam_{console_};
    font_testing::ServedFiles served_;
    GrLinuxKeyboard keyboard_;
};

TEST_F(Keyboard, OpeningTakesTheConsoleAndClosingGivesItBack) {
    EXPECT_EQ(console_.keyboardMode(), K_MEDIUMRAW);
    EXPECT_EQ(console_.consoleMode(), KD_GRAPHICS);
    const vt_mode switching = console_.switchingMode();
    EXPECT_EQ(switching.mode, VT_PROCESS);
    EXPECT_EQ(switching.relsig, SIGUSR2);
    EXPECT_EQ(switching.acqsig, SIGUSR2);
    termios raw{};
    ASSERT_TRUE(console_.attributes(raw));
    // Without ISIG a key code that equals a control character raises no signal: code 3 is a plain
    // key here but the usual interrupt character on a terminal.
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG), 0u);
    // Compared whole, so that a left-over input flag fails the test too. ISTRIP, for one, would
    // cut off bit 7, which marks a release.
    EXPECT_EQ(raw.c_iflag, static_cast<tcflag_t>(IGNBRK | IGNPAR));
    // With ICANON off, a minimum of 1 lets a blocking read return with the first byte, so a key
    // need not wait for more input.
    EXPECT_EQ(raw.c_cc[VMIN], 1);
    EXPECT_EQ(cfgetispeed(&raw), static_cast<speed_t>(B9600));
    EXPECT_EQ(console_.openHandles(), 1);
    EXPECT_TRUE(keyboard_.reading());

    ASSERT_TRUE(keyboard_.close());
    // Checked without waiting: the reader has ended by the time close returns.
    EXPECT_FALSE(keyboard_.reading());
    EXPECT_EQ(console_.keyboardMode(), K_XLATE);
    EXPECT_EQ(console_.consoleMode(), KD_TEXT);
    EXPECT_EQ(console_.switchingMode().mode, VT_AUTO);
    termios back{};
    ASSERT_TRUE(console_.attributes(back));
    EXPECT_NE(back.c_lflag & ICANON, 0u);
    EXPECT_EQ(console_.openHandles(), 0);
    // Closing empties the list, so opening again does not add to the layouts of the time before.
    EXPECT_EQ(keyboard_.layoutCount(), 0);
}

TEST_F(Keyboard, TheSecondTtyServesWhenTheFirstIsMissing) {
    ASSERT_TRUE(keyboard_.close());
    // Just one device is left, so open has to go on after the first path fails. The single handle
    // afterwards shows that the failed try holds nothing.
    console_.SetPresent({"/dev/tty"});
    ASSERT_TRUE(keyboard_.open());
    EXPECT_EQ(console_.openHandles(), 1);
}

TEST_F(Keyboard, WithoutTtyOrLayoutsItDoesNotOpenAndKeepsNothing) {
    ASSERT_TRUE(keyboard_.close());
    console_.SetPresent({});
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(keyboard_.open());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "GRAPHAPI: Filed to open a tty\n");

    // A refused layout file: the tty it opened is closed again, and the console is untouched.
    console_.SetPresent({"/dev/tty0"});
    // The first round removes the file; the second serves 1819 bytes, one fewer than the header
    // and one layout block need.
    for (const std::string& file : {std::string(), BuiltLayouts().substr(0, 1819)}) {
        if (file.empty()) {
            served_.remove("keyboard.kbd");
        } else {
            served_.serve("keyboard.kbd", file);
        }
        EXPECT_FALSE(keyboard_.open());
        EXPECT_EQ(console_.openHandles(), 0);
        EXPECT_EQ(console_.keyboardMode(), K_XLATE);
        EXPECT_EQ(console_.consoleMode(), KD_TEXT);
        EXPECT_EQ(console_.switchingMode().mode, VT_AUTO);
        EXPECT_FALSE(keyboard_.reading());
    }
}

// What each key gives, under the lock keys and modifiers held before it.
TEST_F(Keyboard, KeysFollowTheLayoutsRules) {
    struct Case {
        const char* name;
        std::vector<uint8_t> before;  // pressed (and locks tapped) first
        uint8_t code;
        uint32_t keysym;
        std::u16string text;
        // The event's state, after translate has taken out used-up modifiers: Shift stays for
        // "Shift a" but is gone for "Num Lock Shift keypad 7".
        uint32_t state;
    };
    const uint32_t caps = kGrStateCapsLock;
    const uint32_t num = kGrStateNumLock;
    const uint32_t shift = kGrStateShift;
    // For "Caps Lock Shift a" translate compares true with true, so the key counts as unshifted
    // and types "a". The 1 key ignores Caps Lock because its entry lacks the Caps flag. AltGr a
    // has no character, so both Alt bits stay in the state.
    const std::vector<Case> cases = {
        {"a", {}, kA, 'a', u"a", 0},
        {"Shift a", {kShiftL}, kA, 'a', u"A", shift},
        {"Caps Lock a", {kCapsLock, kCapsLock | kRelease}, kA, 'a', u"A", caps},
        {"Caps Lock Shift a",
         {kCapsLock, kCapsLock | kRelease, kShiftR},
         kA,
         'a',
         u"a",
         caps | shift},
        {"Caps Lock 1", {kCapsLock, kCapsLock | kRelease}, kDigit1, '1', u"1", caps},
        {"Shift 1", {kShiftL}, kDigit1, '1', u"!", shift},
        {"Escape", {}, kEscape, 0xFF1B, u"\x1b", 0},
        {"Return", {}, kReturn, 0xFF0D, u"\r", 0},
        {"keypad Enter", {}, kKeypadEnter, 0x7F8D, u"\x13", 0},
        {"keypad 7", {}, kKeypad7, 0x7F95, u"", 0},
        {"Num Lock keypad 7", {kNumLock, kNumLock | kRelease}, kKeypad7, 0x7FB7, u"7", num},
        {"Num Lock Shift keypad 7",
         {kNumLock, kNumLock | kRelease, kShiftL},
         kKeypad7,
         0x7F95,
         u"",
         num},
        {"Num Lock keypad point", {kNumLock, kNumLock | kRelease}, kKeypadPoint, 0x7FAE, u".", num},
        {"keypad multiply", {}, kKeypadMultiply, 0x7FAA, u"*", 0},
        {"Caps Lock keypad multiply",
         {kCapsLock, kCapsLock | kRelease},
         kKeypadMultiply,
         0x7FAA,
         u"*",
         caps},
        {"space", {}, kSpace, ' ', u" ", 0},
        {"left bracket", {}, kBracketLeft, '{', u"[", 0},
        {"Shift right bracket", {kShiftL}, kBracketRight, '}', u"}", shift},
        {"period", {}, kPeriod, 0x2A, u".", 0},
        {"Shift period", {kShiftL}, kPeriod, 0x2A, u">", shift},
        {"AltGr a", {kAltR}, kA, 'a', u"", kGrStateAltGr | kGrStateAlt},
        {"Alt a", {kAltL}, kA, 'a', u"a", kGrStateAlt},
        {"code 127", {}, 127, 0xFF67, u"", 0},
        {"empty code 84", {}, 84, 0, u"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The console keeps its LEDs, and the keyboard takes its locks from them.
        ASSERT_TRUE(keyboard_.close());
        // Cleared while the keyboard is closed, because open turns lit LEDs into state bits.
        // Opening anew also drops modifiers that the previous case left held, such as the Shift of
        // "Shift a".
        console_.setLeds(0);
        ASSERT_TRUE(keyboard_.open());
        for (const uint8_t byte : c.before) {
            (void)key(byte);
        }
        const GrEvent event = key(c.code);
        // A code without a key still gives an event: empty code 84 is a press with key symbol 0
        // and no text.
        EXPECT_EQ(event.type, kGrKeyPress);
        EXPECT_EQ(event.keysym, c.keysym);
        EXPECT_EQ(typed(event), c.text);
        EXPECT_EQ(event.state, c.state);
        EXPECT_EQ(event.repeat, 0u);
        const GrEvent release = key(c.code | kRelease);
        EXPECT_EQ(release.type, kGrKeyRelease);
        // The modifiers are still held, so the release finds the same key symbol as the press.
        EXPECT_EQ(release.keysym, c.keysym);
    }
}

TEST_F(Keyboard, AHeldKeyRepeatsWithTheFlag) {
    std::vector<uint32_t> repeats;
    // Three presses without a release are what the console sends for a held key: the first has
    // flag 0, the others 1. The release has flag 0 and ends the series, so the next press starts
    // at 0 again.
    for (int i = 0; i < 3; ++i) {
        repeats.push_back(key(kA).repeat);
    }
    repeats.push_back(key(kA | kRelease).repeat);
    repeats.push_back(key(kA).repeat);
    EXPECT_EQ(repeats, (std::vector<uint32_t>{0, 1, 1, 0, 0}));
}

// Key events carry the clock's milliseconds (0 made a press and the next look like a double
// click to the toolkit).
TEST_F(Keyboard, KeyEventsAreStampedFromTheClock) {
    Platform::ScopedManualClock clock(123456);
    EXPECT_EQ(key(kA).time, 123456u);
    // The stamp is taken when the byte is processed, so the release gets 123456 + 250 = 123706.
    clock.Advance(250);
    EXPECT_EQ(key(kA | kRelease).time, 123706u);
}

TEST_F(Keyboard, CapsLockDrivesItsLedAndAHeldKeyTogglesOnce) {
    (void)key(kCapsLock);
    // LED bits and state bits differ and have to be mapped: Caps Lock is LED 4 but state 0x2, Num
    // Lock LED 2 but state 0x20.
    EXPECT_EQ(console_.leds(), kGrLedCapsLock);
    (void)key(kCapsLock);  // auto-repeat
    (void)key(kCapsLock);
    EXPECT_EQ(console_.leds(), kGrLedCapsLock);
    EXPECT_NE(keyboard_.getState() & kGrStateCapsLock, 0u);
    (void)key(kCapsLock | kRelease);
    (void)tap(kCapsLock);
    // The release before this left the lock on; the tap is a new press and turns it off.
    EXPECT_EQ(console_.leds(), 0);
    EXPECT_EQ(keyboard_.getState() & kGrStateCapsLock, 0u);
    (void)tap(kNumLock);
    EXPECT_EQ(console_.leds(), kGrLedNumLock);
}

TEST_F(Keyboard, ResyncTakesTheLocksFromTheLeds) {
    (void)key(kShiftL);
    console_.setLeds(kGrLedNumLock | kGrLedScrollLock);
    keyboard_.resync();
    // Resync replaces the whole state instead of adding to it: the held Shift is gone, and 0x20 |
    // 0x40 from the LEDs remains.
    EXPECT_EQ(keyboard_.getState(), kGrStateNumLock | kGrStateScrollLock);
    // The LEDs are also written back, here with the value just read, 2 | 1 = 3.
    EXPECT_EQ(console_.ledWrites().back(), kGrLedNumLock | kGrLedScrollLock);
}

TEST_F(Keyboard, ControlAltFunctionKeysSwitchConsoles) {
    ::testing::internal::CaptureStdout();
    (void)key(kControlL);
    (void)key(kAltL);
    (void)tap(kF2);
    (void)key(kShiftL);
    (void)tap(kF2);
    (void)tap(kF1);
    (void)key(kShiftL | kRelease);
    (void)key(kAltL | kRelease);
    (void)tap(kF1);  // Control alone switches nothing
    // The bell sounds before each switch.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "\a\a\a");
    // The function key's number is the console's, and Shift adds 10: F2 gives 2, Shift F2 gives 12
    // and Shift F1 gives 11. The last F1, pressed after Alt was released, adds neither an entry
    // nor a bell.
    EXPECT_EQ(console_.activations(), (std::vector<int>{2, 12, 11}));
}

TEST_F(Keyboard, KeysymForCharacterSearchesTheLayouts) {
    EXPECT_EQ(keyboard_.keysymForChar('a'), 'a');
    EXPECT_EQ(keyboard_.keysymForChar('A'), 'a');
    EXPECT_EQ(keyboard_.keysymForChar('!'), '1');
    // The bracket key has the key symbol '{' whether or not Shift is held, so the '[' it types
    // unshifted leads to '{'.
    EXPECT_EQ(keyboard_.keysymForChar('['), '{');
    EXPECT_EQ(keyboard_.keysymForChar('7'), '7');
    // No key of this layout types 0xE9. The 0 below is refused before the search, since it would
    // otherwise match the places of entries that hold no character.
    EXPECT_EQ(keyboard_.keysymForChar(0xE9), 0u);
    EXPECT_EQ(keyboard_.keysymForChar(0), 0u);
}

TEST_F(Keyboard, BytesFromTheTtyBecomeEventsAndAHangupEndsTheReader) {
    // These bytes take the whole way through the tty, the reader thread and the key ring, where
    // the other tests of this fixture call processScanCode directly.
    ASSERT_TRUE(console_.Type({kShiftL, kA, kA | kRelease, kShiftL | kRelease}));
    std::vector<GrEvent> events;
    // The reader fills the ring at its own pace, so events gather over several polls until all
    // four are there.
    ASSERT_TRUE(gr_testing::Eventually([&] {
        GrEvent event;
        while (keyboard_.hasInput() && keyboard_.readEvent(event)) {
            events.push_back(event);
        }
        return events.size() == 4;
    }));
    EXPECT_EQ(events[1].keysym, 'a');
    EXPECT_EQ(typed(events[1]), u"A");
    EXPECT_EQ(events[2].type, kGrKeyRelease);
    EXPECT_EQ(keyboard_.getState(), 0u);
    // A hung-up tty answers every read at once: the reader ends instead of spinning.
    console_.Hangup();
    EXPECT_TRUE(gr_testing::Eventually([&] { return !keyboard_.reading(); }));
}

TEST(GrKeyRing, HoldsAtMost127BytesAndZeroIsNoKey) {
    GrKeyRing ring;
    EXPECT_FALSE(ring.notEmpty());
    for (int i = 0; i < 127; ++i) {
        // The values run from 1 to 127, leaving out 0, for which take would answer false.
        ASSERT_TRUE(ring.put(static_cast<uint8_t>(i + 1)));
    }
    ::testing::internal::CaptureStdout();
    // The 128th byte finds no room, since one of the 128 places stays free.
    EXPECT_FALSE(ring.put(200));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "\a");
    uint8_t byte = 0;
    for (int i = 0; i < 127; ++i) {
        ASSERT_TRUE(ring.take(byte));
        // The bytes come out in the order they went in, and the refused 200 is not among them.
        ASSERT_EQ(byte, i + 1);
    }
    EXPECT_FALSE(ring.take(byte));
    ASSERT_TRUE(ring.put(0));
    EXPECT_TRUE(ring.notEmpty());
    EXPECT_FALSE(ring.take(byte));
    // The 0 was taken out although take answered false, so nothing waits now.
    EXPECT_FALSE(ring.notEmpty());
}

// Layout switching: two layouts, and a hook that records the changes.
class TwoLayoutKeyboard : public Keyboard {
protected:
    std::string layouts() override { return TwoLayouts(u"DE"); }
    void SetUp() override {
        Keyboard::SetUp();
        // The list outlives each test, so it is emptied before the hook starts to fill it.
        changes().clear();
        GrSetEventHook([](const GrEvent& event) {
            if (event.type == kGrLayoutChanged) {
                changes().push_back(event.layoutName);
            }
        });
    }
    void TearDown() override {
        // The hook goes before the keyboard closes, so no event of the closing reaches the list.
        GrSetEventHook(nullptr);
        Keyboard::TearDown();
    }
    // Static because the hook's lambda captures nothing and has to reach the list without the
    // fixture object.
    static std::vector<std::u16string>& changes() {
        static std::vector<std::u16string> list;
        return list;
    }
};

TEST_F(TwoLayoutKeyboard, ShiftAndControlAloneSwitchTheLayout) {
    EXPECT_EQ(keyboard_.layoutCount(), 2);
    EXPECT_EQ(std::u16string(keyboard_.currentLayout()->layoutName()), u"EN");
    // Shift, Control, releases in either order.
    (void)key(kShiftL);
    (void)key(kControlL);
    (void)key(kShiftL | kRelease);
    (void)key(kControlL | kRelease);
    // One chord gives one change, although two keys are released.
    EXPECT_EQ(changes(), (std::vector<std::u16string>{u"DE"}));
    (void)key(kControlL);
    (void)key(kShiftR);
    (void)key(kShiftR | kRelease);
    (void)key(kControlL | kRelease);
    // With two layouts the second chord leads back to "EN". The right Shift serves as well as the
    // left, and Control may go down first.
    EXPECT_EQ(changes(), (std::vector<std::u16string>{u"DE", u"EN"}));
    // A key in between stops it.
    (void)key(kShiftL);
    (void)key(kControlL);
    (void)tap(kA);
    (void)key(kControlL | kRelease);
    (void)key(kShiftL | kRelease);
    EXPECT_EQ(changes().size(), 2u);
    EXPECT_EQ(std::u16string(keyboard_.currentLayout()->layoutName()), u"EN");
}

TEST_F(TwoLayoutKeyboard, WithoutHookTheLayoutStillSwitches) {
    GrSetEventHook(nullptr);
    (void)key(kShiftL);
    (void)key(kControlL);
    (void)key(kControlL | kRelease);
    // Control's release is enough: Shift is still down when the layout changes. The hook merely
    // hears of the change and has no part in it.
    EXPECT_EQ(std::u16string(keyboard_.currentLayout()->layoutName()), u"DE");
}

// Dead keys, with the compositions of the X Compose file.
class DeadKeyKeyboard : public Keyboard {
protected:
    std::string layouts() override { return DeadKeyLayouts(); }
};

TEST_F(DeadKeyKeyboard, DeadKeysComposeWithTheNextCharacter) {
    const GrEvent dead = tap(kApostrophe);
    // The dead key's press counts one character, a zero, so the count alone does not tell whether
    // text was typed.
    EXPECT_EQ(dead.characterCount, 1u);
    EXPECT_EQ(dead.first, u'\0');
    EXPECT_EQ(dead.keysym, '\'');
    // The waiting apostrophe and the e become a single character, U+00E9.
    EXPECT_EQ(typed(tap(kE)), u"\u00e9");
    // Space gives the dead character itself.
    (void)tap(kApostrophe);
    EXPECT_EQ(typed(tap(kSpace)), u"'");
    // A character without a pair gives both.
    (void)key(kShiftL);
    (void)tap(kApostrophe);  // the double quote: dead diaeresis
    (void)key(kShiftL | kRelease);
    // Both characters travel in one event, as its first and second.
    EXPECT_EQ(typed(tap(kQ)), u"\"q");
    (void)key(kShiftL);
    (void)tap(kBracketLeft + 0);  // "{" is no dead key
    (void)key(kShiftL | kRelease);
    // Neither the pair that failed nor the "{" leaves anything waiting, so a types itself.
    EXPECT_EQ(typed(tap(kA)), u"a");
}

// The refused files: whatever reaches beyond the file, or no layout at all.
TEST(GrSmartKeyboardParse, RefusesFilesWhoseBlocksOrTablesLeaveThem) {
    using namespace kbd_format;
    const std::string built = BuiltLayouts();
    const std::string dead = DeadKeyLayouts();
    // One block and no tables make 4 + 1816 = 1820 bytes. The case cut to 1819 and the one that
    // claims two layouts rest on this size.
    ASSERT_EQ(built.size(), kMinimumFileSize);
    ASSERT_GT(dead.size(), kMinimumFileSize + kDeadTableHeaderSize);
    // The two fields close the block: the count is at 4 + 16 + 128 × 14 = 1812 and the first
    // table's offset at 1816.
    const size_t countAt = kHeaderSize + offsetof(LayoutBlock, deadTableCount);
    const size_t firstAt = kHeaderSize + offsetof(LayoutBlock, firstDeadTable);
    // Takes the file by value, so each case changes a copy of its own.
    const auto put32 = [](std::string file, size_t at, uint32_t value) {
        PutLe32(reinterpret_cast<uint8_t*>(file.data()) + at, value);
        return file;
    };
    // The table begins with its size, so a patch at this offset changes the size and one 8 bytes
    // further the number of pairs.
    const uint32_t firstTable = GetLe32(reinterpret_cast<const uint8_t*>(dead.data()) + firstAt);
    // Most cases sit on a boundary: dead.size() - 11 leaves 11 bytes for a 12-byte table header, a
    // size of 12 leaves no room for pairs, and 128 tables is one above kMaxDeadTables. The pair
    // count 0xFFFFFFFF tests overflow: 12 + 4 × 0xFFFFFFFF is 8 in 32 bits, which would pass as a
    // small table.
    const struct {
        const char* name;
        std::string file;
        bool accepted;
    } cases[] = {
        {"the built file", built, true},
        {"with dead keys", dead, true},
        {"one byte short", built.substr(0, kMinimumFileSize - 1), false},
        {"no layout", put32(built, 0, 0), false},
        {"two layouts, one block", put32(built, 0, 2), false},
        {"table offset beyond the file", put32(dead, firstAt, static_cast<uint32_t>(dead.size())),
         false},
        {"table header cut", put32(dead, firstAt, static_cast<uint32_t>(dead.size() - 11)), false},
        {"table size below its pairs", put32(dead, firstTable, 12), false},
        {"table size beyond the file", put32(dead, firstTable, 0x7FFFFFFF), false},
        {"pair count beyond the table", put32(dead, firstTable + 8, 0xFFFFFFFF), false},
        {"one table too many", put32(dead, countAt, 6), false},
        {"128 tables", put32(dead, countAt, 128), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GrLinuxKeyboard keyboard;
        EXPECT_EQ(
            keyboard.parseLayouts(reinterpret_cast<const uint8_t*>(c.file.data()), c.file.size()),
            c.accepted);
        // A refused file leaves the list empty, not partly filled.
        EXPECT_EQ(keyboard.layoutCount(), c.accepted ? 1 : 0);
    }
}

// The console switch through SIGUSR2 and the program's keyboard on an open display.
TEST(GrOpenKeyboard, KeysAndConsoleSwitchesReachTheWait) {
    gr_testing::OpenDisplay display(Platform::FramebufferMode::Standard(16, 40, 20));
    ASSERT_TRUE(display.opened);
    GrEvent event;
    const GrTimeout now{0, 0};
    // Drains what opening the display left in the queue, so that the next event is the typed key.
    while (GrWaitEvent(event, &now)) {
    }
    ASSERT_TRUE(display.console.Type({kA, kA | kRelease}));
    const GrTimeout second{1, 0};
    // The bytes pass through the reader thread first, so this wait gets a second where a poll
    // could come too early.
    ASSERT_TRUE(GrWaitEvent(event, &second));
    EXPECT_EQ(event.type, kGrKeyPress);
    EXPECT_EQ(event.first, u'a');
    ASSERT_TRUE(GrWaitEvent(event, &second));
    EXPECT_EQ(event.type, kGrKeyRelease);

    // The handler has run by the time raise returns, so the request is already waiting and a wait
    // of no length can answer it.
    std::raise(SIGUSR2);
    // Answering the release request is not an event: the wait returns false, but the display is
    // inactive afterwards.
    EXPECT_FALSE(GrWaitEvent(event, &now));
    EXPECT_FALSE(GrDisplayActive());
    // Changed while the console is away; the Caps Lock state checked at the end shows that coming
    // back re-reads the LEDs.
    display.console.setLeds(kGrLedCapsLock);
    std::raise(SIGUSR2);
    // The repaint of the screen; waited for rather than polled, so that a slow machine does not
    // fail the test.
    EXPECT_TRUE(GrWaitEvent(event, &second));
    EXPECT_EQ(event.type, kGrExpose);
    EXPECT_TRUE(GrDisplayActive());
    // Each signal got one answer, first the release and then the acknowledgement of the return.
    EXPECT_EQ(display.console.switchAnswers(), (std::vector<int>{1, VT_ACKACQ}));
    EXPECT_EQ(GrProgramKeyboard()->getState(), kGrStateCapsLock);
}

}  // namespace CORVALEN_UNIT
}  // namespace
