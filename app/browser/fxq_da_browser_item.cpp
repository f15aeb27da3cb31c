/*
 * Ties the generic wrap item to the disk layer: a holder is stored as its browser-item node,
 * queried back when the holder is needed, and used to find the parent when none was given.
 */
#include "app/browser/fxq_da_browser_item.h"

#include "processor/diskadm/holder_objects.h"

// The header declares this specialisation and the next, so other sources use these definitions
// instead of instantiating the template's own.
template <>
const FXMetaClass FXQBrowserWrapItem<DaProcessor::BrowserItem>::metaClass(
    "FXQBrowserWrapItem<_BrowserItem>", sizeof("FXQBrowserWrapItem<_BrowserItem>"), nullptr,
    &FXQBrowserItem::metaClass, nullptr, 0);

template <>
const FXMetaClass* FXQBrowserWrapItem<DaProcessor::BrowserItem>::getMetaClass() const {
    return &metaClass;
}

namespace {

Processor::Ref<DaProcessor::BrowserItem> AsNode(const Processor::Ref<DaProcessor::Holder>& holder) {
    return holder.Query<DaProcessor::BrowserItem>();
}

}  // namespace

FXIMPLEMENT(FXQDaBrowserItem, FXQBrowserWrapItem<DaProcessor::BrowserItem>, nullptr, 0)

FXQDaBrowserItem::FXQDaBrowserItem(const Processor::Ref<DaProcessor::Holder>& holder,
                                   const FXQBrowserItem* parent)
    : FXQBrowserWrapItem(AsNode(holder), parent) {}

FXQDaBrowserItem::FXQDaBrowserItem(Processor::Ref<DaProcessor::BrowserItem> object,
                                   const FXQBrowserItem* parent)
    : FXQBrowserWrapItem(std::move(object), parent) {}

// Without this override a copy would be a plain wrap item, and the browser's casts to
// FXQDaBrowserItem would fail on it.
FXQBrowserItem* FXQDaBrowserItem::clone() const {
    return new FXQDaBrowserItem(*this);
}

Processor::Ref<DaProcessor::Holder> FXQDaBrowserItem::getHolder() const {
    return object_ ? object_.Query<DaProcessor::Holder>() : Processor::Ref<DaProcessor::Holder>();
}

// A node that is no holder gives 0, whatever item kind it reports itself.
int32_t FXQDaBrowserItem::getKind() const {
    return object_ && getHolder() ? object_->GetItemKind() : 0;
}

// Fills the mutable parent_ from a const method. The pointer stays the item's own and ends with it
// or at the next setParent. A computer has no parent, and a failed lookup is not remembered, so
// the next call tries again.
const FXQBrowserItem* FXQDaBrowserItem::getGroupKey() const {
    if (parent_ || !object_) {
        return parent_.get();
    }
    if (auto space = object_.Query<DaProcessor::DiskSpace>()) {
        Processor::Ref<DaProcessor::Holder> disk = DaProcessor::MakeDiskHolder(space->GetDiskId());
        if (disk) {
            parent_.reset(new FXQDaBrowserItem(disk));
        }
    } else if (auto disk = object_.Query<DaProcessor::Disk>()) {
        Processor::Ref<DaProcessor::Holder> computer =
            DaProcessor::MakeComputerHolder(disk->GetComputerId());
        if (computer) {
            parent_.reset(new FXQDaBrowserItem(computer));
        }
    }
    return parent_.get();
}
