// The object side of the disk administration layer's callback slots. While the layer runs
// pending operations it reports progress and asks questions through plain function slots
// (disk_admin/callbacks/da_callbacks.h). DaProcessor::CallbackHandler has one operation per kind
// of event; handlers register on a process-wide stack whose top (the one registered last)
// receives every event. The one DaProcessor::CallbackController binds fourteen of the layer's
// slots to dispatchers that hand each event to the top handler, and puts the slots it found back
// when it goes.
//
// Questions are answered with small codes: 1 fail, 2 skip, 3 skip all or ignore, 4 ignore all,
// 5 retry, 6 close the file system and retry (each question says which of them it takes).
#pragma once

#include <cstdint>

#include "common/error.h"
#include "processor/commit/reboot_handler.h"
#include "processor/gc/member_ref.h"
#include "processor/interface/interface.h"
#include "processor/interface/ref_object.h"

class holder;

namespace DaProcessor {

class CallbackHandler : public virtual Processor::RebootHandler {
public:
    static constexpr Processor::InterfaceId kInterfaceId = InterfaceIds::kCallbackHandler;

    Processor::Ref<> QueryInterface(Processor::InterfaceId id) override;

    virtual int32_t GetHostState() = 0;
    virtual int32_t GetHostMode() = 0;
    // A sector transfer failed after the layer fell back to single sectors. operation: 2 read,
    // 3 write, 5 verify, 6 synchronise. Answers 1 fail, 2 skip the sector, 3 skip every later
    // failing sector of the transfer, 5 retry; any other answer skips.
    virtual uint32_t AskDiskError(uint32_t diskId, uint32_t operation, uint64_t sector,
                                  uint32_t code) = 0;
    // A volume could not be taken. Answers 1 fail, 3 ignore, 4 ignore this and all further lock
    // failures of the run, 5 retry, 6 close the file system and retry.
    virtual uint32_t AskVolumeLock(uint32_t partition, uint32_t flags, const char16_t* text) = 0;
    virtual void OnVolumeProgress(uint32_t partition, uint32_t done, uint32_t total,
                                  uint8_t flag) = 0;
    virtual void OnDisksChanged() = 0;
    // The disk is in use. Answers 1 fail, 2 go on, 3 go on and ask no more; others ask again.
    virtual uint32_t AskDiskInUse(uint32_t disk, const char16_t* text) = 0;
    // A text the layer shows; setting *owned hands a std::malloc'ed text to the layer to free.
    virtual char16_t* GetProductName(uint8_t* owned) = 0;
    virtual void OnVolumeFlag(void* object, bool flag) = 0;
    virtual void OnAnalysisProgress(holder* partition, uint8_t flag, uint32_t done,
                                    uint32_t total) = 0;
    // kind: the layer's kind of the operation that starts; 326 the final synchronisation.
    virtual void OnOperationStarted(uint32_t kind) = 0;
    // reportedOnly is false when the error ended the operation.
    virtual void OnOperationError(holder* origin, uint32_t partition, uint32_t kind,
                                  const Common::Error& error, bool reportedOnly) = 0;
    virtual void OnStepProgress(uint32_t done, uint32_t total) = 0;
    // The user-operation hooks: handle is the layer's handle of the operation, *key the user
    // operation's key; PrepareUserOperation writes the work estimate to *weight.
    virtual bool CheckUserOperation(void* handle, uint32_t value, uint32_t* key) = 0;
    virtual void ReleaseUserOperation(void* handle) = 0;
    virtual void PrepareUserOperation(void* handle, uint32_t* oldValue, uint32_t* newValue,
                                      uint32_t* key, uint32_t* weight) = 0;

protected:
    ~CallbackHandler() override = default;
};

class Callback : public virtual CallbackHandler {
public:
    static constexpr Processor::InterfaceId kInterfaceId = InterfaceIds::kCallback;

    Processor::Ref<> QueryInterface(Processor::InterfaceId id) override;

    virtual void Register() = 0;
    virtual void Unregister() = 0;
    [[nodiscard]] virtual bool IsRegistered() = 0;
    // The plain callback keeps no delegate: it ignores the one given and answers null.
    virtual void SetDelegate(Callback* delegate);
    [[nodiscard]] virtual Processor::ObjectRef<Callback> GetDelegate();

protected:
    ~Callback() override = default;
};

// Forwards every event to its delegate, read afresh for each call; without one it answers the
// defaults: questions 1, host mode 1, host state 0, the product name from the resources, the
// user-operation hooks from the registry of user operations. Destroying a delegator does not
// unregister it: owners unregister first.
class CallbackDelegator : public virtual Callback {
public:
    CallbackDelegator();

    void RequestReboot() override;
    int32_t GetHostState() override;
    int32_t GetHostMode() override;
    uint32_t AskDiskError(uint32_t diskId, uint32_t operation, uint64_t sector,
                          uint32_t code) override;
    uint32_t AskVolumeLock(uint32_t partition, uint32_t flags, const char16_t* text) override;
    void OnVolumeProgress(uint32_t partition, uint32_t done, uint32_t total, uint8_t flag) override;
    void OnDisksChanged() override;
    uint32_t AskDiskInUse(uint32_t disk, const char16_t* text) override;
    char16_t* GetProductName(uint8_t* owned) override;
    void OnVolumeFlag(void* object, bool flag) override;
    void OnAnalysisProgress(holder* partition, uint8_t flag, uint32_t done,
                            uint32_t total) override;
    void OnOperationStarted(uint32_t kind) override;
    void OnOperationError(holder* origin, uint32_t partition, uint32_t kind,
                          const Common::Error& error, bool reportedOnly) override;
    void OnStepProgress(uint32_t done, uint32_t total) override;
    bool CheckUserOperation(void* handle, uint32_t value, uint32_t* key) override;
    void ReleaseUserOperation(void* handle) override;
    void PrepareUserOperation(void* handle, uint32_t* oldValue, uint32_t* newValue, uint32_t* key,
                              uint32_t* weight) override;

    void Register() override;
    void Unregister() override;
    [[nodiscard]] bool IsRegistered() override;
    void SetDelegate(Callback* delegate) override;
    [[nodiscard]] Processor::ObjectRef<Callback> GetDelegate() override;

protected:
    ~CallbackDelegator() override = default;

private:
    Processor::MemberRef<Callback> delegate_;
};

// While it exists the layer's fourteen slots lead to the handler stack. Made by the first
// registration (or commit) that needs it; the registry keeps it until the end of the program.
class CallbackController : public Processor::RefObjectPublic {
public:
    CallbackController() = default;

protected:
    // Writes back the slot values saved when the registry was bound.
    ~CallbackController() override;
};

// The top of the handler stack, or null.
[[nodiscard]] Processor::Ref<CallbackHandler> GetActiveHandler();
[[nodiscard]] bool HandlerListIsEmpty(CallbackController* controller);
// The controller; with `create`, made (and the slots bound) when there is none yet.
[[nodiscard]] Processor::ObjectRef<CallbackController> GetCallbackController(bool create);

// The registry operations behind Register, Unregister and IsRegistered, for handlers that do not
// derive from CallbackDelegator. Registering a handler again moves it to the top; unregistering
// one that is not registered changes nothing.
void RegisterHandler(CallbackHandler* handler);
void UnregisterHandler(CallbackHandler* handler);
[[nodiscard]] bool IsHandlerRegistered(CallbackHandler* handler);

// What the end of the program does: empties the handler stack and lets the controller go, which
// puts the layer's slots back. A later registration binds them again.
void ShutDownCallbacks();

}  // namespace DaProcessor
