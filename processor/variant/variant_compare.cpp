// Equality and order of variants, within one type and across types.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "processor/variant/compare.h"
#include "processor/variant/variant.h"
#include "processor/variant/variant_mixed.h"

namespace Processor {
namespace {

// The test against it is strict. 0.1 + 0.2 and 0.3 differ by about 5.6e-17 and count as equal;
// from 1 upward neighbouring doubles are at least 2^-52 apart, so different values no longer match
// there.
constexpr double kEpsilon = 2.220446049250313e-16;  // 2^-52, an absolute tolerance

bool IsText(uint32_t type) {
    return type == Variant::TString || type == Variant::TIdentifier;
}

// The pointer is borrowed: the counted reference from GetInterface ends inside this function, so
// the variant must outlive the use of the result.
Interface* InterfacePart(const Variant& value) {
    void* object = value.GetInterface().Get();
    return static_cast<Interface*>(object);
}

bool EqualSameType(const Variant& a, const Variant& b) {
    switch (a.GetType()) {
        case Variant::TDate:
            return std::fabs(a.GetDate() - b.GetDate()) < kEpsilon;
        case Variant::TDouble:
            return std::fabs(a.GetDouble() - b.GetDouble()) < kEpsilon;
        case Variant::TLong:
            return a.GetLong() == b.GetLong();
        case Variant::TULong:
            return a.GetULong() == b.GetULong();
        case Variant::TLong64:
            return a.GetLong64() == b.GetLong64();
        case Variant::TULong64:
            return a.GetULong64() == b.GetULong64();
        case Variant::TBool:
            return a.GetBool() == b.GetBool();
        case Variant::TString:
            return a.GetString() == b.GetString();
        case Variant::TIdentifier:
            return a.GetIdentifier() == b.GetIdentifier();
        case Variant::TInterface: {
            // The left object decides alone: if it offers Compare, it is handed the right object's
            // pointer, which may be null. Otherwise only the same pointer is equal.
            if (Ref<Compare> compare = a.Query<Compare>()) {
                return compare->IsEqual(InterfacePart(b));
            }
            return a.GetInterface().Get() == b.GetInterface().Get();
        }
        case Variant::TBinary: {
            ObjectRef<Binary> x = a.GetBinary();
            ObjectRef<Binary> y = b.GetBinary();
            // Comparing the sizes first keeps memcmp inside both blocks.
            return x->GetSize() == y->GetSize() &&
                   (x->GetSize() == 0 ||
                    std::memcmp(x->GetData(), y->GetData(), x->GetSize()) == 0);
        }
        case Variant::TEmpty:
            return true;
        default:  // TError, TVariant
            // An error is unequal even to a copy that shares its record.
            return false;
    }
}

bool LessSameType(const Variant& a, const Variant& b) {
    switch (a.GetType()) {
        case Variant::TDate:
            return a.GetDate() < b.GetDate();
        case Variant::TDouble:
            return a.GetDouble() < b.GetDouble();
        case Variant::TLong:
            return a.GetLong() < b.GetLong();
        case Variant::TULong:
            return a.GetULong() < b.GetULong();
        case Variant::TLong64:
            return a.GetLong64() < b.GetLong64();
        case Variant::TULong64:
            return a.GetULong64() < b.GetULong64();
        case Variant::TBool:
            return !a.GetBool() && b.GetBool();
        case Variant::TString:
            return a.GetString().compare(b.GetString()) < 0;
        case Variant::TIdentifier:
            return a.GetIdentifier() < b.GetIdentifier();
        case Variant::TInterface:
            // std::less orders unrelated pointers, which the built-in < does not guarantee.
            return std::less<const Interface*>()(InterfacePart(a), InterfacePart(b));
        case Variant::TBinary: {
            // Bytes in order, then the shorter block first.
            ObjectRef<Binary> x = a.GetBinary();
            ObjectRef<Binary> y = b.GetBinary();
            const uint8_t* px = x->GetData();
            const uint8_t* py = y->GetData();
            return std::lexicographical_compare(px, px + x->GetSize(), py, py + y->GetSize());
        }
        default:  // TEmpty, TError, TVariant
            return false;
    }
}

}  // namespace

// Meant for two different types. Between two numbers no condition holds, so the left takes the
// right one's type: 3.5 against TLong 3 becomes 3 and is equal, while TLong 3 against 3.5 becomes
// 3.0 and is not.
bool ConvertsRight(const Variant& left, const Variant& right) {
    return right.GetType() == Variant::TEmpty || left.GetType() == Variant::TBool ||
           (IsText(right.GetType()) && !IsText(left.GetType()));
}

bool Variant::operator==(const Variant& other) const {
    if (type_ == other.type_) {
        return EqualSameType(*this, other);
    }
    bool right = ConvertsRight(*this, other);
    const Variant& converted = right ? other : *this;
    const Variant& kept = right ? *this : other;
    // TEmpty is not converted here: an empty text on the other side matches, TLong 0 does not.
    // With TEmpty on the left and text on the right the text is converted instead, so that pair
    // passes this branch by.
    if (converted.type_ == TEmpty) {
        return kept.IsEmpty();
    }
    try {
        Variant same = Convert(converted, kept.type_);
        // The operands keep their sides, because Compare is asked of the left object only.
        return right ? EqualSameType(*this, same) : EqualSameType(same, other);
    } catch (const Common::Error&) {
        return false;
    }
}

bool Variant::operator<(const Variant& other) const {
    if (type_ == other.type_) {
        return LessSameType(*this, other);
    }
    // TEmpty has no branch of its own here and goes through Convert. A failed conversion gives
    // false in either direction, so false does not imply that the right operand is less or equal.
    try {
        if (ConvertsRight(*this, other)) {
            return LessSameType(*this, Convert(other, type_));
        }
        return LessSameType(Convert(*this, other.type_), other);
    } catch (const Common::Error&) {
        return false;
    }
}

}  // namespace Processor
