#include "processor/reflection/verb_reflection.h"

#include <utility>

#include "processor/nls/variant_convert.h"

namespace Processor {
namespace {

// The one parameter of a verb method; keeps it alive while the caller walks.
class VerbParameterIterator : public StlIterator<VerbParameter*> {
public:
    explicit VerbParameterIterator(ObjectRef<VerbParameter> parameter)
        : StlIterator(parameter.Get(), parameter.Get() + 1), parameter_(std::move(parameter)) {}

private:
    ObjectRef<VerbParameter> parameter_;
};

Ref<Member> MakeMethod(const ObjectRef<VerbProcessorImpl>& processor, const std::string& name,
                       int32_t id) {
    return Ref<Member>(new VerbProcessorMethod(processor, name, id));
}

}  // namespace

// VerbParameter

std::string VerbParameter::GetName() {
    return "verbString";
}

TypeDescriptor VerbParameter::GetType() {
    return TypeDescriptor{Variant::TIdentifier, 0};
}

Variant VerbParameter::GetDefaultValue() {
    return Variant(String());
}

Variant VerbParameter::GetValue() {
    return Variant(text_);
}

bool VerbParameter::SetValue(const Variant& value) {
    text_ = ConvertToIdentifier(value);
    return true;
}

// VerbProcessorMethod

VerbProcessorMethod::VerbProcessorMethod(ObjectRef<VerbProcessorImpl> processor, std::string name,
                                         int32_t id)
    : processor_(std::move(processor)),
      name_(std::move(name)),
      id_(id),
      parameter_(MakeObject<VerbParameter>()) {}

TypeDescriptor VerbProcessorMethod::GetType() {
    return TypeDescriptor{Variant::TBool, 0};
}

std::unique_ptr<InterfaceIterator> VerbProcessorMethod::CreateParameterIterator() {
    return std::make_unique<VerbParameterIterator>(parameter_);
}

Ref<ParameterInfo> VerbProcessorMethod::GetParameterInfo() {
    return Ref<ParameterInfo>(parameter_.Get());
}

Ref<Parameter> VerbProcessorMethod::GetParameter() {
    return Ref<Parameter>(parameter_.Get());
}

bool VerbProcessorMethod::Invoke(Variant& result) {
    const int32_t answer = processor_->Execute(id_, parameter_->Text());
    result = Variant(static_cast<uint32_t>(answer));
    return true;
}

// VerbMemberListIterator

VerbMemberListIterator::VerbMemberListIterator(ObjectRef<VerbProcessorImpl> processor)
    : processor_(std::move(processor)), verbs_(processor_->Verbs()), position_(verbs_.begin()) {}

void VerbMemberListIterator::Previous() {
    if (position_ != verbs_.begin()) {
        --position_;
    }
}

void VerbMemberListIterator::Next() {
    if (position_ != verbs_.end()) {
        ++position_;
    }
}

bool VerbMemberListIterator::IsValid() {
    return position_ != verbs_.end();
}

Ref<> VerbMemberListIterator::GetCurrent() {
    if (position_ == verbs_.end()) {
        return Ref<>();
    }
    return MakeMethod(processor_, position_->first, position_->second);
}

// VerbMemberList

VerbMemberList::VerbMemberList(ObjectRef<VerbProcessorImpl> processor)
    : processor_(std::move(processor)) {}

std::string VerbMemberList::GetName() {
    return "Processor:VerbProcessor";
}

std::unique_ptr<InterfaceIterator> VerbMemberList::CreateIterator() {
    return std::make_unique<VerbMemberListIterator>(processor_);
}

Ref<Member> VerbMemberList::FindMember(int32_t id) {
    std::string name;
    if (!processor_->FindName(id, name)) {
        return Ref<Member>();
    }
    return MakeMethod(processor_, name, id);
}

Ref<Member> VerbMemberList::FindMember(const std::string& name) {
    const auto& verbs = processor_->Verbs();
    const auto found = verbs.find(name);
    if (found == verbs.end()) {
        return Ref<Member>();
    }
    return MakeMethod(processor_, found->first, found->second);
}

}  // namespace Processor
