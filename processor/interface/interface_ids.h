// The interface ids of the program. Every interface has exactly one id and one metaclass; the
// values are fixed and shared with everything that stores or compares them, so never change one.
// An interface added later takes a new constant of its own (and goes into kAllInterfaceIds).
#pragma once

#include <cstddef>
#include <cstdint>

namespace Processor {

using InterfaceId = uint32_t;

namespace InterfaceIds {

inline constexpr InterfaceId kInterface = 0x00000000;
inline constexpr InterfaceId kTextInterface = 0xada3da10;
inline constexpr InterfaceId kIfaceContainer = 0xa0122e10;
inline constexpr InterfaceId kBrowser = 0xa3580210;
inline constexpr InterfaceId kBrowserItem = 0x9e7b2e10;
inline constexpr InterfaceId kColorInterface = 0xa0e68610;
inline constexpr InterfaceId kIconInterface = 0x98d0ae10;
inline constexpr InterfaceId kCompare = 0xa4f68610;
inline constexpr InterfaceId kCompareTree = 0xa4f0da10;
inline constexpr InterfaceId kCommit = 0xacf68610;
inline constexpr InterfaceId kProgressCommit = 0xa0a78610;
inline constexpr InterfaceId kProgressHandler = 0x9cc50610;
inline constexpr InterfaceId kProgress = 0xa2584a10;
inline constexpr InterfaceId kSerializer = 0x9d03c610;
inline constexpr InterfaceId kMessenger = 0xa058be10;
inline constexpr InterfaceId kOperationContext = 0xb560b610;
inline constexpr InterfaceId kOperation = 0xad093610;
inline constexpr InterfaceId kBatchDummyInterface = 0xb6fb9a10;
inline constexpr InterfaceId kListenPool = 0x9b25ba10;
inline constexpr InterfaceId kListener = 0xad15ba10;
inline constexpr InterfaceId kVerbProcessor = 0xa50a0610;
inline constexpr InterfaceId kMember = 0xa0f3bde6;
inline constexpr InterfaceId kMemberList = 0x9cf3bde6;
inline constexpr InterfaceId kMemberListInfo = 0x88b73de6;
inline constexpr InterfaceId kMethod = 0x8d63bde6;
inline constexpr InterfaceId kMethodInfo = 0x966b3de6;
inline constexpr InterfaceId kParameter = 0x9f01c9e6;
inline constexpr InterfaceId kParameterInfo = 0x96f849e6;
inline constexpr InterfaceId kParametrizedMember = 0x80f1c9e6;
inline constexpr InterfaceId kReadableValue = 0x9b0849e6;
inline constexpr InterfaceId kIfaceSubFactory = 0xa2320c89;
inline constexpr InterfaceId kRebootHandler = 0xa0a680f2;

}  // namespace InterfaceIds
}  // namespace Processor

namespace DaProcessor::InterfaceIds {

using Processor::InterfaceId;

inline constexpr InterfaceId kArchive = 0xa8a0c064;
inline constexpr InterfaceId kBrowserItem = 0x9f658064;
inline constexpr InterfaceId kCallback = 0x92070464;
inline constexpr InterfaceId kCallbackHandler = 0xa0a00464;
inline constexpr InterfaceId kCommit = 0xacf68464;
inline constexpr InterfaceId kComputer = 0xa1278464;
inline constexpr InterfaceId kCreate = 0xac780464;
inline constexpr InterfaceId kDaNativeBatch = 0x941b0064;
inline constexpr InterfaceId kDisk = 0x93159864;
inline constexpr InterfaceId kDiskSpace = 0xa3289864;
inline constexpr InterfaceId kFreeSpace = 0xa3289064;
inline constexpr InterfaceId kHolder = 0xa0672864;
inline constexpr InterfaceId kMBR = 0xa1003c64;
inline constexpr InterfaceId kOperation = 0xad093464;
inline constexpr InterfaceId kPartition = 0x99684864;
inline constexpr InterfaceId kTable = 0x9c01d864;
inline constexpr InterfaceId kUnknownDiskSpace = 0xa2665c64;

}  // namespace DaProcessor::InterfaceIds

namespace Processor::InterfaceIds {

// Every id above, for the uniqueness check below and for tests.
inline constexpr InterfaceId kAllInterfaceIds[] = {
    kInterface,
    kTextInterface,
    kIfaceContainer,
    kBrowser,
    kBrowserItem,
    kColorInterface,
    kIconInterface,
    kCompare,
    kCompareTree,
    kCommit,
    kProgressCommit,
    kProgressHandler,
    kProgress,
    kSerializer,
    kMessenger,
    kOperationContext,
    kOperation,
    kBatchDummyInterface,
    kListenPool,
    kListener,
    kVerbProcessor,
    kMember,
    kMemberList,
    kMemberListInfo,
    kMethod,
    kMethodInfo,
    kParameter,
    kParameterInfo,
    kParametrizedMember,
    kReadableValue,
    kIfaceSubFactory,
    kRebootHandler,
    DaProcessor::InterfaceIds::kArchive,
    DaProcessor::InterfaceIds::kBrowserItem,
    DaProcessor::InterfaceIds::kCallback,
    DaProcessor::InterfaceIds::kCallbackHandler,
    DaProcessor::InterfaceIds::kCommit,
    DaProcessor::InterfaceIds::kComputer,
    DaProcessor::InterfaceIds::kCreate,
    DaProcessor::InterfaceIds::kDaNativeBatch,
    DaProcessor::InterfaceIds::kDisk,
    DaProcessor::InterfaceIds::kDiskSpace,
    DaProcessor::InterfaceIds::kFreeSpace,
    DaProcessor::InterfaceIds::kHolder,
    DaProcessor::InterfaceIds::kMBR,
    DaProcessor::InterfaceIds::kOperation,
    DaProcessor::InterfaceIds::kPartition,
    DaProcessor::InterfaceIds::kTable,
    DaProcessor::InterfaceIds::kUnknownDiskSpace,
};

constexpr bool AllInterfaceIdsDistinct() {
    constexpr size_t n = sizeof(kAllInterfaceIds) / sizeof(kAllInterfaceIds[0]);
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = i + 1; j < n; ++j) {
            if (kAllInterfaceIds[i] == kAllInterfaceIds[j]) {
                return false;
            }
        }
    }
    return true;
}
static_assert(AllInterfaceIdsDistinct(), "two interfaces share an id");

}  // namespace Processor::InterfaceIds
