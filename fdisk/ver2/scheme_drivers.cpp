/*
 * Gives the LDM driver its half of the visitor double dispatch.
 */
#include "fdisk/ver2/scheme_drivers.h"

#include "fdisk/ver2/driver_visitor.h"

namespace Fdisk {

void PSLdmDriver::Accept(PSDriverVisitor& visitor) {
    visitor.Visit(*this);
}

}  // namespace Fdisk
