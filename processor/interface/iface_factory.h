// Processor::IfaceSubFactory: creates an interface object from one variant value by choosing,
// among a container of creator methods, the one whose parameter type suits the value, setting
// that parameter and invoking the creator.
#pragma once

#include <memory>

#include "processor/interface/interface.h"
#include "processor/interface/interface_container.h"
#include "processor/variant/variant.h"

namespace Processor {

class IfaceSubFactory : public virtual Interface {
public:
    static constexpr InterfaceId kInterfaceId = InterfaceIds::kIfaceSubFactory;

    Ref<> QueryInterface(InterfaceId id) override;

    // The created interface, or the null reference.
    [[nodiscard]] virtual Ref<> CreateInterface(const Variant& value) = 0;

    // A new factory over the container of creators. Each element of the container is a
    // Processor::Method; the factory examines those with exactly one parameter.
    [[nodiscard]] static ObjectRef<IfaceSubFactory> Create(const Ref<IfaceContainer>& container);

    // The category of a variant type code: the types a creator accepts in place of one another
    // (0 interfaces, 1 numbers, 2 texts, 3 dates, 4 binaries, 5 booleans, 6 any, 7 errors, 8 the
    // rest).
    [[nodiscard]] static int TypeCategory(uint32_t type) noexcept;

protected:
    ~IfaceSubFactory() override = default;
};

}  // namespace Processor
