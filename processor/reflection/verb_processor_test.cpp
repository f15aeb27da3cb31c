/*
 * Tests the verb processor from id assignment to use through reflection. Recording handlers and
 * controls write down which calls reach them, so a test can tell which processor answered and with
 * what argument. The forwarding tests link processors through SetTarget, including pairs and rings
 * in which a call comes back to its starting point. Two tests use threads to show that no
 * processor lock is held while a target or a handler's Execute runs. The last tests reach the same
 * verbs through the member list, its methods and their text parameter.
 */
#include "processor/reflection/verb_processor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "processor/gc/testing/gc_test_objects.h"
#include "processor/reflection/member_info.h"
#include "processor/variant/variant_error.h"

namespace Processor {
namespace {
namespace CORVALEN_UNIT {

// Shared by the handlers of one test, which hold it by reference and still write to it when they
// are deleted. It must therefore be declared before the processors that own them, so that it is
// destroyed after them.
struct Log {
    std::vector<std::string> calls;
    int deleted = 0;
};

// The tag names the handler in the log and the fixed result names it to the caller, so either one
// shows who answered.
class RecordingHandler : public VerbHandler {
public:
    RecordingHandler(Log& log, std::string tag, int32_t result)
        : log_(log), tag_(std::move(tag)), result_(result) {}
    // Counting deletions makes the processor's ownership visible: a leak leaves the count too low,
    // a second delete makes it too high.
    ~RecordingHandler() override { ++log_.deleted; }

    int32_t Execute(const std::string& argument) override {
        log_.calls.push_back(tag_ + ".execute(" + argument + ")");
        return result_;
    }
    void Update(VerbControl& control) override {
        log_.calls.push_back(tag_ + ".update");
        // Leaves a mark on the control as well, so "check" proves that a handler was reached,
        // while "disable" comes from a processor without one.
        control.Check(true);
    }

private:
    Log& log_;
    std::string tag_;
    int32_t result_;
};

// Keeps the calls in order, so a test can also see that a control was updated once or not touched
// at all.
class RecordingControl : public VerbControl {
public:
    void Enable(bool on) override { calls.push_back(on ? "enable" : "disable"); }
    void Check(bool on) override { calls.push_back(on ? "check" : "uncheck"); }
    void SetDefault(bool) override { calls.push_back("default"); }
    void Show(bool) override { calls.push_back("show"); }
    std::vector<std::string> calls;
};

ObjectRef<VerbProcessor> NewProcessor() {
    return VerbProcessor::Create();
}

// SetTarget takes an interface reference while Create returns an object reference; this makes the
// one from the other for the same processor.
Ref<VerbProcessor> AsRef(const ObjectRef<VerbProcessor>& processor) {
    return Ref<VerbProcessor>(processor.Get());
}

// A new name gets the table size plus one: three names take 1, 2 and 3, repeated lookups add
// nothing, and "Open" as the fourth entry takes 4.
TEST(VerbProcessorTest, IdsAreGivenInOrderOfFirstUseAndNeverChange) {
    auto processor = NewProcessor();
    EXPECT_EQ(processor->GetVerbId("open"), 1);
    EXPECT_EQ(processor->GetVerbId("close"), 2);
    EXPECT_EQ(processor->GetVerbId("apply"), 3);
    EXPECT_EQ(processor->GetVerbId("open"), 1);
    EXPECT_EQ(processor->GetVerbId("apply"), 3);
    // Names are compared byte-wise: case matters.
    EXPECT_EQ(processor->GetVerbId("Open"), 4);
}

TEST(VerbProcessorTest, ExecuteByNameAndIdReachTheHandler) {
    Log log;
    auto processor = NewProcessor();
    // The processor takes the handler over, so the test must not delete it.
    const int32_t id = processor->RegisterHandler("resize", new RecordingHandler(log, "h", 7));
    EXPECT_EQ(id, 1);
    EXPECT_EQ(processor->Execute("resize", "arg"), 7);
    EXPECT_EQ(processor->Execute(id, ""), 7);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"h.execute(arg)", "h.execute()"}));
}

