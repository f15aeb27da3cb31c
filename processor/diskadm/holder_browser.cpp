/*
 * Walks the holder tree one level at a time: a computer's disks, a disk's spaces, or for a space a
 * single copy of itself. CreateIterator turns the parent into a node and hands a clone of it to
 * the iterator, whose constructor calls Next to reach the first child. Next works through the
 * layer's global selection under a guard, so each step first selects its place again from what the
 * iterator remembers. A current_ left unchanged by a step means the walk is over.
 */
#include "processor/diskadm/holder_browser.h"

#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/types/da_ids.h"
#include "processor/diskadm/partition_names.h"

namespace DaProcessor {

namespace {

// The holder as a browser item of its own (null for none).
Processor::ObjectRef<Processor::BrowserItem> ToItem(const Ref<Holder>& holder) {
    return Processor::ObjectRef<Processor::BrowserItem>(dynamic_cast<HolderImpl*>(holder.Get()));
}

template <class T>
Ref<T> Ask(Processor::BrowserItem* item) {
    return item != nullptr ? Ref<T>::From(item->QueryInterface(T::kInterfaceId)) : Ref<T>();
}

}  // namespace

std::unique_ptr<Processor::Iterator> DaBrowser::CreateIterator(const Ref<>& parent) {
    Processor::ObjectRef<Processor::BrowserItem> node;
    if (!parent) {
        node = ToItem(MakeComputerHolder(static_cast<uint32_t>(da_get_value(da::DAV_COMPUTER_ID))));
    } else if (Ref<BrowserItem> item =
                   Ref<BrowserItem>::From(parent.QueryInterface(BrowserItem::kInterfaceId))) {
        node = Processor::ObjectRef<Processor::BrowserItem>(item.Get());
    }
    // A parent that does not answer BrowserItem gives no iterator at all, which differs from an
    // iterator over no children.
    if (!node)
        return nullptr;
    return std::make_unique<BrowserIterator>(node->Clone());
}

BrowserIterator::BrowserIterator(Processor::ObjectRef<Processor::BrowserItem> parent)
    : parent_(std::move(parent)) {
    Next();
}

Ref<BrowserItem> BrowserIterator::GetItem() {
    return AsItem(current_.Get());
}

Ref<BrowserItem> BrowserIterator::AsItem(Processor::BrowserItem* item) {
    return Ask<BrowserItem>(item);
}

void BrowserIterator::Next() {
    Processor::BrowserItem* const kept = current_.Get();
    if (Ref<Computer> computer = Ask<Computer>(parent_.Get())) {
        DaSelectionGuard guard;
        da_set_value(da::DAC_SELECT_COMPUTER, computer->GetComputerId());
        if (Ref<Archive> archive = Ask<Archive>(parent_.Get()))
            da_set_value(da::DAC_SELECT_ARCHIVE_DISK,
                         static_cast<uint32_t>(archive->GetArchivePoint()));
        // The walk resumes from the disk reached last, 0 before the first step. When no disk
        // follows, the id read back is 0 and current_ keeps its old object.
        da_set_value(da::DAC_SELECT_DISK, lastDiskId_);
        da_set_value(da::DAC_SELECT_NEXT_DISK, 0);
        lastDiskId_ = static_cast<uint32_t>(da_get_value(da::DAV_DISK_ID));
        if (lastDiskId_ != 0)
            current_ = ToItem(MakeDiskHolder(lastDiskId_));
    } else if (Ask<DiskSpace>(parent_.Get())) {
        // A space has exactly one child: a new object for itself.
        if (!current_)
            current_ = parent_->Clone();
    } else if (Ref<Disk> disk = Ask<Disk>(parent_.Get())) {
        DaSelectionGuard guard;
        bool selected = true;
        if (!current_) {
            da_set_value(da::DAC_SELECT_DISK, disk->GetDiskId());
            da_set_value(da::DAC_OPT_166, disk->GetDiskId());
            da_set_value(da::DAC_SELECT_PARTITION_CURSOR, 0);
        } else if (auto* holder = dynamic_cast<Holder*>(current_.Get());
                   holder && holder->Select()) {
            da_set_value(da::DAC_OPT_166, da_get_value(da::DAV_DISK_ID));
        } else {
            selected = false;  // the space is gone: the walk ends here
        }
        if (selected) {
            da_set_value(da::DAC_NEXT_PARTITION, 0);
            Processor::ObjectRef<Processor::BrowserItem> next;
            if (da_get_value(da::DAV_PART_CURSOR) != 0)
                next = ToItem(MakeSelectionHolder());
            // Compared with IsEqual because each step makes a new object. On the first step
            // firstSpace_ is still null, so the first space is not dropped.
            if (next && firstSpace_ && next->IsEqual(firstSpace_.Get()))
                next = nullptr;
            if (next && !firstSpace_)
                firstSpace_ = next;
            current_ = next;
        }
    }
    // A successor is made while the old object is still held, so their addresses differ; an equal
    // pointer means that no branch found one.
    if (current_.Get() == kept)
        current_ = nullptr;
}

}  // namespace DaProcessor
