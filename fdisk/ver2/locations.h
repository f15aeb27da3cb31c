// The location kinds of the partition schemes, as far as the disk-model core uses them: each
// kind's visitor dispatch and the disks it lies on. The schemes' own location classes fill in
// the rest (ranges, types, the views they hand to their portions).
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "fdisk/ver2/location_visitor.h"
#include "fdisk/ver2/portion.h"

namespace Fdisk {

// Kinds that lie on exactly one disk.
class SingleDiskLocation : public PSPortion::Location {
public:
    virtual uint32_t GetDiskId() const = 0;
};

class MbrLocation : public SingleDiskLocation {
public:
    void Accept(LocationVisitor& visitor) override;
};

class GptLocation : public SingleDiskLocation {
public:
    void Accept(LocationVisitor& visitor) override;
};

class SFLocation : public SingleDiskLocation {
public:
    void Accept(LocationVisitor& visitor) override;
};

class RawLocation : public SingleDiskLocation {
public:
    void Accept(LocationVisitor& visitor) override;
};

class ApplePTLocation : public SingleDiskLocation {
public:
    void Accept(LocationVisitor& visitor) override;
};

// A dynamic volume or a free region of a dynamic-disk group: its pieces on the member disks.
class LdmLocation : public PSPortion::Location {
public:
    struct Extent {
        uint32_t diskId = 0;
        uint64_t start = 0;
        uint64_t length = 0;
    };
    void Accept(LocationVisitor& visitor) override;
    // The pieces keyed by their index, in the order the group's database lists them.
    virtual std::map<uint32_t, Extent> GetExtents() const = 0;
};

// An MD RAID array: its members; a missing member has the marker -1.
class MDLocation : public PSPortion::Location {
public:
    static constexpr int32_t kMissingMember = -1;
    struct Member {
        uint32_t diskId = 0;
        int32_t marker = 0;
    };
    void Accept(LocationVisitor& visitor) override;
    virtual std::vector<Member> GetMembers() const = 0;
};

// An array that the kernel assembled; it names no disks of the model.
class MDLiveLocation : public PSPortion::Location {
public:
    void Accept(LocationVisitor& visitor) override;
};

// A portion of a scheme no driver supports: records, each beginning with a disk id.
class UnsupportedLocation : public PSPortion::Location {
public:
    void Accept(LocationVisitor& visitor) override;
    virtual std::vector<uint32_t> GetRecordDiskIds() const = 0;
};

}  // namespace Fdisk