TEST(VerbProcessorTest, UnknownVerbAnswersZeroAndIsAdded) {
    auto processor = NewProcessor();
    // Executing by name goes through GetVerbId, which adds the name; the id 1 on the next line
    // shows that it was entered by this call.
    EXPECT_EQ(processor->Execute("never", "x"), 0);
    EXPECT_EQ(processor->GetVerbId("never"), 1);
    RecordingControl control;
    processor->Update("never", control);
    EXPECT_EQ(control.calls, std::vector<std::string>{"disable"});
}

// The verb keeps its id while its slot changes owner: storing "b" deletes "a" at once, and "b"
// lives until the processor goes at the end of the block.
TEST(VerbProcessorTest, SecondHandlerReplacesAndDeletesTheFirst) {
    Log log;
    {
        auto processor = NewProcessor();
        const int32_t first = processor->RegisterHandler("go", new RecordingHandler(log, "a", 1));
        const int32_t second = processor->RegisterHandler("go", new RecordingHandler(log, "b", 2));
        EXPECT_EQ(first, second);
        EXPECT_EQ(log.deleted, 1);
        EXPECT_EQ(processor->Execute("go", ""), 2);
    }
    EXPECT_EQ(log.deleted, 2);  // the processor deletes its handlers when it dies
}

// Passing the same pointer again must change nothing. The count of 0 after the second call shows
// the handler still alive, and 1 after the block shows a single delete.
TEST(VerbProcessorTest, RegisteringTheSameHandlerAgainKeepsIt) {
    Log log;
    {
        auto processor = NewProcessor();
        auto* handler = new RecordingHandler(log, "a", 5);
        const int32_t id = processor->RegisterHandler("go", handler);
        EXPECT_EQ(processor->RegisterHandler("go", handler), id);
        EXPECT_EQ(log.deleted, 0);
        EXPECT_EQ(processor->Execute("go", "x"), 5);
    }
    EXPECT_EQ(log.deleted, 1);
}

TEST(VerbProcessorTest, UpdateCallsTheHandler) {
    Log log;
    auto processor = NewProcessor();
    processor->RegisterHandler("go", new RecordingHandler(log, "a", 1));
    RecordingControl control;
    // The id 1 can be written out because "go" is the first name this processor has seen.
    processor->Update(1, control);
    EXPECT_EQ(log.calls, std::vector<std::string>{"a.update"});
    EXPECT_EQ(control.calls, std::vector<std::string>{"check"});
}

// "local" is id 1 in front but id 2 in back, so forwarding must go by name. If the number were
// passed on, 1 would mean "other" in back, which has no handler, and the result would be 0 instead
// of 2.
TEST(VerbProcessorTest, ForwardingToTheTarget) {
    Log log;
    auto front = NewProcessor();
    auto back = NewProcessor();
    front->RegisterHandler("local", new RecordingHandler(log, "front", 1));
    (void)back->GetVerbId("other");  // ids of the two processors differ
    back->RegisterHandler("local", new RecordingHandler(log, "back", 2));
    front->SetTarget(AsRef(back));

    // A known name is forwarded by name.
    EXPECT_EQ(front->Execute("local", "x"), 2);
    EXPECT_EQ(log.calls, std::vector<std::string>{"back.execute(x)"});

    // An id without a name falls back to the local handler (none here: 0).
    EXPECT_EQ(front->Execute(99, "y"), 0);

    RecordingControl control;
    front->Update("local", control);
    EXPECT_EQ(log.calls.back(), "back.update");
    EXPECT_EQ(control.calls, std::vector<std::string>{"check"});

    // An id without a name does nothing at all with a target set.
    RecordingControl untouched;
    front->Update(42, untouched);
    EXPECT_TRUE(untouched.calls.empty());

    // Removing the target makes the processor answer itself again.
    front->SetTarget(Ref<VerbProcessor>());
    EXPECT_EQ(front->Execute("local", "z"), 1);
    EXPECT_EQ(log.calls.back(), "front.execute(z)");
}

