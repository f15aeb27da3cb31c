#include "processor/diskadm/callbacks.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/catalog/resource_xml.h"
#include "disk_admin/callbacks/da_callbacks.h"
#include "processor/diskadm/operation_descriptions.h"
#include "processor/listener/serializer.h"

namespace DaProcessor {
namespace {
namespace CORVALEN_UNIT {

using Processor::ObjectRef;

// Records each event it gets and answers the questions with `answer`.
class RecordingHandler : public CallbackDelegator {
public:
    // Holds slot names as the table spells them, not method names, so that both can be compared
    // directly: GetProductName is noted as open_files.
    std::vector<std::string> events;
    // The one answer for all three questions. Tests give handlers different values to see which of
    // them was asked.
    uint32_t answer = 5;
    uint64_t lastSector = 0;

    uint32_t AskDiskError(uint32_t, uint32_t, uint64_t sector, uint32_t) override {
        lastSector = sector;
        return Note("io_error", answer);
    }
    uint32_t AskVolumeLock(uint32_t, uint32_t, const char16_t*) override {
        return Note("lock_question", answer);
    }
    void OnVolumeProgress(uint32_t, uint32_t, uint32_t, uint8_t) override {
        Note("volume_progress");
    }
    void OnDisksChanged() override { Note("disks_changed"); }
    uint32_t AskDiskInUse(uint32_t, const char16_t*) override {
        return Note("disk_in_use", answer);
    }
    char16_t* GetProductName(uint8_t*) override {
        Note("open_files");
        return name_;
    }
    void OnVolumeFlag(void*, bool) override { Note("flag"); }
    void OnAnalysisProgress(holder*, uint8_t, uint32_t, uint32_t) override { Note("progress"); }
    void OnOperationStarted(uint32_t) override { Note("message"); }
    void OnOperationError(holder*, uint32_t, uint32_t, const Common::Error&, bool) override {
        Note("error");
    }
    void OnStepProgress(uint32_t, uint32_t) override { Note("operation_step"); }
    bool CheckUserOperation(void*, uint32_t, uint32_t*) override {
        Note("ui_apply");
        return true;
    }
    void ReleaseUserOperation(void*) override { Note("ui_release"); }
    void PrepareUserOperation(void*, uint32_t*, uint32_t*, uint32_t*, uint32_t* weight) override {
        Note("ui_describe");
        *weight = 77;
    }

private:
    // Returns the value it is given, so that a question can record itself and answer in one
    // statement.
    uint32_t Note(const char* name, uint32_t value = 0) {
        events.emplace_back(name);
        return value;
    }
    // Three letters and the terminator, stored in the handler itself, so the text lives only as
    // long as the handler does.
    char16_t name_[4] = u"abc";
};

// A handler that runs every serialized call under its serializer and counts them.
class SerializingHandler : public RecordingHandler, public Processor::Serializer {
public:
    int executed = 0;

