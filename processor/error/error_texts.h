// The texts a person reads for an error: its message and advice for the error dialog, and a
// ready-made question whether to go on after it.
#pragma once

#include <cstdint>

#include "common/error.h"
#include "processor/error/question.h"
#include "processor/string/string.h"

namespace Processor {

// The option word of the question asked on error (Quit and Ignore).
inline constexpr uint32_t kErrorQuestionOptions = 0x110401;

// The message of the error (errors that only wrap their cause give the cause's texts) and its
// "advice" field, when it has one (else `advice` is left as it is). Answers the code of the
// record the texts came from, or 0x10000 with the message "Internal error" for an empty error.
uint32_t GetErrorTexts(const Common::Error& error, String& message, String& advice);

// Asks whether to go on after the error: true unless the reply is to stop. Never throws: any
// failure, or no requester, answers false.
bool AskOnError(const Common::Error& error, DaProcessor::Requester* requester) noexcept;

}  // namespace Processor
