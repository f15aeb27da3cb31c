#include "processor/interface/iface_factory.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "processor/nls/variant_convert.h"
#include "processor/reflection/member_info.h"

namespace Processor {
namespace {
namespace CORVALEN_UNIT {

// What a creator makes: an object that tells which creator made it and from what.
class Product : public Interface {
public:
    Product(std::string creator, std::string from)
        : creator(std::move(creator)), from(std::move(from)) {}
    std::string creator;
    std::string from;
};

// Walks a vector of objects, handing each out as its interface As.
template <class T, class As>
class Walk : public InterfaceIterator {
public:
    explicit Walk(const std::vector<ObjectRef<T>>& items) : items_(items) {}
    void Previous() override {
        if (at_ > 0)
            --at_;
    }
    void Next() override {
        if (at_ < items_.size())
            ++at_;
    }
    bool IsValid() override { return at_ < items_.size(); }
    Ref<> GetCurrent() override { return IsValid() ? Ref<>(Ref<As>(items_[at_].Get())) : Ref<>(); }

private:
    const std::vector<ObjectRef<T>>& items_;
    size_t at_ = 0;
};

class TypedParameter : public Parameter {
public:
    explicit TypedParameter(uint32_t type) : type_(type) {}
    std::string GetName() override { return "value"; }
    TypeDescriptor GetType() override { return {type_, 0}; }
    Variant GetDefaultValue() override { return Variant(); }
    bool GetFlag() override { return false; }
    Variant GetValue() override { return value_; }
    bool SetValue(const Variant& value) override {
        value_ = type_ == Variant::TVariant ? value : Variant::Convert(value, type_);
        return true;
    }

private:
    uint32_t type_;
    Variant value_;
};

// A creator method with `count` parameters of one type; it makes a Product unless told to fail.
class Creator : public Method {
public:
    Creator(std::string name, uint32_t type, int count = 1, bool fails = false)
        : name_(std::move(name)), fails_(fails) {
        for (int i = 0; i < count; ++i) {
            parameters_.push_back(MakeObject<TypedParameter>(type));
        }
    }
    int32_t GetId() override { return 0; }
    std::string GetName() override { return name_; }
    TypeDescriptor GetType() override { return {Variant::TInterface, 0}; }
    bool GetFlag() override { return false; }
    std::unique_ptr<InterfaceIterator> CreateParameterIterator() override {
        return std::make_unique<Walk<TypedParameter, Parameter>>(parameters_);
    }
    Ref<ParameterInfo> GetParameterInfo() override {
        return parameters_.empty() ? Ref<ParameterInfo>()
                                   : Ref<ParameterInfo>(parameters_[0].Get());
    }
    Ref<Parameter> GetParameter() override {
        return parameters_.empty() ? Ref<Parameter>() : Ref<Parameter>(parameters_[0].Get());
    }
    bool Invoke(Variant& result) override {
        ++invoked;
        if (fails_) {
            result = Variant(Ref<Interface>());
            return true;
        }
        const Variant value = parameters_[0]->GetValue();
        std::string from =
            value.GetType() == Variant::TInterface ? "interface" : ConvertToIdentifier(value);
        result = Variant(ObjectRef<Product>(MakeObject<Product>(name_, from)));
        return true;
    }
    int invoked = 0;

private:
    std::string name_;
    bool fails_;
    std::vector<ObjectRef<TypedParameter>> parameters_;
};

class Creators : public IfaceContainer {
public:
    std::vector<ObjectRef<Creator>> items;
    bool noIterator = false;

