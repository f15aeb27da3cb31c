// Processor::ReadableValue: a member of an object's member list whose current value can be
// read. The message format asks an object's "Name" member for it to name the object in a text.
#pragma once

#include "processor/interface/interface.h"
#include "processor/variant/variant.h"

namespace Processor {

class ReadableValue : public virtual Interface {
public:
    static constexpr InterfaceId kInterfaceId = InterfaceIds::kReadableValue;

    // Answers its own id.
    Ref<> QueryInterface(InterfaceId id) override;

    // The member's current value.
    [[nodiscard]] virtual Variant GetValue() = 0;

protected:
    ~ReadableValue() override = default;
};

}  // namespace Processor
