// Processor::Compare: an object that decides itself whether another object stands for the same
// thing. Interface values in variants compare through it when the left object provides it.
#pragma once

#include "processor/interface/interface.h"

namespace Processor {

class Compare : public virtual Interface {
public:
    static constexpr InterfaceId kInterfaceId = InterfaceIds::kCompare;

    // Answers its own id.
    Ref<> QueryInterface(InterfaceId id) override;

    // True when `other` (the Interface part of the other object) stands for the same thing.
    [[nodiscard]] virtual bool IsEqual(Interface* other) = 0;

protected:
    ~Compare() override = default;
};

}  // namespace Processor
