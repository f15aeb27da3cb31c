#include "processor/nls/language_settings.h"

#include <unicode/decimfmt.h>

#include <clocale>
#include <cmath>
#include <cstring>

#include "processor/nls/catalog_text.h"

namespace Processor {
namespace {

std::unique_ptr<LanguageSettings>& Instance() {
    static std::unique_ptr<LanguageSettings> instance;
    return instance;
}

constexpr uint32_t kUnitMessages[kSizeUnitCount] = {kMsgUnitBytes, kMsgUnitKB, kMsgUnitMB,
                                                    kMsgUnitGB, kMsgUnitTB};

icu::UnicodeString TrimmedUnit(int unit) {
    const char16_t* unitText = GetUnitText(unit);
    icu::UnicodeString text;
    if (unitText != nullptr) {
        text.setTo(unitText, -1);
    }
    text.trim();
    return text;
}

}  // namespace

LanguageSettings::LanguageSettings() {
    std::setlocale(LC_ALL, "");
    // One status for all six creations: once one fails, the later ones fail too.
    UErrorCode status = U_ZERO_ERROR;
    number_format_.reset(icu::NumberFormat::createInstance(status));
    if (U_FAILURE(status)) {
        number_format_.reset();
    }
    percent_format_.reset(icu::NumberFormat::createPercentInstance(status));
    if (U_FAILURE(status)) {
        percent_format_.reset();
    }
    for (int d = 0; d < kDecimalFormatCount; ++d) {
        std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createInstance(status));
        if (U_FAILURE(status) || dynamic_cast<icu::DecimalFormat*>(format.get()) == nullptr) {
            continue;
        }
        format->setMaximumFractionDigits(d);
        decimal_formats_[d] = std::move(format);
    }
    for (int k = 0; k < kSizeUnitCount; ++k) {
        divisors_[k] = std::pow(1024.0, k);
        thresholds_[k] = 999.0 * divisors_[k];
    }
    if (dos_code_page_ == nullptr) {
        dos_code_page_ = CatalogNarrowText(kMsgDosCodePage);
    }
    if (iso_code_page_ == nullptr) {
        iso_code_page_ = CatalogNarrowText(kMsgIsoCodePage);
    }
}

LanguageSettings::~LanguageSettings() {
    for (UConverter* converter : {default_converter_, dos_converter_, iso_converter_}) {
        if (converter != nullptr) {
            ucnv_close(converter);
        }
    }
}

LanguageSettings& LanguageSettings::Get() {
    if (!Instance()) {
        Init();
    }
    return *Instance();
}

void LanguageSettings::Init() {
    Instance().reset();
    Instance().reset(new LanguageSettings());
}

void LanguageSettings::Reset() {
    Instance().reset();
}

icu::NumberFormat* LanguageSettings::decimal_format(int digits) const {
    if (digits < 0 || digits >= kDecimalFormatCount) {
        return nullptr;
    }
    return decimal_formats_[digits].get();
}

UConverter* LanguageSettings::default_converter() {
    if (default_converter_ == nullptr) {
        UErrorCode status = U_ZERO_ERROR;
        default_converter_ = ucnv_open(nullptr, &status);
        if (U_FAILURE(status)) {
            default_converter_ = nullptr;
        }
    }
    return default_converter_;
}

// Opens the code page by its stored name; when that fails and the catalog now names another
// code page, the stored name follows the catalog and opening is tried once more.
UConverter* LanguageSettings::OpenCodePage(const char*& name, uint32_t message) {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(name, &status);
    if (U_SUCCESS(status)) {
        return converter;
    }
    const char* current = CatalogNarrowText(message);
    bool differs = current != nullptr && (name == nullptr || std::strcmp(current, name) != 0);
    if (!differs) {
        return nullptr;
    }
    name = current;
    status = U_ZERO_ERROR;
    converter = ucnv_open(name, &status);
    return U_SUCCESS(status) ? converter : nullptr;
}

UConverter* LanguageSettings::dos_converter() {
    if (dos_converter_ == nullptr) {
        dos_converter_ = OpenCodePage(dos_code_page_, kMsgDosCodePage);
    }
    return dos_converter_;
}

UConverter* LanguageSettings::iso_converter() {
    if (iso_converter_ == nullptr) {
        iso_converter_ = OpenCodePage(iso_code_page_, kMsgIsoCodePage);
    }
    return iso_converter_;
}

icu::NumberFormat* GetNumberFormat() {
    return LanguageSettings::Get().number_format();
}

icu::NumberFormat* GetPercentFormat() {
    return LanguageSettings::Get().percent_format();
}

icu::NumberFormat* GetDecimalFormat(int digits) {
    return LanguageSettings::Get().decimal_format(digits);
}

UConverter* GetDefaultConverter() {
    return LanguageSettings::Get().default_converter();
}

UConverter* GetDosConverter() {
    return LanguageSettings::Get().dos_converter();
}

UConverter* GetIsoConverter() {
    return LanguageSettings::Get().iso_converter();
}

double GetSizeThreshold(int unit) {
    return LanguageSettings::Get().threshold(unit);
}

double GetSizeDivisor(int unit) {
    return LanguageSettings::Get().divisor(unit);
}

const char16_t* GetUnitText(int unit) {
    if (unit < 0 || unit >= kSizeUnitCount) {
        return nullptr;
    }
    return CatalogText(kUnitMessages[unit]);
}

icu::UnicodeString GetUnitTextUpper(int unit) {
    return TrimmedUnit(unit).toUpper();
}

icu::UnicodeString GetUnitTextLower(int unit) {
    return TrimmedUnit(unit).toLower();
}

char16_t GetUnitInitialUpper(int unit) {
    icu::UnicodeString text = GetUnitTextUpper(unit);
    return text.isEmpty() ? 0 : text.charAt(0);
}

char16_t GetUnitInitialLower(int unit) {
    icu::UnicodeString text = GetUnitTextLower(unit);
    return text.isEmpty() ? 0 : text.charAt(0);
}

}  // namespace Processor
