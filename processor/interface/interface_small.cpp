// The runtime's own small interfaces.
#include "processor/interface/interface_browser.h"
#include "processor/interface/interface_container.h"
#include "processor/interface/interface_text.h"

namespace Processor {

Ref<> TextInterface::QueryInterface(InterfaceId id) {
    if (id == kInterfaceId) {
        return Ref<TextInterface>(this);
    }
    return Ref<>();
}

// The default leaves the string untouched, so its content says nothing after a false.
bool TextInterface::GetText(int, String&, int) {
    return false;
}

Ref<> IfaceContainer::QueryInterface(InterfaceId id) {
    if (id == kInterfaceId) {
        return Ref<IfaceContainer>(this);
    }
    return Ref<>();
}

Ref<> Browser::QueryInterface(InterfaceId id) {
    if (id == kInterfaceId) {
        return Ref<Browser>(this);
    }
    return IfaceContainer::QueryInterface(id);
}

// Goes through the virtual CreateIterator, so a subclass that overrides just that one also serves
// callers who hold the container part.
std::unique_ptr<Processor::Iterator> Browser::GetIterator(const Ref<>& parent) {
    return CreateIterator(parent);
}

// Null means no iterator at all, not an empty one, so a caller must check before using it.
std::unique_ptr<Processor::Iterator> Browser::CreateIterator(const Ref<>&) {
    return nullptr;
}

}  // namespace Processor
