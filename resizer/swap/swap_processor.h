// resizer::LinuxSwapProcessor (type 11): recognises Linux swap areas and "copies" one by writing a
// fresh header sized to the destination, since the content of a swap area is never worth
// copying. The copy keeps the source's identifier and label, so that a system that finds its
// swap or resume area by UUID or LABEL still finds it.
#pragma once

#include "resizer/fs_processor.h"

namespace resizer {

class LinuxSwapProcessor : public FSProcessor {
public:
    LinuxSwapProcessor();

    [[nodiscard]] int32_t GetType() const override;
    void ReadSuperblock() override;
    void ReadControlStructures(uint32_t level, const PartitionParameters* known) override;
    void CalculateParameters(const FsOptions& options, FSProcessor* source) override;
    void Resize(FSProcessor& source) override;
    void Format() override;
    void UpdateBootSector(const FsOptions& options) override;
    void GetBitmap(Bitmap& bitmap) override;

private:
    // Sectors of one 4096-byte page; InvalidFileSystem-free check left to the callers.
    [[nodiscard]] uint32_t PageSectors() const;
    // The header written carries volumeId and volumeLabel: set for a copy of a swap area.
    bool carryIdentity_ = false;
};

// Stores the factory under type code 11.
void RegisterLinuxSwapProcessor();

}  // namespace resizer
