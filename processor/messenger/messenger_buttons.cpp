#include "processor/messenger/messenger_buttons.h"

#include <unicode/uchar.h>

#include "processor/messenger/messenger_flags.h"
#include "processor/trace/catalog_messages.h"

namespace Processor {
namespace {

using namespace MessageFlags;

// Order in which the default-button index counts the offered buttons.
constexpr uint32_t kDefaultOrder[] = {kOk,      kYes,       kQuit,   kReboot, kRetry,
                                      kIgnore,  kIgnoreAll, kNo,     kCancel, kCustom1,
                                      kCustom2, kCustom3,   kCustom4};

// The bits button_list walks: every button and the two default-index bits.
constexpr uint32_t kFirstListBit = 0x20;
constexpr uint32_t kLastListBit = 0x200000;

}  // namespace

String button_label(uint32_t bit) {
    uint32_t message = 0;
    switch (bit) {
        case kOk:
            message = kMsgButtonOk;
            break;
        case kYes:
            message = kMsgButtonYes;
            break;
        case kNo:
            message = kMsgButtonNo;
            break;
        case kReboot:
            message = kMsgButtonReboot;
            break;
        case kRetry:
            message = kMsgButtonRetry;
            break;
        case kIgnore:
            message = kMsgButtonIgnore;
            break;
        case kIgnoreAll:
            message = kMsgButtonIgnoreAll;
            break;
        case kQuit:
            message = kMsgButtonQuit;
            break;
        case kCancel:
            message = kMsgButtonCancel;
            break;
        default:
            return String();
    }
    return String(catalog_message(message));
}

char16_t accelerator_of(const icu::UnicodeString& label) {
    const int32_t at = label.indexOf(char16_t(u'&'));
    if (at < 0 || at + 1 >= label.length()) {
        return 0;
    }
    return label.charAt(at + 1);
}

uint32_t default_button(uint32_t flags) {
    uint32_t index = (flags >> kDefaultIndexShift) & 3;
    for (const uint32_t bit : kDefaultOrder) {
        if ((flags & bit) == 0) {
            continue;
        }
        if (index == 0) {
            return bit;
        }
        --index;
    }
    return 0;
}

String button_list(uint32_t flags, int mode) {
    const uint32_t defaultBit = default_button(flags);
    icu::UnicodeString list;
    for (uint32_t bit = kFirstListBit; bit != 0 && bit <= kLastListBit; bit <<= 1) {
        if ((flags & bit) == 0) {
            continue;
        }
        list.append(button_label(bit));
        if ((mode & kButtonListDefault) != 0 && bit == defaultBit) {
            list.append(char16_t(u'('));
            if ((mode & kButtonListAccelerators) != 0) {
                list.append(char16_t(u'&'));
            }
            list.append(icu::UnicodeString(catalog_message(kMsgEnterKey)));
            list.append(char16_t(u')'));
        }
        list.append(char16_t(u'/'));
    }
    if ((mode & kButtonListAccelerators) != 0) {
        if ((mode & kButtonListMarkKeys) != 0) {
            list.toLower();
        }
        icu::UnicodeString resolved;
        for (int32_t i = 0; i < list.length(); ++i) {
            const char16_t c = list.charAt(i);
            if (c != u'&') {
                resolved.append(c);
                continue;
            }
            if ((mode & kButtonListMarkKeys) != 0 && i + 1 < list.length()) {
                resolved.append(char16_t(u_toupper(list.charAt(i + 1))));
                ++i;
            }
        }
        list = resolved;
    }
    if (list.endsWith(icu::UnicodeString(u"/"))) {
        list.truncate(list.length() - 1);
    }
    if (list.isEmpty()) {
        return String(u"None");
    }
    return String(list);
}

uint32_t button_for_key(const Messenger::Message& message, char16_t key) {
    if (key == 0) {
        return 0;
    }
    const UChar32 folded = u_foldCase(key, U_FOLD_CASE_DEFAULT);
    for (uint32_t bit = kOk; bit <= kCancel; bit <<= 1) {
        if ((message.flags & bit) == 0) {
            continue;
        }
        const char16_t accelerator = accelerator_of(button_label(bit));
        if (accelerator != 0 && u_foldCase(accelerator, U_FOLD_CASE_DEFAULT) == folded) {
            return bit;
        }
    }
    return 0;
}

void plain_text(icu::UnicodeString& text) {
    icu::UnicodeString out;
    int32_t lineStart = 0;
    int32_t tagStart = -1;
    for (int32_t i = 0; i < text.length(); ++i) {
        const char16_t c = text.charAt(i);
        if (c == u'<') {
            tagStart = out.length();
            out.append(c);
        } else if (c == u'>' && tagStart >= 0) {
            const icu::UnicodeString name(out, tagStart + 1);
            out.truncate(tagStart);
            if (name == icu::UnicodeString(u"endl/")) {
                out.append(char16_t(u' '));
            }
            tagStart = -1;
            if (lineStart > out.length()) {
                lineStart = out.lastIndexOf(char16_t(u'\n')) + 1;
            }
        } else if (c == u'\t') {
            const bool nearStart = out.length() - lineStart < 8;
            out.append(c);
            if (nearStart) {
                out.append(c);
            }
        } else if (c == u'\n') {
            out.append(c);
            lineStart = out.length();
        } else {
            out.append(c);
        }
    }
    text = out;
}

}  // namespace Processor
