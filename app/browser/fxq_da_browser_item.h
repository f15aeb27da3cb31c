// FXQDaBrowserItem: an item of the disk-administration browser, over one holder of the layer's
// tree (a computer, a disk or a space of a disk). Its item kind is the holder's kind; its parent
// is worked out from the holder when first asked for (a space's disk, a disk's computer) and kept.
#pragma once

#include <cstdint>

#include "app/browser/fxq_browser_wrap.h"
#include "processor/diskadm/holder_interfaces.h"

// The metaclass of the wrap item over the layer's nodes ("FXQBrowserWrapItem<_BrowserItem>").
template <>
const FXMetaClass FXQBrowserWrapItem<DaProcessor::BrowserItem>::metaClass;
template <>
const FXMetaClass* FXQBrowserWrapItem<DaProcessor::BrowserItem>::getMetaClass() const;

class FXQDaBrowserItem : public FXQBrowserWrapItem<DaProcessor::BrowserItem> {
    FXDECLARE(FXQDaBrowserItem)
public:
    using Node = DaProcessor::BrowserItem;

    FXQDaBrowserItem() = default;
    // The holder as its browser-item interface (no node for a null holder or one without it).
    explicit FXQDaBrowserItem(const Processor::Ref<DaProcessor::Holder>& holder,
                              const FXQBrowserItem* parent = nullptr);
    explicit FXQDaBrowserItem(Processor::Ref<DaProcessor::BrowserItem> object,
                              const FXQBrowserItem* parent = nullptr);
    FXQDaBrowserItem(const FXQDaBrowserItem& other) = default;

    FXQBrowserItem* clone() const override;
    // The stored parent; made from the holder when none is stored yet.
    const FXQBrowserItem* getGroupKey() const override;

    // The holder of the node, or null.
    Processor::Ref<DaProcessor::Holder> getHolder() const;
    // The holder's kind (1 computer, 2 to 6 disks, 7 to 14 spaces); 0 without a holder.
    int32_t getKind() const;
    // Whether the node answers the interface.
    template <class Interface>
    bool has() const {
        return object_ && object_.Query<Interface>();
    }
};
