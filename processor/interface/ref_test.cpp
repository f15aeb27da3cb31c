/*
 * Checks how typed and untyped references count their objects. A metaclass that only tallies calls
 * stands behind the untyped references, which shows exactly when a copy, move, detach or
 * assignment reaches it. The remaining tests use text interface references, one for the error
 * raised on null and one for a real object's count under concurrent copying and querying.
 */
#include "processor/interface/ref.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "processor/interface/interface.h"
#include "processor/interface/interface_text.h"

namespace Processor {
namespace {
namespace CORVALEN_UNIT {

// A metaclass that only counts the calls made to it, to see what references do with it.
class CountingMetaClass final : public MetaClass {
public:
    CountingMetaClass() : MetaClass(nullptr) {}
    ~CountingMetaClass() override { Unlink(); }

    InterfaceId GetInterfaceId() const noexcept override {
        ++calls;
        return 0x7e57ffffu;
    }
    Ref<> Cast(InterfaceId, void*) const override {
        ++calls;
        return Ref<>();
    }
    Ref<> QueryInterface(InterfaceId, void*) const override {
        ++calls;
        return Ref<>();
    }
    Interface* ToInterface(void*) const noexcept override {
        ++calls;
        return nullptr;
    }
    RefObject* ToRefObject(void*) const noexcept override {
        ++calls;
        return nullptr;
    }
    void AddRef(void*) const noexcept override {
        ++calls;
        ++addRefs;
    }
    void Release(void*) const noexcept override {
        ++calls;
        ++releases;
    }

    // Mutable because the overridden methods that tally are const.
    mutable int calls = 0;
    mutable int addRefs = 0;
    mutable int releases = 0;
};

class Text : public TextInterface {};

TEST(RefTest, NullReferencesMakeNoMetaClassCalls) {
    CountingMetaClass meta;
    {
        // With a null object the metaclass passed along is not kept, so copies and destructors
        // have nothing to call.
        Ref<> null = Ref<>::Adopt(nullptr, &meta);
        EXPECT_EQ(null.Get(), nullptr);
        EXPECT_EQ(null.GetMetaClass(), nullptr);
        Ref<> copy = null;
        Ref<> moved = std::move(copy);
        moved = null;
        Ref<> detached = moved.Detach();
        EXPECT_FALSE(detached.QueryInterface(1));
        Ref<TextInterface> typed = Ref<TextInterface>::From(null);
        EXPECT_FALSE(typed);
        Ref<TextInterface> fromNullPointer(static_cast<Text*>(nullptr));
        EXPECT_EQ(fromNullPointer.GetMetaClass(), nullptr);
    }
    // Checks the total rather than addRefs alone, so even a query or cast made for a null
    // reference would fail the test.
    EXPECT_EQ(meta.calls, 0);
}

TEST(RefTest, CopiesCountThroughTheMetaClassAndDetachDoesNot) {
    CountingMetaClass meta;
    // Any address will do as the object, since the metaclass never looks behind the pointer.
    int dummy = 0;
    {
        Ref<> a = Ref<>::Adopt(&dummy, &meta);
        EXPECT_EQ(meta.calls, 0);
        Ref<> b = a;
        EXPECT_EQ(meta.addRefs, 1);
        // The one call so far is the AddRef for b; moving it to c adds none.
        Ref<> c = std::move(b);
        EXPECT_EQ(meta.calls, 1);
        Ref<> d = c.Detach();
        EXPECT_FALSE(c);
        EXPECT_EQ(d.Get(), &dummy);
        EXPECT_EQ(d.GetMetaClass(), &meta);
        EXPECT_EQ(meta.calls, 1);
        a = d;  // releases what a held, counts d's object once more
        EXPECT_EQ(meta.addRefs, 2);
        EXPECT_EQ(meta.releases, 1);
    }
    // The adopted reference came without an AddRef, so releases exceed addRefs by one: 1 adopted +
    // 2 added = 3 released.
    EXPECT_EQ(meta.addRefs, 2);
    EXPECT_EQ(meta.releases, 3);  // one per reference that held the object: a and d, plus a's old
}

TEST(RefTest, CallThroughNullReferenceRaisesNullReferenceError) {
    Ref<TextInterface> null;
    try {
        (void)null->QueryInterface(0);
        FAIL() << "no error raised";
    } catch (const Processor::Error& error) {
        EXPECT_EQ(error.GetCode(), kNullReferenceCode);
        EXPECT_EQ(error.GetTag(), kNullReferenceTag);
        EXPECT_EQ(error.GetMessage(), u"Attempt to use null reference.");
    }
}

TEST(RefTest, ReferencesCountCorrectlyAcrossThreads) {
    auto object = MakeObject<Text>();
    Ref<TextInterface> shared(object.Get());
    constexpr int kThreads = 8;
    constexpr int kRounds = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&shared] {
            for (int i = 0; i < kRounds; ++i) {
                // The three references of a round all end with it, so a completed round leaves the
                // count as it found it.
                Ref<TextInterface> copy = shared;
                Ref<> untyped = copy;
                Ref<> queried = copy.QueryInterface(InterfaceIds::kTextInterface);
                if (!queried) {
                    // Ends this thread at its first failure instead of reporting up to 20000 of
                    // them; the other threads go on.
                    ADD_FAILURE();
                    return;
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // One reference is held by object and one by shared. A higher count would mean a lost release,
    // a lower one a release too many.
    EXPECT_EQ(object->GetCount(), 2);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Processor
