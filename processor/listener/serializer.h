// Processor::Serializer: runs work items in the thread it stands for. A work item is a function
// of one untyped pointer that returns a signed 32-bit result, together with that pointer.
#pragma once

#include <cstdint>

#include "processor/interface/interface.h"

namespace Processor {

class Serializer : public virtual Interface {
public:
    static constexpr InterfaceId kInterfaceId = InterfaceIds::kSerializer;

    using Function = int32_t (*)(void* argument);

    Ref<> QueryInterface(InterfaceId id) override;

    // Runs the item in the serializer's thread, waits for it and returns its result. An
    // exception thrown by the item is thrown again in the caller.
    virtual int32_t Execute(Function function, void* argument) = 0;
    // Queues the item without waiting; false when the serializer no longer takes work.
    [[nodiscard]] virtual bool Post(Function function, void* argument) = 0;

protected:
    ~Serializer() override = default;
};

}  // namespace Processor
