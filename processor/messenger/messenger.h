// Processor::Messenger: how the lower layers talk to the user. They hand it a message record (a
// text with a caption, an icon kind and the buttons offered) and get back the button the user
// chose. The user interface implements the display; every implementation inherits the two
// operations that write shown messages and replies into the trace.
#pragma once

#include <cstdint>

#include "processor/interface/interface.h"
#include "processor/string/string.h"

namespace Processor {

class Messenger : public virtual Interface {
public:
    static constexpr InterfaceId kInterfaceId = InterfaceIds::kMessenger;

    // One showing of a message.
    struct Message {
        uint32_t id = 0;     // identifies this showing (to close it again)
        uint32_t code = 0;   // category in the upper 16 bits, code in the lower 16 bits
        String text;         // the message
        String secondText;   // further text the display may add to the message
        uint32_t flags = 0;  // icon kind, logging, buttons and default button (messenger_flags.h)
        String caption;      // the title
        String details;      // detail text the display may offer on request
    };

    Ref<> QueryInterface(InterfaceId id) override;

    // Shows the record and returns the button bit the user chose (0 when nothing was chosen).
    virtual int32_t ShowMessage(const Message& message) = 0;
    // Traces the caption, text and buttons at a level that follows the icon kind.
    virtual void LogMessage(const Message& message);
    // Traces the record together with the user's answer, at level 2.
    virtual void LogReply(const Message& message, uint32_t answer);
    // Closes the message shown under that id, or every open message; callable from any thread.
    virtual void CloseMessage(uint32_t id) = 0;
    virtual void CloseAllMessages() = 0;

protected:
    ~Messenger() override = default;
};

}  // namespace Processor
