// The frame the split and the merge share: the two file-system roots, the list of objects to
// move, the weighted progress, the phases (layout check, content check, plan, execution), the
// state codes, the free-space rule and the error report. It is what the disk administration's
// operation manager drives (MainOperation, declared by the layer): the manager's calls map onto
// check, plan and execute, and the options and user-interface objects it hands over are the
// operation's parameter and layout blobs.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "common/error.h"
#include "common/ustring.h"
#include "dirizu_zudivezed/mounter.h"
#include "dirizu_zudivezed/mover_list.h"
#include "dirizu_zudivezed/progress.h"
#include "dirizu_zudivezed/relocation_blob.h"
#include "disk_admin/ops/da_relocation.h"

namespace dirizu_zudivezed {

// The operation states besides those of the list and the free-space rule.
enum OperationState : int32_t {
    kStateReady = 0,
    kStateNew = 1,
    kStateValidationFailed = 2,
    kStateDestinationFull = 3,
    kStateOutOfSpace = 4,
    kStateVolumeRefused = 5,
    kStateAllMoved = 6,
    kStateSomeLeft = 7,
    kStateLayoutFailed = 15,
    kStateRunLayoutFailed = 16,
    kStateCollectFailed = 17,
};

enum OperationPhase : uint32_t {
    kPhaseNone = 0,
    kPhaseExecute = 1,
    kPhaseLayoutCheck = 2,
    kPhaseContentCheck = 3,
    kPhasePlan = 4,
};

// The report of a run that did not end with everything moved: this code and tag (callers compare
// them), with a cause naming the operation, its final state and the first entry left behind.
inline constexpr uint32_t kRelocationFailedCode = 0x70024;
inline constexpr uint64_t kRelocationErrorTag = 0xE3487142C290319Aull;

// The head of the parameters both operations carry: the objects view is never in a blob.
struct OperationParameters {
    MoverContainerObjectsList* objects_view = nullptr;
    OperationCounts counts;
};

class OperationFrame : public MoverListImpl, public MainOperation {
public:
    // Takes the partition selected in the layer as the first partition.
    explicit OperationFrame(ProgressCallback progress);
    ~OperationFrame() override;

    // The phases.
    [[nodiscard]] uint32_t check(bool withLayout) override;
    uint32_t plan() override;
    uint32_t execute() override;

    // Takes (or releases) the volume of the computer the partition is on; false when the
    // partition or its computer is not found.
    bool take_partition_volume(uint32_t partition, bool take, bool ask);
    void mount_partitions();
    // After a committed layout step: lets the selected partition's volume go and resets its
    // cached file-system state, so that it is read again.
    void refresh_file_system_info();
    void refresh_both_file_systems();
    void close_partitions();
    // The frame's free-space rule over the list's allocated bytes; sets the state.
    virtual bool check_free_space(uint64_t freeBytes);
    // Copies the list's counts and objects view into the parameters.
    void fill_statistics();

    [[nodiscard]] virtual uint32_t journal_value() { return 0; }
    [[nodiscard]] virtual std::optional<std::vector<uint8_t>> layout_blob() { return std::nullopt; }
    virtual void set_layout_blob(const uint8_t* blob, size_t size) {}
    [[nodiscard]] virtual std::optional<std::vector<uint8_t>> parameters_blob() {
        return std::nullopt;
    }
    virtual void set_parameters_blob(const uint8_t* blob, size_t size) {}
    [[nodiscard]] virtual OperationParameters* parameters() { return nullptr; }
    [[nodiscard]] virtual uint32_t operation_code() = 0;

    [[nodiscard]] uint32_t first_partition() const noexcept { return first_; }
    [[nodiscard]] uint32_t second_partition() const noexcept { return second_; }
    [[nodiscard]] uint32_t phase() const noexcept { return phase_; }
    [[nodiscard]] uint32_t second_fs_type() const noexcept { return second_fs_type_; }

    // The operation manager's side.
    [[nodiscard]] uint32_t Check(uint32_t mode) override;
    [[nodiscard]] uint32_t ApplyToModel() override;
    [[nodiscard]] uint32_t Execute() override;
    // The user-interface object is the layout blob: the manager hands back what it was given.
    void SetUiObject(void* ui_object, uint32_t holder_id) override;
    [[nodiscard]] void* UiObject() const override;
    // The options record is the parameters blob.
    [[nodiscard]] RelocationOptions* OptionsCopy() const override;
    void SetOptions(const RelocationOptions& options) override;
    [[nodiscard]] const RelocationOptions& Options() const override { return options_view_; }
    [[nodiscard]] uint64_t Description() const override;

protected:
    // What execute answers for a run that left entries behind (state 7), after the report.
    [[nodiscard]] virtual uint32_t result_of_partial_run() = 0;
    // The counts the manager reads from the options record.
    virtual void update_options_view() = 0;
    // The run's report through the layer.
    void report_failure();

    // The layer's selection and resize commands. set answers what da_set_value answers, no
    // success flag: a command's failure is the layer's last error, so callers drop the answer.
    static uint64_t get(uint32_t id);
    static uint64_t set(uint32_t id, uint64_t value);
    static void select(uint32_t partition);
    // Opens a resize of the selected partition placed at its own start and size; false when the
    // layer cannot place it. The answer is allowed()'s: a caller that checks allowed() before
    // anything is committed drops this first answer.
    static bool begin_resize();
    static bool allowed();  // whether the open change is placed with the values set so far
    static void finish();
    // Lets the open resize go unapplied: one opened only to read its figures.
    static void drop();
    // The region the open resize's partition may occupy (start 0 and length 0 when unplaced).
    struct Region {
        uint64_t start = 0;
        uint64_t length = 0;
    };
    [[nodiscard]] static Region region();
    // Selects the partition, resets its cached file-system state and takes its volume, inside
    // a lock-question override; false (state 5) when the layer refuses.
    bool take_volume(uint32_t partition);
    bool take_both_volumes();
    // Commits the open layer operation inside a step-progress bridge of the weight.
    void commit(double weight);
    // Steps the list to its end with progress of the weight. A state that asks for room (3, 4,
    // 5, 16) first runs the layout step, which answers whether to go on; the states 0, 10 and 11
    // step on, any other stops. True when the list ran out of entries.
    bool run_moves(double weight, const std::function<bool()>& layoutStep);

    ProgressCallback progress_callback_;
    Mounter source_root_;
    Mounter destination_root_;
    uint32_t first_ = 0;
    uint32_t second_ = 0;
    uint32_t second_fs_type_ = 0;
    ProgressAggregator progress_;
    uint32_t phase_ = kPhaseNone;
    RelocationOptions options_view_;
};

// The text of the first catalogue entry that did not end moved, or empty.
[[nodiscard]] UString first_entry_left_behind(SimpleMoverList* list);

}  // namespace dirizu_zudivezed
