/*
 * Puts the commit layer's questions and errors to the user in message boxes, and hands what it
 * doesn't handle to a delegate. The base class takes that delegate from the application's commit
 * unless it is given one, and runs functions through the application. The derived class steps in
 * for failed transfers and device errors only while handleDeviceErrors is set. The disk ids and
 * sourceReadsWhole then decide which question is asked and which answers are offered.
 */
#include "app/commit/fxq_da_callback.h"

#include "app/fxq_da_app.h"
#include "common/catalog/message_catalog.h"
#include "processor/diskadm/partition_names.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"
#include "widgetlib/FXQTextLayout/fxq_text_layout.h"
#include "widgetlib/app/fxq_format_arg.h"
#include "widgetlib/app/fxq_message_box.h"

namespace {

// Errors of this kind are neither shown nor recorded here; they only go on to the delegate.
constexpr uint32_t kNoticeKind = 26;
constexpr uint32_t kReadOperation = 2;
constexpr uint32_t kWriteOperation = 3;
constexpr uint32_t kSourceReadMessage = 685;
constexpr uint32_t kDestinationWriteMessage = 675;
constexpr uint32_t kDeviceErrorMessage = 227;
// Cancel, Retry, Ignore, Ignore All.
constexpr uint32_t kIoErrorButtons = 0x1C2;

// The layer's answers to a failed transfer.
constexpr uint32_t kAnswerFail = 1;
constexpr uint32_t kAnswerSkip = 2;
constexpr uint32_t kAnswerSkipAll = 3;
constexpr uint32_t kAnswerRetry = 5;

// Null when the application is null or has no commit yet, so the callback may be built without a
// delegate.
DaProcessor::Commit* ApplicationCommit(FXQDaApp* application) {
    FXQDaAppCommit* commit = application != nullptr ? application->getCommit() : nullptr;
    return commit != nullptr ? commit->daCommit() : nullptr;
}

FXWindow* ActiveWindow(FXQDaApp* application) {
    return application != nullptr ? application->core()->getActiveWindow() : nullptr;
}

}  // namespace

FXQDaCallback::FXQDaCallback(FXQDaApp* app) : FXQDaCallback(app, ApplicationCommit(app)) {}

FXQDaCallback::FXQDaCallback(FXQDaApp* app, DaProcessor::Commit* delegate)
    : DaProcessor::CommitDelegator(delegate), application(app) {
    SetDelegate(delegate);
}

FXQDaCallback::~FXQDaCallback() = default;

// The base class answers first; Serializer is offered only for an id it leaves unanswered, and any
// other id gives an empty reference.
Processor::Ref<> FXQDaCallback::QueryInterface(Processor::InterfaceId id) {
    if (Processor::Ref<> answer = DaProcessor::CommitDelegator::QueryInterface(id)) {
        return answer;
    }
    if (id == Processor::Serializer::kInterfaceId) {
        return Processor::Ref<Processor::Serializer>(this);
    }
    return Processor::Ref<>();
}

int32_t FXQDaCallback::Execute(Function function, void* argument) {
    // With no application there is nothing to call through, so the function runs directly in the
    // caller.
    if (application == nullptr) {
        return function(argument);
    }
    return application->callLocked(function, argument);
}

bool FXQDaCallback::Post(Function, void*) {
    // Nothing is queued and the function isn't called; false tells the caller so.
    return false;
}

FXQDravoCallback::FXQDravoCallback(FXQDaApp* app) : FXQDaCallback(app) {}

FXQDravoCallback::FXQDravoCallback(FXQDaApp* app, DaProcessor::Commit* delegate)
    : FXQDaCallback(app, delegate) {}

