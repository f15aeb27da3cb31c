// The messenger's base operations: its interface query and the two trace operations that every
// implementation inherits.
#include "common/util/code_halves.h"
#include "processor/messenger/messenger.h"
#include "processor/messenger/messenger_buttons.h"
#include "processor/messenger/messenger_flags.h"
#include "processor/trace/catalog_messages.h"
#include "processor/trace/runtime_texts.h"
#include "processor/trace/trace.h"

namespace Processor {
namespace {

// Trace level of a shown message by its icon kind.
int LevelOfIcon(uint32_t flags) {
    switch (flags & MessageFlags::kIconMask) {
        case MessageFlags::kIconError:
            return 4;
        case MessageFlags::kIconInformation:
            return 2;
        case MessageFlags::kIconWarning:
        case MessageFlags::kIconQuestion:
            return 3;
        default:
            return 1;
    }
}

constexpr int kLogListMode = kButtonListAccelerators | kButtonListMarkKeys;

}  // namespace

Ref<> Messenger::QueryInterface(InterfaceId id) {
    if (id == kInterfaceId) {
        return Ref<Messenger>(this);
    }
    return Ref<>();
}

String message_log_text(const Messenger::Message& message) {
    String head(message.caption);
    head.append(char16_t(u'\n'));
    head.append(message.text);
    const Variant arguments[] = {Variant(head), Variant(button_list(message.flags, kLogListMode))};
    return TraceFormat(String(catalog_message(kMsgMessageLog)), arguments, 2);
}

void Messenger::LogMessage(const Message& message) {
    Trace(LevelOfIcon(message.flags), Common::high_word(message.code),
          Common::low_word(message.code), message_log_text(message));
}

void Messenger::LogReply(const Message& message, uint32_t answer) {
    const Variant arguments[] = {Variant(message_log_text(message)),
                                 Variant(button_list(answer, kLogListMode))};
    Trace(2, Common::high_word(message.code), Common::low_word(message.code),
          TraceFormat(String(catalog_message(kMsgReplyLog)), arguments, 2));
}

}  // namespace Processor
