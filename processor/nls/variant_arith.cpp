// Arithmetic on variants: doubles for dates and doubles, wrapping integer arithmetic of each
// width, texts read as numbers.
#include <cstdint>

#include "processor/nls/variant_convert.h"
#include "processor/variant/variant.h"
#include "processor/variant/variant_error.h"
#include "processor/variant/variant_mixed.h"

namespace Processor {
namespace {

enum class Op { kAdd, kSubtract, kMultiply, kDivide };

[[noreturn]] void ThrowDivisionByZero() {
    throw Variant::Error(kVariantDivisionTag, kVariantDivisionCode, u"Division by zero.");
}

// Unsigned arithmetic of the width; the signed types are computed in their unsigned form, which
// wraps without undefined behaviour. Division is signed or unsigned as the type is.
template <class Signed, class Unsigned>
Unsigned Compute(Op op, Unsigned a, Unsigned b, bool isSigned) {
    switch (op) {
        case Op::kAdd:
            return a + b;
        case Op::kSubtract:
            return a - b;
        case Op::kMultiply:
            return static_cast<Unsigned>(a * b);
        case Op::kDivide:
            if (b == 0) {
                ThrowDivisionByZero();
            }
            if (isSigned) {
                Signed x = static_cast<Signed>(a);
                Signed y = static_cast<Signed>(b);
                if (y == -1) {
                    return static_cast<Unsigned>(0 - a);  // also for the lowest value
                }
                return static_cast<Unsigned>(x / y);
            }
            return a / b;
    }
    return 0;
}

double ComputeDouble(Op op, double a, double b) {
    switch (op) {
        case Op::kAdd:
            return a + b;
        case Op::kSubtract:
            return a - b;
        case Op::kMultiply:
            return a * b;
        case Op::kDivide:
            return a / b;
    }
    return 0;
}

Variant SameType(Op op, const Variant& a, const Variant& b) {
    switch (a.GetType()) {
        case Variant::TDate:
            return Variant(ComputeDouble(op, a.GetDate(), b.GetDate()));
        case Variant::TDouble:
            return Variant(ComputeDouble(op, a.GetDouble(), b.GetDouble()));
        case Variant::TLong:
            return Variant(static_cast<int32_t>(Compute<int32_t, uint32_t>(
                op, static_cast<uint32_t>(a.GetLong()), static_cast<uint32_t>(b.GetLong()), true)));
        case Variant::TULong:
            return Variant(Compute<int32_t, uint32_t>(op, a.GetULong(), b.GetULong(), false));
        case Variant::TLong64:
            return Variant(static_cast<long>(
                Compute<int64_t, uint64_t>(op, static_cast<uint64_t>(a.GetLong64()),
                                           static_cast<uint64_t>(b.GetLong64()), true)));
        case Variant::TULong64:
            return Variant(static_cast<unsigned long>(
                Compute<int64_t, uint64_t>(op, a.GetULong64(), b.GetULong64(), false)));
        case Variant::TString:
        case Variant::TIdentifier:
            return Variant(ComputeDouble(op, ConvertToDouble(a), ConvertToDouble(b)));
        default:
            ThrowArithmeticError(a.GetType());
    }
}

Variant Arithmetic(Op op, const Variant& left, const Variant& right) {
    if (left.GetType() == right.GetType()) {
        return SameType(op, left, right);
    }
    if (ConvertsRight(left, right)) {
        return SameType(op, left, Variant::Convert(right, left.GetType()));
    }
    return SameType(op, Variant::Convert(left, right.GetType()), right);
}

}  // namespace

Variant Variant::operator+(const Variant& other) const {
    return Arithmetic(Op::kAdd, *this, other);
}

Variant Variant::operator-(const Variant& other) const {
    return Arithmetic(Op::kSubtract, *this, other);
}

Variant Variant::operator*(const Variant& other) const {
    return Arithmetic(Op::kMultiply, *this, other);
}

Variant Variant::operator/(const Variant& other) const {
    return Arithmetic(Op::kDivide, *this, other);
}

Variant Variant::operator-() const {
    switch (type_) {
        case TDate:
        case TDouble:
            return Variant(-value_.d);
        case TLong:
        case TULong:
            return Variant(static_cast<int32_t>(0u - value_.ul));
        case TLong64:
        case TULong64:
            return Variant(static_cast<long>(0ull - value_.ul64));
        case TString:
        case TIdentifier:
            return Variant(-ConvertToDouble(*this));
        default:
            ThrowArithmeticError(type_);
    }
}

}  // namespace Processor
