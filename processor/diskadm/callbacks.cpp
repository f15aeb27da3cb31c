/*
 * Connects the layer's plain function slots to a process-wide list of handler objects. The first
 * request that needs the controller saves the slot values and puts dispatchers in their place.
 * From then on a slot call goes to its dispatcher, which takes the handler at the front of the
 * list and calls the matching operation, through that handler's serializer if it has one; applying
 * and releasing a user operation skip the serializer. One mutex guards the list, the controller
 * and the saved values, and dispatchers do not hold it while a handler runs. The controller's
 * destructor writes the saved values back.
 */
#include "processor/diskadm/callbacks.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <type_traits>
#include <vector>

#include "common/catalog/resource_xml.h"
#include "common/mutex.h"
#include "disk_admin/callbacks/da_callbacks.h"
#include "processor/diskadm/operation_descriptions.h"
#include "processor/listener/serializer.h"

namespace DaProcessor {

using Processor::InterfaceId;
using Processor::ObjectRef;
using Processor::Ref;

namespace {

// The slot values found when the registry was bound, in binding order.
struct SavedSlots {
    // Each field keeps what its getter returned, null included, and RestoreSlots hands the same
    // value back. A further slot needs a field here, a getter and a setter line in BindSlots and a
    // line in RestoreSlots.
    da_io_error_callback ioError = nullptr;
    da_lock_question_callback lockQuestion = nullptr;
    da_volume_progress_callback volumeProgress = nullptr;
    da_disks_changed_callback disksChanged = nullptr;
    da_disk_in_use_callback diskInUse = nullptr;
    da_open_files_callback openFiles = nullptr;
    da_flag_callback flag = nullptr;
    da_progress_callback progress = nullptr;
    da_message_callback message = nullptr;
    da_error_callback error = nullptr;
    da_operation_step_callback operationStep = nullptr;
    da_ui_apply_callback uiApply = nullptr;
    da_ui_release_callback uiRelease = nullptr;
    da_ui_describe_callback uiDescribe = nullptr;
};

// The mutex guards the other three members. The registry accounts for one count on the controller
// through its own reference and one more for each entry in handlers, so two registered handlers
// make three; references held by callers come on top.
struct Registry {
    Common::Mutex mutex;
    std::vector<Ref<CallbackHandler>> handlers;  // the first is the active handler
    ObjectRef<CallbackController> controller;
    SavedSlots saved;

    ~Registry();
};

// Declared ahead because the registry's destructor calls it; the body stands near the end, in the
// same unnamed namespace.
void ShutDown(Registry& r);

// The registry that bound the slots, for the controller's destructor (which may run while the
// registry itself is being destroyed at the end of the program).
constinit Registry* gBoundRegistry = nullptr;

// This body runs before the members are destroyed, so the mutex and the saved values still exist
// when the controller's destructor uses them.
Registry::~Registry() {
    ShutDown(*this);
}

// The registry is built at the first call, which the language makes safe between threads, and
// destroyed at a normal program exit.
Registry& State() {
    static Registry registry;
    return registry;
}

// Runs a handler operation on the calling thread; the active handler is read under the mutex but
// called after it is released, so a handler may register or unregister from inside an event.
template <class Result, class Call>
Result Direct(Result missing, Call&& call) {
    // The local reference keeps the handler alive until the call is back, even when the handler
    // unregisters itself meanwhile and its entry held the last other reference.
    Ref<CallbackHandler> handler = GetActiveHandler();
    if (!handler) {
        return missing;
    }
    return call(*handler.Get());
}

// The bound call handed to a serializer: the handler, the operation with its arguments (captured
// by the lambda), a slot for the answer and one for an exception, which goes on to the layer's
// caller once the serializer is back.
template <class Result, class Call>
struct BoundCall {
    // Plain pointers are enough here: the handler's reference and the operation both live in the
    // frame of the function that waits in Execute. That holds only while the serializer is done
    // with Run by the time Execute returns.
    CallbackHandler* handler;
    Call* call;
    // Empty until the operation has returned. For an operation without a result the type is bool,
    // since an optional cannot hold void.
    std::optional<std::conditional_t<std::is_void_v<Result>, bool, Result>> answer;
    std::exception_ptr failure;