// Asks the user only about a read from the source disk or a write to the destination disk.
// Operation 2 on sourceDisk picks message 685, while the same operation on another disk leaves
// message at 0 and the delegate answers.
uint32_t FXQDravoCallback::AskDiskError(uint32_t diskId, uint32_t operation, uint64_t sector,
                                        uint32_t code) {
    uint32_t message = 0;
    if (handleDeviceErrors) {
        if (operation == kReadOperation && diskId == sourceDisk) {
            message = kSourceReadMessage;
        } else if (operation == kWriteOperation && diskId == destinationDisk) {
            message = kDestinationWriteMessage;
        }
    }
    if (message == 0) {
        return CallbackDelegator::AskDiskError(diskId, operation, sector, code);
    }
    FXString text;
    // The whole 64-bit sector number.
    (void)formatMessage(text, FXString(catalog_message(message)),
                        FXQFormatArg(static_cast<unsigned long long>(sector)));
    // When the source must be read whole, a sector can't be passed over, so both ignore buttons
    // are taken away and Cancel and Retry remain. Write errors always keep all four.
    const bool maySkip = !(message == kSourceReadMessage && sourceReadsWhole);
    const uint32_t skipButtons = FXQMessageBox::BUTTON_IGNORE | FXQMessageBox::BUTTON_IGNORE_ALL;
    const int32_t answer = FXQMessageBox::showMessage(
        ActiveWindow(application), FXQMessageBox::KIND_ERROR, text, FXString(),
        maySkip ? kIoErrorButtons : kIoErrorButtons & ~skipButtons);
    // The switch compares whole values, so the "don't show" bit has to be cleared first; otherwise
    // Retry with that bit set would fall to the default and fail the transfer.
    const int32_t chosen = answer & ~static_cast<int32_t>(FXQMessageBox::BUTTON_DONT_SHOW);
    // Holds the rule even if the box returns an ignore answer that it didn't offer: the transfer
    // fails instead of skipping data.
    if (!maySkip && (chosen & static_cast<int32_t>(skipButtons)) != 0)
        return kAnswerFail;
    switch (chosen) {
        case FXQMessageBox::BUTTON_IGNORE:
            return kAnswerSkip;
        case FXQMessageBox::BUTTON_IGNORE_ALL:
            return kAnswerSkipAll;
        case FXQMessageBox::BUTTON_RETRY:
            return kAnswerRetry;
        // Cancel ends here, as does any value that isn't exactly one of the buttons above.
        default:
            return kAnswerFail;
    }
}

uint32_t FXQDravoCallback::AskVolumeLock(uint32_t partition, uint32_t flags, const char16_t* text) {
    return CallbackDelegator::AskVolumeLock(partition, flags, text);
}

// Shows a device error and ends the program, records the code of any error but a notice, and
// passes every error that gets this far on to the delegate with its arguments unchanged.
void FXQDravoCallback::OnOperationError(holder* origin, uint32_t partition, uint32_t kind,
                                        const Common::Error& error, bool reportedOnly) {
    if (kind != kNoticeKind) {
        // Only a failed device transfer is the device error that message 227 tells of and that
        // ends the program; any other error is recorded and goes on to the delegate.
        if (handleDeviceErrors && FXQDaApp::isDeviceTransferError(error)) {
            const UString message = error.GetMessage();
            FXString description(message.data(), static_cast<int32_t>(message.size()));
            // The error's own message is preferred. If GetErrorText has no sentence either, the
            // description stays empty and the box still gives the code.
            if (description.empty()) {
                // An error that carries only its code: the layer's sentence for the code.
                Processor::String known;
                if (DaProcessor::GetErrorText(known, error) > 0) {
                    description = fxqToFXString(known);
                }
            }
            FXString text;
            // The error's text comes from outside: quoted, so that no markup in it takes effect.
            (void)formatMessage(text, FXString(catalog_message(kDeviceErrorMessage)),
                                FXQFormatArg(error.GetCode()),
                                FXQFormatArg(FXQTextLayout::literal(description)));
            (void)FXQMessageBox::showMessage(ActiveWindow(application), FXQMessageBox::KIND_ERROR,
                                             text);
            // Comes after showMessage has returned, so the user has seen the error before the
            // program is told to end.
            FXApp::powerOff();
        }
        // Keeps just the latest code: a later error overwrites it, and a notice leaves it as it
        // was.
        lastErrorCode = error.GetCode();
    }
    // The delegate works on a reference of its own, whatever it does with the record the
    // caller's error belongs to.
    const Common::Error copy = error;  // NOLINT(performance-unnecessary-copy-initialization)
    CallbackDelegator::OnOperationError(origin, partition, kind, copy, reportedOnly);
}
