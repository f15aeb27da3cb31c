// Partition names and error texts for messages and dialogs. The disk-administration layer answers
// only for its current selection, so each function that is asked about a partition selects it
// and puts the layer's selection back as it found it, also when an exception passes.
#pragma once

#include <cstdint>
#include <memory>

#include "common/error.h"
#include "processor/string/string.h"

namespace DaProcessor {

// Saves the layer's selection on its save stack (a frame marker, the archive-item filter of an
// archive computer, then computer, disk, disk order, holder, old-or-new state, numbering scheme
// and letter scheme) and restores the whole frame with one pop.
class DaSelectionGuard {
public:
    // The plain pair: Save pushes the frame, Restore pops it.
    static void Save();
    static void Restore();

    // The scoped form: saves now, restores when destroyed.
    DaSelectionGuard() { Save(); }
    ~DaSelectionGuard() { Restore(); }
    DaSelectionGuard(const DaSelectionGuard&) = delete;
    DaSelectionGuard& operator=(const DaSelectionGuard&) = delete;

    // For a partition id other than 0: saves the selection, selects the partition and answers
    // the guard that restores it. For 0 (the current partition): touches nothing, answers null.
    [[nodiscard]] static std::unique_ptr<DaSelectionGuard> Select(uint32_t partitionId);
};

// The naming styles of GetPartitionDeviceName.
enum PartitionNameStyle : int {
    kNameDefault = 0,  // the program's own (GetPartitionName, or Linux under naming mode 3)
    kNameNt = 1,       // d(0)p(1)
    kNameLinux = 2,    // sda1, hdd5, loop0p1
};

// The partition's drive letter 'A' to 'Z', or 0. Id 0 is the current partition.
[[nodiscard]] char16_t GetPartitionLetter(uint32_t partitionId);
// The name in the commit's messages: "C:" for a lettered partition, else disk and partition
// number ("1-2"), or the Linux name when the computer names its partitions that way.
bool GetPartitionName(Processor::String& out, uint32_t partitionId);
// The name in a style; false for an unknown style. A space without a partition number (0 or
// 0xFFFF) answers true and leaves out as it was in styles 1 and 2.
bool GetPartitionDeviceName(Processor::String& out, int style, uint32_t partitionId);
// The sentence for the error (empty for no error); answers its length.
int32_t GetErrorText(Processor::String& out, const Common::Error& error);
// The same for an error given as the layer's properties hand it out: its code (0 for none) and
// its own text (null for none).
int32_t GetErrorText(Processor::String& out, uint32_t code, const char16_t* own);
// Finishes the open edit and releases the current partition's volume and structure locks.
void ReleasePartitionLocks();

}  // namespace DaProcessor
