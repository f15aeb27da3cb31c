// The question record of the operation layer and the requester that asks it: a message, its
// details, the buttons to offer (the option word) and a caption; the requester answers with the
// code of the chosen reply.
#pragma once

#include <cstdint>

#include "processor/string/string.h"

namespace DaProcessor {

struct Question {
    uint32_t reserved = 0;
    uint32_t code = 0;  // the error code the question is about
    Processor::String message;
    Processor::String details;
    uint32_t options = 0;
    Processor::String caption;
    Processor::String extra;
};

class Requester {
public:
    // The reply that means "stop".
    static constexpr uint32_t kReplyStop = 0x10000;

    virtual ~Requester() = default;
    // Shows the question and answers the code of the reply chosen.
    virtual uint32_t Ask(const Question& question) = 0;
};

}  // namespace DaProcessor
