// resizer::HPFSProcessor (type 8): recognises HPFS volumes so that they are reported with their
// size, label and serial number. It cannot check, resize, format or list the used blocks of one,
// so an HPFS partition is copied by the sector copier.
#pragma once

#include "resizer/fs_processor.h"

namespace resizer {

class HPFSProcessor : public FSProcessor {
public:
    [[nodiscard]] int32_t GetType() const override;
    void ReadSuperblock() override;
    // "Unsupported filesystem".
    void ReadControlStructures(uint32_t level, const PartitionParameters* known) override;
    // "Format impossible".
    void CalculateParameters(const FsOptions& options, FSProcessor* source) override;
    void Resize(FSProcessor& source) override;
    void Format() override;
    void GetBitmap(Bitmap& bitmap) override;
};

// Stores the factory under type code 8.
void RegisterHPFSProcessor();

}  // namespace resizer
