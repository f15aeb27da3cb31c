#include "fdisk/ver2/locations.h"

namespace Fdisk {

void MbrLocation::Accept(LocationVisitor& visitor) {
    visitor.Visit(*this);
}
void GptLocation::Accept(LocationVisitor& visitor) {
    visitor.Visit(*this);
}
void SFLocation::Accept(LocationVisitor& visitor) {
    visitor.Visit(*this);
}
void RawLocation::Accept(LocationVisitor& visitor) {
    visitor.Visit(*this);
}
void ApplePTLocation::Accept(LocationVisitor& visitor) {
    visitor.Visit(*this);
}
void LdmLocation::Accept(LocationVisitor& visitor) {
    visitor.Visit(*this);
}
void MDLocation::Accept(LocationVisitor& visitor) {
    visitor.Visit(*this);
}
void MDLiveLocation::Accept(LocationVisitor& visitor) {
    visitor.Visit(*this);
}
void UnsupportedLocation::Accept(LocationVisitor& visitor) {
    visitor.Visit(*this);
}

}  // namespace Fdisk
