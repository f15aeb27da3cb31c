/*
 * Checks the iterator over a contiguous run and the interface queries of the reflection types. The
 * iterator tests walk plain memory, where the position and the reference count can be read
 * directly. The query test starts from a real verb processor: a verb known by name becomes a
 * Method in its member list, and queries on that method must lead to the base parts of the same
 * object.
 */
#include "processor/reflection/member_info.h"

#include <gtest/gtest.h>

#include "processor/reflection/verb_processor.h"

namespace Processor {
namespace {
namespace CORVALEN_UNIT {

class Item : public Interface {
public:
    int value = 0;
};

// With begin equal to end both guards hold the position, so a null run is never stepped or
// dereferenced.
TEST(MemberInfoTest, StlIteratorOverAnEmptyRunIsNotValid) {
    StlIterator<Item*> walk(nullptr, nullptr);
    EXPECT_FALSE(walk.IsValid());
    walk.Next();
    walk.Previous();
    EXPECT_FALSE(walk.IsValid());
    EXPECT_FALSE(walk.GetCurrent());
}

TEST(MemberInfoTest, StlIteratorStaysPutAtBothEnds) {
    auto* items = new Item[2];  // heap objects, never released to zero by the references below
    // The test's own reference keeps each count at 1 or more; the elements belong to one array and
    // must go together through delete[].
    items[0].AddRef();
    items[1].AddRef();
    items[0].value = 1;
    items[1].value = 2;
    {
        StlIterator<Item*> walk(items, items + 2);
        walk.Previous();  // at the first: stays
        ASSERT_TRUE(walk.IsValid());
        EXPECT_EQ(walk.Current()->value, 1);
        walk.Next();
        EXPECT_EQ(walk.Current()->value, 2);
        walk.Next();
        EXPECT_FALSE(walk.IsValid());
        walk.Next();  // at the end: stays
        EXPECT_FALSE(walk.IsValid());
        // The end is one past the last object, so a single step back lands on items[1] again.
        walk.Previous();
        ASSERT_TRUE(walk.IsValid());
        Ref<> current = walk.GetCurrent();
        EXPECT_EQ(current.Get(), static_cast<void*>(static_cast<Interface*>(&items[1])));
        // One reference is the test's own, the other is held by current; leaving the block
        // releases the second.
        EXPECT_EQ(items[1].GetCount(), 2);
    }
    EXPECT_EQ(items[1].GetCount(), 1);
    delete[] items;
}

// Pins the ids as numbers, so a changed constant fails here even if all code using it still agrees
// with itself.
TEST(MemberInfoTest, InterfacesHaveTheirIds) {
    EXPECT_EQ(InterfaceMetaClass<Member>::Instance()->GetInterfaceId(), 0xa0f3bde6u);
    EXPECT_EQ(InterfaceMetaClass<ParametrizedMember>::Instance()->GetInterfaceId(), 0x80f1c9e6u);
    EXPECT_EQ(InterfaceMetaClass<MethodInfo>::Instance()->GetInterfaceId(), 0x966b3de6u);
    EXPECT_EQ(InterfaceMetaClass<Method>::Instance()->GetInterfaceId(), 0x8d63bde6u);
    EXPECT_EQ(InterfaceMetaClass<ParameterInfo>::Instance()->GetInterfaceId(), 0x96f849e6u);
    EXPECT_EQ(InterfaceMetaClass<Parameter>::Instance()->GetInterfaceId(), 0x9f01c9e6u);
    EXPECT_EQ(InterfaceMetaClass<MemberListInfo>::Instance()->GetInterfaceId(), 0x88b73de6u);
    EXPECT_EQ(InterfaceMetaClass<MemberList>::Instance()->GetInterfaceId(), 0x9cf3bde6u);
}

TEST(MemberInfoTest, QueriesFollowTheBases) {
    auto processor = VerbProcessor::Create();
    (void)processor->GetVerbId("v");
    Ref<MemberList> list =
        Ref<MemberList>::From(processor->QueryInterface(InterfaceIds::kMemberList));
    Ref<Method> method = list->FindMember("v").Query<Method>();
    ASSERT_TRUE(method);
    Method* object = method.Get();

    Ref<Member> member = method.Query<Member>();
    ASSERT_TRUE(member);
    // Comparing addresses shows that the query gives the base part of this very object, not a new
    // one.
    EXPECT_EQ(member.Get(), static_cast<Member*>(object));
    EXPECT_EQ(method.Query<MethodInfo>().Get(), static_cast<MethodInfo*>(object));
    EXPECT_EQ(method.Query<ParametrizedMember>().Get(), static_cast<ParametrizedMember*>(object));
    EXPECT_EQ(method.Query<IfaceContainer>().Get(), static_cast<IfaceContainer*>(object));
    EXPECT_FALSE(method.QueryInterface(InterfaceIds::kParameter));

    Ref<Parameter> parameter = method->GetParameter();
    EXPECT_FALSE(parameter.Query<Method>());
    EXPECT_TRUE(parameter.Query<ParameterInfo>());
    // The description and the settable parameter are one object seen through two interfaces.
    EXPECT_EQ(method->GetParameterInfo().Get(), static_cast<ParameterInfo*>(parameter.Get()));

    // The method's parameter iterator and its container view walk the one parameter.
    std::unique_ptr<InterfaceIterator> parameters = method->CreateParameterIterator();
    ASSERT_TRUE(parameters->IsValid());
    EXPECT_TRUE(
        Ref<Parameter>::From(parameters->GetCurrent().QueryInterface(InterfaceIds::kParameter)));
    parameters->Next();
    EXPECT_FALSE(parameters->IsValid());
    std::unique_ptr<Iterator> contained = method->GetIterator(Ref<>());
    ASSERT_TRUE(contained);
    EXPECT_TRUE(contained->IsValid());
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Processor
