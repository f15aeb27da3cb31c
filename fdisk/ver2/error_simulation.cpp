/*
 * Cuts sector requests at the edges of registered ranges and lets each range's description fail or
 * damage its piece. Wrap puts a simulator around a disk and turns the rules into descriptions held
 * by the mapper; a request then goes through the simulator's restricted view to the mapper's IoOp
 * and on to the wrapped device. AddError keeps the ranges sorted by operation and sector, and IoOp
 * depends on that order. Random outcomes come from std::rand, so they follow the process-wide
 * seed.
 */
#include "fdisk/ver2/error_simulation.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "fdisk/ver2/disk_keys.h"

namespace Fdisk::ErrorSimulation {

namespace {
constexpr uint64_t kTagAbort = 0x0E55A1B0C7D30001ull;
constexpr uint64_t kTagBadGenerator = 0x0E55A1B0C7D30002ull;
constexpr uint64_t kTagBadRange = 0x0E55A1B0C7D30003ull;
constexpr uint64_t kTagNoDevice = 0x0E55A1B0C7D30004ull;
constexpr uint64_t kTagBadKind = 0x0E55A1B0C7D30005ull;

// Runs in the constructors' initializer lists, so a zero throws before the generator exists and
// Next can divide unchecked.
uint32_t CheckedN(uint32_t n) {
    if (n == 0)
        throw Error(kTagBadGenerator, kSimulationError);
    return n;
}
}  // namespace

Error AbortedErrorDescription::Apply(int32_t, uint64_t, void*, uint64_t) {
    Error cause(kTagAbort, kSimulationError);
    // An outer code of 0 would read as success to callers that test GetCode, so the cause itself
    // is returned. Code 0x55 gives an error 0x55 whose cause marks it as simulated.
    if (code_ == 0)
        return cause;
    Error result(kTagAbort, code_);
    result.SetCause(cause);
    return result;
}

Error NotAbortedErrorDescription::Apply(int32_t, uint64_t, void* buffer, uint64_t count) {
    const uint64_t bytes = count * sectorSize_;
    auto* data = static_cast<uint8_t*>(buffer);
    if (mode_ == 1) {
        std::memset(data, 0, bytes);
    } else if (mode_ == 2 || mode_ == 3) {
        // The bound admits whole words only: of 10 bytes, the words at 0 and 4 are filled and
        // bytes 8 and 9 stay. memcpy needs no alignment of the buffer.
        for (uint64_t offset = 0; offset + 4 <= bytes; offset += 4) {
            const auto value = static_cast<uint32_t>(std::rand());  // NOLINT(cert-msc30-c)
            std::memcpy(data + offset, &value, 4);
        }
    }
    return Error();
}

Error TwoComposeErrorDescription::Apply(int32_t operation, uint64_t first, void* buffer,
                                        uint64_t count) {
    // One draw decides for the whole piece handed in, not per sector.
    auto& chosen = generator_->Next() == 0 ? first_ : second_;
    return chosen->Apply(operation, first, buffer, count);
}

RandomGenerator::RandomGenerator(uint32_t n) : n_(CheckedN(n)) {}
int RandomGenerator::Next() {
    return static_cast<int>(static_cast<uint32_t>(std::rand()) % n_);  // NOLINT(cert-msc30-c)
}

EachNthGenerator::EachNthGenerator(uint32_t n) : n_(CheckedN(n)) {}
int EachNthGenerator::Next() {
    ++counter_;
    // For n = 3 the quotients run 0, 0, 1, 1, 1, 2; those above 0 become 1.
    return counter_ / n_ != 0 ? 1 : 0;
}

FirstNthGenerator::FirstNthGenerator(uint32_t n) : n_(CheckedN(n)) {}
int FirstNthGenerator::Next() {
    ++counter_;
    return counter_ <= n_ ? 1 : 0;
}

std::shared_ptr<ErrorDescription> MakeAbort(uint32_t code) {
    return std::make_shared<AbortedErrorDescription>(code);
}

std::shared_ptr<ErrorDescription> MakeRandomAbort(uint32_t code) {
    // Mode 0 touches no byte, so the passing half can do with a sector size of 0.
    return std::make_shared<TwoComposeErrorDescription>(
        MakeAbort(code), std::make_shared<NotAbortedErrorDescription>(0, 0),
        std::make_shared<RandomGenerator>(2));
}

std::shared_ptr<ErrorDescription> MakeCorrupt(uint32_t mode, uint32_t sectorSize) {
    return std::make_shared<NotAbortedErrorDescription>(mode, sectorSize);
}

std::shared_ptr<ErrorDescription> MakeRandomCorrupt(uint32_t mode, uint32_t sectorSize) {
    return std::make_shared<TwoComposeErrorDescription>(
        MakeCorrupt(mode, sectorSize), std::make_shared<NotAbortedErrorDescription>(0, sectorSize),
        std::make_shared<RandomGenerator>(2));
}

SimpleDiskErrorMapper::SimpleDiskErrorMapper(SimpleDisk* wrapped) : wrapped_(wrapped) {
    // A null device is accepted here and refused by IoOp. The copied sizes do not follow later
    // changes of the device.
    if (wrapped_ != nullptr) {
        SetSectorSize(wrapped_->GetSectorSize());
        SetLastSector(wrapped_->GetLastSector());
        CopyGeometry(*wrapped_);
    }
}

Error SimpleDiskErrorMapper::AddError(int32_t operation, uint64_t first, uint64_t count,
                                      std::shared_ptr<ErrorDescription> description) {
    // A range must hold a sector, and its last sector must not wrap past the end of the numbers.
    if (count == 0 || first + (count - 1) < first || !description)
        return Error(kTagBadRange, kSimulationError);
    const uint64_t last = first + (count - 1);
    // Existing ranges are sorted and disjoint, so the first one that does not end before the new
    // range is the only one to test. With read range 100..109 present, 105..120 stops at it and is
    // refused because 120 is not below 100, while 90..99 goes in front of it.
    auto it = ranges_.begin();
    while (it != ranges_.end() &&
           (it->operation < operation || (it->operation == operation && it->Last() < first)))
        ++it;
    if (it == ranges_.end()) {
        if (last >= GetLastSector())
            return Error(kTagBadRange, kSimulationError);
    } else if (!(operation < it->operation || (operation == it->operation && last < it->first))) {
        return Error(kTagBadRange, kSimulationError);
    }
    ranges_.insert(it, Range{operation, first, count, std::move(description)});
    return Error();
}

// The order kept by AddError makes the first match the nearest range. The pointer leads into the
// vector, so the next AddError may invalidate it.
const SimpleDiskErrorMapper::Range* SimpleDiskErrorMapper::FindFrom(int32_t operation,
                                                                    uint64_t first) const {
    for (const Range& range : ranges_) {
        if (range.operation == operation && range.Last() >= first)
            return &range;
    }
    return nullptr;
}

Error SimpleDiskErrorMapper::IoOp(int32_t operation, uint64_t first, void* buffer, uint64_t count) {
    if (wrapped_ == nullptr)
        return Error(kTagNoDevice, Codes::kIoRefused);
    // The descriptions damage data in place, so the buffer must be filled before they run.
    if (operation == kRead) {
        Error read = wrapped_->IoOp(operation, first, buffer, count);
        if (read.GetCode() != 0)
            return read;
    }
    const uint64_t sectorSize = wrapped_->GetSectorSize();
    auto* data = static_cast<uint8_t*>(buffer);
    uint64_t current = first;
    uint64_t remaining = count;
    while (remaining > 0) {
        const Range* range = FindFrom(operation, current);
        // With no range ahead, a read is complete; the rest of a write goes out after the loop.
        if (range == nullptr)
            break;
        uint64_t piece;
        if (current < range->first) {
            piece = std::min(range->first - current, remaining);
            if (operation == kWrite) {
                Error written = wrapped_->IoOp(operation, current, data, piece);
                if (written.GetCode() != 0)
                    return written;
            }
        } else {
            // Last is inclusive, hence the + 1: range 150..159 entered at 155 gives 5 sectors.
            // FindFrom ensures that Last is not below current, so the piece is at least 1 and the
            // loop advances.
            piece = std::min(range->Last() - current + 1, remaining);
            // Works in the caller's buffer, so a damaged write also changes the caller's data. A
            // failure leaves this piece unwritten, but the pieces before it are already on the
            // device.
            Error applied = range->description->Apply(operation, current, data, piece);
            if (applied.GetCode() != 0)
                return applied;
            if (operation == kWrite) {
                Error written = wrapped_->IoOp(operation, current, data, piece);
                if (written.GetCode() != 0)
                    return written;
            }
        }
        current += piece;
        remaining -= piece;
        data += piece * sectorSize;
    }
    if (operation == kWrite && remaining > 0)
        return wrapped_->IoOp(operation, current, data, remaining);
    return Error();
}

DiskErrorSimulator::DiskErrorSimulator(std::unique_ptr<Disk> wrapped)
    : wrapped_(std::move(wrapped)) {
    mapper_ = std::make_unique<SimpleDiskErrorMapper>(wrapped_->GetSimpleDisk());
    view_ = std::make_unique<SimpleDiskRestricted>(mapper_.get(), kViewFull);
    Follow();
}

DiskErrorSimulator::~DiskErrorSimulator() {
    // The view goes before the mapper it reads through, the mapper before the wrapped disk whose
    // sector device it uses.
    view_.reset();
    mapper_.reset();
    wrapped_.reset();
}

void DiskErrorSimulator::Follow() {
    // These copies are renewed only when Follow runs; until then a change on the wrapped disk
    // stays unseen here.
    SetId(wrapped_->GetId());
    GetVars() = wrapped_->GetVars();
}

void DiskErrorSimulator::Accept(DiskVisitor& visitor) {
    Follow();
    wrapped_->Accept(visitor);
}

Error DiskErrorSimulator::Lock() {
    Follow();
    return wrapped_->Lock();
}

Error DiskErrorSimulator::Unlock() {
    Follow();
    return wrapped_->Unlock();
}

Error DiskErrorSimulator::Invalidate() {
    Follow();
    return wrapped_->Invalidate();
}

Key KeyOf(const Disk& disk) {
    // Absent properties fall back to defaults, so disks without them share one key.
    const auto& vars = disk.GetVars();
    return Key{vars.GetDefault(Keys::HDInterfaceTypeKey, HDInterfaceType()),
               vars.GetDefault(Keys::HDInterfaceHost, 0u),
               vars.GetDefault(Keys::HDInterfaceBus, 0u),
               vars.GetDefault(Keys::HDInterfaceTarget, 0u)};
}

void CheckTable(const Table& table) {
    for (const auto& [key, rules] : table) {
        for (const FaultRule& rule : rules) {
            if (rule.kind > 3)
                throw Error(kTagBadKind, kSimulationError);
        }
    }
}

std::unique_ptr<Disk> Wrap(std::unique_ptr<Disk> disk, const std::vector<FaultRule>& rules) {
    auto simulator = std::make_unique<DiskErrorSimulator>(std::move(disk));
    SimpleDiskErrorMapper& mapper = simulator->GetMapper();
    // Descriptions size their damage by the sectors the buffer holds, the device's, whatever
    // the disk's "SectorSize" property says.
    const uint32_t sectorSize = mapper.GetSectorSize();
    // A rule that overlaps an earlier one of the same operation is refused by the mapper and ends
    // the wrapping.
    for (const FaultRule& rule : rules) {
        std::shared_ptr<ErrorDescription> description;
        switch (rule.kind) {
            case 0:
                description = MakeAbort(rule.code);
                break;
            case 1:
                description = MakeRandomAbort(rule.code);
                break;
            case 2:
                description = MakeCorrupt(rule.corruptionMode, sectorSize);
                break;
            case 3:
                description = MakeRandomCorrupt(rule.corruptionMode, sectorSize);
                break;
            default:
                throw Error(kTagBadKind, kSimulationError);
        }
        Error added = mapper.AddError(static_cast<int32_t>(rule.operation), rule.first, rule.count,
                                      std::move(description));
        if (added.GetCode() != 0)
            throw added;
    }
    return simulator;
}

}  // namespace Fdisk::ErrorSimulation
