#include "dirizu_zudivezed/operation_frame.h"

#include <cstring>
#include <string>

#include "dirizu_zudivezed/da_scopes.h"
#include "dirizu_zudivezed/da_services.h"
#include "dirizu_zudivezed/free_space.h"
#include "dirizu_zudivezed/operation_rules.h"
#include "dirizu_zudivezed/transfer_buffers.h"
#include "disk_admin/callbacks/da_callbacks.h"
#include "disk_admin/computer/da_computer.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/holder/holder_lookups.h"
#include "disk_admin/ops/da_journal.h"
#include "disk_admin/types/da_ids.h"
#include "disk_admin/volume/vol_handler.h"
#include "disk_admin/volume/volume_locks.h"

namespace dirizu_zudivezed {
namespace {

// The volume release that lets the layer read the file system again.
constexpr uint32_t kReleaseForRefresh = 3;

void* copy_to_block(const std::vector<uint8_t>& bytes) {
    void* block = da_block_alloc(bytes.size());
    if (block != nullptr)
        std::memcpy(block, bytes.data(), bytes.size());
    return block;
}

// A blob handed in by the layer: its own length word says how long it is.
size_t blob_size(const void* blob) {
    return blob == nullptr ? 0 : little_endian::GetLe32(static_cast<const uint8_t*>(blob));
}

}  // namespace

UString first_entry_left_behind(SimpleMoverList* list) {
    if (list == nullptr)
        return {};
    ObjectCatalogue& catalogue = list->catalogue();
    for (uint32_t i = 0; i < catalogue.entry_count(); ++i) {
        const CatalogueEntry* entry = catalogue.entry_at(i);
        if (entry != nullptr && entry->state != kEntryMoved)
            return catalogue.directory_at(entry->source_directory) + entry->name;
    }
    return {};
}

OperationFrame::OperationFrame(ProgressCallback progress)
    : MoverListImpl(nullptr, nullptr),
      progress_callback_(progress),
      source_root_(0),
      destination_root_(0),
      first_(static_cast<uint32_t>(get(da::DAV_PART_ID))) {
    set_roots(&source_root_, &destination_root_);
}

OperationFrame::~OperationFrame() {
    release_transfer_buffers();
    // The list's move objects work on the roots: they go first.
    object_list_.reset();
    destination_root_.close();
    source_root_.close();
}

uint64_t OperationFrame::get(uint32_t id) {
    return da_services().get_value(id);
}

uint64_t OperationFrame::set(uint32_t id, uint64_t value) {
    return da_services().set_value(id, value);
}

void OperationFrame::select(uint32_t partition) {
    (void)set(da::DAC_SELECT_PARTITION, partition);
}

bool OperationFrame::begin_resize() {
    // The partition's own start and size before the change: the layer places the resize only
    // once a start or a size is given, and a start left open would be a free choice.
    const uint64_t start = get(da::DAV_PART_START);
    const uint64_t size = get(da::DAV_PART_SIZE);
    (void)set(da::DAC_BEGIN_FS_EDIT, 0);
    (void)set(da::DAC_OPT_START, start);
    (void)set(da::DAC_OPT_SIZE, size);
    return allowed();
}

bool OperationFrame::allowed() {
    // The layer answers a complete set of limits exactly while the open change is placed.
    return get(da::DAV_LIMITS_PRESENT) != 0;
}

void OperationFrame::drop() {
    da_services().drop_edit();
}

OperationFrame::Region OperationFrame::region() {
    Region r;
    if (!da_services().edit_region(&r.start, &r.length))
        r = Region();
    return r;
}

void OperationFrame::finish() {
    (void)set(da::DAC_END_EDIT, 0);
}

void OperationFrame::commit(double weight) {
    DaStepProgressBridge bridge(&progress_, progress_callback_, weight);
    finish();
}

bool OperationFrame::run_moves(double weight, const std::function<bool()>& layoutStep) {
    bool finished = false;
    ProgressReporter reporter(&progress_, progress_callback_, weight);
    for (;;) {
        const int32_t s = state();
        if (s >= kStateCollectFailed)
            break;
        if (s != kStateReady && s != kFreeSpaceHalfShort && s != kFreeSpaceQuarterShort) {
            const bool wantsRoom = s == kStateDestinationFull || s == kStateOutOfSpace ||
                                   s == kStateVolumeRefused || s == kStateRunLayoutFailed;
            if (!wantsRoom || !layoutStep())
                break;
        }
        reporter.feed_sizes(done_size(), total_size());
        if (!MoverListImpl::step()) {
            finished = true;
            break;
        }
    }
    reporter.close();
    return finished;
}

uint32_t OperationFrame::check(bool withLayout) {
    phase_ = withLayout ? kPhaseLayoutCheck : kPhaseContentCheck;
    bool ok = false;
    {
        ProgressStepGuard guard(first_, true);
        ok = prepare();
    }
    const int32_t s = state();
    const OperationParameters* p = parameters();
    const CheckResult result = check_result(s, ok, phase_ == kPhaseContentCheck,
                                            p != nullptr ? p->counts.encrypted_files : 0);
    if (result == kCheckEncrypted)
        set_state(kStateValidationFailed);
    return result;
}

uint32_t OperationFrame::plan() {
    phase_ = kPhasePlan;
    const OperationParameters* p = parameters();
    if (p != nullptr && p->counts.unopenable_objects != 0)
        (void)take_partition_volume(first_, true, false);
    return 0;
}

uint32_t OperationFrame::execute() {
    CallbackQuietScope quiet;
    phase_ = kPhaseExecute;
    bool ok = false;
    {
        ProgressStepGuard guard(first_, true);
        ok = prepare();
    }
    if (!ok)
        return 0;
    mount_partitions();
    while (step()) {
    }
    const int32_t s = state();
    if (s == kStateAllMoved)
        return second_;
    report_failure();
    return s == kStateSomeLeft ? result_of_partial_run() : 0;
}

void OperationFrame::report_failure() {
    const int32_t s = state();
    const uint32_t code = operation_code();
    std::string text = code == 81 ? "Split" : "Merge";
    text += " ended in state " + std::to_string(s);
    UString cause_text(text.begin(), text.end());
    const UString left = first_entry_left_behind(object_list());
    if (!left.empty())
        cause_text += u"; first entry left behind: " + left;
    Common::Error error(kRelocationErrorTag, kRelocationFailedCode);
    error.SetCause(Common::Error(kRelocationErrorTag, static_cast<uint32_t>(s), cause_text));
    (void)da_report_error(nullptr, first_, code, error, static_cast<da_error_flag>(0));
}

bool OperationFrame::take_partition_volume(uint32_t partition, bool take, bool ask) {
    if (partition == 0)
        return false;
    holder* h = da_find_holder(partition);
    da_computer* computer = h != nullptr ? holder_computer(h) : nullptr;
    if (computer == nullptr)
        return false;
    // Best effort for the plan: a volume that cannot be taken leaves its objects unopened, as they
    // were
    (void)lock_class2_volume(*computer, take, ask ? 1 : 2);
    return true;
}

void OperationFrame::mount_partitions() {
    source_root_.set_volume(first_);
    destination_root_.set_volume(second_);
    options_[kOptionKeepHardLinks] = 1;
    options_[kOptionCountAllocation] = 0;
    RelocationSide sides[2];
    const uint32_t partitions[2] = {first_, second_};
    for (int i = 0; i < 2; ++i) {
        if (partitions[i] == 0)
            continue;
        DaSelectionBracket bracket(true);
        select(partitions[i]);
        sides[i].fs_type = static_cast<uint32_t>(get(da::DAV_PP_FS_TYPE));
        sides[i].sectors_per_cluster = get(da::DAV_PP_CLUSTER_SECTORS);
        if (!keeps_hard_links(sides[i].fs_type))
            options_[kOptionKeepHardLinks] = 0;
        if (i == 1)
            second_fs_type_ = sides[i].fs_type;
    }
    if (first_ != 0 && second_ != 0) {
        sides[0].driver_volume = source_root_.is_driver_volume();
        sides[1].driver_volume = destination_root_.is_driver_volume();
        options_[kOptionCopySecurity] = copies_security(sides[0], sides[1]) ? 1 : 0;
    }
}

void OperationFrame::refresh_file_system_info() {
    auto* h = reinterpret_cast<holder*>(static_cast<uintptr_t>(get(da::DAV_PART_CURSOR)));
    if (h == nullptr)
        return;
    if (h->volume() != nullptr)
        (void)h->volume()->release_volume(kReleaseForRefresh);
    (void)set(da::DAC_RESET_FS_STATE, 0);
}

void OperationFrame::refresh_both_file_systems() {
    select(first_);
    refresh_file_system_info();
    select(second_);
    refresh_file_system_info();
}

void OperationFrame::close_partitions() {
    source_root_.close();
    destination_root_.close();
}

bool OperationFrame::take_volume(uint32_t partition) {
    select(partition);
    (void)set(da::DAC_RESET_FS_STATE, 0);
    uint64_t taken = 0;
    {
        LockQuestionOverride answer;
        taken = set(da::DAC_TAKE_VOLUME, 1);
    }
    if (taken == 0) {
        set_state(kStateVolumeRefused);
        return false;
    }
    return true;
}

bool OperationFrame::take_both_volumes() {
    return take_volume(first_) && take_volume(second_);
}

bool OperationFrame::check_free_space(uint64_t freeBytes) {
    const uint64_t allocated = object_list() != nullptr ? object_list()->allocated_bytes() : 0;
    const FreeSpaceState s = free_space_state(allocated, freeBytes, get_reserve_percent());
    set_state(s);
    return s == kFreeSpaceEnough;
}

void OperationFrame::fill_statistics() {
    SimpleMoverList* list = object_list();
    OperationParameters* p = parameters();
    if (list == nullptr || p == nullptr)
        return;
    p->objects_view = list->objects_view();
    p->counts.sparse_files = list->sparse_file_count();
    p->counts.symbolic_links = list->symbolic_link_count();
    p->counts.encrypted_files = list->encrypted_file_count();
    p->counts.compressed_files = list->compressed_file_count();
    p->counts.unopenable_objects = list->unopenable_count();
    update_options_view();
}

uint32_t OperationFrame::Check(uint32_t mode) {
    return check(mode != 0);
}

uint32_t OperationFrame::ApplyToModel() {
    return plan();
}

uint32_t OperationFrame::Execute() {
    return execute();
}

void OperationFrame::SetUiObject(void* ui_object, uint32_t) {
    if (ui_object != nullptr)
        set_layout_blob(static_cast<const uint8_t*>(ui_object), blob_size(ui_object));
}

void* OperationFrame::UiObject() const {
    auto* self = const_cast<OperationFrame*>(this);
    const std::optional<std::vector<uint8_t>> blob = self->layout_blob();
    return blob ? copy_to_block(*blob) : nullptr;
}

RelocationOptions* OperationFrame::OptionsCopy() const {
    auto* self = const_cast<OperationFrame*>(this);
    const std::optional<std::vector<uint8_t>> blob = self->parameters_blob();
    return blob ? static_cast<RelocationOptions*>(copy_to_block(*blob)) : nullptr;
}

void OperationFrame::SetOptions(const RelocationOptions& options) {
    const auto* blob = reinterpret_cast<const uint8_t*>(&options);
    set_parameters_blob(blob, blob_size(blob));
    update_options_view();
}

uint64_t OperationFrame::Description() const {
    return const_cast<OperationFrame*>(this)->journal_value();
}

}  // namespace dirizu_zudivezed
