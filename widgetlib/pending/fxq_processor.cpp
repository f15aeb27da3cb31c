/*
 * Routes a range of message ids to operation objects held in a map by id. The range handlers
 * unpack the id from the selector and call the virtual onUpdate or onCommand, where a non-zero
 * answer from the target ends the dispatch before the map is consulted. Operations enter the map
 * from their own constructor and are deleted with the processor.
 */
#include "widgetlib/pending/fxq_processor.h"

#include "toolkit/app/fx_window.h"
#include "toolkit/core/fx_selector.h"

namespace {

const FXMapEntry FXQProcessorMap[] = {
    FXMAPFUNCS(SEL_UPDATE, FXQProcessor::ID_FIRST, FXQProcessor::ID_LAST, FXQProcessor::onUpdRange),
    FXMAPFUNCS(SEL_COMMAND, FXQProcessor::ID_FIRST, FXQProcessor::ID_LAST,
               FXQProcessor::onCmdRange),
};

// Carries the id in the pointer value itself, so the receiver must cast it back and never
// dereference it.
void* Word(uint32_t value) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(value));
}

}  // namespace

FXIMPLEMENT(FXQProcessor, FXId, FXQProcessorMap, ARRAYNUMBER(FXQProcessorMap))

FXQProcessorOperation::FXQProcessorOperation(uint32_t id, FXQProcessor* processor)
    : id_(id), processor_(processor) {
    // With a null processor the operation stays unregistered, and its creator has to delete it.
    if (processor_ != nullptr) {
        processor_->registerOperation(id, this);
    }
}

FXQProcessor::FXQProcessor(FXApp* app, FXObject* target, uint16_t message)
    : FXId(app), target_(target), message_(message) {}

FXQProcessor::~FXQProcessor() {
    // Deleting an operation must not find the map half gone.
    std::map<uint32_t, FXQProcessorOperation*> operations;
    operations.swap(operations_);
    for (auto& [id, operation] : operations) {
        delete operation;
    }
}

void FXQProcessor::registerOperation(uint32_t id, FXQProcessorOperation* operation) {
    // The destructor deletes whatever the map still holds, so an operation must come from new and
    // must not be deleted elsewhere while registered.
    operations_[id] = operation;
}

FXQProcessorOperation* FXQProcessor::getOperation(uint32_t id) const {
    const auto found = operations_.find(id);
    return found != operations_.end() ? found->second : nullptr;
}

bool FXQProcessor::hasOperation(uint32_t id) const {
    return operations_.count(id) != 0;
}

void FXQProcessor::enableWindow(FXObject* window, bool enabled) {
    if (window != nullptr) {
        (void)window->handle(nullptr, FXSEL(SEL_COMMAND, enabled ? ID_ENABLE : ID_DISABLE),
                             nullptr);
    }
}

long FXQProcessor::onUpdate(uint32_t id, FXObject* sender, void* data) {
    if (target_ != nullptr && target_->handle(this, FXSEL(SEL_UPDATE, message_), Word(id)) != 0) {
        return 1;
    }
    if (FXQProcessorOperation* operation = getOperation(id)) {
        return operation->update(sender, data);
    }
    // Nothing here enables the sender again; an operation registered later must do that in its own
    // update.
    enableWindow(sender, false);
    return 1;
}

long FXQProcessor::onCommand(uint32_t id, void* data) {
    if (target_ != nullptr && target_->handle(this, FXSEL(SEL_COMMAND, message_), Word(id)) != 0) {
        return 1;
    }
    if (FXQProcessorOperation* operation = getOperation(id)) {
        return execute(operation, data);
    }
    return 0;
}

long FXQProcessor::execute(FXQProcessorOperation* operation, void* data) {
    return operation->execute(data);
}

int32_t FXQProcessor::onUpdRange(FXObject* sender, FXSelector selector, void* argument) {
    return onUpdate(FXSELID(selector), sender, argument) != 0 ? 1 : 0;
}

// Flattens the result to 0 or 1: an operation returning 7 yields 7 from onCommand but 1 here.
int32_t FXQProcessor::onCmdRange(FXObject*, FXSelector selector, void* argument) {
    return onCommand(FXSELID(selector), argument) != 0 ? 1 : 0;
}
