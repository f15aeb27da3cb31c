/*
 * Checks messages on their way to the sinks, the conversions between variants and trace values,
 * and the reading of fields and texts from errors. The message tests put a TraceRecorder in place,
 * trace something and read back what was recorded; its constructor's first number acts as the
 * threshold in these tests. The conversion tests run tables of a value and its expected type code,
 * then look at selected contents. The error tests build errors by hand and read them through the
 * helpers.
 */
#include "processor/trace/trace.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "common/error_kinds.h"
#include "common/file/file_errors.h"
#include "processor/testing/trace_recorder.h"
#include "processor/variant/binary.h"
#include "tests/support/text.h"

namespace {
namespace CORVALEN_UNIT {

using Common::TraceValue;
using Common::TraceValueType;
using Processor::String;
using Processor::Variant;
using Processor::Testing::TraceRecorder;
using TestSupport::U8;

// The placeholder must stay in the text: with no arguments the formatter is not called, so {0} is
// neither replaced nor removed.
TEST(Trace, PatternWithoutArgumentsPassesUnchanged) {
    TraceRecorder recorder(2);
    Processor::Trace(2, 1, 0x66, String(u"Cannot open {0}"));
    ASSERT_EQ(recorder.messages().size(), 1u);
    EXPECT_EQ(U8(recorder.messages()[0].text), "Cannot open {0}");
    EXPECT_EQ(recorder.messages()[0].category, 1u);
    EXPECT_EQ(recorder.messages()[0].code, 0x66u);
}

TEST(Trace, ArgumentsAreFormattedIntoThePattern) {
    TraceRecorder recorder(2);
    const Variant arguments[] = {Variant(u"sda"), Variant(int32_t(3))};
    Processor::Trace(3, 1, 2, String(u"Disk {0} has {1} partitions"), arguments, 2);
    ASSERT_EQ(recorder.messages().size(), 1u);
    EXPECT_EQ(U8(recorder.messages()[0].text), "Disk sda has 3 partitions");
}

// The comparison is strict: with the recorder at 2, level 1 is dropped and level 2 goes through.
TEST(Trace, BelowThresholdReachesNoSink) {
    TraceRecorder recorder(2);
    Processor::Trace(1, 0, 0, String(u"debug"));
    EXPECT_TRUE(recorder.messages().empty());
    Processor::Trace(2, 0, 0, String(u"info"));
    EXPECT_EQ(recorder.messages().size(), 1u);
}

// Two recorders listen at once to one message, so a single call shows both forms of delivery.
TEST(Trace, DataReachesExtendedSinksAndBasicSinksGetTheTextOnly) {
    TraceRecorder extended(1, true);
    TraceRecorder basic(1, false);
    // Three value types that must arrive in order and with their types kept: an unsigned 2, a
    // 16-bit text and a negative 64-bit number.
    const Processor::TraceEntry entries[] = {{"disk", Variant(uint32_t(2))},
                                             {"name", Variant(u"Windows")},
                                             {"size", Variant(int64_t(-5))}};
    Processor::trace_with_data(3, 7, 8, String(u"with data"), entries, 3);
    ASSERT_EQ(extended.messages().size(), 1u);
    const auto& m = extended.messages()[0];
    EXPECT_TRUE(m.extended);
    ASSERT_EQ(m.values.size(), 3u);
    EXPECT_EQ(m.names[0], "disk");
    EXPECT_EQ(m.values[0].type(), TraceValueType::kULong);
    EXPECT_EQ(m.values[0].AsULong(), 2u);
    EXPECT_EQ(std::u16string(m.values[1].AsText16()), u"Windows");
    EXPECT_EQ(m.values[2].AsLong64(), -5);
    ASSERT_EQ(basic.messages().size(), 1u);
    EXPECT_FALSE(basic.messages()[0].extended);
    EXPECT_EQ(U8(basic.messages()[0].text), "with data");
}

// An empty binary block, an empty variant, an error and a null interface all turn into the empty
// trace value.
TEST(TraceValues, FromVariants) {
    // Filled before the table is built, because the block's reference is moved into the table's
    // eighth entry.
    auto block = Processor::MakeObject<Processor::Binary>(3);
    std::memcpy(block->GetData(), "xyz", 3);
    const struct {
        Variant value;
        TraceValueType type;
    } cases[] = {
        {Variant(Variant::Date{86400000.0}), TraceValueType::kDate},
        {Variant(2.5), TraceValueType::kDouble},
        {Variant(int32_t(-1)), TraceValueType::kLong},
        {Variant(uint32_t(1)), TraceValueType::kULong},
        {Variant(u"text"), TraceValueType::kText16},
        {Variant(int64_t(1)), TraceValueType::kLong64},
        {Variant(uint64_t(1)), TraceValueType::kULong64},
        {Variant(std::move(block)), TraceValueType::kBytes},
        {Variant(Processor::MakeObject<Processor::Binary>(0)), TraceValueType::kEmpty},
        {Variant(std::string("sda1")), TraceValueType::kText8},
        {Variant(true), TraceValueType::kBool},
        {Variant(), TraceValueType::kEmpty},
        {Variant(Common::Error(1, 2)), TraceValueType::kEmpty},
        {Variant(Processor::Ref<Processor::Interface>()), TraceValueType::kEmpty},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Processor::trace_value_from_variant(c.value).type(), c.type)
            << Variant::TypeName(c.value.GetType());
    }
    // Index 7 is the moved block and index 0 the date; reordering the table breaks these lookups.
    const TraceValue bytes = Processor::trace_value_from_variant(cases[7].value);
    ASSERT_EQ(bytes.BytesLength(), 3u);
    EXPECT_EQ(std::memcmp(bytes.BytesData(), "xyz", 3), 0);
    EXPECT_EQ(Processor::trace_value_from_variant(cases[0].value).AsDouble(), 86400000.0);
}

// The way back does not mirror the way out: unsigned values become empty, and 8-bit text arrives
// as TString rather than TIdentifier.
TEST(TraceValues, BackToVariants) {
    const uint8_t raw[2] = {0xAB, 0xCD};
    const struct {
        TraceValue value;
        uint32_t type;
    } cases[] = {
        {TraceValue::Long(-3), Variant::TLong},
        {TraceValue::ULong(3), Variant::TEmpty},
        {TraceValue::Date(1.0), Variant::TDate},
        {TraceValue::Double(1.5), Variant::TDouble},
        {TraceValue::Text16(u"w"), Variant::TString},
        {TraceValue::Long64(-7), Variant::TLong64},
        {TraceValue::ULong64(7), Variant::TEmpty},
        {TraceValue::Text8("narrow"), Variant::TString},
        {TraceValue::Bool(true), Variant::TBool},
        {TraceValue(), Variant::TEmpty},
        {TraceValue::Bytes(raw, 2), Variant::TBinary},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Processor::variant_from_trace_value(c.value).GetType(), c.type)
            << int(c.value.type());
    }
    EXPECT_EQ(Processor::variant_from_trace_value(TraceValue::Text8("narrow")).GetString(),
              icu::UnicodeString(u"narrow"));
    EXPECT_EQ(Processor::variant_from_trace_value(TraceValue::Long64(-7)).GetLong64(), -7);
    const auto block = Processor::variant_from_trace_value(TraceValue::Bytes(raw, 2)).GetBinary();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->GetSize(), 2u);
    // The last byte is checked to show that the whole two-byte block was copied.
    EXPECT_EQ(block->GetData()[1], 0xCD);
}

}  // namespace CORVALEN_UNIT
}  // namespace

