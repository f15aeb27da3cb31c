// The merge: moves every entry of one partition (the first) into a folder of another partition
// of the same disk (the second, which stays), deletes the emptied partition and, where the two
// are neighbours, grows the second over the freed sectors. When the second fills up during the
// run and the first lies next to it, the first is shrunk to its minimum and the second grown
// before the move goes on. Every layout change is a command of the disk administration layer.
#pragma once

#include <cstdint>

#include "dirizu_zudivezed/merge_layout.h"
#include "dirizu_zudivezed/operation_frame.h"

namespace dirizu_zudivezed {

inline constexpr uint32_t kMergeOperationCode = 68;

class Merge : public OperationFrame {
public:
    // Made while the receiving partition is selected; the partition to empty is set after.
    explicit Merge(ProgressCallback progress);

    bool prepare() override;
    // The whole run; false.
    bool step() override;
    uint32_t plan() override;
    [[nodiscard]] bool moves_whole_volume() override { return true; }
    [[nodiscard]] uint32_t journal_value() override;
    [[nodiscard]] std::optional<std::vector<uint8_t>> layout_blob() override;
    void set_layout_blob(const uint8_t* blob, size_t size) override;
    [[nodiscard]] std::optional<std::vector<uint8_t>> parameters_blob() override;
    void set_parameters_blob(const uint8_t* blob, size_t size) override;
    [[nodiscard]] OperationParameters* parameters() override { return &head_; }
    bool check_free_space(uint64_t freeBytes) override;
    [[nodiscard]] uint32_t operation_code() override { return kMergeOperationCode; }

    bool measure_merge();
    bool relayout_merge();
    bool finish_merge();

    void set_first_partition(uint32_t partition) { first_ = partition; }
    [[nodiscard]] uint64_t used_sectors() const noexcept { return tail_.used_sectors; }
    [[nodiscard]] uint64_t capacity() const noexcept { return capacity_; }
    [[nodiscard]] bool adjacent() const noexcept { return adjacent_; }
    [[nodiscard]] bool second_first() const noexcept { return second_first_; }

    // The operation manager's side: the partner is the partition to empty, and the one path of
    // the merge is the folder the entries go to.
    void SetPartner(uint32_t holder_id) override { set_first_partition(holder_id); }
    void AddPath(const char16_t* path, bool second_list) override;
    [[nodiscard]] uint64_t UsedSectors() const override { return tail_.used_sectors; }

protected:
    // Both partitions stay, the first with what was not moved: nothing resulted.
    [[nodiscard]] uint32_t result_of_partial_run() override { return 0; }
    void update_options_view() override;

private:
    bool adjacent_ = false;
    bool second_first_ = false;
    uint64_t capacity_ = 0;
    OperationParameters head_;
    MergeParameters tail_;
};

[[nodiscard]] MainOperation* make_merge(StepProgress progress);

}  // namespace dirizu_zudivezed
