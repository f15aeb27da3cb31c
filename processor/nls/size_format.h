// Sizes of disks, partitions and files as a number with a unit of powers of 1024 ("1.5 GB"), and
// size texts read back, including a percentage of a total. Units 0 to 4 are bytes, KB, MB, GB and
// TB; unit 5 means "choose by the value". A unit covers values up to 999 of it: 1000 bytes are
// written as 0.977 KB.
//
// The rules exist twice: as the class SizeFormat (for message arguments and variant conversions)
// and as process-level functions over the language settings (for size controls and spinners).
#pragma once

#include <unicode/unistr.h>

#include <cstdint>
#include <memory>

#include "common/error.h"
#include "processor/nls/language_settings.h"
#include "processor/nls/number_format.h"
#include "processor/string/string.h"

namespace Processor {

// Site tag and code of a size text that cannot be read as a size.
inline constexpr uint64_t kSizeParseTag = 0x8E51C2D07B34A916ull;
inline constexpr uint32_t kSizeParseCode = 0xf0010;

class SizeFormat {
public:
    virtual ~SizeFormat() = default;

    // Replaces `out` with the size text; returns its length. Unit 0 to 5, decimals -1 (by the
    // value) or 0 to 3.
    virtual int32_t Format(icu::UnicodeString& out, double value, int32_t unit,
                           int32_t decimals) = 0;
    // The size in bytes of a text such as "1.5 GB"; a number without a unit is in bytes.
    // A text that holds no size is an error (and `size` is 0).
    [[nodiscard]] virtual Common::Error Parse(const icu::UnicodeString& text, double& size,
                                              int32_t* parsedLength) = 0;
    // A unit 0 to 4, or the lowest unit when that is higher.
    virtual int32_t ChooseUnit(double value, int32_t lowestUnit) = 0;
    // A count of decimals: fewer for larger numbers, at most `highest`.
    virtual int32_t ChooseDecimals(double value, int32_t unit, int32_t highest) = 0;

    // A new SizeFormatImpl, owned by the caller.
    static SizeFormat* Create();
};

class SizeFormatImpl : public SizeFormat {
public:
    SizeFormatImpl();

    int32_t Format(icu::UnicodeString& out, double value, int32_t unit, int32_t decimals) override;
    [[nodiscard]] Common::Error Parse(const icu::UnicodeString& text, double& size,
                                      int32_t* parsedLength) override;
    int32_t ChooseUnit(double value, int32_t lowestUnit) override;
    int32_t ChooseDecimals(double value, int32_t unit, int32_t highest) override;
    // The text extracted into the buffer; returns the text's length.
    int32_t FormatToBuffer(char16_t* buffer, int32_t capacity, double value, int32_t unit,
                           int32_t decimals);

private:
    std::unique_ptr<NumberFormat> parse_format_;
    std::unique_ptr<NumberFormat> decimal_formats_[kDecimalFormatCount];
    double divisors_[kSizeUnitCount];
    double thresholds_[kSizeUnitCount];
};

// Process-level forms over the language settings.
int32_t ChooseSizeUnit(double value, int32_t lowestUnit);
int32_t ChooseSizeDecimals(double value, int32_t unit, int32_t highest);
String FormatSize(double value, int32_t unit, int32_t decimals);
// The size in bytes; the unit is recognised by its initial ("10G", "10 KB"), a number without
// one is in `defaultUnit` (5: a unit is required). A text that holds no size, or whose number
// does not reach the unit letter ("10 x G"), is an error and `size` is 0.
[[nodiscard]] Common::Error ParseSize(const icu::UnicodeString& text, int32_t defaultUnit,
                                      double& size, int32_t* parsedLength);
// A percentage of `total` ("25%"), else a size as ParseSize reads it.
[[nodiscard]] Common::Error ParseSizeOrPercent(const icu::UnicodeString& text, double total,
                                               int32_t defaultUnit, double& size,
                                               int32_t* parsedLength);

}  // namespace Processor