namespace {
namespace CORVALEN_UNIT {

// The three fields are of different kinds, so each step of the lookup order is hit once, and the
// absent name runs through to the number 0.
TEST(ErrorFields, TextsThenNumbers) {
    using Common::ErrorKinds::Field;
    std::vector<Field> fields(3);
    fields[0].name = "path";
    fields[0].type = 'W';
    fields[0].wide = u"C:\\boot.ini";
    fields[1].name = "device";
    fields[1].type = 'A';
    fields[1].narrow = "/dev/sda";
    fields[2].name = "sector";
    fields[2].type = 'N';
    // 2 to the power 32 is the smallest value that needs a 33rd bit; cut to 32 bits it would read
    // 0.
    fields[2].number = 0x100000000ull;
    Common::ErrorRecord* record = Common::ErrorKinds::CreateFieldRecord(7, 0x40007, u"", fields);
    ASSERT_NE(record, nullptr);
    const Common::Error error(record);
    // Gives up the creator's reference; the reads below go through error, which holds its own.
    Common::Error::ReleaseRecord(record);

    const Variant path = Processor::error_field_variant(error, "path");
    EXPECT_EQ(path.GetType(), Variant::TString);
    EXPECT_EQ(path.GetString(), icu::UnicodeString(u"C:\\boot.ini"));
    const Variant device = Processor::error_field_variant(error, "device");
    EXPECT_EQ(device.GetType(), Variant::TIdentifier);
    EXPECT_EQ(device.GetIdentifier(), "/dev/sda");
    const Variant sector = Processor::error_field_variant(error, "sector");
    EXPECT_EQ(sector.GetType(), Variant::TULong64);
    EXPECT_EQ(sector.GetULong64(), 0x100000000ull);
    const Variant missing = Processor::error_field_variant(error, "absent");
    EXPECT_EQ(missing.GetType(), Variant::TULong64);
    EXPECT_EQ(missing.GetULong64(), 0u);
}

// Three cases: a text of its own wins, no text in category 1 stays empty, and no text in category
// 4 asks the file layer.
TEST(ErrorText, OwnTextElseTheFileLayersTextForFileErrors) {
    EXPECT_EQ(Processor::error_text(Common::Error(1, 0x10005, u"Disk is locked")),
              icu::UnicodeString(u"Disk is locked"));
    EXPECT_TRUE(Processor::error_text(Common::Error(1, 0x10005)).isEmpty());
    const Common::Error fileError(1, 0x40007);
    EXPECT_EQ(Processor::error_text(fileError),
              Processor::String(file_error_text(fileError).c_str()));
}

}  // namespace CORVALEN_UNIT
}  // namespace
