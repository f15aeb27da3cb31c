/*
 * Checks references, metaclasses and the query chain against small test objects. A query may start
 * from any part of an object, runs through the object's own QueryInterface and comes back as an
 * untyped reference whose metaclass names the interface found. Many tests follow the object's
 * count, which is 1 for the handle from MakeObject and one more for each live reference, so scopes
 * and the order of the checks matter.
 */
#include "processor/interface/interface.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "processor/interface/interface_browser.h"
#include "processor/interface/interface_container.h"
#include "processor/interface/interface_text.h"

namespace Processor {
namespace {
namespace CORVALEN_UNIT {

// A plain interface object: answers nothing.
class Plain : public Interface {
public:
    // The counter is optional and borrowed: when given, it must outlive the object, whose
    // destructor adds one to it.
    explicit Plain(std::atomic<int>* destroyed = nullptr) : destroyed_(destroyed) {}
    ~Plain() override {
        if (destroyed_ != nullptr) {
            ++*destroyed_;
        }
    }

private:
    std::atomic<int>* destroyed_;
};

class TestBrowser : public Browser {
public:
    std::unique_ptr<Processor::Iterator> CreateIterator(const Ref<>& parent) override {
        // Keeps a counted reference to the parent. When the parent is this browser itself, the
        // object holds a count on itself until the field is cleared.
        lastParent = parent;
        return std::make_unique<Walker>();
    }
    Ref<> lastParent;

    // An iterator with no positions; the inherited GetCurrent gives null.
    class Walker : public Processor::Iterator {
    public:
        void Previous() override {}
        void Next() override {}
        bool IsValid() override { return false; }
    };
};

// One object with two unrelated interfaces that answers both in a fixed order.
class TextBrowser : public TextInterface, public Browser {
public:
    Ref<> QueryInterface(InterfaceId id) override {
        // A null answer from the text part falls through to the browser, which in turn asks its
        // container part.
        if (Ref<> answer = TextInterface::QueryInterface(id)) {
            return answer;
        }
        return Browser::QueryInterface(id);
    }
};

TEST(InterfaceTest, PlainInterfaceAnswersNoIdAtAll) {
    auto object = MakeObject<Plain>();
    // The id of Interface itself is 0, and the base query refuses even that.
    EXPECT_FALSE(object->QueryInterface(0));
    EXPECT_FALSE(object->QueryInterface(InterfaceIds::kTextInterface));
    EXPECT_EQ(object->GetMetaClass(), InterfaceMetaClass<Interface>::Instance());
    EXPECT_EQ(object->GetCount(), 1);
}

TEST(InterfaceTest, MetaClassesGiveTheirIds) {
    EXPECT_EQ(InterfaceMetaClass<Interface>::Instance()->GetInterfaceId(), 0u);
    EXPECT_EQ(InterfaceMetaClass<TextInterface>::Instance()->GetInterfaceId(), 0xada3da10u);
    EXPECT_EQ(InterfaceMetaClass<IfaceContainer>::Instance()->GetInterfaceId(), 0xa0122e10u);
    EXPECT_EQ(InterfaceMetaClass<Browser>::Instance()->GetInterfaceId(), 0xa3580210u);
    // Metaclass pointers can be compared only because repeated calls give the same one.
    EXPECT_EQ(InterfaceMetaClass<Browser>::Instance(), InterfaceMetaClass<Browser>::Instance());
}

TEST(InterfaceTest, CastWrapsOnlyForItsOwnId) {
    auto object = MakeObject<Plain>();
    const MetaClass* meta = InterfaceMetaClass<Interface>::Instance();
    {
        // This reference lives only in the block: it lifts the count from 1 to 2, and its
        // destructor brings it back to 1 for the check that follows.
        Ref<> cast = meta->Cast(0, object.Get());
        EXPECT_EQ(cast.Get(), static_cast<Interface*>(object.Get()));
        EXPECT_EQ(cast.GetMetaClass(), meta);
        EXPECT_EQ(object->GetCount(), 2);
    }
    EXPECT_EQ(object->GetCount(), 1);
    EXPECT_FALSE(meta->Cast(InterfaceIds::kTextInterface, object.Get()));
    // The id matches here, but a null object still gives the null reference.
    EXPECT_FALSE(meta->Cast(0, nullptr));

    // Cast performs no search even when the object does have the interface asked for.
    auto browser = MakeObject<TestBrowser>();
    // An untyped pointer loses the class, so the conversion to the Browser part has to happen
    // before the call.
    Browser* asBrowser = browser.Get();
    const MetaClass* browserMeta = InterfaceMetaClass<Browser>::Instance();
    EXPECT_FALSE(browserMeta->Cast(InterfaceIds::kIfaceContainer, asBrowser));
    EXPECT_TRUE(browserMeta->Cast(InterfaceIds::kBrowser, asBrowser));
    EXPECT_EQ(browser->GetCount(), 1);
}

TEST(InterfaceTest, BrowserQueryReachesItsContainerPart) {
    auto browser = MakeObject<TestBrowser>();
    Ref<Browser> ref(browser.Get());
    EXPECT_EQ(browser->GetCount(), 2);

    struct Case {
        InterfaceId id;
        bool answered;
    };
    const Case cases[] = {
        {InterfaceIds::kBrowser, true},      {InterfaceIds::kIfaceContainer, true},
        {InterfaceIds::kInterface, false},   {InterfaceIds::kTextInterface, false},
        {InterfaceIds::kBrowserItem, false},
    };
    for (const Case& c : cases) {
        // Each answer is released at the end of its pass, so the count is 2 again after the loop.
        Ref<> answer = ref.QueryInterface(c.id);
        EXPECT_EQ(bool(answer), c.answered) << std::hex << c.id;
        if (answer) {
            EXPECT_EQ(answer.GetMetaClass()->GetInterfaceId(), c.id);
        }
    }
    EXPECT_EQ(browser->GetCount(), 2);

    Ref<IfaceContainer> container = ref.Query<IfaceContainer>();
    ASSERT_TRUE(container);
    EXPECT_EQ(container.Get(), static_cast<IfaceContainer*>(browser.Get()));
    EXPECT_EQ(container.GetMetaClass(), InterfaceMetaClass<IfaceContainer>::Instance());

    // The container accessor of a browser goes to CreateIterator with the same node.
    std::unique_ptr<Processor::Iterator> it = container->GetIterator(ref);
    ASSERT_NE(it, nullptr);
    EXPECT_FALSE(it->IsValid());
    EXPECT_FALSE(it->GetCurrent());
    // The untyped reference keeps the address of the Browser part, so it is compared with `ref`
    // and not with the object handle.
    EXPECT_EQ(browser->lastParent.Get(), static_cast<void*>(ref.Get()));
    // The stored parent is a fourth count on the browser. Clearing it leaves the handle, `ref` and
    // `container`, which makes 3.
    browser->lastParent = nullptr;
    EXPECT_EQ(browser->GetCount(), 3);
}

TEST(InterfaceTest, DefaultBrowserAndTextAnswerNothing) {
    auto object = MakeObject<TextBrowser>();
    EXPECT_EQ(object->CreateIterator(Ref<>()), nullptr);
    EXPECT_EQ(object->GetIterator(Ref<>()), nullptr);
    // String stays opaque here; the default answer never touches it.
    alignas(std::max_align_t) unsigned char storage[256] = {};
    EXPECT_FALSE(object->GetText(0, *reinterpret_cast<String*>(storage), 0));
}

TEST(InterfaceTest, AnyInterfaceReachesAnyOtherOfTheSameObject) {
    auto object = MakeObject<TextBrowser>();
    Ref<TextInterface> text(static_cast<TextInterface*>(object.Get()));
    Ref<Browser> browser = text.Query<Browser>();
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser.Get(), static_cast<Browser*>(object.Get()));
    Ref<IfaceContainer> container = text.Query<IfaceContainer>();
    ASSERT_TRUE(container);
    Ref<TextInterface> back = container.Query<TextInterface>();
    // Equality compares the object pointers, so the way from text to browser to container and back
    // must end at the same part.
    EXPECT_EQ(back, text);
    EXPECT_FALSE(back.Query<Interface>());
    // The five counts are the handle, `text`, `browser`, `container` and `back`; the failed query
    // added none.
    EXPECT_EQ(object->GetCount(), 5);

