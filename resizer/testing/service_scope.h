// Test support of the tests that run the numeric-id interface over the resizer: the content
// service, the registered processors and the file-system codes as they were before the test come
// back when it ends, after the layer has shut down.
#pragma once

#include <cstdint>

#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/fs/fs_codes.h"
#include "fdisk/ver2/content_service.h"
#include "platform/hook_slot.h"
#include "resizer/fs_types.h"
#include "resizer/registry.h"

namespace resizer::Testing {

class ServiceScope {
public:
    ServiceScope() : previousService_(Platform::SlotOf<Fdisk::ContentService>().Get()) {
        for (int32_t code = 0; code < kFsTypeCount; ++code)
            previousProcessors_[code] = RegisterProcessor(code, nullptr);
        codesWere_ = da_fs_codes_enabled();
    }
    ~ServiceScope() {
        da_shutdown();
        set_da_fs_codes_enabled(codesWere_);
        for (int32_t code = 0; code < kFsTypeCount; ++code)
            (void)RegisterProcessor(code, previousProcessors_[code]);
        Fdisk::SetContentService(previousService_);
    }
    ServiceScope(const ServiceScope&) = delete;
    ServiceScope& operator=(const ServiceScope&) = delete;

private:
    Fdisk::ContentService previousService_;
    ProcessorFactory previousProcessors_[kFsTypeCount] = {};
    bool codesWere_ = false;
};

}  // namespace resizer::Testing