    // Static and taking a void pointer so that it can be passed as a plain function. An exception
    // is caught and stored, so it does not travel through the serializer's own frames. The result
    // is 0 either way; the caller looks at failure and answer instead.
    static int32_t Run(void* data) {
        auto* bound = static_cast<BoundCall*>(data);
        try {
            if constexpr (std::is_void_v<Result>) {
                (*bound->call)(*bound->handler);
                bound->answer = true;
            } else {
                bound->answer = (*bound->call)(*bound->handler);
            }
        } catch (...) {
            bound->failure = std::current_exception();
        }
        return 0;
    }
};

// Runs a handler operation through the handler's serializer when it has one.
template <class Result, class Call>
Result Serialized(Result missing, Call call) {
    Ref<CallbackHandler> handler = GetActiveHandler();
    if (!handler) {
        return missing;
    }
    // A handler offers a serializer by answering this interface query. Without one the operation
    // runs directly on the calling thread and an exception goes straight up.
    Ref<Processor::Serializer> serializer = handler.Query<Processor::Serializer>();
    if (!serializer) {
        return call(*handler.Get());
    }
    BoundCall<Result, Call> bound{handler.Get(), &call, std::nullopt, nullptr};
    (void)serializer->Execute(&BoundCall<Result, Call>::Run, &bound);
    // Looked at before the answer, because an operation that threw has left the answer empty.
    // Without the rethrow the layer would get the missing value, such as 1, and not hear of the
    // exception.
    if (bound.failure) {
        std::rethrow_exception(bound.failure);
    }
    // A serializer that did not run the call leaves the answer of a missing handler.
    return bound.answer ? *bound.answer : missing;
}

// The counterpart of Serialized for events, which have no value to give back and so need no
// missing answer. With no handler the event is dropped.
template <class Call>
void SerializedVoid(Call call) {
    Ref<CallbackHandler> handler = GetActiveHandler();
    if (!handler) {
        return;
    }
    Ref<Processor::Serializer> serializer = handler.Query<Processor::Serializer>();
    if (!serializer) {
        call(*handler.Get());
        return;
    }
    BoundCall<void, Call> bound{handler.Get(), &call, std::nullopt, nullptr};
    (void)serializer->Execute(&BoundCall<void, Call>::Run, &bound);
    if (bound.failure) {
        std::rethrow_exception(bound.failure);
    }
}

// The fourteen dispatchers, one per bound slot.

da_io_error_answer DispatchIoError(uint32_t serialId, uint32_t operation, uint64_t sector,
                                   uint32_t word) {
    // The 1 given when there is no handler is the code for fail. A handler's number is cast
    // without a check, so a 5 from the handler reaches the layer as 5.
    return static_cast<da_io_error_answer>(Serialized<uint32_t>(
        1, [&](CallbackHandler& h) { return h.AskDiskError(serialId, operation, sector, word); }));
}

da_lock_answer DispatchLockQuestion(uint32_t holderId, uint32_t word, const char16_t* text) {
    return static_cast<da_lock_answer>(Serialized<uint32_t>(
        1, [&](CallbackHandler& h) { return h.AskVolumeLock(holderId, word, text); }));
}

void DispatchVolumeProgress(uint32_t holderId, uint32_t done, uint32_t total, uint8_t flag) {
    SerializedVoid([&](CallbackHandler& h) { h.OnVolumeProgress(holderId, done, total, flag); });
}

void DispatchDisksChanged() {
    SerializedVoid([](CallbackHandler& h) { h.OnDisksChanged(); });
}

// With no handler the answer is 1, which makes the layer give up instead of going on with a disk
// in use.
da_disk_in_use_answer DispatchDiskInUse(uint32_t serialId, const char16_t* text) {
    return static_cast<da_disk_in_use_answer>(Serialized<uint32_t>(
        1, [&](CallbackHandler& h) { return h.AskDiskInUse(serialId, text); }));
}

// Returns the handler's pointer as it is; the handler says through *owned whether the layer has to
// free the text. With no handler the result is null and *owned is not touched.
char16_t* DispatchOpenFiles(uint8_t* owned) {
    return Serialized<char16_t*>(nullptr,
                                 [&](CallbackHandler& h) { return h.GetProductName(owned); });
}

// The layer passes the flag on whatever the handler does.
uint8_t DispatchFlag(void* object, uint8_t flag) {
    // The handler sees only whether the flag is nonzero, while the layer gets its own number back:
    // a 9 goes in as true and comes out as 9.
    SerializedVoid([&](CallbackHandler& h) { h.OnVolumeFlag(object, flag != 0); });
    return flag;
}

// Here the handler gets the flag's full value, and the layer again gets back the flag it sent,
// with or without a handler.
uint8_t DispatchProgress(holder* object, uint8_t flag, uint32_t done, uint32_t total) {
    SerializedVoid([&](CallbackHandler& h) { h.OnAnalysisProgress(object, flag, done, total); });
    return flag;
}

void DispatchMessage(uint32_t code) {
    SerializedVoid([&](CallbackHandler& h) { h.OnOperationStarted(code); });
}

void DispatchError(holder* object, uint32_t holderId, uint32_t code, const Common::Error& error,
                   da_error_flag flag) {
    // The handler gets its own counted copy of the error for the call.
    const Common::Error copy(error);
    // The layer's flag becomes a bool for the handler: true for an error that is only reported,
    // false for any other value.
    SerializedVoid([&](CallbackHandler& h) {
        h.OnOperationError(object, holderId, code, copy, flag == da_error_flag::kReportedOnly);
    });
}

void DispatchOperationStep(uint32_t step, uint32_t steps) {
    SerializedVoid([&](CallbackHandler& h) { h.OnStepProgress(step, steps); });
}

// Goes through Direct, so the check runs on the layer's own thread even if the handler has a
// serializer. No handler counts as false and gives 0.
uint8_t DispatchUiApply(void* object, uint32_t value, uint32_t* result) {
    return Direct(false,
                  [&](CallbackHandler& h) { return h.CheckUserOperation(object, value, result); })
               ? 1
               : 0;
}

void DispatchUiRelease(void* object) {
    // Direct has to return a value, so the lambda answers a 0 that nobody reads.
    Direct(0, [&](CallbackHandler& h) {
        h.ReleaseUserOperation(object);
        return 0;
    });
}

// Unlike the other two user-operation hooks this one goes through the serializer. With no handler
// the numbers behind the four pointers stay as the layer set them.
void DispatchUiDescribe(void* object, uint32_t* oldValue, uint32_t* newValue, uint32_t* value,
                        uint32_t* extra) {
    SerializedVoid([&](CallbackHandler& h) {
        h.PrepareUserOperation(object, oldValue, newValue, value, extra);
    });
}

// Under the registry mutex.
void BindSlots(Registry& r) {
    // Saving has to come before the setters below, or the getters would return the dispatchers and
    // the restore would leave the slots pointing here. For the same reason this runs only when a
    // controller is made.
    SavedSlots& s = r.saved;
    s.ioError = da_get_io_error_callback();
    s.lockQuestion = da_get_lock_question_callback();
    s.volumeProgress = da_get_volume_progress_callback();
    s.disksChanged = da_get_disks_changed_callback();
    s.diskInUse = da_get_disk_in_use_callback();
    s.openFiles = da_get_open_files_callback();
    s.flag = da_get_flag_callback();
    s.progress = da_get_progress_callback();
    s.message = da_get_message_callback();
    s.error = da_get_error_callback();
    s.operationStep = da_get_operation_step_callback();
    s.uiApply = da_get_ui_apply_callback();
    s.uiRelease = da_get_ui_release_callback();
    s.uiDescribe = da_get_ui_describe_callback();

    // From here on events can reach the dispatchers. One that comes in on another thread during
    // the binding waits in GetActiveHandler until the mutex is free.
    da_set_io_error_callback(&DispatchIoError);
    da_set_lock_question_callback(&DispatchLockQuestion);
    da_set_volume_progress_callback(&DispatchVolumeProgress);
    da_set_disks_changed_callback(&DispatchDisksChanged);
    da_set_disk_in_use_callback(&DispatchDiskInUse);
    da_set_open_files_callback(&DispatchOpenFiles);
    da_set_flag_callback(&DispatchFlag);
    da_set_progress_callback(&DispatchProgress);
    da_set_message_callback(&DispatchMessage);
    da_set_error_callback(&DispatchError);
    da_set_operation_step_callback(&DispatchOperationStep);
    da_set_ui_apply_callback(&DispatchUiApply);
    da_set_ui_release_callback(&DispatchUiRelease);
    da_set_ui_describe_callback(&DispatchUiDescribe);
}

// Called with the registry mutex held. The saved values are written without looking at the present
// ones, so a callback that someone set after the binding is replaced too.
void RestoreSlots(const SavedSlots& s) {
    da_set_io_error_callback(s.ioError);
    da_set_lock_question_callback(s.lockQuestion);
    da_set_volume_progress_callback(s.volumeProgress);
    da_set_disks_changed_callback(s.disksChanged);
    da_set_disk_in_use_callback(s.diskInUse);
    da_set_open_files_callback(s.openFiles);
    da_set_flag_callback(s.flag);
    da_set_progress_callback(s.progress);
    da_set_message_callback(s.message);
    da_set_error_callback(s.error);
    da_set_operation_step_callback(s.operationStep);
    da_set_ui_apply_callback(s.uiApply);
    da_set_ui_release_callback(s.uiRelease);
    da_set_ui_describe_callback(s.uiDescribe);
}

// Under the registry mutex: removes the handler's entry and its count on the controller.
bool RemoveEntry(Registry& r, CallbackHandler* handler) {
    auto it =
        std::find_if(r.handlers.begin(), r.handlers.end(),
                     [&](const Ref<CallbackHandler>& entry) { return entry.Get() == handler; });
    // No entry means no release: unregistering twice, or unregistering a stranger, must not take a
    // count that belongs to another handler.
    if (it == r.handlers.end()) {
        return false;
    }
    r.handlers.erase(it);
    if (r.controller) {
        // This cannot be the last count, because r.controller still holds its own. The
        // controller's destructor, which locks the same mutex, therefore does not run here.
        r.controller->Release();
    }
    return true;
}

}  // namespace

// Each class in the chain answers its own id and hands the others to its base: Callback, then
// CallbackHandler, then RebootHandler.
Ref<> CallbackHandler::QueryInterface(InterfaceId id) {
    if (id == kInterfaceId) {
        return Ref<CallbackHandler>(this);
    }
    return RebootHandler::QueryInterface(id);
}

Ref<> Callback::QueryInterface(InterfaceId id) {
    if (id == kInterfaceId) {
        return Ref<Callback>(this);
    }
    return CallbackHandler::QueryInterface(id);
}

void Callback::SetDelegate(Callback*) {}

ObjectRef<Callback> Callback::GetDelegate() {
    return nullptr;
}

// The member reference is constructed with the object that contains it, passed as its RefObject
// base.
CallbackDelegator::CallbackDelegator() : delegate_(static_cast<Processor::RefObject*>(this)) {}

void CallbackDelegator::RequestReboot() {
    // The delegate is read once into a local reference, which is then tested and called. A second
    // read could give another delegate or null if SetDelegate ran in between, and the local
    // reference keeps this one alive for the call. The other forwarding methods work the same way.
    if (ObjectRef<Callback> d = delegate_.Get()) {
        d->RequestReboot();
    }
}

int32_t CallbackDelegator::GetHostState() {
    ObjectRef<Callback> d = delegate_.Get();
    return d ? d->GetHostState() : 0;
}

int32_t CallbackDelegator::GetHostMode() {
    ObjectRef<Callback> d = delegate_.Get();
    return d ? d->GetHostMode() : 1;
}

uint32_t CallbackDelegator::AskDiskError(uint32_t diskId, uint32_t operation, uint64_t sector,
                                         uint32_t code) {
    ObjectRef<Callback> d = delegate_.Get();
    return d ? d->AskDiskError(diskId, operation, sector, code) : 1;
}

uint32_t CallbackDelegator::AskVolumeLock(uint32_t partition, uint32_t flags,
                                          const char16_t* text) {
    ObjectRef<Callback> d = delegate_.Get();
    return d ? d->AskVolumeLock(partition, flags, text) : 1;
}

void CallbackDelegator::OnVolumeProgress(uint32_t partition, uint32_t done, uint32_t total,
                                         uint8_t flag) {
    if (ObjectRef<Callback> d = delegate_.Get()) {
        d->OnVolumeProgress(partition, done, total, flag);
    }
}

void CallbackDelegator::OnDisksChanged() {
    if (ObjectRef<Callback> d = delegate_.Get()) {
        d->OnDisksChanged();
    }
}

uint32_t CallbackDelegator::AskDiskInUse(uint32_t disk, const char16_t* text) {
    ObjectRef<Callback> d = delegate_.Get();
    return d ? d->AskDiskInUse(disk, text) : 1;
}

char16_t* CallbackDelegator::GetProductName(uint8_t* owned) {
    if (ObjectRef<Callback> d = delegate_.Get()) {
        return d->GetProductName(owned);
    }
    // The resource text stays the resources': *owned is left as the layer set it (false).
    return const_cast<char16_t*>(get_resource_string("product_name"));
}

void CallbackDelegator::OnVolumeFlag(void* object, bool flag) {
    if (ObjectRef<Callback> d = delegate_.Get()) {
        d->OnVolumeFlag(object, flag);
    }
}

void CallbackDelegator::OnAnalysisProgress(holder* partition, uint8_t flag, uint32_t done,
                                           uint32_t total) {
    if (ObjectRef<Callback> d = delegate_.Get()) {
        d->OnAnalysisProgress(partition, flag, done, total);
    }
}

void CallbackDelegator::OnOperationStarted(uint32_t kind) {
    if (ObjectRef<Callback> d = delegate_.Get()) {
        d->OnOperationStarted(kind);
    }
}

void CallbackDelegator::OnOperationError(holder* origin, uint32_t partition, uint32_t kind,
                                         const Common::Error& error, bool reportedOnly) {
    if (ObjectRef<Callback> d = delegate_.Get()) {
        d->OnOperationError(origin, partition, kind, error, reportedOnly);
    }
}

void CallbackDelegator::OnStepProgress(uint32_t done, uint32_t total) {
    if (ObjectRef<Callback> d = delegate_.Get()) {
        d->OnStepProgress(done, total);
    }
}

bool CallbackDelegator::CheckUserOperation(void* handle, uint32_t value, uint32_t* key) {
    if (ObjectRef<Callback> d = delegate_.Get()) {
        return d->CheckUserOperation(handle, value, key);
    }
    // Without a delegate only *key decides; handle and value are not looked at. A null key, or one
    // that no operation has, gives false.
    UserOperation* op = key != nullptr ? FindUserOperationByKey(*key) : nullptr;
    return op != nullptr && op->Check();
}

// The default looks the operation up by the low 32 bits of the handle. When none is found the
// delete gets null and does nothing; one that is found must have been made with new.
void CallbackDelegator::ReleaseUserOperation(void* handle) {
    if (ObjectRef<Callback> d = delegate_.Get()) {
        d->ReleaseUserOperation(handle);
        return;
    }
    // Destroying the operation takes it out of the registry.
    delete FindUserOperationByHandle(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle)));
}