    std::unique_ptr<Iterator> GetIterator(const Ref<>&) override {
        if (noIterator) {
            return nullptr;
        }
        return std::make_unique<Walk<Creator, Method>>(items);
    }
};

struct Made {
    std::string creator;
    std::string from;
};

Made Create(Creators& creators, const Variant& value) {
    auto factory = IfaceSubFactory::Create(Ref<IfaceContainer>(&creators));
    Ref<> created = factory->CreateInterface(value);
    if (!created) {
        return {"none", ""};
    }
    auto* product = dynamic_cast<Product*>(
        static_cast<Interface*>(created.GetMetaClass()->ToInterface(created.Get())));
    return product != nullptr ? Made{product->creator, product->from} : Made{"?", ""};
}

ObjectRef<Creator> C(std::string name, uint32_t type, int count = 1, bool fails = false) {
    return MakeObject<Creator>(std::move(name), type, count, fails);
}

TEST(IfaceSubFactoryTest, TypeCategories) {
    const std::pair<uint32_t, int> table[] = {
        {Variant::TInterface, 0}, {Variant::TDouble, 1},     {Variant::TLong, 1},
        {Variant::TULong, 1},     {Variant::TLong64, 1},     {Variant::TULong64, 1},
        {Variant::TString, 2},    {Variant::TIdentifier, 2}, {Variant::TDate, 3},
        {Variant::TBinary, 4},    {Variant::TBool, 5},       {Variant::TVariant, 6},
        {Variant::TError, 7},     {Variant::TEmpty, 8},      {99, 8},
    };
    for (const auto& [type, category] : table) {
        EXPECT_EQ(IfaceSubFactory::TypeCategory(type), category) << type;
    }
}

TEST(IfaceSubFactoryTest, ExactTypeWinsOverCategoryAndVariant) {
    auto creators = MakeObject<Creators>();
    creators->items = {C("any", Variant::TVariant), C("double", Variant::TDouble),
                       C("long", Variant::TLong)};
    const Made made = Create(*creators, Variant(int32_t{12}));
    EXPECT_EQ(made.creator, "long");
    EXPECT_EQ(made.from, "12");
}

TEST(IfaceSubFactoryTest, SingleCategoryCandidateIsUsed) {
    auto creators = MakeObject<Creators>();
    creators->items = {C("any", Variant::TVariant), C("double", Variant::TDouble),
                       C("text", Variant::TString)};
    EXPECT_EQ(Create(*creators, Variant(int32_t{3})).creator, "double");
    EXPECT_EQ(Create(*creators, Variant(std::string("id"))).creator, "text");
}

TEST(IfaceSubFactoryTest, TwoCategoryCandidatesFallBackToTheVariantCreator) {
    auto creators = MakeObject<Creators>();
    creators->items = {C("double", Variant::TDouble), C("ulong", Variant::TULong),
                       C("any", Variant::TVariant), C("any2", Variant::TVariant)};
    EXPECT_EQ(Create(*creators, Variant(int32_t{3})).creator, "any");
    // No candidate at all.
    creators->items = {C("double", Variant::TDouble), C("text", Variant::TString)};
    EXPECT_EQ(Create(*creators, Variant(true)).creator, "none");
}

TEST(IfaceSubFactoryTest, OnlyCreatorsWithOneParameterAreExamined) {
    auto creators = MakeObject<Creators>();
    creators->items = {C("two", Variant::TLong, 2), C("none", Variant::TLong, 0),
                       C("any", Variant::TVariant)};
    EXPECT_EQ(Create(*creators, Variant(int32_t{1})).creator, "any");
}

TEST(IfaceSubFactoryTest, TheOnlyCreatorIsAppliedWhateverItsType) {
    auto creators = MakeObject<Creators>();
    creators->items = {C("text", Variant::TString)};
    const Made made = Create(*creators, Variant(int32_t{42}));
    EXPECT_EQ(made.creator, "text");
    EXPECT_EQ(made.from, "42");
}

TEST(IfaceSubFactoryTest, FailingExactCreatorLetsTheWalkGoOn) {
    auto creators = MakeObject<Creators>();
    auto failing = C("long-fails", Variant::TLong, 1, true);
    creators->items = {failing, C("long", Variant::TLong)};
    EXPECT_EQ(Create(*creators, Variant(int32_t{1})).creator, "long");
    EXPECT_EQ(failing->invoked, 1);
}

TEST(IfaceSubFactoryTest, InterfaceParameterGetsTheConvertedInterface) {
    auto creators = MakeObject<Creators>();
    creators->items = {C("iface", Variant::TInterface), C("text", Variant::TString)};
    auto object = MakeObject<Product>("x", "y");
    const Made made = Create(*creators, Variant(Ref<Interface>(object.Get())));
    EXPECT_EQ(made.creator, "iface");
    EXPECT_EQ(made.from, "interface");
}

TEST(IfaceSubFactoryTest, ValueThatIsNoInterfaceReachesNoInterfaceCreator) {
    auto creators = MakeObject<Creators>();
    auto iface = C("iface", Variant::TInterface);
    creators->items = {iface};
    EXPECT_EQ(Create(*creators, Variant(std::string("id"))).creator, "none");
    EXPECT_EQ(iface->invoked, 0);
}

TEST(IfaceSubFactoryTest, FailingCategoryCandidateFallsBackToTheVariantCreator) {
    auto creators = MakeObject<Creators>();
    auto failing = C("double-fails", Variant::TDouble, 1, true);
    creators->items = {failing, C("any", Variant::TVariant)};
    EXPECT_EQ(Create(*creators, Variant(int32_t{3})).creator, "any");
    EXPECT_EQ(failing->invoked, 1);
}

TEST(IfaceSubFactoryTest, NoIteratorOrNoCreatorsGiveNull) {
    auto creators = MakeObject<Creators>();
    EXPECT_EQ(Create(*creators, Variant(int32_t{1})).creator, "none");
    creators->noIterator = true;
    creators->items = {C("long", Variant::TLong)};
    EXPECT_EQ(Create(*creators, Variant(int32_t{1})).creator, "none");
}

TEST(IfaceSubFactoryTest, NullContainerRaisesNullReference) {
    auto factory = IfaceSubFactory::Create(Ref<IfaceContainer>());
    EXPECT_THROW((void)factory->CreateInterface(Variant(int32_t{1})), Common::Error);
    EXPECT_TRUE(factory->QueryInterface(InterfaceIds::kIfaceSubFactory));
    EXPECT_FALSE(factory->QueryInterface(InterfaceIds::kInterface));
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Processor
