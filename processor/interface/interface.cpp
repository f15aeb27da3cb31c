#include "processor/interface/interface.h"

namespace Processor {

const MetaClass* Interface::GetMetaClass() const {
    return InterfaceMetaClass<Interface>::Instance();
}

Ref<> Interface::QueryInterface(InterfaceId) {
    return Ref<>();
}

const InterfaceMetaClass<Interface>* InterfaceMetaClass<Interface>::Instance() {
    static const InterfaceMetaClass instance;
    return &instance;
}

Ref<> InterfaceMetaClass<Interface>::Cast(InterfaceId id, void* object) const {
    if (id != Interface::kInterfaceId || object == nullptr) {
        return Ref<>();
    }
    AddRef(object);
    return Ref<>::Adopt(object, this);
}

Ref<> InterfaceMetaClass<Interface>::QueryInterface(InterfaceId id, void* object) const {
    if (object == nullptr) {
        return Ref<>();
    }
    return ToInterface(object)->QueryInterface(id);
}

void InterfaceMetaClass<Interface>::AddRef(void* object) const noexcept {
    if (object != nullptr) {
        ToRefObject(object)->AddRef();
    }
}

void InterfaceMetaClass<Interface>::Release(void* object) const noexcept {
    if (object != nullptr) {
        ToRefObject(object)->Release();
    }
}

}  // namespace Processor