    // This answer is how the dispatchers find the serializer. Without it they would call the
    // handler directly and executed would stay 0.
    Processor::Ref<> QueryInterface(Processor::InterfaceId id) override {
        if (id == Processor::Serializer::kInterfaceId) {
            return Processor::Ref<Processor::Serializer>(this);
        }
        return RecordingHandler::QueryInterface(id);
    }
    // Runs the function at once and returns after it, as the dispatchers need, because the
    // argument lies on their stack. The count goes up first, so an operation that throws is
    // counted too.
    int32_t Execute(Function function, void* argument) override {
        ++executed;
        return function(argument);
    }
    // The dispatchers use Execute only, so posting is simply refused.
    bool Post(Function, void*) override { return false; }
};

// One slot: how the layer calls it, and whether the call goes through the serializer.
struct SlotCase {
    // Must be the exact name that RecordingHandler notes for this slot.
    const char* name;
    bool serialized;
    std::function<uint64_t()> call;  // the slot's answer as a number (0 for none)
    // Not a failure code in every case: the two flag slots give back the flag that was sent, 9 and
    // 7, and ui_describe leaves the weight at the 5 set before the call.
    uint64_t missingAnswer;          // what the layer gets with no handler registered
};

std::vector<SlotCase> SlotCases() {
    // Static because the lambdas, which capture nothing, use them after this function has
    // returned.
    static uint32_t weight = 0;
    static uint32_t key = 0;
    return {
        {"io_error", true, [] { return uint64_t(da_ask_io_error(1, 2, 3, 4)); }, 1},
        {"lock_question", true, [] { return uint64_t(da_ask_lock_question(1, 2, u"x")); }, 1},
        {"volume_progress", true,
         [] {
             da_notify_volume_progress(1, 2, 3, 0);
             return uint64_t(0);
         },
         0},
        {"disks_changed", true,
         [] {
             da_notify_disks_changed();
             return uint64_t(0);
         },
         0},
        {"disk_in_use", true, [] { return uint64_t(da_ask_disk_in_use(1, u"x")); }, 1},
        {"open_files", true,
         [] {
             uint8_t owned = 1;
             return uint64_t(da_get_open_files_text(&owned) != nullptr);
         },
         0},
        {"flag", true, [] { return uint64_t(da_call_flag_callback(nullptr, 9)); }, 9},
        {"progress", true, [] { return uint64_t(da_notify_progress(nullptr, 7, 1, 2)); }, 7},
        {"message", true,
         [] {
             da_send_message(26);
             return uint64_t(0);
         },
         0},
        {"error", true,
         [] {
             (void)da_report_error(nullptr, 3, 26, Common::Error(1, 0x70003),
                                   da_error_flag::kReportedOnly);
             return uint64_t(0);
         },
         0},
        {"operation_step", true,
         [] {
             da_notify_operation_step(1, 2);
             return uint64_t(0);
         },
         0},
        {"ui_apply", false,
         [] {
             uint32_t value = 0;
             return uint64_t(da_apply_ui_operation(nullptr, 0, &value));
         },
         0},
        {"ui_release", false,
         [] {
             da_release_ui_operation(nullptr);
             return uint64_t(0);
         },
         0},
        {"ui_describe", true,
         [] {
             uint32_t a = 0;
             uint32_t b = 0;
             // Set again for each call, since a run with a recording handler leaves 77 behind and
             // the later runs expect 5.
             weight = 5;
             da_describe_ui_operation(nullptr, &a, &b, &key, &weight);
             return uint64_t(weight);
         },
         5},
    };
}

// Stand-ins the slots hold before the controller binds them.
uint32_t gSentinelCalls = 0;
da_io_error_answer SentinelIoError(uint32_t, uint32_t, uint64_t, uint32_t) {
    ++gSentinelCalls;
    return da_io_error_answer::kRetry;
}
da_lock_answer SentinelLock(uint32_t, uint32_t, const char16_t*) {
    ++gSentinelCalls;
    return da_lock_answer::kRetry;
}
void SentinelVolumeProgress(uint32_t, uint32_t, uint32_t, uint8_t) {
    ++gSentinelCalls;
}
void SentinelDisksChanged() {
    ++gSentinelCalls;
}
da_disk_in_use_answer SentinelDiskInUse(uint32_t, const char16_t*) {
    ++gSentinelCalls;
    return da_disk_in_use_answer::kGoOn;
}
char16_t* SentinelOpenFiles(uint8_t*) {
    ++gSentinelCalls;
    return nullptr;
}
uint8_t SentinelFlag(void*, uint8_t flag) {
    ++gSentinelCalls;
    return flag;
}
uint8_t SentinelProgress(holder*, uint8_t flag, uint32_t, uint32_t) {
    ++gSentinelCalls;
    return flag;
}
void SentinelMessage(uint32_t) {
    ++gSentinelCalls;
}
void SentinelError(holder*, uint32_t, uint32_t, const Common::Error&, da_error_flag) {
    ++gSentinelCalls;
}
void SentinelStep(uint32_t, uint32_t) {
    ++gSentinelCalls;
}
uint8_t SentinelUiApply(void*, uint32_t, uint32_t*) {
    ++gSentinelCalls;
    return 0;
}
void SentinelUiRelease(void*) {
    ++gSentinelCalls;
}
void SentinelUiDescribe(void*, uint32_t*, uint32_t*, uint32_t*, uint32_t* extra) {
    ++gSentinelCalls;
    *extra = 5;
}

class CallbacksTest : public ::testing::Test {
protected:
    void SetUp() override {
        ShutDownCallbacks();
        da_set_io_error_callback(&SentinelIoError);
        da_set_lock_question_callback(&SentinelLock);
        da_set_volume_progress_callback(&SentinelVolumeProgress);
        da_set_disks_changed_callback(&SentinelDisksChanged);
        da_set_disk_in_use_callback(&SentinelDiskInUse);
        da_set_open_files_callback(&SentinelOpenFiles);
        da_set_flag_callback(&SentinelFlag);
        da_set_progress_callback(&SentinelProgress);
        da_set_message_callback(&SentinelMessage);
        da_set_error_callback(&SentinelError);
        da_set_operation_step_callback(&SentinelStep);
        da_set_ui_apply_callback(&SentinelUiApply);
        da_set_ui_release_callback(&SentinelUiRelease);
        da_set_ui_describe_callback(&SentinelUiDescribe);
        gSentinelCalls = 0;
    }
    void TearDown() override {
        ShutDownCallbacks();
        da_set_io_error_callback(nullptr);
        da_set_lock_question_callback(nullptr);
        da_set_volume_progress_callback(nullptr);
        da_set_disks_changed_callback(nullptr);
        da_set_disk_in_use_callback(nullptr);
        da_set_open_files_callback(nullptr);
        da_set_flag_callback(nullptr);
        da_set_progress_callback(nullptr);
        da_set_message_callback(nullptr);
        da_set_error_callback(nullptr);
        da_set_operation_step_callback(nullptr);
        da_set_ui_apply_callback(nullptr);
        da_set_ui_release_callback(nullptr);
        da_set_ui_describe_callback(nullptr);
    }
};

TEST_F(CallbacksTest, EverySlotReachesItsOperationAndComesBackWhenTheControllerGoes) {
    ObjectRef<SerializingHandler> handler = Processor::MakeObject<SerializingHandler>();
    handler->Register();
    for (const SlotCase& c : SlotCases()) {
        SCOPED_TRACE(c.name);
        handler->events.clear();
        const int before = handler->executed;
        (void)c.call();
        ASSERT_EQ(handler->events, std::vector<std::string>{c.name});
        // Only ui_apply and ui_release are expected to leave the count as it was, since their
        // dispatchers call the handler directly.
        EXPECT_EQ(handler->executed - before, c.serialized ? 1 : 0);
    }
    EXPECT_EQ(gSentinelCalls, 0u);

    // Without a handler the bound slots answer the missing-handler values.
    handler->Unregister();
    for (const SlotCase& c : SlotCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(), c.missingAnswer);
    }
    // Still zero although no handler is left: the registry keeps the controller, so the
    // dispatchers stay in the slots.
    EXPECT_EQ(gSentinelCalls, 0u);

