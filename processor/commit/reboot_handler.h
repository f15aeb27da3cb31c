// Processor::RebootHandler: asks whoever implements it to restart the machine after the work.
#pragma once

#include "processor/interface/interface.h"

namespace Processor {

class RebootHandler : public virtual Interface {
public:
    static constexpr InterfaceId kInterfaceId = InterfaceIds::kRebootHandler;

    Ref<> QueryInterface(InterfaceId id) override;

    virtual void RequestReboot() = 0;

protected:
    ~RebootHandler() override = default;
};

}  // namespace Processor