// A processor with a handler for an id that has no name in its verb table.
class ExtraHandlerProcessor : public VerbProcessorImpl {
public:
    explicit ExtraHandlerProcessor(Log& log) : extra_(log, "extra", 77) {}
    // The extra handler is a member of this object and never enters the handler table, which would
    // otherwise take ownership and delete it. Other ids go to the normal lookup.
    VerbHandler* FindHandler(int32_t id) override {
        return id == 99 ? &extra_ : VerbProcessorImpl::FindHandler(id);
    }

private:
    RecordingHandler extra_;
};

TEST(VerbProcessorTest, IdWithoutNameFallsBackToLocalHandler) {
    Log log;
    auto front = MakeObject<ExtraHandlerProcessor>(log);
    auto back = NewProcessor();
    front->SetTarget(AsRef(back));
    // The target is set, but 99 has no name to forward, so DoExecute asks the overridden
    // FindHandler and gets 77.
    EXPECT_EQ(front->Execute(99, "y"), 77);
    EXPECT_EQ(log.calls, std::vector<std::string>{"extra.execute(y)"});
    // Update of an id without a name does nothing with a target set, even with a handler.
    RecordingControl control;
    front->Update(99, control);
    EXPECT_TRUE(control.calls.empty());
    EXPECT_EQ(log.calls.size(), 1u);
}

// Two processors with a handler each for "verb" (answering resultA and resultB) that target
// each other.
struct MutualPair {
    // Both processors already exist here, since members are initialized before the constructor
    // body runs. The links form a cycle, so a test must either clear the targets or leave the pair
    // to the collector.
    MutualPair(Log& log, int32_t resultA, int32_t resultB) {
        a->RegisterHandler("verb", new RecordingHandler(log, "a", resultA));
        b->RegisterHandler("verb", new RecordingHandler(log, "b", resultB));
        a->SetTarget(AsRef(b));
        b->SetTarget(AsRef(a));
    }
    ObjectRef<VerbProcessor> a = NewProcessor();
    ObjectRef<VerbProcessor> b = NewProcessor();
};

TEST(VerbProcessorTest, ProcessorsTargetingEachOtherDoNotRecurse) {
    Log log;
    MutualPair pair(log, 10, 20);
    // The names refer to the pair's own members, so later SetTarget calls act on the pair itself
    // and not on copies.
    auto& [a, b] = pair;

    // a forwards to b, b forwards back to a, and a, already forwarding, answers itself.
    EXPECT_EQ(a->Execute("verb", "q"), 10);
    EXPECT_EQ(b->Execute("verb", "r"), 20);
    // The name is added to a and, when forwarded, to b. The call then returns to a, which has no
    // handler for it and answers 0.
    EXPECT_EQ(a->Execute("unknown", ""), 0);

    RecordingControl control;
    a->Update("verb", control);
    b->Update("fresh", control);  // nobody has a handler: the control is disabled once
    EXPECT_EQ(control.calls, (std::vector<std::string>{"check", "disable"}));

    // A ring of three.
    auto c = NewProcessor();
    c->RegisterHandler("verb", new RecordingHandler(log, "c", 30));
    b->SetTarget(AsRef(c));
    c->SetTarget(AsRef(a));
    // The call runs from b to c, on to a and back to b. As b is already forwarding on this thread,
    // it answers itself with 20.
    EXPECT_EQ(b->Execute("verb", ""), 20);

    // Break the cycles so the objects are freed.
    a->SetTarget(nullptr);
    b->SetTarget(nullptr);
    c->SetTarget(nullptr);
}

// The count is atomic because a handler may run on another thread than the one that made the
// counter. Execute returns the new count, Update only adds to it.
class CountingHandler : public VerbHandler {
public:
    explicit CountingHandler(std::atomic<int>& count) : count_(count) {}
    int32_t Execute(const std::string&) override { return ++count_; }
    void Update(VerbControl&) override { ++count_; }

private:
    std::atomic<int>& count_;
};

