// FXQProcessor: a small dispatcher object that maps the message ids 61 to 1061 to operation
// objects. A button or menu entry with such an id, whose target is the processor, is enabled
// and executed through the operation registered under its id; the processor's own target is
// asked first (SEL_UPDATE or SEL_COMMAND with the processor's message and the id as data).
#pragma once

#include <cstdint>
#include <map>

#include "toolkit/app/fx_id.h"

class FXQProcessor;
class FXWindow;

class FXQProcessorOperation {
public:
    // Registers itself with the processor under the id; an earlier operation under the same id
    // is replaced without being deleted (its owner keeps it).
    FXQProcessorOperation(uint32_t id, FXQProcessor* processor);
    virtual ~FXQProcessorOperation() = default;
    FXQProcessorOperation(const FXQProcessorOperation&) = delete;
    FXQProcessorOperation& operator=(const FXQProcessorOperation&) = delete;

    virtual long execute(void* data) = 0;
    virtual long update(FXObject* sender, void* data) = 0;

    uint32_t getId() const { return id_; }
    FXQProcessor* getProcessor() const { return processor_; }

protected:
    uint32_t id_;
    FXQProcessor* processor_;
};

class FXQProcessor : public FXId {
    FXDECLARE(FXQProcessor)
public:
    static constexpr uint32_t ID_FIRST = 61;
    static constexpr uint32_t ID_LAST = 1061;

    FXQProcessor(FXApp* app, FXObject* target, uint16_t message);
    // Deletes every registered operation.
    ~FXQProcessor() override;
    FXQProcessor(const FXQProcessor&) = delete;
    FXQProcessor& operator=(const FXQProcessor&) = delete;

    virtual long onUpdate(uint32_t id, FXObject* sender, void* data);
    virtual long onCommand(uint32_t id, void* data);
    virtual long execute(FXQProcessorOperation* operation, void* data);
    [[nodiscard]] virtual bool hasOperation(uint32_t id) const;

    // Sends the window the enable (id 8) or the disable (id 7) command.
    static void enableWindow(FXObject* window, bool enabled);

    FXObject* getTarget() const { return target_; }
    void setTarget(FXObject* target) { target_ = target; }
    uint16_t getMessage() const { return message_; }
    // The operation under the id, or null.
    FXQProcessorOperation* getOperation(uint32_t id) const;

    int32_t onUpdRange(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdRange(FXObject* sender, FXSelector selector, void* argument);

protected:
    FXQProcessor() = default;

private:
    friend class FXQProcessorOperation;
    void registerOperation(uint32_t id, FXQProcessorOperation* operation);

    FXObject* target_ = nullptr;
    uint16_t message_ = 0;
    std::map<uint32_t, FXQProcessorOperation*> operations_;
};