    // Through the metaclass and an untyped pointer only.
    const MetaClass* meta = container.GetMetaClass();
    // The pointer must be to the part this metaclass describes, here the container; the answer
    // points at another part, the text one.
    Ref<> viaMeta = meta->QueryInterface(InterfaceIds::kTextInterface, container.Get());
    EXPECT_EQ(viaMeta.Get(), static_cast<void*>(text.Get()));
    EXPECT_FALSE(meta->QueryInterface(InterfaceIds::kTextInterface, nullptr));
    EXPECT_EQ(meta->ToInterface(container.Get()), static_cast<Interface*>(object.Get()));
    EXPECT_EQ(meta->ToRefObject(container.Get()), static_cast<RefObject*>(object.Get()));
    EXPECT_EQ(meta->ToInterface(nullptr), nullptr);
    EXPECT_EQ(meta->ToRefObject(nullptr), nullptr);
}

TEST(InterfaceTest, TypedFromUntypedChecksTheInterface) {
    auto object = MakeObject<TestBrowser>();
    Ref<> any = Ref<Browser>(object.Get());
    // From takes its argument by value, so a mismatch releases only a copy and `any` keeps its
    // count. It compares ids without a query, which is why even the container base is refused.
    EXPECT_FALSE(Ref<TextInterface>::From(any));
    EXPECT_FALSE(Ref<IfaceContainer>::From(any));
    EXPECT_EQ(object->GetCount(), 2);
    // The move hands the count over: `any` becomes null and the total stays at 2.
    Ref<Browser> typed = Ref<Browser>::From(std::move(any));
    EXPECT_TRUE(typed);
    EXPECT_FALSE(any);
    EXPECT_EQ(object->GetCount(), 2);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Processor
