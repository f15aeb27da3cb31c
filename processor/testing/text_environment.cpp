// Pins the texts of the runtime's tests: ICU's default locale en_US and the time zone UTC, set
// before any test runs, whatever the machine's settings are.
#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <cstdlib>
#include <ctime>

namespace {

class TextEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale("en", "US"), status);
        icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("UTC"));
    }
};

const auto* const kTextEnvironment = ::testing::AddGlobalTestEnvironment(new TextEnvironment);

}  // namespace
