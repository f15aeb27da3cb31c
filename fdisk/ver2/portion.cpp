#include "fdisk/ver2/portion.h"

#include "fdisk/ver2/error.h"

namespace Fdisk {

namespace {
constexpr uint64_t kTagDummyAccept = 0x71C0E2D5A4B30001ull;
constexpr uint64_t kTagDummyDisk = 0x71C0E2D5A4B30002ull;
}  // namespace

PSPortion::Location::~Location() = default;

// The restricted view of a portion over whatever device its location hands out now. Before each
// request it takes the location's current device, so that it never uses a device the location
// has let go.
class PSPortion::View : public SimpleDiskRestricted {
public:
    View(Location& location, int32_t mode)
        : SimpleDiskRestricted(location.GetDisk(), mode), location_(location) {}

    Error IoOp(int32_t operation, uint64_t first, void* buffer, uint64_t count) override {
        Follow();
        return SimpleDiskRestricted::IoOp(operation, first, buffer, count);
    }

    void Follow() { Rebind(location_.GetDisk()); }

private:
    Location& location_;
};

PSPortion::PSPortion() : PSPortion(0, std::make_unique<DummyLocation>(), true, kViewNoIo) {}

PSPortion::PSPortion(uint32_t driverId, std::unique_ptr<Location> location, bool empty,
                     int32_t viewMode)
    : driverId_(driverId), empty_(empty), location_(std::move(location)) {
    view_ = std::make_unique<View>(*location_, viewMode);
}

PSPortion::PSPortion(const PSPortion& other)
    : IdObject(other),
      driverId_(other.driverId_),
      empty_(other.empty_),
      location_(other.location_->Clone()) {
    view_ = std::make_unique<View>(*location_, other.GetViewMode());
}

PSPortion& PSPortion::operator=(const PSPortion& other) {
    if (this == &other)
        return *this;
    // Build the new parts first so that a failure leaves this portion as it was.
    auto location = other.location_->Clone();
    auto view = std::make_unique<View>(*location, other.GetViewMode());
    IdObject::operator=(other);
    driverId_ = other.driverId_;
    empty_ = other.empty_;
    view_ = std::move(view);
    location_ = std::move(location);
    return *this;
}

PSPortion::~PSPortion() = default;

SimpleDiskRestricted& PSPortion::GetDisk() const {
    view_->Follow();
    return *view_;
}

int32_t PSPortion::GetViewMode() const {
    return view_->GetMode();
}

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
