#include "fdisk/ver2/content_service.h"

#include "fdisk/ver2/error.h"

namespace Fdisk {

namespace {

constexpr uint64_t kTagNoParameterEntry = 0x2C91E4B7D0A30001ull;
constexpr uint64_t kTagNoFormatEntry = 0x2C91E4B7D0A30002ull;

}  // namespace

Common::Error RunParameterEntry(uint32_t flags, PartitionParameters& record) {
    const ContentService service = Platform::SlotOf<ContentService>().Get();
    if (!service.parameters)
        return Error(kTagNoParameterEntry, Codes::kNotImplemented);
    return service.parameters(flags, record);
}

Common::Error RunFormatEntry(PartitionParameters& record, const FsOptions& options) {
    const ContentService service = Platform::SlotOf<ContentService>().Get();
    if (!service.format)
        return Error(kTagNoFormatEntry, Codes::kNotImplemented);
    return service.format(record, options);
}

}  // namespace Fdisk
