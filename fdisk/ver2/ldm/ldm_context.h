// LdmContext: the root of one driver's in-memory LDM database (its disks, disk groups and volume
// handles, newest first), LdmVolume (the handle of one volume record), and the clock and GUID
// routines of the database. The clock and the GUID source can be replaced, for tests.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>

#include "common/util/guid.h"
#include "fdisk/ver2/ldm/ldm_objects.h"
#include "fdisk/ver2/portion.h"

namespace Fdisk {

// 100-nanosecond intervals from 1601-01-01 to 1970-01-01.
inline constexpr uint64_t kFileTimeOf1970 = 116444736000000000ull;

// The current time as a Windows file time: microseconds since 1970 times 10, plus the offset.
uint64_t CurrentFileTime();
uint64_t FileTimeFromMicroseconds(uint64_t microseconds);
// A new random GUID from the runtime's generator.
Common::Guid NewGuid();

class LdmVolume {
public:
    // The handle of a volume record: group, record, object id and name from the record, layout,
    // size and state derived from the group's records (Refresh). The caller adds it to the context.
    LdmVolume(LdmContext& context, LdmDiskGroup& group, LdmRecord& record);
    // A copy into another context, for the group's copy there.
    LdmVolume(const LdmVolume& source, LdmContext& context);

    // Takes the object id and name from the record again and derives layout, size and state from
    // the shape of its record tree and the member disks it lies on.
    void Refresh();

    LdmDiskGroup* group;
    LdmRecord* record;
    uint32_t index = 0;
    uint64_t objectId = 0;
    std::string name;
    LdmVolType layout = LdmVolType::kInvalid;
    uint64_t size = 0;
    uint32_t state = 0;  // 1 healthy, 2 failed redundancy, 3 failed
    LdmContext* context;
};

class LdmContext {
public:
    using Clock = std::function<uint64_t()>;  // microseconds since 1970-01-01 UTC
    using GuidSource = std::function<Common::Guid()>;

    LdmContext();
    ~LdmContext();
    LdmContext(const LdmContext&) = delete;
    LdmContext& operator=(const LdmContext&) = delete;

    void Reset();

    LdmDisk& AddDisk(std::unique_ptr<LdmDisk> disk);
    LdmDiskGroup& AddGroup(std::unique_ptr<LdmDiskGroup> group);
    // Puts the handle first and gives it the counter as its index; returns the new counter.
    uint32_t AddVolume(std::unique_ptr<LdmVolume> volume);
    void PushVolume(std::unique_ptr<LdmVolume> volume);
    // Unlinks the handle of a group's record and hands it to the caller (null when none).
    std::unique_ptr<LdmVolume> RemoveVolume(const LdmDiskGroup& group, const LdmRecord& record);

    LdmDisk* FindDiskById(uint32_t diskId) const;
    LdmDiskGroup* FindGroupByGuid(const Common::Guid& guid) const;
    LdmDiskGroup* FindGroupForDisk(const LdmDisk& disk) const;
    LdmDiskGroup* FindGroupByPortionId(uint32_t portionId) const;
    LdmVolume* FindVolume(const LdmDiskGroup& group, const LdmRecord& record) const;

    // The host GUID new groups take: the one set, else the first read from a group's disk,
    // else one random GUID made once for this context.
    void SetHostGuid(const std::string& text);
    const std::string& GetHostGuid();
    bool HasHostGuid() const { return !hostGuid_.empty(); }

    std::unique_ptr<LdmContext> Clone() const;

    uint64_t Now() const;  // a file time from the context's clock
    Common::Guid MakeGuid() const;
    void SetClock(Clock clock) { clock_ = std::move(clock); }
    void SetGuidSource(GuidSource source) { guids_ = std::move(source); }

    std::list<std::unique_ptr<LdmDisk>> disks;
    std::list<std::unique_ptr<LdmDiskGroup>> groups;
    std::list<std::unique_ptr<LdmVolume>> volumes;
    uint32_t volumeCounter = 0;
    PortionMap headLayer;

private:
    std::string hostGuid_;
    uint32_t groupIndex_ = 0;
    Clock clock_;
    GuidSource guids_;
};

}  // namespace Fdisk
