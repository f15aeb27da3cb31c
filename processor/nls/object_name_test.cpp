// How a bare interface argument is named: through the readable "Name" member of the object's
// member list.
#include <gtest/gtest.h>

#include <string>

#include "processor/nls/message_format.h"
#include "processor/reflection/member_info.h"
#include "processor/reflection/readable_value.h"
#include "processor/reflection/verb_processor.h"
#include "tests/support/text.h"

namespace Processor {
namespace {
namespace CORVALEN_UNIT {

std::string FormatOne(const Variant& argument) {
    return TestSupport::U8(FormatMessage(String(u"[{0}]"), argument));
}

// A member whose value can be read.
class ValueMember : public Member, public ReadableValue {
public:
    explicit ValueMember(Variant value) : value_(std::move(value)) {}

    Ref<> QueryInterface(InterfaceId id) override {
        if (Ref<> answer = Member::QueryInterface(id)) {
            return answer;
        }
        return ReadableValue::QueryInterface(id);
    }
    int32_t GetId() override { return 1; }
    std::string GetName() override { return "Name"; }
    TypeDescriptor GetType() override { return {value_.GetType(), 0}; }
    Variant GetValue() override { return value_; }

private:
    Variant value_;
};

// A member without a readable value.
class PlainMember : public Member {
public:
    int32_t GetId() override { return 1; }
    std::string GetName() override { return "Name"; }
    TypeDescriptor GetType() override { return {Variant::TString, 0}; }
};

// An object that is its own member list and holds at most one member, "Name".
class Reflected : public MemberList {
public:
    explicit Reflected(Ref<Member> name) : name_(std::move(name)) {}

    std::unique_ptr<InterfaceIterator> CreateIterator() override { return nullptr; }
    std::string GetName() override { return "Test:Reflected"; }
    Ref<Member> FindMember(int32_t id) override { return id == 1 ? name_ : Ref<Member>(); }
    Ref<Member> FindMember(const std::string& name) override {
        return name == "Name" ? name_ : Ref<Member>();
    }

private:
    Ref<Member> name_;
};

// An object without a member list.
class Opaque : public Interface {};

Variant ObjectNamed(Variant value) {
    return Variant(
        MakeObject<Reflected>(Ref<Member>(MakeObject<ValueMember>(std::move(value)).Get())));
}

TEST(ObjectNameTest, ReadableValueHasItsId) {
    EXPECT_EQ(InterfaceMetaClass<ReadableValue>::Instance()->GetInterfaceId(), 0x9b0849e6u);
}

TEST(ObjectNameTest, TextNameIsWrittenAsItIs) {
    EXPECT_EQ(FormatOne(ObjectNamed(Variant(u"Disk 1"))), "[Disk 1]");
    EXPECT_EQ(FormatOne(ObjectNamed(Variant(String()))), "[]");
}

TEST(ObjectNameTest, NameOfAnotherTypeGivesTheListName) {
    EXPECT_EQ(FormatOne(ObjectNamed(Variant(7))), "[<Test:Reflected>]");
    EXPECT_EQ(FormatOne(ObjectNamed(Variant(std::string("id")))), "[<Test:Reflected>]");
    EXPECT_EQ(FormatOne(ObjectNamed(Variant())), "[<Test:Reflected>]");
}

TEST(ObjectNameTest, NoReadableNameWritesNothing) {
    EXPECT_EQ(FormatOne(Variant(MakeObject<Reflected>(Ref<Member>()))), "[]");
    EXPECT_EQ(
        FormatOne(Variant(MakeObject<Reflected>(Ref<Member>(MakeObject<PlainMember>().Get())))),
        "[]");
}

TEST(ObjectNameTest, ObjectWithoutMemberListIsUnknown) {
    EXPECT_EQ(FormatOne(Variant(MakeObject<Opaque>())), "[<unknown interface>]");
}

TEST(ObjectNameTest, VerbProcessorHasNoReadableName) {
    // The verb processor lists its verbs as methods; even a verb called "Name" is no readable
    // value, so the processor names itself with nothing.
    ObjectRef<VerbProcessor> processor = VerbProcessor::Create();
    EXPECT_EQ(FormatOne(Variant(ObjectRef<VerbProcessor>(processor))), "[]");
    (void)processor->GetVerbId("Name");
    EXPECT_EQ(FormatOne(Variant(ObjectRef<VerbProcessor>(processor))), "[]");
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Processor
