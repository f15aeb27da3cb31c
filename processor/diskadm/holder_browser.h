// The browser of the holder tree: an iterator over the children of a node, in the layer's own
// order of disks and spaces. Each child is a new holder object; the walk leaves the layer's
// selection as it found it.
#pragma once

#include <cstdint>
#include <memory>

#include "processor/diskadm/holder_objects.h"
#include "processor/interface/interface_browser.h"

namespace DaProcessor {

class DaBrowser : public Processor::Browser {
public:
    // Null `parent`: the disks of the layer's current computer. Otherwise the children of the
    // node (a DaProcessor::BrowserItem): a computer's disks, a disk's spaces, or for a space one
    // new object for itself. The iterator stands on the first child.
    [[nodiscard]] std::unique_ptr<Processor::Iterator> CreateIterator(const Ref<>& parent) override;

protected:
    ~DaBrowser() override = default;
};

class BrowserIterator : public Processor::Browser::Iterator {
public:
    explicit BrowserIterator(Processor::ObjectRef<Processor::BrowserItem> parent);

    void Previous() override {}
    void Next() override;
    bool IsValid() override { return static_cast<bool>(current_); }
    Ref<BrowserItem> GetItem() override;

private:
    // The item as a DaProcessor::BrowserItem reference (null for none).
    static Ref<BrowserItem> AsItem(Processor::BrowserItem* item);

    Processor::ObjectRef<Processor::BrowserItem> current_;
    Processor::ObjectRef<Processor::BrowserItem> parent_;
    uint32_t lastDiskId_ = 0;
    // The first space of a disk walk: should the layer's selection be lost between steps, its
    // next step starts again at the first space, and meeting the first space again ends the walk.
    Processor::ObjectRef<Processor::BrowserItem> firstSpace_;
};

}  // namespace DaProcessor
