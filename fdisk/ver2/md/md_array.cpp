/*
 * Turns a request for an MD array into one superblock record per member, and keeps those records
 * and the disks in step afterwards. FromRequest checks the whole request, creates a reference
 * superblock, clones it for each member and then merges the members' entries so that each record
 * lists the full array. A failure message is parked by Receive until ProcessMessages applies it
 * through the visitor and writes the superblocks out. The parked message is the state guarded by
 * the mutex; the member list is not covered by it.
 */
#include "fdisk/ver2/md/md_array.h"

#include <algorithm>
#include <array>

#include "common/util/little_endian.h"
#include "fdisk/ver2/md/error.h"
#include "fdisk/ver2/md/md_super_io.h"
#include "fdisk/ver2/md/md_super_place.h"

namespace Fdisk::MD {
namespace {

constexpr uint64_t kTagBadVersion = 0x6D64617272000001ull;
constexpr uint64_t kTagNoDisks = 0x6D64617272000003ull;
constexpr uint64_t kTagNoView = 0x6D64617272000004ull;
constexpr uint64_t kTagTooSmall = 0x6D64617272000005ull;
constexpr uint64_t kTagNumber = 0x6D64617272000006ull;
constexpr uint64_t kTagSize = 0x6D64617272000007ull;
constexpr uint64_t kTagMemberSmaller = 0x6D64617272000008ull;
constexpr uint64_t kTagSameNumber = 0x6D64617272000009ull;

}  // namespace

// The lock covers just the pending message, which another thread may be replacing through Receive;
// the copy gets its own clone and its own mutex.
MDArrayRecord::MDArrayRecord(const MDArrayRecord& other)
    : members_(other.members_),
      reference_(other.reference_->Clone()),
      position_(other.position_->Clone()) {
    std::lock_guard lock(other.messageMutex_);
    if (other.message_)
        message_ = other.message_->Clone();
}

namespace {

// Relies on the version check made before the call: with minors 0 and 1 handled, the last line can
// only mean 1.2.
std::unique_ptr<MDSuperPlaceWrapper> PlaceOf(const MDCreateRequest& r) {
    if (r.major == Super90Record::kMajor)
        return std::make_unique<MDSuperPlace90Wrapper>();
    if (r.minor == 0)
        return std::make_unique<MDSuperPlace100Wrapper>();
    if (r.minor == 1)
        return std::make_unique<MDSuperPlace110Wrapper>();
    return std::make_unique<MDSuperPlace120Wrapper>();
}

// The units each member gives the array: for 0.90 the first member's units below its superblock
// rounded down to 64 KiB, less 64 KiB; for 1.x the first member's data area rounded down to 64
// KiB and to the chunk.
int64_t SizeKiBOf(const MDCreateRequest& r, bool is1) {
    // For 0.90, 204800 units give 1600 * 64 - 64 = 102336 KiB. The signed result matters: under
    // 128 units it is -64, which the caller refuses, where an unsigned value would wrap.
    const uint64_t units = MemberUnits(*r.disks.front().candidate.disk);
    if (!is1)
        return static_cast<int64_t>(units / 128) * 64 - 64;
    uint64_t area = MDSuper1Wrapper::DataAreaFor(r.minor, units) / 128 * 128;
    const uint64_t chunkUnits = r.chunk / kUnitBytes;
    // Chunks up to 64 KiB skip this rounding, and so does a chunk of 0, which would otherwise
    // divide by zero. An area of 204700 units becomes 204672 above, then 203776 with a chunk of
    // 1024 units, giving 101888 KiB.
    if (chunkUnits > 128)
        area = area / chunkUnits * chunkUnits;
    return static_cast<int64_t>(area / 2);
}

// The units of a member that the size must fit into.
uint64_t RoomOf(const MDCreateRequest& r, bool is1, const MDSuperPlaceWrapper& place,
                const SimpleDisk& member) {
    return is1 ? MDSuper1Wrapper::DataAreaFor(r.minor, MemberUnits(member)) : place.Offset(member);
}

}  // namespace

// Refuses a bad request by throwing before any record is built, so a caller never receives a
// half-made array.
std::shared_ptr<MDArrayRecord> MDArrayRecord::FromRequest(const MDCreateRequest& r) {
    const bool is90 = r.major == Super90Record::kMajor && r.minor == Super90Record::kMinor;
    const bool is1 = r.major == Super1Record::kMajor && r.minor <= 2;
    if (!is90 && !is1)
        throw Error(kTagBadVersion, Codes::kBadVersion, "no such MD superblock version");
    if (r.disks.empty())
        throw Error(kTagNoDisks, Codes::kBadCreateRequest, "an array needs a member");
    const std::unique_ptr<MDSuperPlaceWrapper> place = PlaceOf(r);
    const uint32_t numbers = is1 ? MDSuper1Wrapper::kMadeMaxDevices : Super90Record::kDescriptors;
    // The order of checks counts: the null test must precede SuperblockSector, which takes the
    // disk by reference, and the size computation after the loop dereferences the first member's
    // disk.
    for (const MDDiskRequest& d : r.disks) {
        if (d.candidate.disk == nullptr)
            throw Error(kTagNoView, Codes::kBadCreateRequest, "a member has no sector device");
        if (!SuperblockSector(*place, *d.candidate.disk))
            throw Error(kTagTooSmall, Codes::kBadCreateRequest,
                        "a member is too small for its superblock");
        if (d.number >= numbers)
            throw Error(kTagNumber, Codes::kBadCreateRequest,
                        "a disk number beyond the superblock's table");
        // Two members under one number would each claim the other's place in the table.
        if (std::count_if(r.disks.begin(), r.disks.end(),
                          [&](const MDDiskRequest& other) { return other.number == d.number; }) > 1)
            throw Error(kTagSameNumber, Codes::kBadCreateRequest,
                        "two members with one disk number");
    }
    const int64_t sizeKiB = SizeKiBOf(r, is1);
    // The upper bound is what makes the later cast to 32 bits lossless.
    if (sizeKiB <= 0 || sizeKiB > int64_t{0xFFFFFFFF})
        throw Error(kTagSize, Codes::kBadCreateRequest,
                    "the size on each member does not fit the record");
    // The size comes from the first member alone, so the others must be shown to hold it; doubling
    // turns KiB into units.
    for (const MDDiskRequest& d : r.disks) {
        if (uint64_t(sizeKiB) * 2 > RoomOf(r, is1, *place, *d.candidate.disk))
            throw Error(kTagMemberSmaller, Codes::kBadCreateRequest,
                        "a member is smaller than the first one");
    }
    MDCreateParams p;
    p.major = r.major;
    p.minor = r.minor;
    p.level = r.level;
    p.disks = static_cast<uint32_t>(r.disks.size());
    p.raidDisks = r.raidDisks;
    // The 16 UUID bytes become four little-endian words: bytes 01 02 03 04 give 0x04030201.
    for (int i = 0; i < 4; ++i)
        p.uuid[i] = little_endian::GetLe32(r.uuid.data() + 4 * i);
    p.layout = r.layout;
    p.chunk = r.chunk;
    p.size = static_cast<uint32_t>(sizeKiB);
    std::unique_ptr<MDSuperWrapper> reference;
    if (is1)
        reference = std::make_unique<MDSuper1Wrapper>();
    else
        reference = std::make_unique<MDSuper90Wrapper>();
    if (Error e = reference->Create(p))
        throw e;
    // The reference is moved into the record here, so the loop below clones it from there.
    auto record = std::make_shared<MDArrayRecord>(std::move(reference), place->Clone());
    for (const MDDiskRequest& d : r.disks) {
        MDMember member(record->reference_->Clone(), record->position_->Clone(), d.candidate);
        if (Error e = member.GetSuperblock().AddDisk(d))
            throw e;
        record->AddMember(member);
    }
    // AddDisk enters each member into its own table only; md and mdadm take the array's members
    // from the table of one record, so every record lists them all.
    std::vector<MDMember>& members = record->members_;
    // Index j serves both lists, so members must stay in request order. With numbers 0 and 1, the
    // first record takes entry 1 from the second and the second takes entry 0 from the first. The
    // casts hold because all members are clones of the one reference whose class is1 chose.
    for (MDMember& m : members) {
        for (size_t j = 0; j < members.size(); ++j) {
            if (is1)
                static_cast<MDSuper1Wrapper&>(m.GetSuperblock())
                    .TakeRole(static_cast<const MDSuper1Wrapper&>(members[j].GetSuperblock()),
                              r.disks[j].number);
            else
                static_cast<MDSuper90Wrapper&>(m.GetSuperblock())
                    .TakeDescriptor(
                        static_cast<const MDSuper90Wrapper&>(members[j].GetSuperblock()),
                        r.disks[j].number);
        }
    }
    return record;
}

// Only the latest message is kept: one that arrives before the previous was processed replaces it.
// Cloning happens before the lock to keep the locked section short.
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

// The failed disk's number is marked in each member's record, not just in its own.
void MDArrayRecord::MarkFaulty(uint32_t n) {
    for (MDMember& m : members_)
        m.GetSuperblock().MarkFaulty(n);
}

// Writes all superblocks even when no message is pending. The lock is released before the visitor
// and the disk writes, so a message received meanwhile waits for the next run.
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
        // A failed member does not stop the loop; the rest are still written and the first error
        // is returned.
        if (e && !first)
            first = e;
    }
    return first;
}

// Translates the message's portion id into the member's disk number; an id that belongs to no
// member is ignored.
void MDMessageVisitor::Visit(DM::SubDiskErrorMessage* message) {
    const MDMember* failing = array_.FindMemberByPortion(message->GetDiskId());
    if (failing == nullptr)
        return;
    array_.MarkFaulty(failing->GetSuperblock().DiskNumber());
}

// If FromRequest throws, nothing has been added to the list. The caller and the list share the
// record.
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
