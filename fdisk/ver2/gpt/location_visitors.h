// The location visitors of the GPT driver: they tell protective MBR partitions and free GPT
// regions apart, read a GPT location's identity and move a GPT location.
#pragma once

#include <cstdint>

#include "common/util/guid.h"
#include "fdisk/ver2/location_visitor.h"

namespace Fdisk {

// Kind 1: an MBR partition of type 0xEE (a protective partition); kind 2: a GPT location whose
// unique GUID is zero (free space); kind 0 for everything else.
class IsEfiTypeVisitor : public LocationVisitor {
public:
    static constexpr int kOther = 0;
    static constexpr int kProtective = 1;
    static constexpr int kFreeGpt = 2;

    using LocationVisitor::Visit;
    void Visit(MbrLocation& location) override;
    void Visit(GptLocation& location) override;

    int GetKind() const { return kind_; }
    uint32_t GetDiskId() const { return diskId_; }
    uint64_t GetFirst() const { return first_; }
    uint64_t GetLength() const { return length_; }
    // For an MBR location: the sector count its table entry records.
    uint64_t GetTableCount() const { return tableCount_; }

private:
    int kind_ = kOther;
    uint32_t diskId_ = 0;
    uint64_t first_ = 0;
    uint64_t length_ = 0;
    uint64_t tableCount_ = 0;
};

class GetGptIdVisitor : public LocationVisitor {
public:
    using LocationVisitor::Visit;
    void Visit(GptLocation& location) override;

    bool IsFound() const { return found_; }
    const Common::Guid& GetUnique() const { return unique_; }
    uint32_t GetDiskId() const { return diskId_; }
    uint64_t GetFirst() const { return first_; }
    uint64_t GetLength() const { return length_; }

private:
    bool found_ = false;
    Common::Guid unique_{};
    uint32_t diskId_ = 0;
    uint64_t first_ = 0;
    uint64_t length_ = 0;
};

// Gives a GPT location a new first sector and length; its view moves with it.
class ChangeGptLocation : public LocationVisitor {
public:
    ChangeGptLocation(uint64_t first, uint64_t length) : first_(first), length_(length) {}
    using LocationVisitor::Visit;
    void Visit(GptLocation& location) override;

private:
    uint64_t first_;
    uint64_t length_;
};

// Gives a GPT location a new partition type.
class ChangeGptType : public LocationVisitor {
public:
    explicit ChangeGptType(const Common::Guid& type) : type_(type) {}
    using LocationVisitor::Visit;
    void Visit(GptLocation& location) override;

private:
    Common::Guid type_;
};

}  // namespace Fdisk
