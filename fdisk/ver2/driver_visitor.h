// Fdisk::PSDriverVisitor: work that depends on the kind of a partition-scheme driver. Each
// driver's Accept calls the visit of its own kind.
#pragma once

namespace Fdisk {

class PSDriver;
class PSMbrDriver;
class PSLdmDriver;
class PSGptDriver;
class PSRawDriver;
class PSAppleDriver;
class PSMDDriver;

class PSDriverVisitor {
public:
    virtual ~PSDriverVisitor() = default;
    virtual void VisitOther(PSDriver&) {}  // no driver of the system calls it
    virtual void Visit(PSMbrDriver&) {}
    virtual void Visit(PSLdmDriver&) {}
    virtual void Visit(PSGptDriver&) {}
    virtual void Visit(PSRawDriver&) {}
    virtual void Visit(PSAppleDriver&) {}
    virtual void Visit(PSMDDriver&) {}
    virtual void VisitLast(PSDriver&) {}  // no driver of the system calls it
};

}  // namespace Fdisk