class NullControl : public VerbControl {
public:
    void Enable(bool) override {}
    void Check(bool) override {}
    void SetDefault(bool) override {}
    void Show(bool) override {}
};

// If a processor kept its lock while calling its target, one thread could hold a's lock and wait
// for b's while the other did the reverse. The test would then hang in join.
TEST(VerbProcessorTest, MutualTargetsUsedFromTwoThreadsDoNotDeadlock) {
    std::atomic<int> countA{0};
    std::atomic<int> countB{0};
    auto a = NewProcessor();
    auto b = NewProcessor();
    a->RegisterHandler("verb", new CountingHandler(countA));
    b->RegisterHandler("verb", new CountingHandler(countB));
    // Both tables must know "verb" before the threads start: GetVerbId adds names without taking
    // the lock, so during the run it may only find existing entries.
    const int32_t idA = a->GetVerbId("verb");
    const int32_t idB = b->GetVerbId("verb");
    a->SetTarget(AsRef(b));
    b->SetTarget(AsRef(a));
    constexpr int kRounds = 2000;
    // Plain pointers are enough here, since a and b outlive both threads, which are joined below.
    auto run = [kRounds](VerbProcessor* processor, int32_t id) {
        NullControl control;
        for (int i = 0; i < kRounds; ++i) {
            processor->Update(id, control);
            (void)processor->Execute(id, "");
        }
    };
    // The chain of forwarding processors is kept per thread, so a being on the first thread's
    // chain does not stop the second thread from forwarding through it.
    std::thread first(run, a.Get(), idA);
    std::thread second(run, b.Get(), idB);
    first.join();
    second.join();
    // Each call went round once and was answered by the processor it started from.
    EXPECT_EQ(countA.load(), 2 * kRounds);
    EXPECT_EQ(countB.load(), 2 * kRounds);
    a->SetTarget(nullptr);
    b->SetTarget(nullptr);
}

// A handler that runs for long (a wizard's modal loop) holds no lock of the processor: another
// thread updates a verb of the same processor meanwhile, and the handler waits for that update.
class WaitingHandler : public VerbHandler {
public:
    // The future becomes ready once the other thread's update has returned.
    explicit WaitingHandler(std::future<void> updated) : updated_(std::move(updated)) {}
    int32_t Execute(const std::string&) override {
        // The wait is limited, so a lock held across Execute shows up as -1 and a failed test
        // instead of a hang; once Execute returned, the updater could go on and be joined.
        return updated_.wait_for(std::chrono::seconds(30)) == std::future_status::ready ? 1 : -1;
    }
    void Update(VerbControl&) override {}

private:
    std::future<void> updated_;
};

TEST(VerbProcessorTest, AnotherThreadUpdatesWhileAHandlerRuns) {
    std::promise<void> updated;
    std::atomic<int> count{0};
    auto processor = NewProcessor();
    // Both verbs are registered and their ids read before the thread starts, because the tables
    // must not change while another thread uses them.
    processor->RegisterHandler("long", new WaitingHandler(updated.get_future()));
    processor->RegisterHandler("other", new CountingHandler(count));
    const int32_t longId = processor->GetVerbId("long");
    const int32_t otherId = processor->GetVerbId("other");
    std::thread updater([&] {
        NullControl control;
        processor->Update(otherId, control);
        // Set only after Update has returned. Either order of the threads gives 1: if the update
        // finishes first, the handler finds the future ready and does not wait.
        updated.set_value();
    });
    EXPECT_EQ(processor->Execute(longId, ""), 1);
    updater.join();
    EXPECT_EQ(count.load(), 1);
}

// The targets are left set on purpose, so only the collector can free the pair. The log stands
// outside the block because the handlers add to it when they are deleted, which may be after the
// block ends.
TEST(VerbProcessorTest, ProcessorsTargetingEachOtherAreCollected) {
    Log log;
    {
        MutualPair pair(log, 1, 2);
        EXPECT_EQ(pair.a->Execute("verb", ""), 1);
    }
    // Nothing outside the pair refers to it: the collector breaks the cycle, and each processor
    // deletes its handler when it goes.
    EXPECT_TRUE(GC::testing::CollectUntil([&] { return log.deleted == 2; }, 50));
}

