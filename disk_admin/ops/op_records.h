// The operation records: one per pending operation, as a rebuild of the command journal lists
// them for the user interface, each with before, after and third snapshots and a cost, the
// weight of the operation in the progress display (an estimate of its time from the sectors it
// reads and writes and its disks' measured rates).
#pragma once

#include <cstdint>
#include <memory>

#include "disk_admin/ops/holder_snapshot.h"

struct da_operation_record {
    da_operation_record* next = nullptr;
    da_operation_record* prev = nullptr;
    // The command id that made it; 90 for a volume mode, 126 for a backup step.
    uint32_t kind = 0;
    std::unique_ptr<da_holder_snapshot> source;
    std::unique_ptr<da_holder_snapshot> target;
    std::unique_ptr<da_holder_snapshot> third;
    // At least 1; kept whole (an operation on a large disk can weigh more than 32 bits).
    uint64_t cost = 1;
    uint32_t extra = 0;  // the command's flag argument
    uint32_t words[2] = {};
    // The second ignore counter of the volumes when the record was made.
    uint32_t ignore_count = 0;
};

class da_operation_list {
public:
    da_operation_list() = default;
    ~da_operation_list() { clear(); }
    da_operation_list(const da_operation_list&) = delete;
    da_operation_list& operator=(const da_operation_list&) = delete;

    [[nodiscard]] da_operation_record* first() const { return first_; }
    [[nodiscard]] da_operation_record* last() const { return last_; }
    [[nodiscard]] uint32_t count() const;
    void append(da_operation_record* record);
    // Unlinks it and deletes its snapshots.
    void delete_record(da_operation_record* record);
    void clear();

private:
    da_operation_record* first_ = nullptr;
    da_operation_record* last_ = nullptr;
};

[[nodiscard]] da_operation_list& da_operation_records();

// The cost of an operation of the kind over the snapshots (any may be null), with the amount
// and flag arguments and the backup option word (property 133).
[[nodiscard]] uint64_t da_operation_cost(uint32_t kind, const da_holder_snapshot* before,
                                         const da_holder_snapshot* after,
                                         const da_holder_snapshot* third, uint64_t amount,
                                         uint32_t flag, uint32_t backup_option_word);

// Makes the record with its cost (the snapshots are taken over) and appends it.
da_operation_record* da_add_operation_record(uint32_t kind,
                                             std::unique_ptr<da_holder_snapshot> source,
                                             std::unique_ptr<da_holder_snapshot> target,
                                             std::unique_ptr<da_holder_snapshot> third,
                                             uint64_t amount, uint32_t flag);
