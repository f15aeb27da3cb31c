// Processor::Browser: a container whose nodes have children; the operation layer's tree of
// computers, disks and spaces is one. Its iterators walk the children of one node.
#pragma once

#include <memory>

#include "processor/interface/interface_container.h"
#include "processor/interface/interface_iterator.h"

namespace DaProcessor {
class BrowserItem;
}

namespace Processor {

class Browser : public IfaceContainer {
public:
    static constexpr InterfaceId kInterfaceId = InterfaceIds::kBrowser;

    class IteratorBase : public InterfaceIterator {};

    class Iterator : public IteratorBase {
    public:
        // The item at the position, or null past the end.
        [[nodiscard]] virtual Ref<DaProcessor::BrowserItem> GetItem() = 0;
        [[nodiscard]] Ref<> GetCurrent() override { return GetItem(); }
    };

    // Answers its own id and otherwise asks its IfaceContainer part.
    Ref<> QueryInterface(InterfaceId id) override;

    // Calls CreateIterator with the same node.
    std::unique_ptr<Processor::Iterator> GetIterator(const Ref<>& parent) override;

    // A new iterator over the children of `parent` (null for the top); null by default.
    [[nodiscard]] virtual std::unique_ptr<Processor::Iterator> CreateIterator(const Ref<>& parent);

protected:
    ~Browser() override = default;
};

}  // namespace Processor
