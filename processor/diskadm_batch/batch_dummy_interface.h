// Processor::BatchDummyInterface: a marker interface with no operations of its own. An object
// that answers it is an operation whose pending work travels as a batch text.
#pragma once

#include "processor/interface/interface.h"
#include "processor/interface/interface_ids.h"

namespace Processor {

class BatchDummyInterface : public virtual Interface {
public:
    static constexpr InterfaceId kInterfaceId = InterfaceIds::kBatchDummyInterface;

    Ref<> QueryInterface(InterfaceId id) override {
        if (id == kInterfaceId)
            return Ref<BatchDummyInterface>(this);
        return Ref<>();
    }

protected:
    ~BatchDummyInterface() override = default;
};

}  // namespace Processor
