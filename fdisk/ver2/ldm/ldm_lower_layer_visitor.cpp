/*
 * Sorts a portion's location by kind through double dispatch: the constructor passes itself to the
 * location, which calls back the matching Visit, and that records flag and pointer for callers to
 * read.
 */
#include "fdisk/ver2/ldm/ldm_lower_layer_visitor.h"

#include "fdisk/ver2/locations.h"

namespace Fdisk {

LdmLowerLayerVisitor::LdmLowerLayerVisitor(const PSPortion& source) : portion(source) {
    try {
        // Uses the member, not source: Visit keeps the address of the location it gets, which must
        // last as long as this object. The flags already have their defaults here.
        portion.GetLocation().Accept(*this);
    } catch (const Error&) {
        // A placeholder location has no kind: it stays "other".
    }
}

LdmLowerLayerVisitor::~LdmLowerLayerVisitor() = default;

void LdmLowerLayerVisitor::Visit(MbrLocation& location) {
    mbr = true, mbrLocation = &location, other = false;
}

void LdmLowerLayerVisitor::Visit(GptLocation& location) {
    gptFlag = true, gptLocation = &location, other = false;
}

void LdmLowerLayerVisitor::Visit(LdmLocation& location) {
    ldm = true, ldmLocation = &location, other = false;
}

void LdmLowerLayerVisitor::Visit(SFLocation& location) {
    sf = true, sfLocation = &location, other = false;
}

void LdmLowerLayerVisitor::Visit(RawLocation& location) {
    raw = true, rawLocation = &location, other = false;
}

void LdmLowerLayerVisitor::Visit(ApplePTLocation& location) {
    applePT = true, applePTLocation = &location, other = false;
}

void LdmLowerLayerVisitor::Visit(MDLocation& location) {
    md = true, mdLocation = &location, other = false;
}

}  // namespace Fdisk
