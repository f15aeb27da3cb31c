/*
 * Passes calls from the file-system model to whatever entries the slot holds at that moment. The
 * slot is read anew on each call, so installing or removing a service affects the next call. A
 * missing entry becomes an error value; otherwise the entry's own result comes back unchanged.
 */
#include "fdisk/ver2/content_service.h"

#include "fdisk/ver2/error.h"

namespace Fdisk {

namespace {

// Every missing entry gives the same code, so only the tag tells which one was absent; keep the
// values distinct.
constexpr uint64_t kTagNoParameterEntry = 0x2C91E4B7D0A30001ull;
constexpr uint64_t kTagNoFormatEntry = 0x2C91E4B7D0A30002ull;
constexpr uint64_t kTagNoJobEntry = 0x2C91E4B7D0A30003ull;
constexpr uint64_t kTagNoDetectEntry = 0x2C91E4B7D0A30004ull;
constexpr uint64_t kTagNoRegistration = 0x2C91E4B7D0A30005ull;
constexpr uint64_t kTagNoMoreRegistration = 0x2C91E4B7D0A30006ull;
constexpr uint64_t kTagNoNoFsRegistration = 0x2C91E4B7D0A30007ull;

// Runs a registration step, or answers the missing entry's error.
Common::Error RunStep(const std::function<Common::Error()>& step, uint64_t tag) {
    // Calling an empty std::function would throw std::bad_function_call, while callers expect an
    // Error.
    if (!step)
        return Error(tag, Codes::kNotImplemented);
    return step();
}

}  // namespace

Common::Error RunParameterEntry(uint32_t flags, PartitionParameters& record) {
    // The local copy keeps the function object alive while it runs, even if the entry itself calls
    // SetContentService({}).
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

// Without an installed job, the changed byte keeps the caller's old value, so check the error
// before reading it.
Common::Error RunJobEntry(uint32_t flags, PartitionParameters* target, PartitionParameters* source,
                          PartitionParameters* second_source, const FsOptions& options,
                          uint8_t* changed) {
    const ContentService service = Platform::SlotOf<ContentService>().Get();
    if (!service.job)
        return Error(kTagNoJobEntry, Codes::kNotImplemented);
    return service.job(flags, target, source, second_source, options, changed);
}

// On kNotImplemented the record is untouched: its fsType is then no detection result.
Common::Error RunDetectEntry(PartitionParameters& record) {
    const ContentService service = Platform::SlotOf<ContentService>().Get();
    if (!service.detect)
        return Error(kTagNoDetectEntry, Codes::kNotImplemented);
    return service.detect(record);
}

Common::Error RunRegisterProcessors() {
    return RunStep(Platform::SlotOf<ContentService>().Get().register_processors,
                   kTagNoRegistration);
}

Common::Error RunRegisterMoreProcessors() {
    return RunStep(Platform::SlotOf<ContentService>().Get().register_more_processors,
                   kTagNoMoreRegistration);
}

// Each registration step is tested alone, so a service may supply some and lack others.
Common::Error RunRegisterNoFsProcessor() {
    return RunStep(Platform::SlotOf<ContentService>().Get().register_no_fs_processor,
                   kTagNoNoFsRegistration);
}

}  // namespace Fdisk
