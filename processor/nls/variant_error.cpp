#include "processor/variant/variant_error.h"

#include "processor/nls/catalog_text.h"
#include "processor/nls/enum_names.h"

namespace Processor {
namespace {

const EnumNames& TypeNames() {
    static const char* const kDeclarations[] = {
        "TDate",      "TDouble", "TLong",       "TULong", "TString",  "TLong64", "TULong64",
        "TInterface", "TBinary", "TIdentifier", "TBool",  "TVariant", "TError",  "TEmpty"};
    static const EnumNames names(kDeclarations, 14, "Type");
    return names;
}

// A type name for a message; an unknown code is written as its number.
Variant NameArgument(uint32_t type) {
    const auto& entries = TypeNames().Entries();
    if (type < entries.size()) {
        return Variant(entries[type].name);
    }
    return Variant(std::to_string(type));
}

[[noreturn]] void ThrowVariantError(uint64_t tag, uint32_t code, uint32_t message,
                                    const Variant* arguments, int count) {
    String text = CatalogMessage(message, arguments, count);
    throw Variant::Error(tag, code, text.getTerminatedBuffer());
}

}  // namespace

std::string Variant::TypeName(uint32_t code) {
    return TypeNames().ToString(static_cast<int32_t>(code));
}

void ThrowConvertError(const Variant& value, uint32_t target) {
    Variant arguments[3] = {NameArgument(value.GetType()), value, NameArgument(target)};
    ThrowVariantError(kVariantConvertTag, kVariantConvertCode, kMsgVariantConvert, arguments, 3);
}

void ThrowTypeError(uint32_t requested, uint32_t actual) {
    Variant arguments[2] = {NameArgument(requested), NameArgument(actual)};
    ThrowVariantError(kVariantTypeTag, kVariantTypeCode, kMsgVariantType, arguments, 2);
}

void ThrowArithmeticError(uint32_t type) {
    Variant arguments[1] = {NameArgument(type)};
    ThrowVariantError(kVariantArithmeticTag, kVariantArithmeticCode, kMsgVariantArithmetic,
                      arguments, 1);
}

}  // namespace Processor
