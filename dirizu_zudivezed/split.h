// The split: makes room at the end of a partition, creates a second partition of the same file
// system in it and moves the chosen files and folders there. When the second fills up during the
// run, the first is shrunk again and the second grown into the freed sectors; at the end the
// spare sectors are divided between the two by the user's ratio. Every layout change is a
// command of the disk administration layer, whose commits run the file-system resizer.
#pragma once

#include <cstdint>

#include "dirizu_zudivezed/operation_frame.h"
#include "dirizu_zudivezed/split_layout.h"

namespace dirizu_zudivezed {

inline constexpr uint32_t kSplitOperationCode = 81;

class Split : public OperationFrame {
public:
    explicit Split(ProgressCallback progress);

    bool prepare() override;
    // The whole run; false.
    bool step() override;
    uint32_t plan() override;
    [[nodiscard]] uint32_t journal_value() override;
    [[nodiscard]] std::optional<std::vector<uint8_t>> layout_blob() override;
    void set_layout_blob(const uint8_t* blob, size_t size) override;
    [[nodiscard]] std::optional<std::vector<uint8_t>> parameters_blob() override;
    void set_parameters_blob(const uint8_t* blob, size_t size) override;
    [[nodiscard]] OperationParameters* parameters() override { return &head_; }
    bool check_free_space(uint64_t freeBytes) override;
    [[nodiscard]] uint32_t operation_code() override { return kSplitOperationCode; }

    // The layout steps.
    bool create_second_partition();
    // Measures both partitions into the record of the variant; false when the layer's counts do
    // not add up.
    bool measure_layout(SplitVariant variant);
    void simulate_layout(SplitVariant variant, uint64_t size, uint64_t start, uint64_t span);
    bool rebalance(bool final);

    void set_ratio(float ratio) { ratio_ = ratio; }
    [[nodiscard]] float ratio() const noexcept { return ratio_; }
    [[nodiscard]] uint32_t sector_size() const noexcept { return sector_size_; }
    [[nodiscard]] const SplitMeasurements& measurements() const noexcept { return layout_; }
    [[nodiscard]] const SplitParameters& split_parameters() const noexcept { return tail_; }
    [[nodiscard]] uint64_t expected_used_first() const noexcept {
        return tail_.expected_used_first;
    }
    [[nodiscard]] uint64_t expected_used_second() const noexcept {
        return tail_.expected_used_second;
    }

    // The operation manager's side: command 76 adds a path, 77 an exclusion.
    void AddPath(const char16_t* path, bool second_list) override;
    void SetRatio(double ratio) override { ratio_ = static_cast<float>(ratio); }
    [[nodiscard]] double Ratio() const override { return ratio_; }
    [[nodiscard]] uint64_t UsedSectors() const override { return tail_.expected_used_first; }
    [[nodiscard]] uint64_t UsedSectorsBegin() const override { return tail_.expected_used_second; }

protected:
    // The second partition with what was moved stays, and its handle is the answer.
    [[nodiscard]] uint32_t result_of_partial_run() override { return second_; }
    void update_options_view() override;

private:
    uint32_t sector_size_ = 1;
    float ratio_ = 0.5f;
    SplitMeasurements layout_{};
    OperationParameters head_;
    SplitParameters tail_;
};

// Makes a split on the partition selected in the layer.
[[nodiscard]] MainOperation* make_split(StepProgress progress);

}  // namespace dirizu_zudivezed