TEST(VerbProcessorTest, AnswersItsInterfaces) {
    auto processor = NewProcessor();
    Ref<> self = processor->QueryInterface(InterfaceIds::kVerbProcessor);
    ASSERT_TRUE(self);
    EXPECT_EQ(self.Get(), static_cast<void*>(processor.Get()));
    EXPECT_FALSE(processor->QueryInterface(InterfaceIds::kTextInterface));
    Ref<MemberList> list =
        Ref<MemberList>::From(processor->QueryInterface(InterfaceIds::kMemberList));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->GetName(), "Processor:VerbProcessor");
    EXPECT_EQ(list->GetListFlags(), 0u);
    // A full list gives itself as the member list, so the same object comes back.
    EXPECT_EQ(list->GetMemberList().Get(), list.Get());
    EXPECT_TRUE(list->QueryInterface(InterfaceIds::kMemberListInfo));
    // This answer comes from the far end of the chain: MemberList asks MemberListInfo, which asks
    // IfaceContainer.
    EXPECT_TRUE(list->QueryInterface(InterfaceIds::kIfaceContainer));
}

TEST(VerbProcessorTest, VerbsRunThroughReflectedMethods) {
    Log log;
    auto processor = NewProcessor();
    // Registration order gives "copy" the id 1 and "apply" the id 2, which the lookups by id below
    // rely on.
    processor->RegisterHandler("copy", new RecordingHandler(log, "copy", -3));
    processor->RegisterHandler("apply", new RecordingHandler(log, "apply", 4));
    Ref<MemberList> list =
        Ref<MemberList>::From(processor->QueryInterface(InterfaceIds::kMemberList));
    ASSERT_TRUE(list);

    Ref<Member> member = list->FindMember("copy");
    ASSERT_TRUE(member);
    EXPECT_EQ(member->GetName(), "copy");
    EXPECT_EQ(member->GetId(), 1);
    EXPECT_EQ(member->GetType(), (TypeDescriptor{Variant::TBool, 0}));
    Ref<Method> method = member.Query<Method>();
    ASSERT_TRUE(method);
    EXPECT_TRUE(method->GetFlag());

    Ref<Parameter> parameter = method->GetParameter();
    ASSERT_TRUE(parameter);
    EXPECT_EQ(parameter->GetName(), "verbString");
    EXPECT_EQ(parameter->GetType(), (TypeDescriptor{Variant::TIdentifier, 0}));
    EXPECT_EQ(parameter->GetDefaultValue().GetType(), Variant::TString);
    EXPECT_TRUE(parameter->GetDefaultValue().IsEmpty());
    EXPECT_TRUE(parameter->GetFlag());
    // The number is converted to the parameter's type on storing, so the handler later receives
    // the text "5" as its argument.
    EXPECT_TRUE(parameter->SetValue(Variant(int32_t{5})));
    EXPECT_EQ(parameter->GetValue().GetType(), Variant::TIdentifier);
    EXPECT_EQ(parameter->GetValue().GetIdentifier(), "5");

    Variant result;
    ASSERT_TRUE(method->Invoke(result));
    EXPECT_EQ(result.GetType(), Variant::TULong);
    // The handler's signed result arrives as an unsigned 32-bit value: -3 becomes 4294967293.
    EXPECT_EQ(result.GetULong(), static_cast<uint32_t>(-3));
    EXPECT_EQ(log.calls, std::vector<std::string>{"copy.execute(5)"});

    // By id.
    Ref<Member> byId = list->FindMember(2);
    ASSERT_TRUE(byId);
    EXPECT_EQ(byId->GetName(), "apply");
    Ref<Method> apply = byId.Query<Method>();
    ASSERT_TRUE(apply);
    // No value was set on this method's parameter, so the handler gets the empty default; the "5"
    // stored for "copy" does not carry over.
    ASSERT_TRUE(apply->Invoke(result));
    EXPECT_EQ(result.GetULong(), 4u);
    EXPECT_EQ(log.calls.back(), "apply.execute()");

    EXPECT_FALSE(list->FindMember("missing"));
    // Looking up "missing" must not add it as GetVerbId would: it would have become verb 3 and
    // been found here.
    EXPECT_FALSE(list->FindMember(3));
}