    // The controller's end puts each slot found at binding back.
    ShutDownCallbacks();
    for (const SlotCase& c : SlotCases()) {
        SCOPED_TRACE(c.name);
        const uint32_t before = gSentinelCalls;
        (void)c.call();
        EXPECT_EQ(gSentinelCalls, before + 1);
    }
}

// The list goes from b, a to a, b, then to b alone and then to nothing, so the disk question is
// answered with 3, 2, 3 and at last the default 1.
TEST_F(CallbacksTest, HandlersStackAndReRegistrationMovesToTheTop) {
    auto a = Processor::MakeObject<RecordingHandler>();
    auto b = Processor::MakeObject<RecordingHandler>();
    a->answer = 2;
    b->answer = 3;
    EXPECT_FALSE(a->IsRegistered());
    a->Register();
    b->Register();
    // The cast brings both sides to the same base type, which is how the registry stores and
    // compares handlers.
    EXPECT_EQ(GetActiveHandler().Get(), static_cast<CallbackHandler*>(b.Get()));
    EXPECT_EQ(da_ask_disk_in_use(1, u"x"), da_disk_in_use_answer::kGoOnAskNoMore);

    a->Register();  // again: to the top, b stays behind it
    EXPECT_EQ(da_ask_disk_in_use(1, u"x"), da_disk_in_use_answer::kGoOn);
    a->Unregister();
    EXPECT_EQ(da_ask_disk_in_use(1, u"x"), da_disk_in_use_answer::kGoOnAskNoMore);
    b->Unregister();
    EXPECT_FALSE(GetActiveHandler());
    // Asked with false, so it shows that the controller outlasts the last handler and is not made
    // anew here.
    ObjectRef<CallbackController> controller = GetCallbackController(false);
    ASSERT_TRUE(controller);
    EXPECT_TRUE(HandlerListIsEmpty(controller.Get()));
    EXPECT_EQ(da_ask_disk_in_use(1, u"x"), da_disk_in_use_answer::kGiveUp);
}

TEST_F(CallbacksTest, HandlersHoldOneControllerCountEachAndStrangersNone) {
    auto a = Processor::MakeObject<RecordingHandler>();
    auto stranger = Processor::MakeObject<RecordingHandler>();
    ObjectRef<CallbackController> controller = GetCallbackController(true);
    // Already takes in the registry's own reference and the local one, so the checks below see
    // only what handlers add.
    const int32_t base = controller->GetCount();
    a->Register();
    a->Register();
    // The second registration removed the first entry with its count before adding a new one, so
    // two calls still make one.
    EXPECT_EQ(controller->GetCount(), base + 1);
    stranger->Unregister();
    EXPECT_EQ(controller->GetCount(), base + 1);
    EXPECT_FALSE(stranger->IsRegistered());
    a->Unregister();
    // The second call finds no entry and must not take a further count, or the total would fall
    // below base.
    a->Unregister();
    EXPECT_EQ(controller->GetCount(), base);
}

TEST_F(CallbacksTest, IsRegisteredMakesNoController) {
    auto a = Processor::MakeObject<RecordingHandler>();
    EXPECT_FALSE(a->IsRegistered());
    // The fixture has shut the registry down, so a controller found here could only have come from
    // the question above.
    EXPECT_FALSE(GetCallbackController(false));
    EXPECT_EQ(gSentinelCalls, 0u);
    (void)da_ask_io_error(1, 2, 3, 4);
    EXPECT_EQ(gSentinelCalls, 1u);  // the slots are still the ones found
}

// Only outer is registered; inner gets its events through it alone. Setting and clearing the
// delegate takes effect at the next event, with no new registration.
TEST_F(CallbacksTest, DelegatorForwardsToItsDelegateReadForEachCall) {
    auto outer = Processor::MakeObject<CallbackDelegator>();
    auto inner = Processor::MakeObject<RecordingHandler>();
    inner->answer = 6;
    outer->Register();
    EXPECT_EQ(da_ask_lock_question(1, 0, u"x"), da_lock_answer::kFail);
    outer->SetDelegate(inner.Get());
    EXPECT_EQ(outer->GetDelegate().Get(), static_cast<Callback*>(inner.Get()));
    EXPECT_EQ(da_ask_lock_question(1, 0, u"x"), da_lock_answer::kCloseAndRetry);
    // Needs more than 32 bits: cut down on the way it would arrive as 0x23456789.
    const uint64_t big = 0x1'2345'6789ull;
    // A 6 is not among the answers listed for this question, which shows that the dispatcher hands
    // the number on unchanged.
    EXPECT_EQ(uint32_t(da_ask_io_error(1, 2, big, 0)), 6u);
    EXPECT_EQ(inner->lastSector, big);  // the whole 64-bit sector reaches the handler
    uint32_t weight = 1;
    uint32_t key = 0;
    da_describe_ui_operation(nullptr, &key, &key, &key, &weight);
    EXPECT_EQ(weight, 77u);
    outer->SetDelegate(nullptr);
    EXPECT_EQ(da_ask_lock_question(1, 0, u"x"), da_lock_answer::kFail);
    outer->Unregister();
}

TEST_F(CallbacksTest, DelegatorDefaultsWithoutDelegate) {
    auto d = Processor::MakeObject<CallbackDelegator>();
    EXPECT_EQ(d->AskDiskError(1, 2, 3, 4), 1u);
    EXPECT_EQ(d->AskVolumeLock(1, 2, u"x"), 1u);
    EXPECT_EQ(d->AskDiskInUse(1, u"x"), 1u);
    EXPECT_EQ(d->GetHostMode(), 1);
    EXPECT_EQ(d->GetHostState(), 0);
    uint8_t owned = 0;
    EXPECT_EQ(d->GetProductName(&owned), get_resource_string("product_name"));
    // Stays 0, telling the layer not to free a text that belongs to the resources.
    EXPECT_EQ(owned, 0);
    EXPECT_FALSE(d->GetDelegate());
    d->RequestReboot();  // nothing to forward to: does nothing
}

// A user operation with a fixed estimate and check answer.
class FixedUserOperation : public UserOperation {
public:
    uint32_t GetWorkEstimate() override { return 4321; }
    void Describe(Processor::String&) override {}
    bool Check() override { return true; }
};

TEST_F(CallbacksTest, DelegatorDefaultsForUserOperationsSearchTheRegistry) {
    auto d = Processor::MakeObject<CallbackDelegator>();
    // Constructing the operation is enough to enter it in the registry; the lookups by key below
    // find it without a further call. It is a local object, so the default release, which uses
    // delete, must not find it.
    FixedUserOperation op;
    uint32_t key = op.Key();
    uint32_t weight = 9;
    uint32_t words[2] = {0, 0};
    d->PrepareUserOperation(nullptr, &words[0], &words[1], &key, &weight);
    EXPECT_EQ(weight, 4321u);
    EXPECT_TRUE(d->CheckUserOperation(nullptr, 0, &key));

    // A key that no operation made here has. The weight of 9 must then stay as it is, and the
    // check must fail.
    uint32_t unknown = key + 100;
    weight = 9;
    d->PrepareUserOperation(nullptr, &words[0], &words[1], &unknown, &weight);
    EXPECT_EQ(weight, 9u);
    EXPECT_FALSE(d->CheckUserOperation(nullptr, 0, &unknown));
    d->ReleaseUserOperation(reinterpret_cast<void*>(uintptr_t{0xdead}));  // none: nothing
    EXPECT_EQ(FindUserOperationByKey(key), &op);
}

// Throws from a question.
class ThrowingHandler : public SerializingHandler {
public:
    uint32_t AskDiskInUse(uint32_t, const char16_t*) override {
        throw std::runtime_error("no disk");
    }
};

// The exception is caught in the bound call, carried past Execute and thrown again by the
// dispatcher, so Execute ends normally and is counted once.
TEST_F(CallbacksTest, AHandlersExceptionReachesTheLayersCallerThroughTheSerializer) {
    auto handler = Processor::MakeObject<ThrowingHandler>();
    handler->Register();
    // Taken after the registration, so it includes the entry's reference and any later difference
    // would come from the dispatcher.
    const int32_t count = handler->GetCount();
    EXPECT_THROW((void)da_ask_disk_in_use(1, u"x"), std::runtime_error);
    EXPECT_EQ(handler->executed, 1);
    EXPECT_EQ(handler->GetCount(), count);  // the dispatcher let its reference go
    handler->Unregister();
}

// Unregisters itself from inside an event: the handler runs outside the registry's lock.
class LeavingHandler : public RecordingHandler {
public:
    // Unregister takes the registry mutex, which the dispatcher has already released by the time
    // it calls the handler.
    void OnOperationStarted(uint32_t) override { Unregister(); }
};

// The first message goes to leaving, which was registered last and takes itself off the list. The
// second then finds below at the front, so below has exactly one event.
TEST_F(CallbacksTest, AHandlerMayUnregisterFromInsideAnEvent) {
    auto below = Processor::MakeObject<RecordingHandler>();
    auto leaving = Processor::MakeObject<LeavingHandler>();
    below->Register();
    leaving->Register();
    da_send_message(26);
    EXPECT_FALSE(leaving->IsRegistered());
    da_send_message(26);
    EXPECT_EQ(below->events, std::vector<std::string>{"message"});
    below->Unregister();
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace DaProcessor
