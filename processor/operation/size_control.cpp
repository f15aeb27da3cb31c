#include "processor/operation/size_control.h"

#include <cmath>
#include <cstdint>

#include "processor/nls/size_format.h"

namespace Processor {
namespace {

// The size formats' own limit of decimals applies.
constexpr int32_t kDecimalsLimit = 1000;

}  // namespace

SizeControl::SizeControl(OperationContext* owner, uint32_t flags) : Control(owner), flags_(flags) {}

int32_t SizeControl::GetText(String& out) {
    const double value = GetValue();
    const int32_t unit = ChooseSizeUnit(value, 0);
    unit_ = static_cast<uint32_t>(unit);
    const int32_t decimals = ChooseSizeDecimals(value, unit, kDecimalsLimit);
    decimals_ = static_cast<uint32_t>(decimals);
    out = FormatSize(value, unit, decimals);
    return out.length();
}

void SizeControl::SetText(const String& text) {
    double size = 0;
    if (!ParseSize(text, static_cast<int32_t>(unit_), size, nullptr)) {
        SetValue(size);
    }
    Changed(0);
}

int32_t SizeControl::GetFixedStep(double) {
    return 1;
}

double SizeControl::GetStepFraction() {
    return 0.05;
}

int32_t SizeControl::GetStep(double value) {
    if ((flags_ & kProportionalStep) != 0) {
        const double step = std::trunc(std::fabs(GetStepFraction() * value));
        // Sizes reach far beyond 32 bits: a step that does not fit is the largest that does,
        // and one that is not a number is none.
        if (!(step >= 0)) {
            return 0;
        }
        return step >= 2147483647.0 ? 2147483647 : static_cast<int32_t>(step);
    }
    return GetFixedStep(value);
}

}  // namespace Processor