void CallbackDelegator::PrepareUserOperation(void* handle, uint32_t* oldValue, uint32_t* newValue,
                                             uint32_t* key, uint32_t* weight) {
    if (ObjectRef<Callback> d = delegate_.Get()) {
        d->PrepareUserOperation(handle, oldValue, newValue, key, weight);
        return;
    }
    // The estimate is written only for a known key, so with an unknown one a weight of 9 stays 9.
    // The old and new values are not written by this default.
    UserOperation* op = key != nullptr ? FindUserOperationByKey(*key) : nullptr;
    if (op != nullptr && weight != nullptr) {
        *weight = op->GetWorkEstimate();
    }
}

void CallbackDelegator::Register() {
    RegisterHandler(this);
}

void CallbackDelegator::Unregister() {
    UnregisterHandler(this);
}

bool CallbackDelegator::IsRegistered() {
    return IsHandlerRegistered(this);
}

void CallbackDelegator::SetDelegate(Callback* delegate) {
    delegate_.Assign(delegate);
}

ObjectRef<Callback> CallbackDelegator::GetDelegate() {
    return delegate_.Get();
}

CallbackController::~CallbackController() {
    // Null until GetCallbackController has bound the slots for the first time; a controller that
    // goes before that has nothing to put back.
    if (gBoundRegistry == nullptr) {
        return;
    }
    Registry& r = *gBoundRegistry;
    // Because the destructor takes the registry mutex, code that holds the mutex must not drop the
    // last count on the controller.
    Common::MutexLock lock(r.mutex);
    RestoreSlots(r.saved);
}

