// Fdisk::LocationVisitor: work that depends on the kind of a portion's location. Each location
// kind's Accept calls the visit of its own kind; a visitor overrides the kinds it cares about.
#pragma once

namespace Fdisk {

class MbrLocation;
class GptLocation;
class LdmLocation;
class SFLocation;
class RawLocation;
class ApplePTLocation;
class MDLocation;
class MDLiveLocation;
class UnsupportedLocation;

class LocationVisitor {
public:
    virtual ~LocationVisitor() = default;
    virtual void Visit(MbrLocation&) {}
    virtual void Visit(GptLocation&) {}
    virtual void Visit(LdmLocation&) {}
    virtual void Visit(SFLocation&) {}
    virtual void Visit(RawLocation&) {}
    virtual void Visit(ApplePTLocation&) {}
    virtual void Visit(MDLocation&) {}
    virtual void Visit(MDLiveLocation&) {}
    virtual void Visit(UnsupportedLocation&) {}
};

}  // namespace Fdisk
