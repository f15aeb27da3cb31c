#include "processor/interface/iface_factory.h"

#include <utility>

#include "processor/gc/member_ref.h"
#include "processor/nls/variant_convert.h"
#include "processor/reflection/member_info.h"

namespace Processor {
namespace {

struct Creator {
    Ref<Method> method;
    Ref<Parameter> parameter;  // null unless the method has exactly one parameter
};

// The method of a container element and, when it has exactly one, its parameter.
Creator Examine(const Ref<>& element) {
    Creator creator;
    creator.method = element.Query<Method>();
    if (!creator.method) {
        return creator;
    }
    std::unique_ptr<InterfaceIterator> parameters = creator.method->CreateParameterIterator();
    if (!parameters) {
        return creator;
    }
    int count = 0;
    for (; parameters->IsValid() && count < 2; parameters->Next()) {
        ++count;
    }
    if (count == 1) {
        creator.parameter = creator.method->GetParameter();
    }
    return creator;
}

// Sets the creator's parameter to the value (an interface parameter gets the value converted to
// an interface first) and invokes it; the created interface or null.
Ref<> Apply(const Creator& creator, const Variant& value) {
    if (!creator.method || !creator.parameter) {
        return Ref<>();
    }
    try {
        if (creator.parameter->GetType().type == Variant::TInterface) {
            ObjectRef<Interface> object = ConvertToObject(value);
            if (!creator.parameter->SetValue(Variant(Ref<Interface>(object.Get())))) {
                return Ref<>();
            }
        } else if (!creator.parameter->SetValue(value)) {
            return Ref<>();
        }
        Variant result;
        if (!creator.method->Invoke(result) || result.GetType() != Variant::TInterface) {
            return Ref<>();
        }
        ObjectRef<Interface> created = result.GetInterface();
        return Ref<Interface>(created.Get());
    } catch (const Common::Error&) {
        return Ref<>();
    }
}

class IfaceSubFactoryImpl : public IfaceSubFactory {
public:
    explicit IfaceSubFactoryImpl(const Ref<IfaceContainer>& container)
        : container_(this, container.Get()) {}

    Ref<> CreateInterface(const Variant& value) override;

private:
    // The container of creators, a counted collector link.
    MemberRef<IfaceContainer> container_;
};

Ref<> IfaceSubFactoryImpl::CreateInterface(const Variant& value) {
    const ObjectRef<IfaceContainer> container = container_.Get();
    std::unique_ptr<Iterator> walk = container->GetIterator(Ref<>());
    if (!walk) {
        return Ref<>();
    }
    const uint32_t type = value.GetType();
    const int category = TypeCategory(type);
    int creators = 0;
    Creator first;
    Creator categoryCandidate;
    bool categoryVoid = false;
    Creator variantCandidate;
    for (; walk->IsValid(); walk->Next()) {
        Creator creator = Examine(walk->GetCurrent());
        if (++creators == 1) {
            first = creator;
        }
        if (!creator.parameter) {
            continue;
        }
        const uint32_t parameterType = creator.parameter->GetType().type;
        if (parameterType == type) {
            if (Ref<> created = Apply(creator, value)) {
                return created;
            }
        } else if (TypeCategory(parameterType) == category) {
            if (categoryCandidate.method) {
                categoryVoid = true;
            } else {
                categoryCandidate = creator;
            }
        } else if (parameterType == Variant::TVariant && !variantCandidate.method) {
            variantCandidate = creator;
        }
    }
    if (creators == 1) {
        return Apply(first, value);
    }
    if (categoryCandidate.method && !categoryVoid) {
        if (Ref<> created = Apply(categoryCandidate, value)) {
            return created;
        }
    }
    return Apply(variantCandidate, value);
}

}  // namespace

Ref<> IfaceSubFactory::QueryInterface(InterfaceId id) {
    if (id == kInterfaceId) {
        return Ref<IfaceSubFactory>(this);
    }
    return Ref<>();
}

ObjectRef<IfaceSubFactory> IfaceSubFactory::Create(const Ref<IfaceContainer>& container) {
    return ObjectRef<IfaceSubFactory>(new IfaceSubFactoryImpl(container));
}

int IfaceSubFactory::TypeCategory(uint32_t type) noexcept {
    switch (type) {
        case Variant::TInterface:
            return 0;
        case Variant::TDouble:
        case Variant::TLong:
        case Variant::TULong:
        case Variant::TLong64:
        case Variant::TULong64:
            return 1;
        case Variant::TString:
        case Variant::TIdentifier:
            return 2;
        case Variant::TDate:
            return 3;
        case Variant::TBinary:
            return 4;
        case Variant::TBool:
            return 5;
        case Variant::TVariant:
            return 6;
        case Variant::TError:
            return 7;
        default:
            return 8;
    }
}

}  // namespace Processor
