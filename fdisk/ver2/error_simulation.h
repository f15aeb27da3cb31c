// Fdisk::ErrorSimulation: presents a disk of the model with injected faults. A simulated disk
// wraps the real one, keeps its id and properties, and routes its sector I/O through a mapper
// that fails or damages chosen sector ranges of chosen operations. What happens in a range is
// decided by an error description; two descriptions can be combined under a sequence generator
// that picks one per call. Only tests set it up (through the computer's error-simulation table).
#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "fdisk/ver2/disk.h"
#include "fdisk/ver2/error.h"
#include "fdisk/ver2/hd_interface_type.h"
#include "fdisk/ver2/simple_disk.h"

namespace Fdisk::ErrorSimulation {

// The code of every refusal of this namespace and the cause of simulated aborts.
inline constexpr uint32_t kSimulationError = 0x102710;

class ErrorDescription {
public:
    virtual ~ErrorDescription() = default;
    // Applies the description to count sectors at first whose data lie in buffer.
    [[nodiscard]] virtual Error Apply(int32_t operation, uint64_t first, void* buffer,
                                      uint64_t count) = 0;
};

// Fails: the configured code with an error of code 0x102710 as its cause (code 0: that error
// alone).
class AbortedErrorDescription : public ErrorDescription {
public:
    explicit AbortedErrorDescription(uint32_t code) : code_(code & 0xFFFF) {}
    [[nodiscard]] Error Apply(int32_t operation, uint64_t first, void* buffer,
                              uint64_t count) override;

private:
    uint32_t code_;
};

// Damages the data and succeeds: mode 1 zeroes it, modes 2 and 3 fill every whole 32-bit word
// with pseudo-random values, other modes leave it.
class NotAbortedErrorDescription : public ErrorDescription {
public:
    NotAbortedErrorDescription(uint32_t mode, uint32_t sectorSize)
        : mode_(mode), sectorSize_(sectorSize) {}
    [[nodiscard]] Error Apply(int32_t operation, uint64_t first, void* buffer,
                              uint64_t count) override;

private:
    uint32_t mode_;
    uint32_t sectorSize_;
};

// Returns a value per call.
class SequenceGenerator {
public:
    virtual ~SequenceGenerator() = default;
    virtual int Next() = 0;
};

// Applies the first description when the generator gives 0, the second otherwise.
class TwoComposeErrorDescription : public ErrorDescription {
public:
    TwoComposeErrorDescription(std::shared_ptr<ErrorDescription> first,
                               std::shared_ptr<ErrorDescription> second,
                               std::shared_ptr<SequenceGenerator> generator)
        : first_(std::move(first)), second_(std::move(second)), generator_(std::move(generator)) {}
    [[nodiscard]] Error Apply(int32_t operation, uint64_t first, void* buffer,
                              uint64_t count) override;

private:
    std::shared_ptr<ErrorDescription> first_;
    std::shared_ptr<ErrorDescription> second_;
    std::shared_ptr<SequenceGenerator> generator_;
};

// The generators take n >= 1; n = 0 throws 0x102710 (it would divide by zero).
class RandomGenerator : public SequenceGenerator {
public:
    explicit RandomGenerator(uint32_t n);
    int Next() override;

private:
    uint32_t n_;
};

// 0 for the first n - 1 calls, 1 from the n-th call on.
class EachNthGenerator : public SequenceGenerator {
public:
    explicit EachNthGenerator(uint32_t n);
    int Next() override;

private:
    uint32_t n_;
    uint64_t counter_ = 0;
};

// 1 for the first n calls, 0 afterwards.
class FirstNthGenerator : public SequenceGenerator {
public:
    explicit FirstNthGenerator(uint32_t n);
    int Next() override;

private:
    uint32_t n_;
    uint64_t counter_ = 0;
};

// The description of each kind of error rule; sectorSize is the size of the sectors
// the description will see in its buffer.
std::shared_ptr<ErrorDescription> MakeAbort(uint32_t code);                               // kind 0
std::shared_ptr<ErrorDescription> MakeRandomAbort(uint32_t code);                         // kind 1
std::shared_ptr<ErrorDescription> MakeCorrupt(uint32_t mode, uint32_t sectorSize);        // kind 2
std::shared_ptr<ErrorDescription> MakeRandomCorrupt(uint32_t mode, uint32_t sectorSize);  // kind 3

// A sector device over another one whose requests meet the descriptions of their ranges.
class SimpleDiskErrorMapper : public SimpleDisk {
public:
    // The wrapped device stays its owner's; sector size, last sector and geometry are copied.
    explicit SimpleDiskErrorMapper(SimpleDisk* wrapped);

