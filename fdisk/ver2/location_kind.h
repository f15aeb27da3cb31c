// What the location kinds share: the visit of their own kind and the clone of their own kind, and
// the window over a partition that a location shares with its clones.
#pragma once

#include <cstdint>
#include <memory>

#include "fdisk/ver2/contiguous_disk.h"
#include "fdisk/ver2/location_visitor.h"
#include "fdisk/ver2/portion.h"

namespace Fdisk::Detail {

template <typename Self>
class LocationKind : public PSPortion::Location {
public:
    void Accept(LocationVisitor& visitor) override { visitor.Visit(static_cast<Self&>(*this)); }
    // A copy of every field; what the fields share (a window, a volume's disk) stays shared.
    std::unique_ptr<PSPortion::Location> Clone() const override {
        return std::make_unique<Self>(static_cast<const Self&>(*this));
    }
};

// A window over sectors of a disk, shared between a location and its clones, so that a clone is
// as cheap as its numbers. Moving it never moves the window of another location: a window that
// clones still share is left to them and this location gets one of its own; one it alone holds
// is moved in place. Without a disk beneath there is no window.
class SharedWindow {
public:
    SharedWindow(SimpleDisk* disk, uint64_t start, uint64_t count)
        : window_(disk != nullptr ? std::make_shared<ContiguousDisk>(disk, start, count)
                                  : nullptr) {}

    ContiguousDisk* Get() const { return window_.get(); }
    void Move(uint64_t start, uint64_t count) {
        if (window_ == nullptr)
            return;
        if (window_.use_count() > 1) {
            window_ = std::make_shared<ContiguousDisk>(window_->GetDisk(), start, count);
            return;
        }
        window_->SetStart(start);
        window_->SetCount(count);
    }

private:
    std::shared_ptr<ContiguousDisk> window_;
};

}  // namespace Fdisk::Detail