Ref<CallbackHandler> GetActiveHandler() {
    Registry& r = State();
    Common::MutexLock lock(r.mutex);
    // The entry is copied under the lock, so the caller has its own count and the handler outlives
    // its removal from the list.
    return r.handlers.empty() ? Ref<CallbackHandler>() : r.handlers.front();
}

// The argument is not used; the answer is about the one process-wide list.
bool HandlerListIsEmpty(CallbackController*) {
    Registry& r = State();
    Common::MutexLock lock(r.mutex);
    return r.handlers.empty();
}

ObjectRef<CallbackController> GetCallbackController(bool create) {
    Registry& r = State();
    Common::MutexLock lock(r.mutex);
    // The test, the making and the binding happen under one lock, so two threads that ask at once
    // still bind only once. With create false a missing controller stays missing and the result is
    // null.
    if (!r.controller && create) {
        r.controller = Processor::MakeObject<CallbackController>();
        gBoundRegistry = &r;
        BindSlots(r);
    }
    return r.controller;
}

void RegisterHandler(CallbackHandler* handler) {
    if (handler == nullptr) {
        return;
    }
    // Fetched before the lock below, since GetCallbackController takes the same mutex. Being
    // declared first, this reference is also dropped after the mutex is released, as a last count
    // must be.
    ObjectRef<CallbackController> controller = GetCallbackController(true);
    if (!controller) {
        return;
    }
    Registry& r = State();
    Common::MutexLock lock(r.mutex);
    (void)RemoveEntry(r, handler);
    // The count belongs to the entry added next. An older entry of the same handler went just
    // above together with its count, so registering twice gives plus one, minus one, plus one: a
    // single entry, now at the front, and a single count.
    r.controller->AddRef();
    r.handlers.insert(r.handlers.begin(), Ref<CallbackHandler>(handler));
}