    // Adds a range of one operation. Refused with 0x102710 (and not added): a count of 0, a
    // range whose last sector wraps, one that sorts last and reaches the device's last sector,
    // or one that overlaps the range it would precede.
    [[nodiscard]] Error AddError(int32_t operation, uint64_t first, uint64_t count,
                                 std::shared_ptr<ErrorDescription> description);

    // A read reads everything first, then applies the descriptions to the pieces in ranges; a
    // write sends the pieces outside ranges unchanged and those inside as their descriptions
    // left them. A description's failure ends the request.
    [[nodiscard]] Error IoOp(int32_t operation, uint64_t first, void* buffer,
                             uint64_t count) override;

private:
    struct Range {
        int32_t operation;
        uint64_t first;
        uint64_t count;
        std::shared_ptr<ErrorDescription> description;
        uint64_t Last() const { return first + count - 1; }
    };
    // The first range of the operation that is not wholly before sector `first`.
    const Range* FindFrom(int32_t operation, uint64_t first) const;

    SimpleDisk* wrapped_;
    std::vector<Range> ranges_;
};

// A model disk standing for another one with faults. Owns the wrapped disk.
class DiskErrorSimulator : public Disk {
public:
    explicit DiskErrorSimulator(std::unique_ptr<Disk> wrapped);
    ~DiskErrorSimulator() override;

    SimpleDiskErrorMapper& GetMapper() { return *mapper_; }
    Disk& GetWrapped() { return *wrapped_; }

    void Accept(DiskVisitor& visitor) override;
    SimpleDisk* GetSimpleDisk() override { return view_.get(); }
    [[nodiscard]] Error Lock() override;
    [[nodiscard]] Error Unlock() override;
    [[nodiscard]] Error Invalidate() override;

private:
    // Takes over the wrapped disk's id and properties.
    void Follow();

    std::unique_ptr<Disk> wrapped_;
    std::unique_ptr<SimpleDiskErrorMapper> mapper_;
    std::unique_ptr<SimpleDiskRestricted> view_;
};

// Where a disk sits on its controller: the key of the computer's error-simulation table.
struct Key {
    HDInterfaceType type;
    uint32_t host = 0;
    uint32_t bus = 0;
    uint32_t target = 0;
    auto operator<=>(const Key&) const = default;
    bool operator==(const Key&) const = default;
};

// One error range of a simulated disk.
struct FaultRule {
    uint32_t operation = 0;  // 2 read, 3 write
    uint64_t first = 0;
    uint64_t count = 0;
    uint32_t corruptionMode = 0;  // kinds 2 and 3: 0 leave, 1 zero, 2 and 3 random words
    uint32_t kind = 0;            // 0 fail, 1 fail at random, 2 corrupt, 3 corrupt at random
    uint32_t code = 0;            // kinds 0 and 1: the reported code (low 16 bits)
};

using Table = std::map<Key, std::vector<FaultRule>>;

// The key of a disk, from its "HDInterfaceType", "HDInterfaceHost", "HDInterfaceBus" and
// "HDInterfaceTarget" properties.
Key KeyOf(const Disk& disk);

// Throws 0x102710 when a rule has a kind other than 0 to 3.
void CheckTable(const Table& table);

// Wraps the disk in a simulator with one range per rule, in order. A range the mapper
// refuses throws its error (0x102710); the disk is then deleted with the simulator.
std::unique_ptr<Disk> Wrap(std::unique_ptr<Disk> disk, const std::vector<FaultRule>& rules);

}  // namespace Fdisk::ErrorSimulation
