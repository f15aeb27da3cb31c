#include "fdisk/ver2/locations.h"

namespace Fdisk {

void LdmLocation::Accept(LocationVisitor& visitor) {
    visitor.Visit(*this);
}

std::unique_ptr<PSPortion::Location> LdmLocation::Clone() const {
    return std::make_unique<LdmLocation>(*this);
}

void MDLocation::Accept(LocationVisitor& visitor) {
    visitor.Visit(*this);
}

std::unique_ptr<PSPortion::Location> MDLocation::Clone() const {
    return std::make_unique<MDLocation>(*this);
}

void MDLiveLocation::Accept(LocationVisitor& visitor) {
    visitor.Visit(*this);
}

std::unique_ptr<PSPortion::Location> MDLiveLocation::Clone() const {
    return std::make_unique<MDLiveLocation>(*this);
}

void UnsupportedLocation::Accept(LocationVisitor& visitor) {
    visitor.Visit(*this);
}

std::unique_ptr<PSPortion::Location> UnsupportedLocation::Clone() const {
    return std::make_unique<UnsupportedLocation>(*this);
}

}  // namespace Fdisk
