/*
 * Routes the layer's file-system support question through a lazily made manager to the processor
 * and on to its application, and brackets a run with notifications held.
 */
#include "app/commit/fxq_da_processor.h"

#include "app/fxq_da_app.h"
#include "disk_admin/api/da_commands.h"
#include "disk_admin/types/da_ids.h"
#include "processor/diskadm/parameter_controls.h"
#include "toolkit/app/fx_app_core.h"

DaFsManager::DaFsManager(FXQDaProcessor* processor) : processor_(processor) {}

bool DaFsManager::IsAvailable(uint32_t code) {
    // Either link may be null; the answer is then false for every code, 7 included.
    FXQDaApp* application = processor_ != nullptr ? processor_->getApplication() : nullptr;
    return application != nullptr && application->isFileSystemSupported(code);
}

FXQDaProcessor::NotificationHold::NotificationHold() {
    (void)da_set_value(da::DA_NOTIFY_HOLD, 1);
}

// Also runs when the operation throws, so the hold does not outlast it.
FXQDaProcessor::NotificationHold::~NotificationHold() {
    (void)da_set_value(da::DA_NOTIFY_HOLD, 0);
}

FXQDaProcessor::FXQDaProcessor(FXQDaBrowser* browser, FXQDaApp* application)
    : browser_(browser), application_(application) {}

FXQDaProcessor::~FXQDaProcessor() = default;

DaProcessor::FsManager* FXQDaProcessor::getFsManager() {
    if (!fsManager_) {
        // Virtual, so it is called here rather than in the constructor, where a derived override
        // would not be reached.
        DaProcessor::FsManager* made = createFsManager();
        // Takes ownership: an override must return a heap object that nothing else deletes.
        fsManager_.reset(made != nullptr ? made : new DaFsManager(this));
    }
    return fsManager_.get();
}

FXWindow* FXQDaProcessor::getOwnerWindow() {
    return application_ != nullptr ? application_->core()->getActiveWindow() : nullptr;
}

DaProcessor::FsManager* FXQDaProcessor::createFsManager() {
    return nullptr;
}

uint64_t labelToLayer(const FXString& label) {
    return DaProcessor::WriteVolumeLabel(label.data(), label.length());
}
