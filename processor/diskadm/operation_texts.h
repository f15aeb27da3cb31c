// The texts of the layer's pending operations: for each one a numbered block of marked-up lines
// (title, disk, letter, type, file system, label, size, clusters...) with the old value and, where
// it changes, the new one, and a work weight. The builder fills the description list.
#pragma once

#include <cstdint>

#include "processor/nls/size_format.h"
#include "processor/string/string.h"

namespace DaProcessor {

// Rebuilds the description list from the layer's pending operations (detail: the steps of a
// backup instead). Afterwards the list's cursor stands before the first entry.
void BuildOperationDescriptions(bool detail);

// The size in the unit (0 bytes to 4 TB; 5: the unit the size format chooses for the value),
// with the format's default precision.
void FormatSizeInUnit(Processor::String& out, Processor::SizeFormat& format, double bytes,
                      int32_t unit);

// The values of one side of an operation that decide its title.
struct OperationSide {
    uint32_t disk = 0;
    bool archive = false;
    uint32_t fs = 0;
    uint32_t primary = 0;
    double cylinderBytes = 0;
    uint64_t startCylinder = 0;
    uint64_t endCylinder = 0;
    uint32_t hidden = 0;
    uint32_t type = 0;
    double size = 0;
    double cluster = 0;
    bool volume = false;
    bool isPartition = false;  // the third side only
};

// The title message of a change of a partition (sides 0 and 1), of a merge (sides 0 and 2 into
// side 1), and of a copy or restore that merges nothing.
[[nodiscard]] uint32_t ChangeTitle(const OperationSide& source, const OperationSide& destination);
[[nodiscard]] uint32_t MergeTitle(const OperationSide& first, const OperationSide& result,
                                  const OperationSide& second);
[[nodiscard]] uint32_t CopyTitle(const OperationSide& source, const OperationSide& destination);

// The weight divisor for a raw weight sum: 1 up to 1000, else sum / 1000 + 1.
[[nodiscard]] uint32_t WeightDivisor(double rawSum);

}  // namespace DaProcessor
