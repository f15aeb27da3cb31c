// The button vocabulary of messenger records and the texts with which shown messages and replies
// are written into the trace.
#pragma once

#include <cstdint>

#include "processor/messenger/messenger.h"
#include "processor/string/string.h"

namespace Processor {

// The catalog label of one button bit ("O&K", "&Yes", ...); empty for any other value.
[[nodiscard]] String button_label(uint32_t bit);

// The character after the first '&' of a label, or 0 when there is none.
[[nodiscard]] char16_t accelerator_of(const icu::UnicodeString& label);

// The button bit chosen as default by the index in bits 20 and 21 of the flags, counted among the
// offered buttons in the order OK, Yes, Quit, Reboot, Retry, Ignore, Ignore All, No, Cancel and the
// four unlabelled ones; 0 when fewer are offered.
[[nodiscard]] uint32_t default_button(uint32_t flags);

// Modes of button_list, combined as bits.
inline constexpr int kButtonListAccelerators = 1;  // resolve the '&' marks
inline constexpr int kButtonListMarkKeys = 2;      // ... as upper-case letters in a lower-case list
inline constexpr int kButtonListDefault = 4;       // add "(Enter)" after the default button

// The labels of the buttons set in the flags, separated by '/'; "None" when there is none.
[[nodiscard]] String button_list(uint32_t flags, int mode);

// The offered button whose accelerator is the typed character (ignoring case), or 0.
[[nodiscard]] uint32_t button_for_key(const Messenger::Message& message, char16_t key);

// Catalog message 1424 with the caption, a line feed and the text, then the button list.
[[nodiscard]] String message_log_text(const Messenger::Message& message);

// Removes the markup tags of a text in place ("<endl/>" becomes a space) and doubles the tabs
// met within the first eight columns of a line.
void plain_text(icu::UnicodeString& text);

}  // namespace Processor
