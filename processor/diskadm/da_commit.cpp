#include "processor/diskadm/da_commit.h"

#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/holder/disk_walk.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/types/da_ids.h"
#include "processor/diskadm/operation_descriptions.h"
#include "processor/diskadm/operation_texts.h"
#include "processor/diskadm/partition_names.h"
#include "processor/nls/catalog_text.h"
#include "processor/string/markup_literal.h"
#include "processor/trace/trace.h"
#include "processor/variant/variant.h"

namespace DaProcessor {

using Processor::ProgressState;
using Processor::String;
namespace Mask = Processor::ProgressMask;

namespace {

constexpr uint32_t kFinalSynchronization = 326;
constexpr uint32_t kCheckKind = 26;
// The number shown with the commit's questions: category 1, code 500.
constexpr uint32_t kQuestionCode = 0x101f4;
constexpr uint32_t kRunning = 2;

String Message(uint32_t number) {
    return Processor::CatalogMessage(number, nullptr, 0);
}

// The "current operation progress" caption of the second line.
constexpr uint32_t kCurrentProgressMessage = 1834;

}  // namespace

Processor::Ref<> Commit::QueryInterface(Processor::InterfaceId id) {
    if (id == kInterfaceId) {
        return Processor::Ref<DaProcessor::Commit>(this);
    }
    if (Processor::Ref<> answer = Processor::Commit::QueryInterface(id)) {
        return answer;
    }
    return Callback::QueryInterface(id);
}

Processor::Ref<> CommitImpl::QueryInterface(Processor::InterfaceId id) {
    if (id == DaProcessor::Commit::kInterfaceId) {
        return Processor::Ref<DaProcessor::Commit>(this);
    }
    if (Processor::Ref<> answer = Processor::CommitImpl::QueryInterface(id)) {
        return answer;
    }
    return CallbackDelegator::QueryInterface(id);
}

int32_t CommitImpl::CommitOperations(bool detailed) {
    if (Processor::ObjectRef<Callback> delegate = GetDelegate()) {
        Processor::Ref<DaProcessor::Commit> commit =
            Processor::Ref<Callback>(delegate.Get()).Query<DaProcessor::Commit>();
        if (commit) {
            return commit->CommitOperations(detailed);
        }
    }
    bool prepared = false;
    {
        Common::MutexLock lock(mutex_);
        BuildOperationDescriptions(detailed);
        Processor::ObjectRef<CallbackController> controller = GetCallbackController(true);
        if (!controller || HandlerListIsEmpty(controller.Get())) {
            Register();
            flags_.fetch_or(kRegisteredItself);
        }
        prepared = Prepare();
    }
    return prepared ? 0 : 2;
}

bool CommitImpl::Prepare() {
    if (!Begin()) {
        return false;
    }
    flags_.fetch_and(~kCancelled);
    lastErrorCode_.store(0);
    return true;
}

void CommitImpl::End() {
    Common::MutexLock lock(mutex_);
    Processor::CommitImpl::End();
    ClearOperationDescriptions();
    if (flags_.load() & kRegisteredItself) {
        Unregister();
    }
}

void CommitImpl::Cancel() {
    Common::MutexLock lock(mutex_);
    // The stop request alone: the layer's last error and selection stay as the run left them,
    // since this comes from another thread while the run goes on.
    da_manager().cancel.store(1);
    Processor::CommitImpl::Cancel();
    flags_.fetch_or(kCancelled);
    if (flags_.load() & kRegisteredItself) {
        Unregister();
    }
}

bool CommitImpl::IsCancelled() {
    Common::MutexLock lock(mutex_);
    // Reading the stop request through the layer's value interface would clear its last
    // error, so a failed run could read as a success: the flag is read by itself.
    return (flags_.load() & kCancelled) != 0 || da_manager().cancel.load() != 0;
}

int32_t CommitImpl::GetState() {
    if (IsCancelled()) {
        return 4;
    }
    return GetLastErrorCode() != 0 ? 6 : 5;
}

uint32_t CommitImpl::GetLastErrorCode() {
    return lastErrorCode_.load();
}

void CommitImpl::SetLastErrorCode(uint32_t code) {
    lastErrorCode_.store(code);
}

bool CommitImpl::GetStartupErrorTexts(String& title, String& text, int32_t code) {
    struct Texts {
        uint32_t title;
        uint32_t text;
    };
    static constexpr Texts kTexts[] = {
        {0, 0},     {666, 665}, {664, 663}, {625, 624}, {753, 752},
        {280, 279}, {640, 639}, {638, 637}, {642, 641},
    };
    if (code < 0 || code == 5 || code > 8) {
        title = Message(280);
        text = Message(279);
        return false;
    }
    const Texts& t = kTexts[code];
    title = t.title != 0 ? Message(t.title) : String();
    text = t.text != 0 ? Message(t.text) : String();
    return true;
}

bool CommitImpl::CheckDisks(int32_t code, bool closeComputer) {
    if (da_get_value(da::DAV_COMPUTER_ID) == 0) {
        return false;
    }
    if (code == 0) {
        code = static_cast<int32_t>(da_get_value(da::DAV_COMPUTER_VALUE_194));
    }
    String title;
    String text;
    if (code == 0) {
        if (da_get_value(da::DAV_DISK_COUNT) == 0) {
            title = Message(732);
        } else {
            title = Message(734);
            const bool acceptLocked = (da_manager().option_flags & 0x10) != 0;
            (void)da_set_value(da::DAC_SELECT_DISK, 0);
            for (;;) {
                (void)da_set_value(da::DAC_SELECT_NEXT_DISK, 0);
                if (da_get_value(da::DAV_DISK_ID) == 0) {
                    break;
                }
                const uint64_t unsupported = da_get_value(da::DAV_DISK_SCHEME_CODE);
                if (unsupported == 0 || (unsupported == 0x42 && acceptLocked)) {
                    return true;
                }
            }
        }
    } else {
        // An unknown code gets the general texts (and false): those are shown then
        (void)GetStartupErrorTexts(title, text, code);
    }
    if (closeComputer) {
        (void)da_set_value(da::DAC_REMOVE_COMPUTER, 0);
    }
    Processor::Messenger::Message request;
    request.code = kQuestionCode;
    request.caption = title;
    request.text = text;
    request.flags = 0x31;
    (void)ShowMessage(request);
    return false;
}

uint32_t CommitImpl::AskDiskError(uint32_t diskId, uint32_t operation, uint64_t sector, uint32_t) {
    uint32_t titleNumber = 0;
    uint32_t patternNumber = 0;
    switch (operation) {
        case 2:
            titleNumber = 677;
            patternNumber = 676;
            break;
        case 3:
            titleNumber = 683;
            patternNumber = 682;
            break;
        case 5:
            titleNumber = 681;
            patternNumber = 680;
            break;
        case 6:
            titleNumber = 679;
            patternNumber = 678;
            break;
        default:
            break;
    }
    const stddisk* disk = da_find_disk(diskId);
    const uint32_t diskNumber = disk != nullptr ? disk->disk_number() : 0;
    Processor::Messenger::Message request;
    request.code = kQuestionCode;
    if (titleNumber != 0) {
        // The whole sector number, unsigned: disks beyond 2^31 sectors are common.
        const Processor::Variant arguments[] = {
            Processor::Variant(static_cast<unsigned long long>(sector)),
            Processor::Variant(diskNumber)};
        request.caption = Message(titleNumber);
        request.text = Processor::CatalogMessage(patternNumber, arguments, 2);
    }
    request.flags = 0x20e11;
    switch (ShowMessage(request)) {
        case 0x400:
            return 2;
        case 0x800:
            return 3;
        case 0x200:
            return 5;
        default:
            return 1;
    }
}

void CommitImpl::OnOperationStarted(uint32_t kind) {
    ProgressState record;
    record.state = kRunning;
    record.mask = Mask::kState | Mask::kMode | Mask::kTotalMaximum | Mask::kTotalPosition |
                  Mask::kPosition | Mask::kCaption | Mask::kText;
    record.text = Message(kCurrentProgressMessage);
    record.position = 0;
    if (kind == kFinalSynchronization) {
        const OperationProgressScale scale = GetOperationProgressScale();
        record.mode = 2;
        record.caption = Message(1605);
        record.maximum = 1;
        record.mask |= Mask::kMaximum;
        record.totalMaximum = scale.totalWeight;
        record.totalPosition = scale.totalWeight;
        SetProgress(record);
        return;
    }
    NextOperationDescription();
    const OperationProgressScale scale = GetOperationProgressScale();
    record.mode = 1;
    GetCurrentOperationText(record.caption);
    record.totalMaximum = scale.totalWeight;
    record.totalPosition = scale.base;
    SetProgress(record);

    String title;
    GetCurrentOperationTitle(title);
    const Processor::Variant arguments[] = {Processor::Variant(GetCurrentOperationKind()),
                                            Processor::Variant(title)};
    Processor::Trace(2, 504, 716, Message(716), arguments, 2);
}

void CommitImpl::OnStepProgress(uint32_t done, uint32_t total) {
    const OperationProgressScale scale = GetOperationProgressScale();
    // The current entry is the scale's position-th (1-based); none before the first.
    uint32_t weight = 0;
    uint32_t index = scale.position;
    for (const OperationDescription* entry = GetFirstOperationDescription();
         entry != nullptr && index != 0; entry = entry->next) {
        if (--index == 0) {
            weight = entry->weight;
        }
    }
    ProgressState record;
    record.mode = kRunning;
    record.maximum = total;
    record.position = done;
    // With no step count the position stays at the operation's start.
    record.totalPosition =
        total == 0 ? scale.base
                   : scale.base + static_cast<uint32_t>(uint64_t{done} * weight / total);
    record.mask = Mask::kMode | Mask::kMaximum | Mask::kPosition | Mask::kTotalPosition;
    SetProgress(record);
}

namespace {

// The name of the partition with the layer's id; none for id 0, which would name whatever
// partition is current.
String PartitionNameOf(uint32_t partitionId) {
    String name;
    if (partitionId != 0) {
        // An id the layer does not know has no name: the message then names none
        (void)GetPartitionName(name, partitionId);
    }
    return name;
}

}  // namespace

void CommitImpl::OnAnalysisProgress(holder* partition, uint8_t, uint32_t done, uint32_t total) {
    if (IsCancelled()) {
        return;
    }
    ProgressState record;
    if (done == total) {
        record.text = Message(kCurrentProgressMessage);
        record.mode = kRunning;
        record.position = 0;
        record.mask = Mask::kText | Mask::kMode | Mask::kPosition;
    } else {
        record.mode = 1;
        record.maximum = total;
        record.position = done;
        // The name holds the volume label, outside text in the marked-up progress text.
        const Processor::Variant name(
            Processor::MarkupLiteral(PartitionNameOf(partition != nullptr ? partition->id() : 0)));
        record.text = Processor::CatalogMessage(50, &name, 1);
        record.mask = Mask::kMode | Mask::kMaximum | Mask::kPosition | Mask::kText;
        Processor::Trace(2, 503, 50, record.text);
    }
    SetProgress(record);
}

void CommitImpl::OnVolumeProgress(uint32_t partition, uint32_t done, uint32_t total, uint8_t) {
    if (IsCancelled()) {
        return;
    }
    ProgressState record;
    if (done == total) {
        record.text = Message(kCurrentProgressMessage);
        record.position = 0;
        record.mask = Mask::kText | Mask::kPosition;
    } else {
        record.maximum = total;
        record.position = done;
        // The name holds the volume label, outside text in the marked-up progress text.
        const Processor::Variant name(Processor::MarkupLiteral(PartitionNameOf(partition)));
        record.text = Processor::CatalogMessage(1291, &name, 1);
        record.mode = 1;
        record.mask = Mask::kMaximum | Mask::kPosition | Mask::kText | Mask::kMode;
        Processor::Trace(2, 506, 1291, record.text);
    }
    SetProgress(record);
}

void CommitImpl::OnOperationError(holder*, uint32_t partition, uint32_t kind,
                                  const Common::Error& error, bool reportedOnly) {
    // An error of no partition (a whole-disk operation's) names none: naming the current
    // selection, of which the run has none, would leave the layer a last error that ends the run.
    const String name = PartitionNameOf(partition);
    String text;
    (void)GetErrorText(text, error);
    const Processor::Variant arguments[] = {
        Processor::Variant(partition),    Processor::Variant(name),
        Processor::Variant(error),        Processor::Variant(text),
        Processor::Variant(reportedOnly), Processor::Variant(kind == kCheckKind)};
    Processor::Trace(4, 502, 772, Message(772), arguments, 6);
    lastErrorCode_.store(error.GetCode());
}

CommitDelegator::CommitDelegator(DaProcessor::Commit* target)
    : Processor::CommitDelegator(target), target_(target) {}

Processor::Ref<> CommitDelegator::QueryInterface(Processor::InterfaceId id) {
    if (id == DaProcessor::Commit::kInterfaceId) {
        return Processor::Ref<DaProcessor::Commit>(this);
    }
    if (Processor::Ref<> answer = Processor::CommitDelegator::QueryInterface(id)) {
        return answer;
    }
    return CallbackDelegator::QueryInterface(id);
}

int32_t CommitDelegator::CommitOperations(bool detailed) {
    return target_ != nullptr ? target_->CommitOperations(detailed) : 2;
}

void CommitDelegator::End() {
    if (target_ != nullptr) {
        target_->End();
    }
}

void CommitDelegator::Cancel() {
    if (target_ != nullptr) {
        target_->Cancel();
    }
}

bool CommitDelegator::IsCancelled() {
    return target_ != nullptr && target_->IsCancelled();
}

uint32_t CommitDelegator::GetLastErrorCode() {
    return target_ != nullptr ? target_->GetLastErrorCode() : 0;
}

void CommitDelegator::SetLastErrorCode(uint32_t code) {
    if (target_ != nullptr) {
        target_->SetLastErrorCode(code);
    }
}

bool CommitDelegator::CheckDisks(int32_t code, bool closeComputer) {
    return target_ != nullptr && target_->CheckDisks(code, closeComputer);
}

bool CommitDelegator::GetStartupErrorTexts(String& title, String& text, int32_t code) {
    return target_ != nullptr && target_->GetStartupErrorTexts(title, text, code);
}

Processor::ObjectRef<CommitImpl> CreateCommit() {
    return Processor::MakeObject<CommitImpl>();
}

}  // namespace DaProcessor
