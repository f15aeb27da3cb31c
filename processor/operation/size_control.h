// Processor::SizeControl: a control whose text is a size with a unit ("1.5 GB"), written and read
// with the size formats. The unit and the number of decimals of the last text are kept, so that a
// number typed without a unit is read in the unit shown.
#pragma once

#include <cstdint>

#include "processor/operation/control.h"

namespace Processor {

class SizeControl : public Control {
public:
    // Flag bit 0: the step is a fraction of the value instead of a fixed amount.
    static constexpr uint32_t kProportionalStep = 0x1;

    SizeControl(OperationContext* owner, uint32_t flags);

    // Formats GetValue in the unit the value calls for, with at most 3 decimals; returns the
    // text's length.
    int32_t GetText(String& out) override;
    // Reads the text as a size (a number without a unit is in the unit shown last), passes it to
    // SetValue and reports the change. A text that holds no size leaves the value as it was; the
    // change is reported all the same, so the controls show the value again.
    void SetText(const String& text) override;

    // 1 in this class.
    virtual int32_t GetFixedStep(double value);
    // 0.05 in this class.
    virtual double GetStepFraction();
    // The step for `value`: a fraction of it (truncated toward zero, at most 2147483647) with
    // kProportionalStep, otherwise GetFixedStep.
    int32_t GetStep(double value);

    [[nodiscard]] uint32_t GetUnit() const noexcept { return unit_; }
    [[nodiscard]] uint32_t GetDecimals() const noexcept { return decimals_; }
    [[nodiscard]] uint32_t GetFlags() const noexcept { return flags_; }

private:
    uint32_t unit_ = 0;
    uint32_t decimals_ = 0;
    uint32_t flags_;
};

}  // namespace Processor
