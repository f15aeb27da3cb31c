// Reflection interfaces: an object that supports reflection answers a query for
// Processor::MemberList; the list yields its members by numeric id or by name, and a member that
// is a method describes its parameters and can be invoked. Values cross this boundary as
// variants; types are described by variant type codes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "processor/interface/interface.h"
#include "processor/interface/interface_container.h"
#include "processor/interface/interface_iterator.h"
#include "processor/variant/variant.h"

namespace Processor {

class MemberList;
class Parameter;
class ParameterInfo;

// A type: the variant type code and a second word that is always 0.
struct TypeDescriptor {
    uint32_t type = Variant::TEmpty;
    uint32_t reserved = 0;

    friend bool operator==(const TypeDescriptor&, const TypeDescriptor&) = default;
};

class Member : public virtual Interface {
public:
    static constexpr InterfaceId kInterfaceId = InterfaceIds::kMember;

    Ref<> QueryInterface(InterfaceId id) override;

    [[nodiscard]] virtual int32_t GetId() = 0;
    [[nodiscard]] virtual std::string GetName() = 0;
    // For a method: the type of its result.
    [[nodiscard]] virtual TypeDescriptor GetType() = 0;

protected:
    ~Member() override = default;
};

class ParametrizedMember : public virtual Interface {
public:
    static constexpr InterfaceId kInterfaceId = InterfaceIds::kParametrizedMember;

    Ref<> QueryInterface(InterfaceId id) override;

    // The (first) parameter, through which values are set; null when there is none.
    [[nodiscard]] virtual Ref<Parameter> GetParameter() = 0;

protected:
    ~ParametrizedMember() override = default;
};

class MethodInfo : public IfaceContainer, public Member {
public:
    static constexpr InterfaceId kInterfaceId = InterfaceIds::kMethodInfo;

    Ref<> QueryInterface(InterfaceId id) override;

    // A new iterator over the parameters, owned by the caller.
    [[nodiscard]] virtual std::unique_ptr<InterfaceIterator> CreateParameterIterator() = 0;
    // The (first) parameter's description; null when there is none.
    [[nodiscard]] virtual Ref<ParameterInfo> GetParameterInfo() = 0;
    [[nodiscard]] virtual bool GetFlag() = 0;

    // As a container, a method holds its parameters.
    [[nodiscard]] std::unique_ptr<Iterator> GetIterator(const Ref<>& parent) override;

protected:
    ~MethodInfo() override = default;
};

class Method : public MethodInfo, public ParametrizedMember {
public:
    static constexpr InterfaceId kInterfaceId = InterfaceIds::kMethod;

    Ref<> QueryInterface(InterfaceId id) override;

    // Calls the method with the current parameter values and writes its result into `result`;
    // answers whether the call was made.
    [[nodiscard]] virtual bool Invoke(Variant& result) = 0;

protected:
    ~Method() override = default;
};

class ParameterInfo : public virtual Interface {
public:
    static constexpr InterfaceId kInterfaceId = InterfaceIds::kParameterInfo;

    Ref<> QueryInterface(InterfaceId id) override;

    [[nodiscard]] virtual std::string GetName() = 0;
    [[nodiscard]] virtual TypeDescriptor GetType() = 0;
    [[nodiscard]] virtual Variant GetDefaultValue() = 0;
    [[nodiscard]] virtual bool GetFlag() = 0;

protected:
    ~ParameterInfo() override = default;
};

class Parameter : public ParameterInfo {
public:
    static constexpr InterfaceId kInterfaceId = InterfaceIds::kParameter;

    Ref<> QueryInterface(InterfaceId id) override;

    [[nodiscard]] virtual Variant GetValue() = 0;
    // Converts the value to the parameter's type and stores it; answers success. A value that
    // cannot be converted throws the conversion error and keeps the old value.
    [[nodiscard]] virtual bool SetValue(const Variant& value) = 0;

protected:
    ~Parameter() override = default;
};

class MemberListInfo : public IfaceContainer {
public:
    static constexpr InterfaceId kInterfaceId = InterfaceIds::kMemberListInfo;

    Ref<> QueryInterface(InterfaceId id) override;

    // A new iterator over the members, owned by the caller.
    [[nodiscard]] virtual std::unique_ptr<InterfaceIterator> CreateIterator() = 0;
    [[nodiscard]] virtual std::string GetName() = 0;
    // A further 32-bit property of the list; 0 in every list of the program.
    [[nodiscard]] virtual uint32_t GetListFlags() { return 0; }
    // A new member object, or null when there is no such member.
    [[nodiscard]] virtual Ref<Member> FindMember(int32_t id) = 0;
    [[nodiscard]] virtual Ref<Member> FindMember(const std::string& name) = 0;
    // The full member list of the same object.
    [[nodiscard]] virtual Ref<MemberList> GetMemberList() = 0;

    // As a container, a list holds its members.
    [[nodiscard]] std::unique_ptr<Iterator> GetIterator(const Ref<>& parent) override;

protected:
    ~MemberListInfo() override = default;
};

class MemberList : public MemberListInfo {
public:
    static constexpr InterfaceId kInterfaceId = InterfaceIds::kMemberList;

    Ref<> QueryInterface(InterfaceId id) override;

    // The list itself.
    [[nodiscard]] Ref<MemberList> GetMemberList() override;

protected:
    ~MemberList() override = default;
};

// Iterators over a contiguous run of objects [begin, end), starting at begin.
template <class P>
class StlIteratorBase;

template <class T>
class StlIteratorBase<T*> : public InterfaceIterator {
public:
    StlIteratorBase(T* begin, T* end) noexcept : begin_(begin), end_(end), position_(begin) {}

    void Previous() override {
        if (position_ != begin_) {
            --position_;
        }
    }
    void Next() override {
        if (position_ != end_) {
            ++position_;
        }
    }
    [[nodiscard]] bool IsValid() override { return position_ != end_; }

protected:
    // The object at the position, or null at the end.
    [[nodiscard]] T* Position() const noexcept { return position_ != end_ ? position_ : nullptr; }

private:
    T* begin_;
    T* end_;
    T* position_;
};

template <class P>
class StlIterator;

template <class T>
class StlIterator<T*> : public StlIteratorBase<T*> {
public:
    using StlIteratorBase<T*>::StlIteratorBase;

    // The object at the position as a counted interface reference; null at the end.
    [[nodiscard]] Ref<T> Current() const {
        T* object = this->Position();
        return object != nullptr ? Ref<T>(object) : Ref<T>();
    }
    [[nodiscard]] Ref<> GetCurrent() override { return Current(); }
};

}  // namespace Processor
