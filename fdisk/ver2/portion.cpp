#include "fdisk/ver2/portion.h"

#include "fdisk/ver2/error.h"

namespace Fdisk {

namespace {
constexpr uint64_t kTagDummyAccept = 0x71C0E2D5A4B30001ull;
constexpr uint64_t kTagDummyDisk = 0x71C0E2D5A4B30002ull;
}  // namespace

PSPortion::Location::~Location() = default;

PSPortion::PSPortion() : PSPortion(0, std::make_unique<DummyLocation>(), true, kViewNoIo) {}

PSPortion::PSPortion(uint32_t driverId, std::unique_ptr<Location> location, bool empty,
                     int32_t viewMode)
    : driverId_(driverId), empty_(empty), location_(std::move(location)) {
    view_ = std::make_unique<SimpleDiskRestricted>(location_->GetDisk(), viewMode);
}

PSPortion::PSPortion(const PSPortion& other)
    : IdObject(other),
      driverId_(other.driverId_),
      empty_(other.empty_),
      location_(other.location_->Clone()) {
    view_ = std::make_unique<SimpleDiskRestricted>(location_->GetDisk(), other.GetViewMode());
}

PSPortion& PSPortion::operator=(const PSPortion& other) {
    if (this == &other)
        return *this;
    // Build the new parts first so that a failure leaves this portion as it was.
    auto location = other.location_->Clone();
    auto view = std::make_unique<SimpleDiskRestricted>(location->GetDisk(), other.GetViewMode());
    IdObject::operator=(other);
    driverId_ = other.driverId_;
    empty_ = other.empty_;
    view_ = std::move(view);
    location_ = std::move(location);
    return *this;
}

PSPortion::~PSPortion() = default;

void DummyLocation::Accept(LocationVisitor&) {
    throw Error(kTagDummyAccept, Codes::kNotImplemented);
}

std::unique_ptr<PSPortion::Location> DummyLocation::Clone() const {
    return std::make_unique<DummyLocation>();
}

SimpleDisk* DummyLocation::GetDisk() {
    throw Error(kTagDummyDisk, Codes::kNotImplemented);
}

bool Matches(const PortionMap& a, const PortionMap& b) {
    if (b.size() < a.size())
        return false;
    auto ib = b.begin();
    for (const auto& [key, portion] : a) {
        if (ib->first != key || ib->second.GetId() != portion.GetId())
            return false;
        ++ib;
    }
    return true;
}

}  // namespace Fdisk
