// Catalog numbers of the messages that the trace, messenger and storage services show.
#pragma once

#include <cstdint>

#include "common/catalog/message_catalog.h"

namespace Processor {

inline constexpr uint32_t kMsgButtonCancel = 126;
inline constexpr uint32_t kMsgEnterKey = 147;
inline constexpr uint32_t kMsgButtonIgnore = 157;
inline constexpr uint32_t kMsgButtonIgnoreAll = 158;
inline constexpr uint32_t kMsgButtonNo = 163;
inline constexpr uint32_t kMsgButtonOk = 166;
inline constexpr uint32_t kMsgButtonQuit = 171;
inline constexpr uint32_t kMsgButtonReboot = 172;
inline constexpr uint32_t kMsgButtonRetry = 177;
inline constexpr uint32_t kMsgButtonYes = 193;
inline constexpr uint32_t kMsgCreateDirFailed = 645;  // "Failed to create directory "{0}" in ..."
inline constexpr uint32_t kMsgOutputDirFailed = 737;  // "Cannot open folder "{0}" for output"
inline constexpr uint32_t kMsgPairFailed = 745;       // "Failed to process pair {0}:{1}"
inline constexpr uint32_t kMsgMessageLog = 1424;      // "{0}: {1}"
inline constexpr uint32_t kMsgReplyLog = 1425;        // "{0}: User replied: {1}"
inline constexpr uint32_t kMsgProductFullName = 1829;
inline constexpr uint32_t kMsgProductShortName = 1830;

}  // namespace Processor
