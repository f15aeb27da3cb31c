// The parameter controls of a partition the user is about to create: its size, the free space
// before and after it, and its volume label. The controls keep no value of their own: they read
// the layer's open create edit and write changes back as layer commands, so that the layer's
// limits, alignment and defaults always win. Values are sectors, 64-bit throughout.
//
// Also the two label routines that turn a file system's raw label bytes into text and back.
#pragma once

#include <cstdint>

#include "processor/operation/size_control.h"

namespace DaProcessor {

// A value of the layer's open create edit as the controls read it: the free area (250, 253),
// the start and size the layer gives the partition (259, 260) and its kind (118) from the
// placement itself, whose numeric ids answer the limits of the space around the partition
// instead; every other id as the layer answers it.
[[nodiscard]] uint64_t ReadEditValue(uint32_t id);

class DaValueControl : public Processor::SizeControl {
public:
    // Flag bits beside the size control's own: steps of one cylinder of the current disk, and
    // values seen in bytes (the layer's sectors times the disk's sector size).
    static constexpr uint32_t kCylinderStep = 0x2;
    static constexpr uint32_t kBytes = 0x4;

    // setId: the command that writes the value; getId: the value read back.
    DaValueControl(Processor::OperationContext* owner, uint32_t setId, uint32_t getId,
                   uint32_t flags);

    double GetValue() override;
    void SetValue(double value) override;
    // One step up, or down but never below 0; then the context hears of the change.
    void Increase() override;
    void Decrease() override;
    // The limits: only the size control has them (the layer's size range of the edit).
    virtual bool IsAtMinimum();
    virtual bool IsAtMaximum();
    bool CanIncrease() override { return !IsAtMaximum(); }
    bool CanDecrease() override { return !IsAtMinimum(); }
    // One cylinder (sectors a track times heads) with kCylinderStep, else 1.
    int32_t GetFixedStep(double value) override;
    // Reads the value back; true when it changed.
    bool Refresh(Processor::Control* source) override;

    [[nodiscard]] uint64_t Sectors() const noexcept { return value_; }

protected:
    // Sectors to the value the control shows, and a shown value (never below 0) to sectors.
    [[nodiscard]] double Shown(double sectors) const;
    [[nodiscard]] uint64_t ToSectors(double shown) const;

    uint32_t setId_;
    uint32_t getId_;
    uint64_t value_ = 0;
};

// The free space before the partition: its start within the free area it lies in.
class DaSpaceBefore : public DaValueControl {
public:
    DaSpaceBefore(Processor::OperationContext* owner, uint32_t setId, uint32_t getId,
                  uint32_t flags);

    double GetValue() override;
    void SetValue(double value) override;
    bool IsAtMinimum() override;
    bool IsAtMaximum() override;

protected:
    // Fills the cache of the free area when the area or the primary choice changed.
    void UpdateArea();

    uint64_t areaStart_ = 0;
    uint64_t areaPrimary_ = 0;
    uint64_t lowestStart_ = 0;
    uint64_t areaEnd_ = 0;
    bool areaKnown_ = false;
};

// The free space after the partition, set by moving its start.
class DaSpaceAfter : public DaSpaceBefore {
public:
    using DaSpaceBefore::DaSpaceBefore;

    double GetValue() override;
    void SetValue(double value) override;
};

// The volume label of the partition to be created.
class DaLabel : public Processor::Control {
public:
    explicit DaLabel(Processor::OperationContext* owner);

    int32_t GetText(Processor::String& out) override;
    void SetText(const Processor::String& text) override;
    // The label's length in characters the file system allows.
    int32_t GetMaximum() override;
    bool Refresh(Processor::Control* source) override;

private:
    Processor::String labelText_;
    int32_t maxLength_ = 0;
};

// The label text of raw label bytes (default: the layer's current partition's label and file
// system, for raw null and code 0). Trailing blanks and control bytes are dropped. Answers the
// characters written to out, at most capacity; out is terminated when there is room.
int32_t ReadVolumeLabel(char16_t* out, int32_t capacity, const uint8_t* raw = nullptr,
                        uint32_t fsCode = 0);
// Hands the layer (command label) the label bytes of the text for the current file system, as
// the file system stores them. 0 without a command when the file system has no label.
uint64_t WriteVolumeLabel(const char16_t* text, int32_t length);
// The label bytes of the text as the file system stores them (64 bytes, the label's own length
// used): NTFS's 16-bit units, FAT's blank-filled field, zero-filled for the others.
void VolumeLabelBytes(uint32_t fsCode, const char16_t* text, int32_t length, uint8_t* bytes);

}  // namespace DaProcessor
