// Fdisk::MD::MDSuperPlaceWrapper: where a superblock of one version lies on a member, from the
// member's size S (in 512-byte sectors, relative to the member partition):
//   0.90  (S & ~127) - 128   the last 64 KiB boundary, less 64 KiB
//   1.0   (S - 16) & ~7      at least 8 KiB from the end, on a 4 KiB boundary
//   1.1   0
//   1.2   8                  4 KiB from the start
// The rules wrap for members too small for a version; SuperblockSector (md_super_io.h) tells
// whether the 4096 bytes of a superblock fit.
#pragma once

#include <cstdint>
#include <memory>

namespace Fdisk {
class SimpleDisk;
}

namespace Fdisk::MD {

// The size of a member in 512-byte sectors: its sector count times its sectors of 512 bytes.
uint64_t MemberUnits(const SimpleDisk& member);

class MDSuperPlaceWrapper {
public:
    virtual ~MDSuperPlaceWrapper() = default;
    // The 512-byte sector of the record, relative to the member.
    virtual uint64_t Offset(const SimpleDisk& member) const = 0;
    virtual std::unique_ptr<MDSuperPlaceWrapper> Clone() const = 0;
};

class MDSuperPlace90Wrapper : public MDSuperPlaceWrapper {
public:
    static uint64_t Rule(uint64_t s) { return (s & ~uint64_t{127}) - 128; }
    uint64_t Offset(const SimpleDisk& member) const override { return Rule(MemberUnits(member)); }
    std::unique_ptr<MDSuperPlaceWrapper> Clone() const override {
        return std::make_unique<MDSuperPlace90Wrapper>();
    }
};

class MDSuperPlace100Wrapper : public MDSuperPlaceWrapper {
public:
    static uint64_t Rule(uint64_t s) { return (s - 16) & ~uint64_t{7}; }
    uint64_t Offset(const SimpleDisk& member) const override { return Rule(MemberUnits(member)); }
    std::unique_ptr<MDSuperPlaceWrapper> Clone() const override {
        return std::make_unique<MDSuperPlace100Wrapper>();
    }
};

class MDSuperPlace110Wrapper : public MDSuperPlaceWrapper {
public:
    uint64_t Offset(const SimpleDisk&) const override { return 0; }
    std::unique_ptr<MDSuperPlaceWrapper> Clone() const override {
        return std::make_unique<MDSuperPlace110Wrapper>();
    }
};

class MDSuperPlace120Wrapper : public MDSuperPlaceWrapper {
public:
    uint64_t Offset(const SimpleDisk&) const override { return 8; }
    std::unique_ptr<MDSuperPlaceWrapper> Clone() const override {
        return std::make_unique<MDSuperPlace120Wrapper>();
    }
};

}  // namespace Fdisk::MD
