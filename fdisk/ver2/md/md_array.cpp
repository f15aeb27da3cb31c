#include "fdisk/ver2/md/md_array.h"

#include <array>

#include "fdisk/ver2/byte_order.h"
#include "fdisk/ver2/md/error.h"
#include "fdisk/ver2/md/md_super_io.h"

namespace Fdisk::MD {
namespace {

constexpr uint64_t kTagBadVersion = 0x6D64617272000001ull;
constexpr uint64_t kTagVersion1 = 0x6D64617272000002ull;
constexpr uint64_t kTagNoDisks = 0x6D64617272000003ull;
constexpr uint64_t kTagNoView = 0x6D64617272000004ull;
constexpr uint64_t kTagTooSmall = 0x6D64617272000005ull;
constexpr uint64_t kTagNumber = 0x6D64617272000006ull;
constexpr uint64_t kTagSize = 0x6D64617272000007ull;
constexpr uint64_t kTagMemberSmaller = 0x6D64617272000008ull;

}  // namespace

MDArrayRecord::MDArrayRecord(const MDArrayRecord& other)
    : members_(other.members_),
      reference_(other.reference_->Clone()),
      position_(other.position_->Clone()) {
    std::lock_guard lock(other.messageMutex_);
    if (other.message_)
        message_ = other.message_->Clone();
}

std::shared_ptr<MDArrayRecord> MDArrayRecord::FromRequest(const MDCreateRequest& r) {
    const bool is90 = r.major == Super90Record::kMajor && r.minor == Super90Record::kMinor;
    const bool is1 = r.major == Super1Record::kMajor && r.minor <= 2;
    if (!is90 && !is1)
        throw Error(kTagBadVersion, Codes::kBadVersion, "no such MD superblock version");
    // Create and AddDisk leave a 1.x image empty; written back, it would wipe 4 KiB of each
    // member where its superblock belongs.
    if (is1)
        throw Error(kTagVersion1, Codes::kNotSupported, "1.x superblocks are not made");
    if (r.disks.empty())
        throw Error(kTagNoDisks, Codes::kBadCreateRequest, "an array needs a member");
    const MDSuperPlace90Wrapper place;
    for (const MDDiskRequest& d : r.disks) {
        if (d.candidate.disk == nullptr)
            throw Error(kTagNoView, Codes::kBadCreateRequest, "a member has no sector device");
        if (!SuperblockSector(place, *d.candidate.disk))
            throw Error(kTagTooSmall, Codes::kBadCreateRequest,
                        "a member is too small for a 0.90 superblock");
        if (d.number >= Super90Record::kDescriptors)
            throw Error(kTagNumber, Codes::kBadCreateRequest,
                        "a disk number beyond the 0.90 descriptor table");
    }
    // The data of each member end where the first member's superblock begins.
    const uint64_t units = MemberUnits(*r.disks.front().candidate.disk);
    const int64_t sizeKiB = static_cast<int64_t>(units / 128) * 64 - 64;
    if (sizeKiB <= 0 || sizeKiB > int64_t{0xFFFFFFFF})
        throw Error(kTagSize, Codes::kBadCreateRequest,
                    "the size on each member does not fit the 0.90 record");
    for (const MDDiskRequest& d : r.disks) {
        if (uint64_t(sizeKiB) * 2 > place.Offset(*d.candidate.disk))
            throw Error(kTagMemberSmaller, Codes::kBadCreateRequest,
                        "a member is smaller than the first one");
    }
    MDCreateParams p;
    p.major = r.major;
    p.minor = r.minor;
    p.level = r.level;
    p.disks = static_cast<uint32_t>(r.disks.size());
    p.raidDisks = r.raidDisks;
    for (int i = 0; i < 4; ++i)
        p.uuid[i] = GetLittleEndian32(r.uuid.data() + 4 * i);
    p.layout = r.layout;
    p.chunk = r.chunk;
    p.size = static_cast<uint32_t>(sizeKiB);
    auto reference = std::make_unique<MDSuper90Wrapper>();
    if (Error e = reference->Create(p))
        throw e;
    auto record = std::make_shared<MDArrayRecord>(std::move(reference),
                                                  std::make_unique<MDSuperPlace90Wrapper>());
    for (const MDDiskRequest& d : r.disks) {
        MDMember member(record->reference_->Clone(), record->position_->Clone(), d.candidate);
        if (Error e = member.GetSuperblock().AddDisk(d))
            throw e;
        record->AddMember(member);
    }
    // AddDisk enters each member into its own table only; md and mdadm take the array's members
    // from the table of one record, so every record lists them all.
    std::vector<MDMember>& members = record->members_;
    for (MDMember& m : members) {
        auto& sb = static_cast<MDSuper90Wrapper&>(m.GetSuperblock());
        for (size_t j = 0; j < members.size(); ++j)
            sb.TakeDescriptor(static_cast<const MDSuper90Wrapper&>(members[j].GetSuperblock()),
                              r.disks[j].number);
    }
    return record;
}

void MDArrayRecord::Receive(const DM::Message& message) {
    auto copy = message.Clone();
    std::lock_guard lock(messageMutex_);
    message_ = std::move(copy);
}

bool MDArrayRecord::HasMessage() const {
    std::lock_guard lock(messageMutex_);
    return message_ != nullptr;
}

const MDMember* MDArrayRecord::FindMemberByPortion(uint32_t portionId) const {
    for (const MDMember& m : members_) {
        if (m.GetCandidate().portionId == portionId)
            return &m;
    }
    return nullptr;
}

void MDArrayRecord::MarkFaulty(uint32_t n) {
    for (MDMember& m : members_)
        m.GetSuperblock().MarkFaulty(n);
}

Error MDArrayRecord::ProcessMessages() {
    std::unique_ptr<DM::Message> message;
    {
        // Used up: a second run must not count the same failure again.
        std::lock_guard lock(messageMutex_);
        message = std::move(message_);
    }
    if (message) {
        MDMessageVisitor visitor(*this);
        message->Accept(visitor);
    }
    Error first;
    std::array<uint8_t, kAreaBytes> area;
    for (const MDMember& m : members_) {
        m.GetSuperblock().Store(area.data());
        Error e =
            m.GetDisk() != nullptr
                ? WriteSuperblockArea(m.GetPosition(), *m.GetDisk(), area.data())
                : Error(kTagNoView, Codes::kBadCreateRequest, "a member has no sector device");
        if (e && !first)
            first = e;
    }
    return first;
}

void MDMessageVisitor::Visit(DM::SubDiskErrorMessage* message) {
    const MDMember* failing = array_.FindMemberByPortion(message->GetDiskId());
    if (failing == nullptr)
        return;
    array_.MarkFaulty(failing->GetSuperblock().DiskNumber());
}

std::shared_ptr<MDArrayRecord> MDArrayList::CreateArray(const MDCreateRequest& request) {
    auto record = MDArrayRecord::FromRequest(request);
    arrays_.push_back(record);
    return record;
}

Error MDArrayList::ProcessMessages() {
    Error first;
    for (const auto& array : arrays_) {
        Error e = array->ProcessMessages();
        if (e && !first)
            first = e;
    }
    return first;
}

}  // namespace Fdisk::MD
