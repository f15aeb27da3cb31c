// The reflection objects of the verb processor: its member list, an iterator over the list, one
// method per verb and the method's one text parameter. All are created on demand.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "processor/reflection/member_info.h"
#include "processor/reflection/verb_processor.h"

namespace Processor {

// The argument text of a verb method.
class VerbParameter : public Parameter {
public:
    VerbParameter() = default;

    // "verbString", {TIdentifier, 0}, an empty TString, true.
    [[nodiscard]] std::string GetName() override;
    [[nodiscard]] TypeDescriptor GetType() override;
    [[nodiscard]] Variant GetDefaultValue() override;
    [[nodiscard]] bool GetFlag() override { return true; }
    // The text as a TIdentifier.
    [[nodiscard]] Variant GetValue() override;
    // The value converted to an identifier.
    [[nodiscard]] bool SetValue(const Variant& value) override;

    [[nodiscard]] const std::string& Text() const noexcept { return text_; }

protected:
    ~VerbParameter() override = default;

private:
    std::string text_;
};

// One verb as a method: invoking it executes the verb with the parameter's text.
class VerbProcessorMethod : public Method {
public:
    VerbProcessorMethod(ObjectRef<VerbProcessorImpl> processor, std::string name, int32_t id);

    [[nodiscard]] int32_t GetId() override { return id_; }
    [[nodiscard]] std::string GetName() override { return name_; }
    // {TBool, 0}.
    [[nodiscard]] TypeDescriptor GetType() override;
    [[nodiscard]] bool GetFlag() override { return true; }
    [[nodiscard]] std::unique_ptr<InterfaceIterator> CreateParameterIterator() override;
    [[nodiscard]] Ref<ParameterInfo> GetParameterInfo() override;
    [[nodiscard]] Ref<Parameter> GetParameter() override;
    // Executes the verb by id; the result becomes a TULong.
    [[nodiscard]] bool Invoke(Variant& result) override;

protected:
    ~VerbProcessorMethod() override = default;

private:
    ObjectRef<VerbProcessorImpl> processor_;
    std::string name_;
    int32_t id_;
    ObjectRef<VerbParameter> parameter_;
};

// Walks the verb table in ascending name order.
class VerbMemberListIterator : public InterfaceIterator {
public:
    explicit VerbMemberListIterator(ObjectRef<VerbProcessorImpl> processor);

    void Previous() override;
    void Next() override;
    [[nodiscard]] bool IsValid() override;
    // A new method for the verb at the position; null at the end.
    [[nodiscard]] Ref<> GetCurrent() override;

private:
    ObjectRef<VerbProcessorImpl> processor_;
    const VerbProcessorImpl::VerbTable& verbs_;
    VerbProcessorImpl::VerbTable::const_iterator position_;
};

class VerbMemberList : public MemberList {
public:
    explicit VerbMemberList(ObjectRef<VerbProcessorImpl> processor);

    // "Processor:VerbProcessor".
    [[nodiscard]] std::string GetName() override;
    [[nodiscard]] std::unique_ptr<InterfaceIterator> CreateIterator() override;
    [[nodiscard]] Ref<Member> FindMember(int32_t id) override;
    [[nodiscard]] Ref<Member> FindMember(const std::string& name) override;

protected:
    ~VerbMemberList() override = default;

private:
    ObjectRef<VerbProcessorImpl> processor_;
};

}  // namespace Processor
