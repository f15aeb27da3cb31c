/*
 * Implements a tagged value: type_ says which member of value_ is live and how it must be freed.
 * Strings and identifiers are heap copies owned by one variant, while binaries, errors and
 * interfaces are shared by reference count. The copy constructor and Clear switch on the same
 * tags, so an owning type added to one must be added to the other. Getters hand out a value only
 * for its exact type and convert nothing. Assignments go through a temporary and Swap.
 */
#include "processor/variant/variant.h"

#include <atomic>
#include <utility>

#include "platform/hook_slot.h"
#include "processor/variant/variant_error.h"

namespace Processor {

Variant::Variant(const icu::UnicodeString& text) : type_(TString) {
    value_.str = new String(text);
}

Variant::Variant(const char16_t* text) : type_(TString) {
    value_.str = new String(text);
}

Variant::Variant(const char* text) : type_(TString) {
    value_.str = new String(text);
}

Variant::Variant(const std::string& identifier) : type_(TIdentifier) {
    value_.id = new std::string(identifier);
}

// Shares the error's record and counts one more reference; an error without a record still gives
// type TError, with a null pointer.
Variant::Variant(const Common::Error& error) noexcept : type_(TError) {
    value_.err = const_cast<Common::ErrorRecord*>(error.GetRecord());
    if (value_.err != nullptr) {
        std::atomic_ref<int32_t>(value_.err->count).fetch_add(1);
    }
}

// Takes over the reference without counting; an empty one leaves the variant's type at its
// default.
Variant::Variant(ObjectRef<Binary>&& binary) noexcept {
    if (binary) {
        value_.bin = binary.Detach();
        type_ = TBinary;
    }
}

// The caller's reference passes to the variant, so no AddRef is made here and Clear later releases
// it. Null gives an empty variant.
Variant Variant::AdoptInterface(Interface* object) noexcept {
    Variant result;
    if (object != nullptr) {
        result.value_.iface.object = object;
        result.value_.iface.meta = InterfaceMetaClass<Interface>::Instance();
        result.type_ = TInterface;
    }
    return result;
}

// The plain copy in the initialisers completes scalars; the owning types then need their own
// string or one more reference. Should new throw, the destructor does not run on the half-built
// object, so the source's pointer is not freed.
Variant::Variant(const Variant& other) : value_(other.value_), type_(other.type_) {
    switch (type_) {
        case TString:
            value_.str = new String(*other.value_.str);
            break;
        case TIdentifier:
            value_.id = new std::string(*other.value_.id);
            break;
        case TInterface:
            if (value_.iface.object != nullptr) {
                value_.iface.meta->AddRef(value_.iface.object);
            }
            break;
        case TBinary:
            if (value_.bin != nullptr) {
                value_.bin->AddRef();
            }
            break;
        case TError:
            if (value_.err != nullptr) {
                std::atomic_ref<int32_t>(value_.err->count).fetch_add(1);
            }
            break;
        default:
            break;
    }
}

Variant::Variant(Variant&& other) noexcept : value_(other.value_), type_(other.type_) {
    // The source must forget the pointer, or both variants would free it.
    other.type_ = TEmpty;
    other.value_.ul64 = 0;
}

Variant& Variant::operator=(const Variant& other) {
    // Copied first, so a throw leaves this variant unchanged and self-assignment works.
    Variant copy(other);
    Swap(copy);
    return *this;
}

Variant& Variant::operator=(Variant&& other) noexcept {
    // On self-assignment the value moves out to taken and Swap brings it back.
    Variant taken(std::move(other));
    Swap(taken);
    return *this;
}

void Variant::Swap(Variant& other) noexcept {
    std::swap(value_, other.value_);
    std::swap(type_, other.type_);
}

void Variant::Clear() noexcept {
    switch (type_) {
        case TString:
            delete value_.str;
            break;
        case TIdentifier:
            delete value_.id;
            break;
        case TInterface:
            if (value_.iface.object != nullptr) {
                value_.iface.meta->Release(value_.iface.object);
            }
            break;
        case TBinary:
            if (value_.bin != nullptr) {
                value_.bin->Release();
            }
            break;
        case TError:
            Common::Error::ReleaseRecord(value_.err);
            break;
        default:
            break;
    }
    // Reset so that a second Clear finds TEmpty and frees nothing twice.
    value_ = Value{};
    type_ = TEmpty;
}

// Only texts and blocks are judged by content: an empty string is empty, but the number 0, false
// and a null interface are not.
bool Variant::IsEmpty() const noexcept {
    switch (type_) {
        case TEmpty:
            return true;
        case TString:
            return value_.str->isEmpty();
        case TIdentifier:
            return value_.id->empty();
        case TBinary:
            return value_.bin == nullptr || value_.bin->GetSize() == 0;
        default:
            return false;
    }
}

void Variant::ThrowWrongType(uint32_t requested) const {
    ThrowTypeError(requested, type_);
}

// TDate and TDouble share the field d, so only the tag keeps a date from being read as a plain
// number.
double Variant::GetDate() const {
    if (type_ != TDate) {
        ThrowWrongType(TDate);
    }
    return value_.d;
}

double Variant::GetDouble() const {
    if (type_ != TDouble) {
        ThrowWrongType(TDouble);
    }
    return value_.d;
}

int32_t Variant::GetLong() const {
    if (type_ != TLong) {
        ThrowWrongType(TLong);
    }
    return value_.l;
}

uint32_t Variant::GetULong() const {
    if (type_ != TULong) {
        ThrowWrongType(TULong);
    }
    return value_.ul;
}

int64_t Variant::GetLong64() const {
    if (type_ != TLong64) {
        ThrowWrongType(TLong64);
    }
    return value_.l64;
}

uint64_t Variant::GetULong64() const {
    if (type_ != TULong64) {
        ThrowWrongType(TULong64);
    }
    return value_.ul64;
}

// The reference points to the string this variant owns, so clearing or assigning the variant makes
// it dangle.
const String& Variant::GetString() const {
    if (type_ != TString) {
        ThrowWrongType(TString);
    }
    return *value_.str;
}

const std::string& Variant::GetIdentifier() const {
    if (type_ != TIdentifier) {
        ThrowWrongType(TIdentifier);
    }
    return *value_.id;
}

bool Variant::GetBool() const {
    if (type_ != TBool) {
        ThrowWrongType(TBool);
    }
    return value_.b;
}

Common::Error Variant::GetError() const {
    if (type_ != TError) {
        ThrowWrongType(TError);
    }
    return Common::Error(value_.err);
}

ObjectRef<Binary> Variant::GetBinary() const {
    if (type_ != TBinary) {
        ThrowWrongType(TBinary);
    }
    return ObjectRef<Binary>(value_.bin);
}

ObjectRef<Interface> Variant::GetInterface() const {
    if (type_ != TInterface) {
        ThrowWrongType(TInterface);
    }
    if (value_.iface.object == nullptr) {
        return ObjectRef<Interface>();
    }
    return ObjectRef<Interface>(value_.iface.meta->ToInterface(value_.iface.object));
}

namespace {
// One resolver serves all variants of the process; until one is set, QueryInterface relies on the
// object alone.
Platform::HookSlot<Variant::InterfaceResolver> g_resolver;
}  // namespace

void Variant::SetInterfaceResolver(InterfaceResolver resolver) noexcept {
    (void)g_resolver.Set(resolver);
}

// The object itself is asked first. The resolver comes next, for an object that does not answer
// and for variants of other types; a null object gets an empty reference without reaching it.
Ref<> Variant::QueryInterface(InterfaceId id) const {
    if (type_ == TInterface) {
        if (value_.iface.object == nullptr) {
            return Ref<>();
        }
        Ref<> answer = value_.iface.meta->QueryInterface(id, value_.iface.object);
        if (answer) {
            return answer;
        }
    }
    if (InterfaceResolver resolver = g_resolver.Get()) {
        return resolver(id, *this);
    }
    return Ref<>();
}

}  // namespace Processor
