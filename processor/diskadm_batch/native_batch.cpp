/*
 * Moves pending disk operations between the layer and a state text, and runs them through a
 * replaceable function. Save fills the text, Apply replays it into the layer and reports a
 * refusal, and RunPending executes what the layer then holds, not the text. The runner is shared
 * by the whole process, while each batch has its own text.
 */
#include "processor/diskadm_batch/native_batch.h"

#include "disk_admin/ops/da_journal_replay.h"
#include "processor/nls/catalog_text.h"
#include "processor/trace/trace.h"
#include "processor/variant/variant.h"
#include "products/oss/restore/da_boot_restore.h"
#include "products/oss/state/da_state_text.h"

namespace DaProcessor {

namespace {

// The pending operations run with the boot repair of the systems they copy or move.
void RunWithRepair() {
    da_apply_with_boot_restore();
}

// Returns a reference so that SetPendingRunner can assign through it.
PendingRunner& Runner() {
    static PendingRunner runner = RunWithRepair;
    return runner;
}

// The report of a text the layer would not take: level 4, category 10, code 1.
void ReportApplyFailure(int result, const Common::Error& error) {
    const uint32_t message = BatchResultMessage(result);
    const Processor::String resultText =
        message != 0 ? Processor::CatalogMessage(message, nullptr, 0) : Processor::String();
    // A text can be refused with no error record: "version 2" gives result 5 and the flag, code
    // and text go out as 0, 0 and empty.
    const bool hasError = !error.IsEmpty();
    const Processor::Variant arguments[5] = {
        Processor::Variant(static_cast<uint32_t>(result)),
        Processor::Variant(resultText),
        // The choice pattern selects on a number: the flag goes as 0 or 1.
        Processor::Variant(static_cast<uint32_t>(hasError ? 1 : 0)),
        Processor::Variant(hasError ? static_cast<uint32_t>(error.GetCode()) : 0u),
        Processor::Variant(hasError ? Processor::error_text(error) : Processor::String()),
    };
    Processor::Trace(4, 10, 1, Processor::CatalogMessage(809, nullptr, 0), arguments, 5);
}

}  // namespace

Ref<> DaNativeBatch::QueryInterface(InterfaceId id) {
    if (id == kInterfaceId)
        return Ref<DaNativeBatch>(this);
    return Ref<>();
}

PendingRunner SetPendingRunner(PendingRunner runner) {
    const PendingRunner old = Runner();
    Runner() = runner != nullptr ? runner : RunWithRepair;
    return old;
}

uint32_t BatchResultMessage(int result) {
    static const uint32_t kMessages[12] = {0,   536, 535, 534, 540, 543,
                                           537, 539, 542, 533, 541, 538};
    // Result 5 gives 543; 12, a cancelled replay, lies past the table and gives 0, so its report
    // carries an empty result text.
    return result >= 1 && result <= 11 ? kMessages[result] : 0;
}

bool DaNativeBatchImpl::Save() {
    batchText.clear();
    return da_write_state(batchText, false) == kDaStateOk;
}

void DaNativeBatchImpl::SetText(const std::string& text) {
    batchText = text;
}

bool DaNativeBatchImpl::GetText(std::string& out) {
    if (batchText.empty()) {
        out.clear();
        // As in Save, false empties the layer's journal; the text is not stored here, so the
        // caller's string holds the plan.
        return da_write_state(out, false) == kDaStateOk;
    }
    out = batchText;
    return !out.empty();
}

bool DaNativeBatchImpl::Apply() {
    if (batchText.empty())
        return true;
    Common::Error error;
    // The text stays stored, so it can be applied again after a rescan.
    const int result = da_read_state(batchText.c_str(), error);
    if (result == kDaStateOk)
        return true;
    ReportApplyFailure(result, error);
    return false;
}

bool DaNativeBatchImpl::RunPending() {
    // The runner returns nothing, so true does not tell whether the operations succeeded.
    Runner()();
    return true;
}

bool DaNativeBatchImpl::QueryBatchFlag() {
    return false;
}

}  // namespace DaProcessor
