// Processor::ValueProvider: an object that stands in for a scalar. Converting an interface value
// to a number, flag or text asks the object for it.
#pragma once

#include <cstdint>

#include "processor/interface/interface.h"
#include "processor/variant/variant.h"

namespace Processor {

class ValueProvider : public virtual Interface {
public:
    static constexpr InterfaceId kInterfaceId = 0xa8c08c89;

    // Answers its own id.
    Ref<> QueryInterface(InterfaceId id) override;

    // The object's value as a variant of the type code `type`.
    [[nodiscard]] virtual Variant GetValue(uint32_t type) = 0;

protected:
    ~ValueProvider() override = default;
};

}  // namespace Processor
