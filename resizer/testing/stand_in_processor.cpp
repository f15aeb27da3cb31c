#include "resizer/testing/stand_in_processor.h"

#include <cstring>
#include <new>
#include <stdexcept>

#include "resizer/base/bitmap.h"
#include "resizer/base/error.h"

namespace resizer::Testing {
namespace {

StandInScript gScripts[kFsTypeCount];

// Bakes the type code into a function without parameters, so that the registry can hold a separate
// factory for each code.
template <int32_t Type>
std::unique_ptr<FSProcessor> Make() {
    return std::make_unique<StandInProcessor>(Type);
}

// An entry's position must equal its template argument, because ScopedStandIns picks the factory
// by type code.
constexpr ProcessorFactory kFactories[kFsTypeCount] = {
    Make<0>, Make<1>, Make<2>, Make<3>, Make<4>,  Make<5>,
    Make<6>, Make<7>, Make<8>, Make<9>, Make<10>, Make<11>,
};

}  // namespace

// One list for the whole process, made at the first call. Callers get the list itself, so they can
// clear it as well as read it.
std::vector<std::string>& Journal() {
    static std::vector<std::string> journal;
    return journal;
}

// The type indexes the array directly and must lie from 0 to kFsTypeCount - 1.
StandInScript& Script(int32_t type) {
    return gScripts[type];
}

StandInProcessor::StandInProcessor(int32_t type) : type_(type) {}

void StandInProcessor::Note(const std::string& what) {
    Journal().push_back(std::to_string(type_) + ":" + what);
}

// The Raise calls have to leave by an exception: no break follows them, so one that returned would
// run on into the next case. When Act itself returns, the calling operation goes on with its
// remaining steps.
void StandInProcessor::Act(Outcome outcome) {
    switch (outcome) {
        case Outcome::kSucceed:
            return;
        case Outcome::kInvalidFileSystem:
            RaiseInvalidFileSystem();
        case Outcome::kErrorInSuperblock:
            RaiseErrorInSuperblock(kUnsupportedFsVersionRecord);
        case Outcome::kFail:
            Raise(kDirectoryCorruptedRecord);
        case Outcome::kBadAlloc:
            throw std::bad_alloc();
        // Asks for 0xFFFFF000 bytes, 4096 short of 4 GiB. If the buffer can be had, its first byte
        // is written and the operation carries on as a success.
        case Outcome::kHugeBuffer: {
            SectorBuffer huge(0xFFFFF000u, sectorSize);
            huge.Data()[0] = 1;
            return;
        }
        case Outcome::kForeign:
            throw std::runtime_error("not an error value");
        case Outcome::kResizeRequired:
            RaiseResizeRequired(kResizeImpossibleRecord);
        case Outcome::kCustom:
            // Without a hook, kCustom acts like kSucceed. An exception from the hook passes on to
            // the caller of the operation.
            if (Script(type_).hook) {
                Script(type_).hook(*this);
            }
            return;
    }
}

void StandInProcessor::ReadSuperblock() {
    Note("ReadSuperblock");
    // The outcome comes before the counts, so a failing read leaves them as they were. The default
    // script gives 100 blocks, 50 of them free.
    Act(Script(type_).readSuperblock);
    blockCount = Script(type_).superblockBlockCount;
    freeBlocks = blockCount / 2;
}

void StandInProcessor::ReadControlStructures(uint32_t level, const PartitionParameters* known) {
    // The journal tells whether a known record was passed, not what it holds: level 2 with a
    // record reads "ReadControlStructures(2,known)".
    Note("ReadControlStructures(" + std::to_string(level) + (known ? ",known)" : ",none)"));
    Act(Script(type_).readControlStructures);
    fileCount = 7;
}

void StandInProcessor::PrepareSnapshot() {
    Note("PrepareSnapshot");
    FSProcessor::PrepareSnapshot();
}

void StandInProcessor::CalculateParameters(const FsOptions& options, FSProcessor* source) {
    Note(std::string("CalculateParameters(") + (source ? "source)" : "none)"));
    Act(Script(type_).calculate);
    blockCount = size;
    if (options.SetVolumeLabel && Script(type_).calculateSetsLabel) {
        std::memcpy(volumeLabel, options.VolumeLabel, sizeof volumeLabel);
    }
}

void StandInProcessor::Resize(FSProcessor& source) {
    Note("Resize");
    SectorBuffer sector(sectorSize, sectorSize);
    std::memset(sector.Data(), 0x5A, sectorSize);
    for (uint64_t i = 0; i < Script(type_).resizeWrites; ++i) {
        // The same buffer is read and then written, so the 0x5A fill reaches the target only where
        // Read leaves the buffer untouched.
        source.Read(i, 1, sector.Data());
        Write(i, 1, sector.Data());
    }
    Act(Script(type_).resize);
}

void StandInProcessor::Format() {
    Note("Format");
}

void StandInProcessor::UpdateBootSector(const FsOptions&) {
    Note("UpdateBootSector");
}

void StandInProcessor::SetParameters(const PartitionParameters& in) {
    Note("SetParameters");
    FSProcessor::SetParameters(in);
}

void StandInProcessor::SetVolumeLabel(const FsOptions& options) {
    Note("SetVolumeLabel");
    SectorBuffer sector(sectorSize, sectorSize);
    std::memset(sector.Data(), 0x4C, sectorSize);
    for (uint64_t i = 0; i < Script(type_).labelWrites; ++i) {
        Write(i, 1, sector.Data());
    }
    // The label is remembered after the outcome: a failing change has written its sectors but
    // keeps the old volumeLabel.
    Act(Script(type_).setLabel);
    std::memcpy(volumeLabel, options.VolumeLabel, sizeof volumeLabel);
}

void StandInProcessor::GetBitmap(Bitmap& bitmap) {
    Note("GetBitmap");
    // Gives the bitmap one bit per block and marks none of them here.
    bitmap.Resize(static_cast<uint32_t>(blockCount));
}

ScopedStandIns::ScopedStandIns(std::vector<int32_t> types, bool clearOthers) {
    for (int32_t type = 0; type < kFsTypeCount; ++type) {
        saved_[type] = RegisteredProcessor(type);
        if (clearOthers) {
            RegisterProcessor(type, nullptr);
        }
    }
    for (int32_t type : types) {
        // Wipes what an earlier test scripted, and also anything set before this object was made.
        gScripts[type] = StandInScript();
        RegisterProcessor(type, kFactories[type]);
    }
    Journal().clear();
}

// Only the registry is put back. The journal and scripts stay, so the journal can still be read
// after the scope ends.
ScopedStandIns::~ScopedStandIns() {
    for (int32_t type = 0; type < kFsTypeCount; ++type) {
        RegisterProcessor(type, saved_[type]);
    }
}

}  // namespace resizer::Testing
