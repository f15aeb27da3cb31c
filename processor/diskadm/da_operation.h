// DaProcessor::Operation: an operation whose work is a set of pending operations of the disk
// administration layer. The operations with a behaviour here are the defaults implementations
// keep unless they say otherwise.
#pragma once

#include <cstdint>

#include "processor/operation/operation.h"

namespace DaProcessor {

class Commit;

class Operation : public virtual Processor::Operation {
public:
    static constexpr Processor::InterfaceId kInterfaceId = InterfaceIds::kOperation;

    Processor::Ref<> QueryInterface(Processor::InterfaceId id) override;

    [[nodiscard]] virtual bool Initialize() { return false; }
    // While the operation's pending work is being applied, volumes that cannot be taken are
    // passed over without asking.
    [[nodiscard]] virtual bool IgnoreLockedVolumes() { return true; }
    // The flag word the layer is initialised with.
    [[nodiscard]] virtual int32_t GetInitFlags() { return 0; }
    virtual bool Freeze() = 0;
    virtual bool Reload() = 0;
    [[nodiscard]] virtual bool QueryOption() { return false; }
    virtual bool CommitPending(Commit* commit) {
        (void)commit;
        return false;
    }
    virtual void RequestStop() {}
    virtual void OnFinish() {}

protected:
    ~Operation() override = default;
};

}  // namespace DaProcessor
