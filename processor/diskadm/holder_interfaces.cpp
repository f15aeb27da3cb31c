// Each interface answers its own id and otherwise asks its interface base.
#include "processor/diskadm/holder_interfaces.h"

namespace DaProcessor {

Ref<> BrowserItem::QueryInterface(InterfaceId id) {
    if (id == kInterfaceId) {
        return Ref<BrowserItem>(this);
    }
    // The qualified name calls the base version directly; a plain call would dispatch back to this
    // override and recurse without end.
    return Processor::BrowserItem::QueryInterface(id);
}

Ref<> Holder::QueryInterface(InterfaceId id) {
    if (id == kInterfaceId) {
        return Ref<Holder>(this);
    }
    // Holder ends the chain for the tree's interfaces and asks nothing further, so an id that none
    // of them knows comes back as an empty reference. The browser-item ids are among these,
    // because BrowserItem has a chain of its own.
    return Ref<>();
}

Ref<> Computer::QueryInterface(InterfaceId id) {
    if (id == kInterfaceId) {
        return Ref<Computer>(this);
    }
    return Holder::QueryInterface(id);
}

Ref<> Archive::QueryInterface(InterfaceId id) {
    if (id == kInterfaceId) {
        return Ref<Archive>(this);
    }
    return Computer::QueryInterface(id);
}

Ref<> Disk::QueryInterface(InterfaceId id) {
    if (id == kInterfaceId) {
        return Ref<Disk>(this);
    }
    // Disk and DiskSpace both continue at Holder, so neither answers for the other: kDiskSpace
    // asked through this chain comes back empty.
    return Holder::QueryInterface(id);
}

Ref<> DiskSpace::QueryInterface(InterfaceId id) {
    if (id == kInterfaceId) {
        return Ref<DiskSpace>(this);
    }
    return Holder::QueryInterface(id);
}

Ref<> Partition::QueryInterface(InterfaceId id) {
    if (id == kInterfaceId) {
        return Ref<Partition>(this);
    }
    // kHolder asked of a Partition takes three steps: Partition, DiskSpace, Holder.
    return DiskSpace::QueryInterface(id);
}

Ref<> FreeSpace::QueryInterface(InterfaceId id) {
    if (id == kInterfaceId) {
        return Ref<FreeSpace>(this);
    }
    return DiskSpace::QueryInterface(id);
}

Ref<> Table::QueryInterface(InterfaceId id) {
    if (id == kInterfaceId) {
        return Ref<Table>(this);
    }
    return DiskSpace::QueryInterface(id);
}

Ref<> MBR::QueryInterface(InterfaceId id) {
    if (id == kInterfaceId) {
        return Ref<MBR>(this);
    }
    return DiskSpace::QueryInterface(id);
}

Ref<> UnknownDiskSpace::QueryInterface(InterfaceId id) {
    if (id == kInterfaceId) {
        return Ref<UnknownDiskSpace>(this);
    }
    return DiskSpace::QueryInterface(id);
}

}  // namespace DaProcessor
