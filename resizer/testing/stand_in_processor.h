// Test support: a stand-in file-system processor whose answers a test scripts per type code and
// whose every operation is written to one journal ("5:ReadSuperblock", "7:Resize" ...), so that
// the job's detection order and steps can be read off. Registered by the test under the type
// codes it wants; ScopedStandIns puts the registry back afterwards.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "resizer/fs_processor.h"
#include "resizer/registry.h"

namespace resizer::Testing {

// What an operation does, besides being journalled.
enum class Outcome {
    kSucceed,
    kInvalidFileSystem,
    kErrorInSuperblock,  // "Unsupported FS version" as ErrorInSuperblock
    kFail,               // "Directory corrupted"
    kBadAlloc,           // the exception of an allocation that cannot be had
    kHugeBuffer,         // a sector buffer larger than the memory left
    kForeign,            // an exception that is no error value
    kResizeRequired,
    kCustom,  // the script's hook runs
};

struct StandInScript {
    Outcome readSuperblock = Outcome::kSucceed;
    Outcome readControlStructures = Outcome::kSucceed;
    Outcome calculate = Outcome::kSucceed;
    Outcome resize = Outcome::kSucceed;
    Outcome setLabel = Outcome::kSucceed;
    // Sectors a Resize writes (one at a time from sector 0) before its outcome.
    uint64_t resizeWrites = 0;
    // Sectors a label change writes before its outcome.
    uint64_t labelWrites = 0;
    uint64_t superblockBlockCount = 100;
    // A new layout takes the options' label, as a processor that formats or copies does.
    bool calculateSetsLabel = true;
    std::function<void(FSProcessor&)> hook;
};

class StandInProcessor : public FSProcessor {
public:
    explicit StandInProcessor(int32_t type);

    [[nodiscard]] int32_t GetType() const override { return type_; }
    void ReadSuperblock() override;
    void ReadControlStructures(uint32_t level, const PartitionParameters* known) override;
    void PrepareSnapshot() override;
    void CalculateParameters(const FsOptions& options, FSProcessor* source) override;
    void Resize(FSProcessor& source) override;
    void Format() override;
    void UpdateBootSector(const FsOptions& options) override;
    void SetParameters(const PartitionParameters& in) override;
    void SetVolumeLabel(const FsOptions& options) override;
    void GetBitmap(Bitmap& bitmap) override;

private:
    void Act(Outcome outcome);
    void Note(const std::string& what);

    int32_t type_;
};

// The journal of every stand-in's operations, in order.
std::vector<std::string>& Journal();
// The script of a type code.
StandInScript& Script(int32_t type);

// Registers stand-ins under the types (with fresh scripts and an empty journal) and restores
// the registry when it ends.
class ScopedStandIns {
public:
    explicit ScopedStandIns(std::vector<int32_t> types, bool clearOthers = true);
    ~ScopedStandIns();
    ScopedStandIns(const ScopedStandIns&) = delete;
    ScopedStandIns& operator=(const ScopedStandIns&) = delete;

private:
    ProcessorFactory saved_[12];
};

}  // namespace resizer::Testing
