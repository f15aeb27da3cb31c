// Fdisk::LdmLowerLayerVisitor: tells the kind of a portion's location for the dynamic-disk
// driver and its database, and keeps the location (through its own copy of the portion).
#pragma once

#include "fdisk/ver2/location_visitor.h"
#include "fdisk/ver2/portion.h"

namespace Fdisk {

class LdmLowerLayerVisitor : public LocationVisitor {
public:
    explicit LdmLowerLayerVisitor(const PSPortion& portion);
    ~LdmLowerLayerVisitor() override;
    LdmLowerLayerVisitor(const LdmLowerLayerVisitor&) = delete;
    LdmLowerLayerVisitor& operator=(const LdmLowerLayerVisitor&) = delete;

    void Visit(MbrLocation& location) override;
    void Visit(GptLocation& location) override;
    void Visit(LdmLocation& location) override;
    void Visit(SFLocation& location) override;
    void Visit(RawLocation& location) override;
    void Visit(ApplePTLocation& location) override;
    void Visit(MDLocation& location) override;

    bool mbr = false, gptFlag = false, ldm = false, sf = false, raw = false, applePT = false,
         md = false;
    // Set at construction; cleared by every visit above (stays for MDLive and unsupported).
    bool other = true;
    MbrLocation* mbrLocation = nullptr;
    GptLocation* gptLocation = nullptr;
    LdmLocation* ldmLocation = nullptr;
    SFLocation* sfLocation = nullptr;
    RawLocation* rawLocation = nullptr;
    ApplePTLocation* applePTLocation = nullptr;
    MDLocation* mdLocation = nullptr;
    PSPortion portion;
};

}  // namespace Fdisk
