/*
 * Checks the field offsets of the BIOS record and how a fit changes or keeps a locus. A table runs
 * each case through a new fitter and compares three things: the return value, the fitted flag and
 * the locus afterwards. The last test uses one fitter twice to show that an earlier success does
 * not linger.
 */
#include "fdisk/ver2/bios_geometry_fitter.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <optional>

namespace Fdisk {
namespace {
namespace CORVALEN_UNIT {

// A record as the boot loader leaves it: three bytes of its own, then the result block of the
// extended get-drive-parameters service with the given total count and bytes per sector.
BiosDriveParameters Record(uint64_t totalSectors, uint16_t bytesPerSector) {
    BiosDriveParameters record;
    // Every byte not set below holds 0xA5, so a fit that used another field would work with a
    // large wrong number instead of a harmless zero.
    std::memset(record.bytes, 0xA5, sizeof record.bytes);
    // The record's 33 bytes less the loader's three, stored low byte first.
    record.bytes[3] = 0x1E, record.bytes[4] = 0x00;  // a block of 30 bytes
    record.SetTotalSectors(totalSectors);
    record.SetBytesPerSector(bytesPerSector);
    return record;
}

TEST(BiosDriveParameters, FieldsAtTheirOffsets) {
    uint8_t bytes[33];
    // Each byte holds its own offset, so a value read back names the bytes it came from: 0x0403 is
    // bytes 3 and 4 with the low byte first.
    for (int i = 0; i < 33; ++i)
        bytes[i] = static_cast<uint8_t>(i);
    BiosDriveParameters record;
    std::memcpy(record.bytes, bytes, sizeof bytes);
    EXPECT_EQ(record.GetBlockSize(), 0x0403u);
    EXPECT_EQ(record.GetFlags(), 0x0605u);
    EXPECT_EQ(record.GetCylinders(), 0x0A090807u);
    EXPECT_EQ(record.GetHeads(), 0x0E0D0C0Bu);
    EXPECT_EQ(record.GetSectorsPerTrack(), 0x1211100Fu);
    EXPECT_EQ(record.GetTotalSectors(), 0x1A19181716151413ull);
    EXPECT_EQ(record.GetBytesPerSector(), 0x1C1Bu);
    EXPECT_EQ(record.GetParameterTablePointer(), 0x201F1E1Du);
    record.SetTotalSectors(0x0102030405060708ull);
    // The count fills bytes 19 to 26, lowest byte first, so 0x08 comes first and 0x01 last.
    EXPECT_EQ(record.bytes[19], 0x08);
    EXPECT_EQ(record.bytes[26], 0x01);
    EXPECT_EQ(record.bytes[18], 18);  // neighbours untouched
    EXPECT_EQ(record.bytes[27], 27);
}

TEST(BiosGeometryFitter, Fit) {
    // 63 sectors per track, 255 heads: 16065 sectors per cylinder. With last sector 1000000 the
    // highest cylinder is 62, whose last sector is 63 x 16065 - 1.
    const AdvancedLocus small(63, 254, 1000000);
    // This is sector 1012094, beyond the locus's own last sector 1000000, because the fitter
    // compares with the end of the whole cylinder.
    const uint64_t geometryEnd = 63 * 16065 - 1;
    struct Case {
        const char* what;
        AdvancedLocus locus;
        // An empty value stands for a disk without a record and becomes a null pointer below.
        std::optional<BiosDriveParameters> record;
        uint32_t sectorSize;
        bool result;
        bool fitted;
        AdvancedLocus after;
    };
    // A count of 1012094 is not above the geometry's end and leaves the locus alone, while 1012095
    // replaces it with last sector 1012094, the count less one. Reported bytes per sector matter
    // only when they are nonzero and the disk's sectors are not 512 bytes; then the fit succeeds
    // but the flag stays false.
    const Case cases[] = {
        {"no geometry", AdvancedLocus(), Record(5000000, 512), 512, false, false, AdvancedLocus()},
        {"no geometry but heads", AdvancedLocus(0, 254, 99), Record(5000000, 512), 512, false,
         false, AdvancedLocus(0, 254, 99)},
        {"no record", small, std::nullopt, 512, true, false, small},
        {"larger BIOS count", small, Record(5000000, 512), 512, true, true,
         AdvancedLocus(63, 254, 4999999)},
        {"sector size not reported", small, Record(5000000, 0), 4096, true, true,
         AdvancedLocus(63, 254, 4999999)},
        {"large sectors of their own", small, Record(5000000, 4096), 4096, true, false, small},
        {"large sectors counted in 512", small, Record(5000000, 4096), 512, true, true,
         AdvancedLocus(63, 254, 4999999)},
        {"count inside the last cylinder", small, Record(geometryEnd, 512), 512, true, true, small},
        {"count one past it", small, Record(geometryEnd + 1, 512), 512, true, true,
         AdvancedLocus(63, 254, geometryEnd)},
        {"smaller BIOS count", small, Record(1000, 512), 512, true, true, small},
        // Beyond 2 TiB the count is kept whole: a 3 TB disk stays 3 TB.
        {"3 TB", small, Record(5860533168ull, 512), 512, true, true,
         AdvancedLocus(63, 254, 5860533167ull)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fitter keeps only the pointer, so the record must outlive it; here it lives in the
        // case table.
        BiosGeometryFitter fitter(c.record ? &*c.record : nullptr);
        // Fit changes the locus in place, so it works on a copy of the constant case.
        AdvancedLocus locus = c.locus;
        EXPECT_EQ(fitter.Fit(locus, c.sectorSize), c.result);
        EXPECT_EQ(fitter.IsFitted(), c.fitted);
        EXPECT_EQ(locus, c.after);
    }
}

TEST(BiosGeometryFitter, EachFitStartsUnfitted) {
    const BiosDriveParameters record = Record(5000000, 512);
    BiosGeometryFitter fitter(&record);
    AdvancedLocus locus(63, 254, 1000000);
    ASSERT_TRUE(fitter.Fit(locus, 512));
    ASSERT_TRUE(fitter.IsFitted());
    // A default locus has no sectors per track, so Fit returns early. The flag is false afterwards
    // only because Fit clears it before that check.
    AdvancedLocus unknown;
    EXPECT_FALSE(fitter.Fit(unknown, 512));
    EXPECT_FALSE(fitter.IsFitted());
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk
