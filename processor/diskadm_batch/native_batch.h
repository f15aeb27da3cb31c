// The native batch: the pending work of the disk-administration layer held as the operation
// state text, which can be taken out of the layer, handed to and from the user interface,
// applied to the rescanned layer again and executed.
#pragma once

#include <string>

#include "processor/interface/interface.h"
#include "processor/interface/interface_ids.h"

namespace DaProcessor {

using Processor::InterfaceId;
using Processor::Ref;

class DaNativeBatch : public virtual Processor::Interface {
public:
    static constexpr InterfaceId kInterfaceId = InterfaceIds::kDaNativeBatch;

    Ref<> QueryInterface(InterfaceId id) override;

    // Takes the pending operations out of the layer into the batch's text.
    virtual bool Save() = 0;
    virtual void SetText(const std::string& text) = 0;
    // The stored text, or a fresh one written from the layer when none is stored.
    virtual bool GetText(std::string& out) = 0;

protected:
    ~DaNativeBatch() override = default;
};

class DaNativeBatchImpl : public DaNativeBatch {
public:
    DaNativeBatchImpl() = default;
    ~DaNativeBatchImpl() override = default;

    bool Save() override;
    void SetText(const std::string& text) override;
    bool GetText(std::string& out) override;
    // Applies the stored text to the layer; true for an empty batch. A failure is traced with
    // catalog message 809.
    virtual bool Apply();
    // Runs every pending operation of the layer with the boot repair.
    virtual bool RunPending();
    [[nodiscard]] virtual bool QueryBatchFlag();

private:
    std::string batchText;
};

// The run of the pending operations: by default `da_apply_with_boot_restore`, which repairs the
// boot configuration of the systems the operations copy or move. Tests may put another run in
// its place; a null runner brings the default back.
using PendingRunner = void (*)();
PendingRunner SetPendingRunner(PendingRunner runner);

// The catalog message of a state-text result (1 to 11), 0 for any other.
[[nodiscard]] uint32_t BatchResultMessage(int result);

}  // namespace DaProcessor
