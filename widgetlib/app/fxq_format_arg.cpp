#include "widgetlib/app/fxq_format_arg.h"

#include <vector>

#include "processor/nls/message_format.h"

FXString fxqToFXString(const icu::UnicodeString& text) {
    return FXString(text.getBuffer(), text.length());
}

Processor::String fxqToString(const FXString& text) {
    Processor::String out;
    out.setTo(text.data(), text.length());
    return out;
}

FXQFormatArg::FXQFormatArg(const FXString& text)
    : value_(std::make_unique<Processor::Variant>(fxqToString(text))) {}
FXQFormatArg::FXQFormatArg(const Processor::String& text)
    : value_(std::make_unique<Processor::Variant>(text)) {}
FXQFormatArg::FXQFormatArg(const char16_t* text)
    : value_(std::make_unique<Processor::Variant>(Processor::String(text))) {}
FXQFormatArg::FXQFormatArg(float value)
    : value_(std::make_unique<Processor::Variant>(static_cast<double>(value))) {}
FXQFormatArg::FXQFormatArg(double value) : value_(std::make_unique<Processor::Variant>(value)) {}
FXQFormatArg::FXQFormatArg(uint16_t value)
    : value_(std::make_unique<Processor::Variant>(static_cast<int32_t>(value))) {}
FXQFormatArg::FXQFormatArg(int16_t value)
    : value_(std::make_unique<Processor::Variant>(static_cast<int32_t>(value))) {}
FXQFormatArg::FXQFormatArg(int32_t value) : value_(std::make_unique<Processor::Variant>(value)) {}
FXQFormatArg::FXQFormatArg(uint32_t value) : value_(std::make_unique<Processor::Variant>(value)) {}
FXQFormatArg::FXQFormatArg(long value) : value_(std::make_unique<Processor::Variant>(value)) {}
FXQFormatArg::FXQFormatArg(unsigned long value)
    : value_(std::make_unique<Processor::Variant>(value)) {}
FXQFormatArg::FXQFormatArg(long long value) : value_(std::make_unique<Processor::Variant>(value)) {}
FXQFormatArg::FXQFormatArg(unsigned long long value)
    : value_(std::make_unique<Processor::Variant>(value)) {}
FXQFormatArg::FXQFormatArg(const FXQFormatArg& other)
    : value_(std::make_unique<Processor::Variant>(*other.value_)) {}

FXQFormatArg& FXQFormatArg::operator=(const FXQFormatArg& other) {
    if (this != &other) {
        *value_ = *other.value_;
    }
    return *this;
}

FXQFormatArg::~FXQFormatArg() = default;

FXString& formatMessage(FXString& out, const FXString& pattern,
                        const FXQFormatArg* const* arguments, uint32_t count) {
    // The temporaries are released from the last to the first, also when formatting throws.
    std::vector<Processor::Variant> values;
    values.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        values.push_back(arguments[i]->value());
    }
    struct Release {
        std::vector<Processor::Variant>& values;
        ~Release() {
            while (!values.empty()) {
                values.pop_back();
            }
        }
    } release{values};
    out = FXString();
    out = fxqToFXString(Processor::FormatMessage(fxqToString(pattern), values.data(), count));
    return out;
}

FXString& formatMessage(FXString& out, const FXString& pattern, const FXQFormatArg& argument) {
    const FXQFormatArg* arguments[] = {&argument};
    return formatMessage(out, pattern, arguments, 1);
}

FXString& formatMessage(FXString& out, const FXString& pattern, const FXQFormatArg& first,
                        const FXQFormatArg& second) {
    const FXQFormatArg* arguments[] = {&first, &second};
    return formatMessage(out, pattern, arguments, 2);
}
