// Conversions between variants and the data values of trace messages.
#include <cstring>
#include <memory>
#include <utility>

#include "processor/trace/trace.h"
#include "processor/variant/binary.h"

namespace Processor {

// Switches on the variant's type and calls the getter of that same type, so the getters' type
// checks hold. Types without a trace form give the empty value.
Common::TraceValue trace_value_from_variant(const Variant& value) {
    using Common::TraceValue;
    switch (value.GetType()) {
        case Variant::TDate:
            return TraceValue::Date(value.GetDate());
        case Variant::TDouble:
            return TraceValue::Double(value.GetDouble());
        case Variant::TLong:
            return TraceValue::Long(value.GetLong());
        case Variant::TULong:
            return TraceValue::ULong(value.GetULong());
        case Variant::TString: {
            // GetTerminatedBuffer is called on a copy, since GetString hands out a const reference
            // to the variant's own text.
            String text(value.GetString());
            return TraceValue::Text16(text.GetTerminatedBuffer());
        }
        case Variant::TLong64:
            return TraceValue::Long64(value.GetLong64());
        case Variant::TULong64:
            return TraceValue::ULong64(value.GetULong64());
        case Variant::TBinary: {
            const ObjectRef<Binary> block = value.GetBinary();
            // A null block and a zero-length block are both sent as empty, so the receiver cannot
            // tell them apart.
            if (block == nullptr || block->GetSize() == 0) {
                return TraceValue();
            }
            return TraceValue::Bytes(block->GetData(), block->GetSize());
        }
        case Variant::TIdentifier:
            return TraceValue::Text8(value.GetIdentifier().c_str());
        case Variant::TBool:
            return TraceValue::Bool(value.GetBool());
        default:  // TEmpty, TInterface, TError
            return TraceValue();
    }
}

// Not an exact inverse of trace_value_from_variant: both text widths become TString, so a
// TIdentifier sent out comes back as a TString.
Variant variant_from_trace_value(const Common::TraceValue& value) {
    using Common::TraceValueType;
    switch (value.type()) {
        case TraceValueType::kLong:
            return Variant(value.AsLong());
        case TraceValueType::kDate:
            return Variant(Variant::Date{value.AsDouble()});
        case TraceValueType::kDouble:
            return Variant(value.AsDouble());
        case TraceValueType::kText16:
            return Variant(String(value.AsText16()));
        case TraceValueType::kLong64:
            return Variant(static_cast<long long>(value.AsLong64()));
        case TraceValueType::kText8:
            return Variant(String(value.AsText8()));
        case TraceValueType::kBool:
            return Variant(value.AsBool());
        case TraceValueType::kBytes: {
            // A length of 0 still gives a TBinary variant, holding a block without bytes.
            ObjectRef<Binary> block = MakeObject<Binary>(value.BytesLength());
            // GetData is null for an empty block, and memcpy must not be given a null pointer even
            // for 0 bytes.
            if (value.BytesLength() != 0) {
                std::memcpy(block->GetData(), value.BytesData(), value.BytesLength());
            }
            return Variant(std::move(block));
        }
        default:  // unsigned values, empty and unknown codes
            return Variant();
    }
}

// Tries the kinds in a fixed order; the type of the result tells the caller which kind was found.
Variant error_field_variant(const Common::Error& error, const char* field) {
    if (const char16_t* wide = error.GetWideTextField(field); wide != nullptr) {
        return Variant(String(wide));
    }
    if (const char* narrow = error.GetTextField(field); narrow != nullptr) {
        // The std::string picks the TIdentifier constructor; a bare const char* would make a
        // TString.
        return Variant(std::string(narrow));
    }
    // An absent field and a number field holding 0 look the same to the caller.
    return Variant(static_cast<unsigned long long>(error.GetNumberField(field)));
}

}  // namespace Processor
