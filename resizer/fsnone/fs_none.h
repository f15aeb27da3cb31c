// resizer::NoFSProcessor ("FS NONE", type 0): content of no recognised file system, and every
// copy whose options ask for type 0. It copies the partition sector by sector, converting
// between sector sizes, keeps the geometry and hidden-sectors fields of a boot sector right for
// the new place, and "formats" by wiping the signatures other file systems keep at either end.
#pragma once

#include <cstdint>

#include "resizer/fs_processor.h"

namespace resizer {

class NoFSProcessor : public FSProcessor {
public:
    NoFSProcessor();

    [[nodiscard]] int32_t GetType() const override;
    void ReadSuperblock() override;
    void ReadControlStructures(uint32_t level, const PartitionParameters* known) override;
    void PrepareSnapshot() override;
    void CalculateParameters(const FsOptions& options, FSProcessor* source) override;
    void Resize(FSProcessor& source) override;
    void Format() override;
    void UpdateBootSector(const FsOptions& options) override;
    void SetParameters(const PartitionParameters& in) override;
    void GetBitmap(Bitmap& bitmap) override;

    // The hidden-sectors field holds 32 bits; a start past them is written as 0 ("not known"),
    // which leaves the copied file system usable by every reader that does not boot from it.
    [[nodiscard]] static uint32_t HiddenSectorsField(uint64_t sectors);

    // The partition starts with a boot sector whose geometry and hidden sectors follow it.
    bool fixBootSector = false;
    uint64_t hiddenSectors = 0;

private:
    void FixBootSector(uint8_t* sector) const;
    void FixBootSectorInPlace();
    void CarryTrackedSectors(const FSProcessor& source);
};

// Stores the factory under type code 0.
void RegisterNoFSProcessor();

}  // namespace resizer
