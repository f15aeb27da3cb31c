// The members and arrays that MD discovery finds, and what an array does with the device
// mapper's messages.
//
// MDMember: a candidate partition with its superblock and position objects (owned; a copy clones
// them). MDArrayRecord: the members of one array in the order they were added, the reference
// superblock and position of the member that opened it, and the last message received for it.
// MDArrayList: the arrays in the order they were found, held by shared pointers so that a
// message receiver of a built array keeps its record after the list is gone, and the candidates
// the list was built from.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "fdisk/ver2/dm/message.h"
#include "fdisk/ver2/error.h"
#include "fdisk/ver2/md/md_records.h"
#include "fdisk/ver2/md/md_super_place.h"
#include "fdisk/ver2/md/md_super_wrapper.h"

namespace Fdisk::MD {

using CandidateMap = std::map<uint32_t, MDCandidate>;

class MDMember {
public:
    MDMember(std::unique_ptr<MDSuperWrapper> superblock,
             std::unique_ptr<MDSuperPlaceWrapper> position, const MDCandidate& candidate)
        : superblock_(std::move(superblock)),
          position_(std::move(position)),
          candidate_(candidate) {}
    MDMember(const MDMember& other)
        : superblock_(other.superblock_->Clone()),
          position_(other.position_->Clone()),
          candidate_(other.candidate_) {}
    MDMember& operator=(const MDMember& other) {
        if (this != &other)
            *this = MDMember(other);
        return *this;
    }
    MDMember(MDMember&&) = default;
    MDMember& operator=(MDMember&&) = default;

    MDSuperWrapper& GetSuperblock() const { return *superblock_; }
    const MDSuperPlaceWrapper& GetPosition() const { return *position_; }
    const MDCandidate& GetCandidate() const { return candidate_; }
    SimpleDisk* GetDisk() const { return candidate_.disk; }

private:
    std::unique_ptr<MDSuperWrapper> superblock_;
    std::unique_ptr<MDSuperPlaceWrapper> position_;
    MDCandidate candidate_;
};

// A request to make a new array over partitions.
struct MDCreateRequest {
    uint32_t major = 0;
    uint32_t minor = 90;
    uint32_t level = 0;
    uint32_t raidDisks = 0;
    uint32_t layout = 0;
    MDUuid uuid{};
    uint32_t chunk = 0;  // bytes
    std::vector<MDDiskRequest> disks;
};

class MDArrayRecord {
public:
    MDArrayRecord(std::unique_ptr<MDSuperWrapper> reference,
                  std::unique_ptr<MDSuperPlaceWrapper> position)
        : reference_(std::move(reference)), position_(std::move(position)) {}
    MDArrayRecord(const MDArrayRecord& other);
    MDArrayRecord& operator=(const MDArrayRecord&) = delete;

    // A new array from a creation request: throws Fdisk::Error 0x100BBC for a version other than
    // 0.90 and 1.0 to 1.2 and 0x100BBE for a request the record cannot hold.
    static std::shared_ptr<MDArrayRecord> FromRequest(const MDCreateRequest& request);

    uint32_t RaidDisks() const { return reference_->RaidDisks(); }
    uint32_t Level() const { return reference_->Level(); }
    MDUuid ArrayUuid() const { return reference_->ArrayUuid(); }
    uint32_t Layout() const { return reference_->Layout(); }
    uint32_t ChunkSize() const { return reference_->ChunkSize(); }
    uint64_t ComponentSize() const { return reference_->ComponentSize(); }

    const MDSuperWrapper& GetReference() const { return *reference_; }
    const MDSuperPlaceWrapper& GetPosition() const { return *position_; }
    const std::vector<MDMember>& GetMembers() const { return members_; }

    void AddMember(const MDMember& member) { members_.push_back(member); }
    // Keeps a copy of the message, in place of any earlier one. Receivers may call this from the
    // threads of the plex layer's I/O.
    void Receive(const DM::Message& message);
    bool HasMessage() const;
    // Marks the member a held sub-disk error message names faulty in every member's superblock
    // (the message is used up), then writes every member's superblock back. Returns the first
    // failed write; the other writes are made all the same.
    [[nodiscard]] Error ProcessMessages();

    // For the message visitor: the member whose portion the mapper's key names, or none.
    const MDMember* FindMemberByPortion(uint32_t portionId) const;
    // Marks disk number n faulty in every member's superblock.
    void MarkFaulty(uint32_t n);

private:
    std::vector<MDMember> members_;
    std::unique_ptr<MDSuperWrapper> reference_;
    std::unique_ptr<MDSuperPlaceWrapper> position_;
    mutable std::mutex messageMutex_;  // guards message_
    std::unique_ptr<DM::Message> message_;
};

// Handles the device mapper's sub-disk error message for one array. The message names the
// failing member by the mapper's key of its disk, which for an MD array is the member's portion
// id, and a range in that member's own sectors: the member is found by the key.
class MDMessageVisitor : public DM::MessageVisitor {
public:
    explicit MDMessageVisitor(MDArrayRecord& array) : array_(array) {}
    void Visit(DM::SubDiskErrorMessage* message) override;

private:
    MDArrayRecord& array_;
};

class MDArrayList {
public:
    using Records = std::vector<std::shared_ptr<MDArrayRecord>>;

    const Records& GetArrays() const { return arrays_; }
    Records& GetArrays() { return arrays_; }
    const CandidateMap& GetCandidates() const { return candidates_; }
    void SetCandidates(const CandidateMap& candidates) { candidates_ = candidates; }

    // Appends a new array made from the request (errors as MDArrayRecord::FromRequest) and
    // returns it.
    std::shared_ptr<MDArrayRecord> CreateArray(const MDCreateRequest& request);
    // ProcessMessages on every array in list order; returns the first error.
    [[nodiscard]] Error ProcessMessages();

private:
    Records arrays_;
    CandidateMap candidates_;
};

}  // namespace Fdisk::MD
