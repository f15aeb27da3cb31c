// Processor::IfaceContainer: an object that hands out iterators over interfaces it contains.
#pragma once

#include <memory>

#include "processor/interface/interface.h"
#include "processor/interface/interface_iterator.h"

namespace Processor {

class IfaceContainer : public virtual Interface {
public:
    static constexpr InterfaceId kInterfaceId = InterfaceIds::kIfaceContainer;

    Ref<> QueryInterface(InterfaceId id) override;

    // A new iterator over the contained interfaces below `parent` (null for the top), owned by
    // the caller; null when there is nothing to walk.
    [[nodiscard]] virtual std::unique_ptr<Iterator> GetIterator(const Ref<>& parent) = 0;

protected:
    ~IfaceContainer() override = default;
};

}  // namespace Processor
