// Processor::Variant: the runtime's tagged value. It carries the arguments of formatted messages,
// the values of named properties and operation parameters, the parameters of verbs and error
// values. A variant holds one value of one of fourteen types; it owns or counts what it points
// to, converts between types on request, compares, and does simple arithmetic. Type mismatches
// and impossible conversions throw Processor::Variant::Error.
#pragma once

#include <cstdint>
#include <string>

#include "common/error.h"
#include "processor/interface/interface.h"
#include "processor/string/string.h"
#include "processor/variant/binary.h"

namespace Processor {

class Variant {
public:
    // The type codes. TVariant is never held: as a conversion target it means "any type".
    enum Type : uint32_t {
        TDate = 0,
        TDouble = 1,
        TLong = 2,
        TULong = 3,
        TString = 4,
        TLong64 = 5,
        TULong64 = 6,
        TInterface = 7,
        TBinary = 8,
        TIdentifier = 9,
        TBool = 10,
        TVariant = 11,
        TError = 12,
        TEmpty = 13,
    };

    // The error the variant throws. It adds nothing to Common::Error.
    class Error : public Common::Error {
    public:
        using Common::Error::Error;
        Error() noexcept = default;
        explicit Error(const Common::Error& error) noexcept : Common::Error(error) {}
    };

    // A date: milliseconds since 1970-01-01 00:00 UTC.
    struct Date {
        double milliseconds;
    };

    Variant() noexcept { value_.ul64 = 0; }
    Variant(Date date) noexcept : type_(TDate) { value_.d = date.milliseconds; }
    Variant(double value) noexcept : type_(TDouble) { value_.d = value; }
    Variant(int32_t value) noexcept : type_(TLong) { value_.ul64 = 0, value_.l = value; }
    Variant(uint32_t value) noexcept : type_(TULong) { value_.ul64 = 0, value_.ul = value; }
    Variant(long value) noexcept : type_(TLong64) { value_.l64 = value; }
    Variant(unsigned long value) noexcept : type_(TULong64) { value_.ul64 = value; }
    Variant(long long value) noexcept : type_(TLong64) { value_.l64 = value; }
    Variant(unsigned long long value) noexcept : type_(TULong64) { value_.ul64 = value; }
    Variant(bool value) noexcept : type_(TBool) { value_.ul64 = 0, value_.b = value; }
    // TString from a string, a NUL-terminated UTF-16 text or a NUL-terminated 8-bit text.
    Variant(const icu::UnicodeString& text);
    Variant(const char16_t* text);
    Variant(const char* text);
    // TIdentifier: an 8-bit standard string.
    Variant(const std::string& identifier);
    // Any other pointer would silently become a TBool.
    template <class T>
    Variant(T*) = delete;
    // TError sharing the error's record (a null record stays null).
    Variant(const Common::Error& error) noexcept;
    // TInterface holding a counted copy of the reference (a null reference stays a TInterface
    // whose pointer is null).
    template <class T>
    Variant(const Ref<T>& ref) noexcept : type_(TInterface) {
        value_.iface.object = ref.Get();
        value_.iface.meta = ref.GetMetaClass();
        if (value_.iface.object != nullptr) {
            value_.iface.meta->AddRef(value_.iface.object);
        }
    }
    // TInterface taking over an object reference, counted through the metaclass of
    // Processor::Interface; a null reference gives TEmpty.
    template <class T>
    requires std::is_convertible_v<T*, Interface*> Variant(ObjectRef<T>&& object)
    noexcept : Variant(AdoptInterface(object.Detach())) {}
    // TBinary taking over the reference; a null reference gives TEmpty.
    Variant(ObjectRef<Binary>&& binary) noexcept;

    Variant(const Variant& other);
    Variant(Variant&& other) noexcept;
    Variant& operator=(const Variant& other);
    Variant& operator=(Variant&& other) noexcept;
    ~Variant() { Clear(); }

    // Releases the value and leaves TEmpty.
    void Clear() noexcept;
    void Swap(Variant& other) noexcept;

    [[nodiscard]] uint32_t GetType() const noexcept { return type_; }
    // True for TEmpty, for a text of length 0 and for a binary of 0 bytes.
    [[nodiscard]] bool IsEmpty() const noexcept;

    // Typed access: the type must be exactly the accessor's own, else Error 0xf0002.
    [[nodiscard]] double GetDate() const;
    [[nodiscard]] double GetDouble() const;
    [[nodiscard]] int32_t GetLong() const;
    [[nodiscard]] uint32_t GetULong() const;
    [[nodiscard]] int64_t GetLong64() const;
    [[nodiscard]] uint64_t GetULong64() const;
    [[nodiscard]] const String& GetString() const;
    [[nodiscard]] const std::string& GetIdentifier() const;
    [[nodiscard]] bool GetBool() const;
    [[nodiscard]] Common::Error GetError() const;
    [[nodiscard]] ObjectRef<Binary> GetBinary() const;
    // The object's Interface part, counted; null when the pointer is null.
    [[nodiscard]] ObjectRef<Interface> GetInterface() const;

    // A reference to the interface `id` of the value: a TInterface asks its object; any other
    // value (or an object without it) asks the process-wide interface resolver, if one is set.
    [[nodiscard]] Ref<> QueryInterface(InterfaceId id) const;
    template <class T>
    [[nodiscard]] Ref<T> Query() const {
        if (type_ == TInterface && value_.iface.object != nullptr &&
            value_.iface.meta->GetInterfaceId() == T::kInterfaceId) {
            return Ref<T>(static_cast<T*>(value_.iface.object));
        }
        return Ref<T>::From(QueryInterface(T::kInterfaceId));
    }

    // The resolver consulted for interfaces that a value cannot answer itself. Nothing in the
    // program installs one; without it such queries give the null reference.
    using InterfaceResolver = Ref<> (*)(InterfaceId id, const Variant& value);
    static void SetInterfaceResolver(InterfaceResolver resolver) noexcept;

    // Comparison and arithmetic across types: see variant_compare.cpp and variant_arith.cpp.
    [[nodiscard]] bool operator==(const Variant& other) const;
    [[nodiscard]] bool operator!=(const Variant& other) const { return !(*this == other); }
    [[nodiscard]] bool operator<(const Variant& other) const;
    [[nodiscard]] Variant operator+(const Variant& other) const;
    [[nodiscard]] Variant operator-(const Variant& other) const;
    [[nodiscard]] Variant operator*(const Variant& other) const;
    [[nodiscard]] Variant operator/(const Variant& other) const;
    [[nodiscard]] Variant operator-() const;

    // The value converted to the target type (a copy when it already has that type).
    [[nodiscard]] static Variant Convert(const Variant& value, uint32_t target);

    // The name of a type code ("TDate" ... "TEmpty"); an unknown code throws the enumeration
    // error 0x10073.
    [[nodiscard]] static std::string TypeName(uint32_t code);

private:
    union Value {
        double d;
        int32_t l;
        uint32_t ul;
        int64_t l64;
        uint64_t ul64;
        bool b;
        String* str;
        std::string* id;
        Binary* bin;
        Common::ErrorRecord* err;
        struct {
            void* object;
            const MetaClass* meta;
        } iface;
    };

    static Variant AdoptInterface(Interface* object) noexcept;
    [[noreturn]] void ThrowWrongType(uint32_t requested) const;

    Value value_{};
    uint32_t type_ = TEmpty;
};

}  // namespace Processor
