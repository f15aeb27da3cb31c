// The language settings: the process-wide number formats, code-page converters and size tables
// that follow the current language. Created on first use; the application rebuilds them in its
// create step (Init) and deletes them in its destroy step (Reset). Not locked: the accessors rely
// on the instance not being rebuilt meanwhile.
#pragma once

#include <unicode/numfmt.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <cstdint>
#include <memory>

namespace Processor {

inline constexpr int kSizeUnitCount = 5;       // bytes, KB, MB, GB, TB
inline constexpr int kSizeUnitAuto = 5;        // the unit is chosen by the value
inline constexpr int kDecimalFormatCount = 4;  // 0 to 3 fraction digits

class LanguageSettings {
public:
    LanguageSettings(const LanguageSettings&) = delete;
    LanguageSettings& operator=(const LanguageSettings&) = delete;
    ~LanguageSettings();

    // The instance, created with Init when there is none.
    static LanguageSettings& Get();
    // Deletes the current instance (if any) and installs a new one.
    static void Init();
    // Deletes the instance; the next Get creates a new one.
    static void Reset();

    icu::NumberFormat* number_format() const { return number_format_.get(); }
    icu::NumberFormat* percent_format() const { return percent_format_.get(); }
    icu::NumberFormat* decimal_format(int digits) const;
    UConverter* default_converter();
    UConverter* dos_converter();
    UConverter* iso_converter();
    double divisor(int unit) const { return divisors_[unit]; }
    double threshold(int unit) const { return thresholds_[unit]; }
    const char* dos_code_page() const { return dos_code_page_; }
    const char* iso_code_page() const { return iso_code_page_; }

private:
    LanguageSettings();
    UConverter* OpenCodePage(const char*& name, uint32_t message);

    std::unique_ptr<icu::NumberFormat> number_format_;
    std::unique_ptr<icu::NumberFormat> percent_format_;
    std::unique_ptr<icu::NumberFormat> decimal_formats_[kDecimalFormatCount];
    UConverter* default_converter_ = nullptr;
    UConverter* dos_converter_ = nullptr;
    UConverter* iso_converter_ = nullptr;
    const char* dos_code_page_ = nullptr;  // borrowed from the message catalog
    const char* iso_code_page_ = nullptr;
    double divisors_[kSizeUnitCount] = {};
    double thresholds_[kSizeUnitCount] = {};
};

// Accessors on LanguageSettings::Get().
icu::NumberFormat* GetNumberFormat();
icu::NumberFormat* GetPercentFormat();
icu::NumberFormat* GetDecimalFormat(int digits);
UConverter* GetDefaultConverter();
UConverter* GetDosConverter();
UConverter* GetIsoConverter();
double GetSizeThreshold(int unit);
double GetSizeDivisor(int unit);
// The catalog text of a size unit (" bytes", " KB", ...); null when the catalog lacks it.
const char16_t* GetUnitText(int unit);
// The first code unit of the unit text, trimmed and upper-cased (lower-cased) in the default
// locale; 0 when there is none.
char16_t GetUnitInitialUpper(int unit);
char16_t GetUnitInitialLower(int unit);
// The unit text trimmed and upper-cased (lower-cased) in the default locale.
icu::UnicodeString GetUnitTextUpper(int unit);
icu::UnicodeString GetUnitTextLower(int unit);

}  // namespace Processor
