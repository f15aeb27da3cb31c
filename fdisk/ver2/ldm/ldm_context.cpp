/*
 * Holds the lists that own one database's disks, groups and volume handles, and the lookups over
 * them. Raw pointers tie the objects together: a handle points to its group and record, and a
 * group lists its handles, so additions and removals have to keep both sides in step. Lookups are
 * linear, start at the newest object and answer null when nothing matches. Clone rebuilds the
 * whole graph in a new context in the order disks, groups, volumes, because a copied handle finds
 * its group through the pointer left in the source group.
 */
#include "fdisk/ver2/ldm/ldm_context.h"

#include <sys/time.h>

#include "fdisk/ver2/ldm/ldm_format.h"
#include "fdisk/ver2/ldm/ldm_layout.h"

namespace Fdisk {

uint64_t FileTimeFromMicroseconds(uint64_t microseconds) {
    // One second, 1000000 microseconds, becomes 10000000 units, so the result is
    // 116444736010000000.
    return microseconds * 10 + kFileTimeOf1970;
}

namespace {

uint64_t SystemMicroseconds() {
    timeval now{};
    gettimeofday(&now, nullptr);
    return uint64_t(now.tv_sec) * 1000000 + uint64_t(now.tv_usec);
}

}  // namespace

uint64_t CurrentFileTime() {
    return FileTimeFromMicroseconds(SystemMicroseconds());
}

Common::Guid NewGuid() {
    Common::Guid guid{};
    (void)Common::create_guid(guid, 0);
    return guid;
}

LdmVolume::LdmVolume(LdmContext& context, LdmDiskGroup& group, LdmRecord& record)
    : group(&group), record(&record), context(&context) {
    Refresh();
}

void LdmVolume::Refresh() {
    // A handle without a group or record keeps the values it already has.
    if (group == nullptr || record == nullptr)
        return;
    objectId = record->id;
    name = record->name;
    layout = GetLayout(*record);
    size = GetVolumeSize(*record);
    state = GetVolumeState(*group, *record);
}

LdmVolume::LdmVolume(const LdmVolume& source, LdmContext& context)
    : group(source.group != nullptr ? source.group->copy : nullptr),
      record(nullptr),
      index(source.index),
      objectId(source.objectId),
      name(source.name),
      layout(source.layout),
      size(source.size),
      state(source.state),
      context(&context) {
    // The source's record belongs to the source's group, so the counterpart is looked up by object
    // id in the copied group. Without a copied group the record stays null.
    if (group != nullptr)
        record = group->FindById(objectId);
}

LdmContext::LdmContext() = default;

LdmContext::~LdmContext() {
    Reset();
}

void LdmContext::Reset() {
    // Handles go first because they point into groups and records. The host GUID, clock, GUID
    // source and head layer survive a reset.
    volumes.clear();
    groups.clear();
    disks.clear();
    volumeCounter = 0;
    groupIndex_ = 0;
}

LdmDisk& LdmContext::AddDisk(std::unique_ptr<LdmDisk> disk) {
    disk->context = this;
    disks.push_front(std::move(disk));
    return *disks.front();
}

LdmDiskGroup& LdmContext::AddGroup(std::unique_ptr<LdmDiskGroup> group) {
    group->context = this;
    // Group numbers start at 1, since the counter is raised before it is used.
    group->index = ++groupIndex_;
    groups.push_front(std::move(group));
    return *groups.front();
}

uint32_t LdmContext::AddVolume(std::unique_ptr<LdmVolume> volume) {
    // Volume indexes start at 0: the first handle gets 0 and the call returns 1.
    volume->index = volumeCounter;
    volume->context = this;
    if (volume->group != nullptr)
        volume->group->volumes.push_front(volume.get());
    volumes.push_front(std::move(volume));
    return ++volumeCounter;
}

void LdmContext::PushVolume(std::unique_ptr<LdmVolume> volume) {
    // The handle keeps its own index and is not linked to its group here; Clone does that itself
    // afterwards.
    volume->context = this;
    volumes.push_front(std::move(volume));
}

std::unique_ptr<LdmVolume> LdmContext::RemoveVolume(const LdmDiskGroup& group,
                                                    const LdmRecord& record) {
    for (auto it = volumes.begin(); it != volumes.end(); ++it) {
        if ((*it)->group == &group && (*it)->record == &record) {
            std::unique_ptr<LdmVolume> found = std::move(*it);
            volumes.erase(it);
            // The group's list holds plain pointers, so the handle must leave it before the caller
            // can destroy the handle.
            found->group->volumes.remove(found.get());
            return found;
        }
    }
    return nullptr;
}

LdmDisk* LdmContext::FindDiskById(uint32_t diskId) const {
    for (const auto& disk : disks) {
        if (disk->GetDiskId() == diskId)
            return disk.get();
    }
    return nullptr;
}

LdmDiskGroup* LdmContext::FindGroupByGuid(const Common::Guid& guid) const {
    for (const auto& group : groups) {
        if (group->GroupGuid() == guid)
            return group.get();
    }
    return nullptr;
}

LdmDiskGroup* LdmContext::FindGroupForDisk(const LdmDisk& disk) const {
    for (const auto& group : groups) {
        // Host GUID, group GUID and name must agree together; characters past these lengths do not
        // count.
        if (group->hostGuid.substr(0, 65) == disk.hostGuid.substr(0, 65) &&
            group->groupGuid.substr(0, 65) == disk.groupGuid.substr(0, 65) &&
            group->name.substr(0, 32) == disk.groupName.substr(0, 32))
            return group.get();
    }
    return nullptr;
}

LdmDiskGroup* LdmContext::FindGroupByPortionId(uint32_t portionId) const {
    for (const auto& group : groups) {
        if (group->FindVolumeByHandle(portionId) != nullptr)
            return group.get();
    }
    return nullptr;
}

LdmVolume* LdmContext::FindVolume(const LdmDiskGroup& group, const LdmRecord& record) const {
    for (const auto& volume : volumes) {
        if (volume->group == &group && volume->record == &record)
            return volume.get();
    }
    return nullptr;
}

void LdmContext::SetHostGuid(const std::string& text) {
    hostGuid_ = text.substr(0, 64);
}

const std::string& LdmContext::GetHostGuid() {
    // The made GUID is stored, so later calls return the same text. Setting an empty text brings
    // this step back.
    if (hostGuid_.empty()) {
        const Common::Guid guid = MakeGuid();
        hostGuid_ = Ldm::LdmGuidText(guid.bytes);
    }
    return hostGuid_;
}

uint64_t LdmContext::Now() const {
    return clock_ ? FileTimeFromMicroseconds(clock_()) : CurrentFileTime();
}

Common::Guid LdmContext::MakeGuid() const {
    return guids_ ? guids_() : NewGuid();
}

std::unique_ptr<LdmContext> LdmContext::Clone() const {
    auto copy = std::make_unique<LdmContext>();
    copy->clock_ = clock_;
    copy->guids_ = guids_;
    for (const auto& disk : disks) {
        auto d = std::make_unique<LdmDisk>(*disk);
        // The copied pointer still names a group of the source context, so it is cleared before
        // the groups are copied.
        d->group = nullptr;
        copy->AddDisk(std::move(d));
    }
    for (const auto& group : groups) {
        LdmDiskGroup& made = group->CopyInto(*copy);
        // The copy keeps the source's group number, whatever number it was given on the way in.
        made.index = group->index;
    }
    for (const auto& volume : volumes) {
        copy->PushVolume(std::make_unique<LdmVolume>(*volume, *copy));
        LdmVolume& made = *copy->volumes.front();
        if (made.group != nullptr)
            made.group->volumes.push_front(&made);
    }
    for (const auto& group : groups)
        group->copy = nullptr;
    // Counters are taken over last, so objects added to the copy later continue the source's
    // numbering.
    copy->volumeCounter = volumeCounter;
    copy->hostGuid_ = hostGuid_;
    copy->groupIndex_ = groupIndex_;
    copy->headLayer = headLayer;
    return copy;
}

}  // namespace Fdisk