// The verb has to be known to front to appear in its member list, but front has no handler for it.
// The 9 and the argument "page 2" therefore show that Invoke goes through the normal forwarding.
TEST(VerbProcessorTest, ReflectedMethodForwardsToTheTarget) {
    Log log;
    auto front = NewProcessor();
    auto back = NewProcessor();
    back->RegisterHandler("print", new RecordingHandler(log, "back", 9));
    (void)front->GetVerbId("print");
    front->SetTarget(AsRef(back));
    Ref<MemberList> list = Ref<MemberList>::From(front->QueryInterface(InterfaceIds::kMemberList));
    Ref<Method> method = list->FindMember("print").Query<Method>();
    ASSERT_TRUE(method);
    ASSERT_TRUE(method->GetParameter()->SetValue(Variant("page 2")));
    Variant result;
    ASSERT_TRUE(method->Invoke(result));
    EXPECT_EQ(result.GetULong(), 9u);
    EXPECT_EQ(log.calls, std::vector<std::string>{"back.execute(page 2)"});
    front->SetTarget(nullptr);
}

TEST(VerbProcessorTest, ParameterKeepsOldTextWhenConversionFails) {
    auto processor = NewProcessor();
    (void)processor->GetVerbId("v");
    Ref<MemberList> list =
        Ref<MemberList>::From(processor->QueryInterface(InterfaceIds::kMemberList));
    // The method is only a temporary here; the parameter stays usable through its own reference.
    Ref<Parameter> parameter = list->FindMember("v").Query<Method>()->GetParameter();
    ASSERT_TRUE(parameter->SetValue(Variant("keep")));
    // An interface value cannot become text.
    auto other = NewProcessor();
    // The value is converted before it is stored, so the exception leaves "keep" in place.
    EXPECT_THROW((void)parameter->SetValue(Variant(AsRef(other))), Variant::Error);
    EXPECT_EQ(parameter->GetValue().GetIdentifier(), "keep");
}

// Ids follow the order of first use, the walk follows the sorted names: "zeta" has 1, "alpha" 2
// and "mid" 3, so the walk yields the ids 2, 3, 1.
TEST(VerbProcessorTest, MemberIteratorWalksVerbsInNameOrder) {
    auto processor = NewProcessor();
    (void)processor->GetVerbId("zeta");
    (void)processor->GetVerbId("alpha");
    (void)processor->GetVerbId("mid");
    Ref<MemberList> list =
        Ref<MemberList>::From(processor->QueryInterface(InterfaceIds::kMemberList));
    std::unique_ptr<InterfaceIterator> walk = list->CreateIterator();
    std::vector<std::string> names;
    std::vector<int32_t> ids;
    for (; walk->IsValid(); walk->Next()) {
        Ref<Member> member =
            Ref<Member>::From(walk->GetCurrent().QueryInterface(InterfaceIds::kMember));
        ASSERT_TRUE(member);
        names.push_back(member->GetName());
        ids.push_back(member->GetId());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"alpha", "mid", "zeta"}));
    EXPECT_EQ(ids, (std::vector<int32_t>{2, 3, 1}));
    walk->Next();  // stays at the end
    EXPECT_FALSE(walk->IsValid());
    EXPECT_FALSE(walk->GetCurrent());
    // From the end, this step reaches "zeta"; the next two reach "mid" and "alpha", and the last
    // one has nowhere to go.
    walk->Previous();
    ASSERT_TRUE(walk->IsValid());
    walk->Previous();
    walk->Previous();
    walk->Previous();  // stays at the first
    Ref<Member> first = Ref<Member>::From(walk->GetCurrent().QueryInterface(InterfaceIds::kMember));
    EXPECT_EQ(first->GetName(), "alpha");
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Processor
