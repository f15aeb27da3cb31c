/*
 * Answers interface queries along a chain: each class compares the id with its own, BrowserItem
 * passes a miss on to CompareTree and that to Compare, while the colour and icon parts end with a
 * null reference.
 */
#include "processor/interface/interface_item.h"

namespace Processor {

Ref<> CompareTree::QueryInterface(InterfaceId id) {
    if (id == kInterfaceId) {
        return Ref<CompareTree>(this);
    }
    return Compare::QueryInterface(id);
}

bool CompareTree::IsEqual(Interface* other) {
    // A node inside this one is not equal to it.
    return Relate(other) == kSame;
}

Ref<> BrowserItem::QueryInterface(InterfaceId id) {
    if (id == kInterfaceId) {
        return Ref<BrowserItem>(this);
    }
    return CompareTree::QueryInterface(id);
}

Ref<> ColorInterface::QueryInterface(InterfaceId id) {
    if (id == kInterfaceId) {
        return Ref<ColorInterface>(this);
    }
    return Ref<>();
}

Ref<> IconInterface::QueryInterface(InterfaceId id) {
    if (id == kInterfaceId) {
        return Ref<IconInterface>(this);
    }
    return Ref<>();
}

}  // namespace Processor
