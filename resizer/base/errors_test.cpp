// The resizer's error records: codes, tags and texts, ErrorFromCode, causes, and the static
// records surviving any number of raises.
#include <gtest/gtest.h>

#include <string>

#include "resizer/base/error.h"
#include "resizer/base/testing/error_text.h"

namespace resizer {
namespace {
namespace CORVALEN_UNIT {

using Testing::TextOf;

// One row: n is the input of ErrorFromCode, the other three are what the resulting error must
// report.
struct CodeCase {
    uint32_t n;
    uint32_t code;
    uint64_t tag;
    const char* text;
};

TEST(ResizerErrors, ErrorFromCodeGivesEachRecord) {
    // Besides each number with a record, the rows cover those that fall back to the unknown error:
    // 1 just below the table, the gaps 12 and 13, 38 just past the end, and the largest 32-bit
    // value. A new record needs a row here, and it changes the row for 38 if it takes that number.
    const CodeCase cases[] = {
        {0, 0, 0, ""},
        {1, 0x70001, 0x82DB9339B70C3B68ull, "Internal error: unknown error"},
        {2, 0x70002, 0x82DB9339B70C3AF8ull, "Not enough memory"},
        {3, 0x70003, 0x82DB9339B70C3AF9ull, "Read error"},
        {4, 0x70004, 0x82DB9339B70C3AFEull, "Write error"},
        {5, 0x70005, 0x82DB9339B70C3AFAull, "Invalid format"},
        {6, 0x70006, 0x82DB9339B70C3B01ull, "Invalid partition size"},
        {7, 0x70007, 0x82DB9339B70C3B02ull, "Format impossible"},
        {8, 0x70008, 0x82DB9339B70C3B03ull, "Resize impossible"},
        {9, 0x70009, 0x82DB9339B70C3B04ull, "Unable to set volume label"},
        {10, 0x7000a, 0x82DB9339B70C3B05ull, "Unsupported FS version"},
        {11, 0x7000b, 0x82DB9339B70C3B06ull, "FAT corrupted"},
        {12, 0x70001, 0x82DB9339B70C3B68ull, "Internal error: unknown error"},
        {13, 0x70001, 0x82DB9339B70C3B68ull, "Internal error: unknown error"},
        {14, 0x7000e, 0x82DB9339B70C3B07ull, "Directory corrupted"},
        {15, 0x7000f, 0x82DB9339B70C3B08ull, "Invalid file size"},
        {16, 0x70010, 0x82DB9339B70C3B1Aull, "Unsupported filesystem"},
        {17, 0x70011, 0x82DB9339B70C3B09ull, "Group descriptor corrupted"},
        {18, 0x70012, 0x82DB9339B70C3B0Aull, "I-node corrupted"},
        {19, 0x70013, 0x82DB9339B70C3B0Bull, "Inconsistent link count"},
        {20, 0x70014, 0x82DB9339B70C3B0Cull, "Invalid block list"},
        {21, 0x70015, 0x82DB9339B70C3AFFull, "Disk is full"},
        {22, 0x70016, 0x82DB9339B70C3B0Dull, "Block bitmap corrupted"},
        {23, 0x70017, 0x82DB9339B70C3B0Eull, "I-node bitmap corrupted"},
        {24, 0x70018, 0x82DB9339B70C3B0Full, "MFT bitmap corrupted"},
        {25, 0x70019, 0x82DB9339B70C3B10ull, "File record corrupted"},
        {26, 0x7001a, 0x82DB9339B70C3B11ull, "Invalid file reference"},
        {27, 0x7001b, 0x82DB9339B70C3B12ull, "Attribute list corrupted"},
        {28, 0x7001c, 0x82DB9339B70C3B13ull, "Runlist corrupted"},
        {29, 0x7001d, 0x82DB9339B70C3B14ull, "Node corrupted"},
        {30, 0x7001e, 0x82DB9339B70C3B15ull, "Journal contains unfinished transactions"},
        {31, 0x7001f, 0x82DB9339B70C3AFBull, "Unsupported image version"},
        {32, 0x70020, 0x82DB9339B70C3AFCull, "Image corrupted"},
        {33, 0x70021, 0x82DB9339B70C3B16ull, "Unable to create volume snapshot"},
        {34, 0x70022, 0x82DB9339B70C3AFDull, "Operation canceled by user"},
        {35, 0x70023, 0x82DB9339B70C3B17ull, "Unable to resize partition with bad blocks"},
        {36, 0x70024, 0x82DB9339B70C3B18ull, "Merge impossible"},
        {37, 0x70025, 0x82DB9339B70C3B19ull, "Index corrupted"},
        {38, 0x70001, 0x82DB9339B70C3B68ull, "Internal error: unknown error"},
        {0xFFFFFFFFu, 0x70001, 0x82DB9339B70C3B68ull, "Internal error: unknown error"},
    };
    for (const CodeCase& c : cases) {
        const Common::Error error = ErrorFromCode(c.n);
        EXPECT_EQ(error.GetCode(), c.code) << c.n;
        // Success has no record behind it, so the tag and text of that row are placeholders and
        // are not compared.
        if (c.code == 0) {
            EXPECT_TRUE(error.IsEmpty());
            continue;
        }
        EXPECT_EQ(error.GetTag(), c.tag) << c.n;
        EXPECT_EQ(TextOf(error), c.text) << c.n;
        // Comes from NoNames, which gives an empty string and not null.
        EXPECT_STREQ(error.GetFieldNames(), "") << c.n;
        EXPECT_TRUE(error.GetCause().IsEmpty()) << c.n;
    }
}

TEST(ResizerErrors, ClassesCarryTheirRecords) {
    // These three classes choose their record themselves, so constructing them is enough; the two
    // below take the record from the caller and are checked through their raise functions.
    EXPECT_EQ(InvalidFileSystem().GetCode(), 0x70005u);
    EXPECT_EQ(UnfinishedTransactions().GetCode(), 0x7001eu);
    EXPECT_EQ(NotEnoughMemory().GetCode(), 0x70002u);
    try {
        RaiseErrorInSuperblock(kUnsupportedFsVersionRecord);
    } catch (const ErrorInSuperblock& error) {
        // The handler names the exact class. Were a plain Error thrown instead, it would not match
        // here and would escape, failing the test.
        EXPECT_EQ(error.GetCode(), 0x7000au);
        // No opening of a processor took part, so the type code keeps its initial 0.
        EXPECT_EQ(error.fsType, 0);
    }
    try {
        RaiseResizeRequired(kResizeImpossibleRecord);
    } catch (const ResizeRequired& error) {
        EXPECT_EQ(error.GetCode(), 0x70008u);
    }
}

TEST(ResizerErrors, ReadErrorKeepsTheDiskErrorAsCause) {
    // Built straight from the common class, with a code outside the resizer's range, to stand for
    // an error from a lower layer.
    const Common::Error disk(0x1234ull, 0x1003F1, "device refused");
    try {
        RaiseReadError(disk);
        FAIL();
    } catch (const Error& error) {
        // The outer error keeps its own text, and the disk error stays reachable whole, code and
        // text, behind it.
        EXPECT_EQ(TextOf(error), "Read error");
        EXPECT_EQ(error.GetCause().GetCode(), 0x1003F1u);
        EXPECT_EQ(TextOf(error.GetCause()), "device refused");
    }
    // The static record itself gained no cause: the raise cloned it.
    EXPECT_EQ(kReadErrorRecord.header.cause, nullptr);
    // Number 3 hands out the same static record, so a cause left behind by the raise above would
    // show up here.
    EXPECT_TRUE(ErrorFromCode(3).GetCause().IsEmpty());
}

TEST(ResizerErrors, StaticRecordSurvivesAMillionRaises) {
    for (int i = 0; i < 1000000; ++i) {
        const Common::Error copy = ErrorFromCode(34);
        // Two values share the record at once, and both are destroyed at the end of the pass, so
        // the count has to rise and fall back each time.
        const Common::Error again = copy;
        // A plain comparison keeps a million passes cheap, and FAIL leaves the test at the first
        // mismatch.
        if (again.GetCode() != 0x70022u) {
            FAIL();
        }
    }
    // The same balance for the throwing path, where the exception object holds the record until
    // its handler ends. Catching the common base shows that callers need not know the resizer's
    // own classes.
    for (int i = 0; i < 20000; ++i) {
        try {
            RaiseCanceled();
        } catch (const Common::Error& error) {
            if (error.GetCode() != 0x70022u) {
                FAIL();
            }
        }
    }
    // Only the record's own share is left. A missed release would leave the count above 1; one
    // release too many would take it below, towards the point where the record would be freed.
    EXPECT_EQ(kCanceledRecord.header.count, 1);
    EXPECT_EQ(TextOf(ErrorFromCode(34)), "Operation canceled by user");
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace resizer