void UnregisterHandler(CallbackHandler* handler) {
    // Makes the controller and binds the slots if there is none yet, even though there is then no
    // entry to remove.
    ObjectRef<CallbackController> controller = GetCallbackController(true);
    if (!controller) {
        return;
    }
    Registry& r = State();
    // The entry's reference goes after the mutex, so a handler whose last reference it was is
    // not destroyed under the lock.
    Ref<CallbackHandler> keep(handler);
    Common::MutexLock lock(r.mutex);
    (void)RemoveEntry(r, handler);
}

bool IsHandlerRegistered(CallbackHandler* handler) {
    // Asks with false, so that a mere question does not bind the slots.
    ObjectRef<CallbackController> controller = GetCallbackController(false);
    if (!controller) {
        return false;
    }
    Registry& r = State();
    Common::MutexLock lock(r.mutex);
    return std::any_of(r.handlers.begin(), r.handlers.end(),
                       [&](const Ref<CallbackHandler>& entry) { return entry.Get() == handler; });
}

namespace {

// Works in two steps: the registry is emptied into locals under the mutex, and the references are
// dropped after it. The controller's destructor locks the mutex, and a handler's destructor may
// call back into the registry, so neither may run inside the lock. A second call finds nothing and
// changes nothing.
void ShutDown(Registry& r) {
    std::vector<Ref<CallbackHandler>> handlers;
    ObjectRef<CallbackController> controller;
    {
        Common::MutexLock lock(r.mutex);
        handlers.swap(r.handlers);
        controller = std::move(r.controller);
        // Each entry held one count on the controller; without this a program that ends with
        // handlers still registered would leave the slots bound to the dispatchers.
        for (size_t i = 0; i < handlers.size() && controller; ++i) {
            // With two handlers the count goes from three to one, the one held by the local
            // reference. If a caller still holds a controller reference, the slots are put back
            // only when that one goes too.
            controller->Release();
        }
    }
    handlers.clear();
    controller.Reset();  // the last count: the controller puts the slots back
}

}  // namespace

// The registry itself stays usable: the next controller saves the slots afresh, so what is
// restored later is what was found then.
void ShutDownCallbacks() {
    ShutDown(State());
}

}  // namespace DaProcessor
