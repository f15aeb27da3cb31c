// The NTFS volume model on mkntfs volumes: the boot sector's checks and sizes, the parameters,
// the label (read back by ntfslabel), the boot-sector update (checked by ntfsfix), the refusal of
// an unclean volume, names, update sequences and the FILE record's own rules.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "resizer/base/bitmap.h"
#include "resizer/base/error.h"
#include "resizer/base/testing/error_text.h"
#include "resizer/entries.h"
#include "resizer/ntfs/ntfs_processor.h"
#include "resizer/ntfs/testing/ntfs_images.h"
#include "resizer/testing/image_tools.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace resizer {
namespace {
namespace CORVALEN_UNIT {

using Testing::AnalysisFailure;
using Testing::OpenedNtfs;
using Testing::Quote;
using Testing::Raised;

// Each test gets a fresh 16 MiB volume with 4096-byte clusters, which is where the 8 sectors a
// cluster and the 1024-byte records in the tests' arithmetic come from.
class NtfsVolumeTest : public ::testing::Test {
protected:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("mkntfs");
        RegisterNTFSProcessor();
        image = box.File("plain.img");
        Testing::MakeNtfs(image, 16ull << 20, 4096, "-L plain");
    }
    // The byte offset of record n's attribute of the type in the image (records of the MFT's
    // first run).
    uint64_t AttributeOffset(uint32_t n, uint32_t type) {
        // The volume is opened only for this call. The result is the MFT's start, plus 1024 bytes
        // a record, plus the attribute's place in the record: with the MFT at cluster 4, record 3
        // begins at 16384 + 3072 = 19456. It holds for the image because reading a record changes
        // the last two bytes of its sectors but moves nothing.
        OpenedNtfs opened(image);
        opened.processor.LoadMftLayout();
        FileRecord record(opened.processor);
        record.Read(n);
        uint8_t* a = record.FindAttr(type, 0, nullptr, 0);
        EXPECT_NE(a, nullptr);
        return uint64_t{opened.processor.mftLcn} * 4096 + uint64_t{n} * 1024 +
               static_cast<uint64_t>(a - record.Header());
    }
    TestSupport::Sandbox box;
    std::string image;
};

TEST_F(NtfsVolumeTest, BootSectorSizeBytes) {
    struct Case {
        uint8_t clusterSectors;
        uint8_t recordByte;
        uint32_t recordSectors;  // 0: refused
    };
    // The record size byte is signed. A positive value counts clusters: 0x01 with 8-sector
    // clusters is 8 sectors. A negative one is a power of two in bytes: 0xF6 is -10, so 1024 bytes
    // or 2 sectors. The accepted sizes here are powers of two from 1 to 128 sectors: 0xF8 (256
    // bytes), 0xEF (256 sectors), 3 clusters of 1 sector, 0x41 clusters of 2 (130 sectors) and 0
    // are refused.
    const Case cases[] = {
        {8, 0xF6, 2}, {1, 0xF6, 2}, {8, 0x01, 8}, {8, 0xF7, 1},   {8, 0xF0, 128}, {8, 0x00, 0},
        {8, 0xF8, 0}, {1, 0x03, 0}, {8, 0xEF, 0}, {2, 0x40, 128}, {2, 0x41, 0},
    };
    for (const Case& c : cases) {
        TestSupport::ShellChecked("cp " + Quote(image) + " " + Quote(image + ".b"));
        Testing::WriteBytes(image + ".b", 0x0D, &c.clusterSectors, 1);
        Testing::WriteBytes(image + ".b", 0x40, &c.recordByte, 1);
        // A pointer, because the volume is made inside the lambda and has to outlive it. When the
        // constructor throws it stays null, and deleting null does nothing.
        OpenedNtfs* opened = nullptr;
        const Common::Error error = Raised([&] { opened = new OpenedNtfs(image + ".b"); });
        if (c.recordSectors == 0) {
            EXPECT_EQ(error.GetCode(), 0x70005u) << int(c.recordByte);
        } else {
            ASSERT_FALSE(error) << int(c.recordByte) << Testing::TextOf(error);
            EXPECT_EQ(opened->processor.recordSectors, c.recordSectors) << int(c.recordByte);
        }
        delete opened;
    }
}

TEST_F(NtfsVolumeTest, BootSectorRefusals) {
    struct Case {
        uint32_t offset;
        std::vector<uint8_t> bytes;
        uint32_t code;
    };
    // Numbers in the boot sector are little-endian, so {0x00, 0x04} is a sector size of 1024. The
    // byte at 0x2C belongs to the upper half of the sector count: 0x10 makes it at least 2^36
    // sectors, and with 8 to a cluster that is 2^33 clusters. That case alone has a code of its
    // own.
    const Case cases[] = {
        {0x03, {'N', 'T', 'F', 'X'}, 0x70005},
        {0x0B, {0x00, 0x04}, 0x70005},
        {0x0D, {3}, 0x70005},
        {0x1FE, {0x55, 0xAB}, 0x70005},
        {0x34, {1}, 0x70005},                       // $MFT LCN past 32 bits
        {0x30, {0, 0, 0, 0, 0, 0, 0, 0}, 0x70005},  // $MFT at LCN 0
        {0x44, {0}, 0x70005},                       // index block size byte
        {0x2C, {0x10}, 0x70010},                    // more than 2^32 clusters
    };
    for (const Case& c : cases) {
        TestSupport::ShellChecked("cp " + Quote(image) + " " + Quote(image + ".b"));
        Testing::WriteBytes(image + ".b", c.offset, c.bytes.data(), c.bytes.size());
        const Common::Error error = Raised([&] { OpenedNtfs opened(image + ".b"); });
        EXPECT_EQ(error.GetCode(), c.code) << c.offset;
    }
    // A volume larger than its partition once rounded to clusters.
    OpenedNtfs whole(image);
    // The limit is tested from both sides: a partition of exactly the whole clusters' sectors is
    // accepted, one sector less is refused.
    const uint64_t used = whole.processor.blockCount * 8;
    EXPECT_FALSE(Raised([&] { OpenedNtfs fits(image, 0, used); }));
    EXPECT_EQ(Raised([&] { OpenedNtfs small(image, 0, used - 1); }).GetCode(), 0x70006u);
}

TEST_F(NtfsVolumeTest, ParametersReportTheBackupBootSector) {
    OpenedNtfs opened(image);
    NTFSProcessor& p = opened.processor;
    // The analysis has to succeed first, since the record count, log size and needed clusters
    // compared below are its results. An empty text means no failure.
    ASSERT_EQ(AnalysisFailure(p, 0), "");
    PartitionParameters out;
    p.GetParameters(out);
    // mkntfs leaves the last sector for the backup boot sector.
    EXPECT_EQ(out.fsSize, p.blockCount * 8 + 1);
    EXPECT_EQ(out.InodeSize, 1024u);
    EXPECT_EQ(out.InodeCount, p.recordCount);
    EXPECT_EQ(out.JournalSize, p.logClusters);
    // Index i stands for clusters of 8 << i sectors, so 4 is the last that applies: 8 << 4 is 128.
    EXPECT_EQ(out.clustersNeeded[4], p.reqClusters[4]);
    EXPECT_EQ(out.clustersNeeded[5], 0u);  // 8 << 5 sectors is past 128
    // Set by hand to get the other layout: a backup boot sector inside the volume needs no sector
    // behind the last cluster, so the size loses the extra one.
    p.midBackupBoot = true;
    p.GetParameters(out);
    EXPECT_EQ(out.fsSize, p.blockCount * 8);
    // The way back: a processor that never saw the volume takes its state from the record alone.
    // 1024-byte records have to come out as 2 sectors of 512.
    NTFSProcessor back;
    out.sectorCount = out.fsSize;
    back.SetParameters(out);
    EXPECT_EQ(back.recordSectors, 2u);
    EXPECT_EQ(back.recordCount, p.recordCount);
    EXPECT_TRUE(back.midBackupBoot);
    // The same record with another sector size is refused, with the code that stands for an
    // internal error.
    out.sectorSize = 4096;
    EXPECT_EQ(Raised([&] { back.SetParameters(out); }).GetCode(), 0x70001u);
}

// The label as 32 UTF-16 units.
FsOptions LabelOptions(const std::u16string& label) {
    FsOptions options;
    options.SetVolumeLabel = true;
    // At most 32 units, 64 bytes, are copied, so a longer label is cut and can't run past the
    // field. A label of exactly 32 units fills it and leaves no terminating zero.
    std::memcpy(options.VolumeLabel, label.data(), 2 * std::min<size_t>(32, label.size()));
    return options;
}

TEST_F(NtfsVolumeTest, ChangeVolumeLabelIsWhatNtfslabelReads) {
    CORVALEN_REQUIRE_TOOL("ntfslabel");
    Testing::ImageDisk disk(image);
    PartitionParameters record = disk.Record();
    record.candidateTypes = 1 << 7;
    // The labels cover characters outside ASCII, an empty label, and one that fills the field to
    // its last unit. Each is written over the one before, so the stored label also has to shrink
    // and grow.
    for (const std::u16string& label :
         {std::u16string(u"Daten \u00e4\u00df"), std::u16string(), std::u16string(32, u'L')}) {
        uint8_t damaged = 0;
        const Common::Error error = ChangeVolumeLabel(record, LabelOptions(label), &damaged);
        ASSERT_FALSE(error) << Testing::TextOf(error);
        std::string read;
        TestSupport::Shell("ntfslabel " + Quote(image) + " 2>/dev/null", &read);
        std::string expected;
        for (const char16_t c : label) {
            // Turns the label into the UTF-8 that ntfslabel prints. Two bytes are enough up to
            // U+07FF: U+00E4 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x24 = 0xA4. A label with characters
            // above that would need a third branch.
            if (c < 0x80) {
                expected.push_back(static_cast<char>(c));
            } else {
                expected.push_back(static_cast<char>(0xC0 | c >> 6));
                expected.push_back(static_cast<char>(0x80 | (c & 0x3F)));
            }
        }
        EXPECT_EQ(read, expected + "\n");
        EXPECT_EQ(TestSupport::Shell("ntfsfix -n " + Quote(image) + " >/dev/null 2>&1"), 0);
    }
    const std::string mount = box.File("mnt");
    box.MakeDir("mnt");
    // A real mount as the last judge of the volume, read-only so that it leaves the image as it
    // is.
    ASSERT_EQ(TestSupport::Shell("ntfs-3g -o ro " + Quote(image) + " " + Quote(mount)), 0);
    TestSupport::Shell("umount " + Quote(mount));
}

TEST_F(NtfsVolumeTest, LabelTheRecordCannotTakeFailsUnchanged) {
    // Fill $Volume's record up to its last 8 bytes with an attribute of its own.
    {
        OpenedNtfs opened(image);
        opened.processor.LoadMftLayout();
        FileRecord record(opened.processor);
        record.Read(3);
        // Walks to the end marker, the place where a new last attribute goes. Attributes stand in
        // rising order of type, and 0x100 is above the types $Volume uses, so the record stays
        // well-formed.
        uint8_t* end = record.Atributes();
        while (attribute::Type(end) != 0xFFFFFFFF) {
            end = FileRecord::NextAttr(end);
        }
        const uint32_t inUse = ntfs::Get<uint32_t>(record.Header(), 24);
        // Offset 24 of the record holds its bytes in use. With 400 in use the new attribute takes
        // 616, which brings the record to 1016 of 1024 bytes.
        uint8_t* pad = record.InsertAttr(end, 1024 - inUse - 8);
        ntfs::Put<uint32_t>(pad, 0, 0x100);
        // A resident attribute: a header of 24 bytes, and the value fills the rest.
        ntfs::Put<uint32_t>(pad, 16, attribute::Length(pad) - 24);
        ntfs::Put<uint16_t>(pad, 20, 24);
        record.Save();
    }
    // Shows that the filled record is still a sound volume, so that the failure below comes from
    // lack of room and not from damage.
    ASSERT_EQ(TestSupport::Shell("ntfsfix -n " + Quote(image) + " >/dev/null 2>&1"), 0);
    const std::string before = Testing::Sha256Of(image);
    Testing::ImageDisk disk(image);
    PartitionParameters record = disk.Record();
    record.candidateTypes = 1 << 7;
    uint8_t damaged = 0;
    // The text has 34 units and is cut to 32, so 64 bytes would replace the 10 of "plain". That is
    // 54 more, and only 8 are free.
    const Common::Error error =
        ChangeVolumeLabel(record, LabelOptions(u"a label longer than the one before"), &damaged);
    EXPECT_EQ(error.GetCode(), 0x70009u);
    // The failure has to come before the first write: the caller's damage flag stays 0 and the
    // image's hash is the one from before.
    EXPECT_EQ(damaged, 0);
    EXPECT_EQ(Testing::Sha256Of(image), before);
}

TEST_F(NtfsVolumeTest, UpdateBootSectorWritesGeometryToBothCopies) {
    CORVALEN_REQUIRE_TOOL("sgdisk");
    // The volume in a partition at sector 2048 of a disk image.
    const std::string disk = box.File("disk.img");
    TestSupport::ShellChecked("truncate -s 40M " + Quote(disk) + " && sgdisk -n 1:2048:+16M " +
                              Quote(disk) + " && dd if=" + Quote(image) + " of=" + Quote(disk) +
                              " bs=512 seek=2048 conv=notrunc status=none");
    Testing::ImageDisk opened(disk);
    PartitionParameters record = opened.Record();
    // The partition is described by hand: 16 MiB from sector 2048 are 32768 sectors, so its last
    // one, where the backup copy goes, is 2048 + 32767.
    record.start = 2048;
    record.sectorCount = 32768;
    record.candidateTypes = 1 << 7;
    ASSERT_FALSE(CheckFileSystem(record));
    FsOptions options;
    options.FS = 7;
    options.ExtPartitionStart = 0;
    const Common::Error error = UpdatePartitionBootSector(record, options);
    ASSERT_FALSE(error) << Testing::TextOf(error);
    const auto sector0 = Testing::ReadBytes(disk, 2048 * 512, 512);
    const auto backup = Testing::ReadBytes(disk, (2048 + 32767) * 512ull, 512);
    EXPECT_EQ(sector0, backup);
    // Offset 0x1C holds the number of sectors before the partition. The volume was made in an
    // image of its own, so the value 2048 must come from the update.
    EXPECT_EQ(ntfs::Get<uint32_t>(sector0.data(), 0x1C), 2048u);
    NTFSProcessor placed;
    // A second processor with the same placement computes the expected geometry. It is also
    // checked to be non-zero, or two zeros would count as agreement.
    placed.SetPlacement(opened.disk.get(), 512, 2048, 32768, nullptr, nullptr, nullptr);
    EXPECT_EQ(ntfs::Get<uint32_t>(sector0.data(), 0x18), placed.GeometryWord());
    EXPECT_NE(placed.GeometryWord(), 0u);
    const std::string part = box.File("part.img");
    // The partition is cut out into a file of its own, since ntfsfix expects a volume at the start
    // of what it is given.
    TestSupport::ShellChecked("dd if=" + Quote(disk) + " of=" + Quote(part) +
                              " bs=512 skip=2048 count=32768 status=none");
    std::string fix;
    TestSupport::Shell("ntfsfix -n " + Quote(part) + " 2>&1", &fix);
    EXPECT_NE(fix.find("Checking the alternate boot sector... OK"), std::string::npos) << fix;
}

TEST_F(NtfsVolumeTest, UncleanVolumeIsRefusedBeforeAnyWrite) {
    OpenedNtfs clean(image);
    ASSERT_EQ(AnalysisFailure(clean.processor, 0), "");
    const uint64_t info = AttributeOffset(3, 0x70);
    const auto header = Testing::ReadBytes(image, info, 24);
    // The value's offset is at byte 20 of the resident header, and the flags are 10 bytes into the
    // value, after 8 reserved bytes and the two version bytes.
    const uint64_t flagsAt = info + ntfs::Get<uint16_t>(header.data(), 20) + 10;
    // The last two bytes of each sector of a record hold its update sequence number. A write there
    // would break the record instead of setting the flag.
    ASSERT_NE(flagsAt % 512, 510u);
    const std::string original = box.File("original.img");
    TestSupport::ShellChecked("cp " + Quote(image) + " " + Quote(original));

    // The dirty flag of $VOLUME_INFORMATION.
    const uint8_t dirty = 0x01;
    Testing::WriteBytes(image, flagsAt, &dirty, 1);
    std::string before = Testing::Sha256Of(image);
    {
        OpenedNtfs opened(image);
        // Both calls must refuse, and the hash taken just before them shows that neither wrote to
        // the image.
        EXPECT_EQ(Raised([&] { opened.processor.ReadControlStructures(0, nullptr); }).GetCode(),
                  0x7001Eu);
        EXPECT_EQ(Raised([&] { opened.processor.ReadControlStructures(1, nullptr); }).GetCode(),
                  0x7001Eu);
    }
    EXPECT_EQ(Testing::Sha256Of(image), before);

    // A restart page with a client in use and without the clean flag.
    TestSupport::ShellChecked("cp " + Quote(original) + " " + Quote(image));
    OpenedNtfs layout(image);
    layout.processor.LoadMftLayout();
    const auto runs = Testing::DumpedRuns(image, "-i 2", 0x80);
    ASSERT_FALSE(runs.empty());
    struct Case {
        uint16_t inUse;
        uint16_t flags;
        bool clean;
    };
    // The log counts as clean when its clean flag (2) is set or when no client is in use (0xFFFF).
    // Only a client in use without the flag means that work may be pending.
    for (const Case c : {Case{0, 0, false}, Case{0, 2, true}, Case{0xFFFF, 0, true}}) {
        std::vector<uint8_t> page(4096, 0xFF);
        std::memcpy(page.data(), "RSTR", 4);
        ntfs::Put<uint16_t>(page.data(), 4, 0x1E);
        // Nine entries: the sequence number itself and one saved word for each of the page's 8
        // sectors. They take 18 bytes from 0x1E and end at 0x30, exactly where the restart area
        // begins.
        ntfs::Put<uint16_t>(page.data(), 6, 9);
        ntfs::Put<uint64_t>(page.data(), 8, 0);
        ntfs::Put<uint32_t>(page.data(), 16, 4096);
        ntfs::Put<uint32_t>(page.data(), 20, 4096);
        ntfs::Put<uint16_t>(page.data(), 24, 0x30);
        ntfs::Put<uint16_t>(page.data(), 26, 1);
        ntfs::Put<uint16_t>(page.data(), 28, 1);
        std::memset(page.data() + 0x30, 0, 0x40);
        ntfs::Put<uint64_t>(page.data(), 0x30, 0x1234);
        ntfs::Put<uint16_t>(page.data(), 0x38, 1);
        ntfs::Put<uint16_t>(page.data(), 0x3A, 0xFFFF);
        ntfs::Put<uint16_t>(page.data(), 0x3C, c.inUse);
        ntfs::Put<uint16_t>(page.data(), 0x3E, c.flags);
        ntfs::Put<uint16_t>(page.data(), 0x1E, 1);
        // Has to be the last change to the page: it moves the final two bytes of each sector into
        // the array and puts the new sequence number in their place.
        ntfs::ProtectUpdateSequence(page.data());
        Testing::WriteBytes(image, static_cast<uint64_t>(runs[0].lcn) * 4096, page.data(),
                            page.size());
        before = Testing::Sha256Of(image);
        OpenedNtfs opened(image);
        const Common::Error error =
            Raised([&] { opened.processor.ReadControlStructures(0, nullptr); });
        EXPECT_EQ(error.GetCode(), c.clean ? 0u : 0x7001Eu) << c.inUse << " " << c.flags;
        // The accepted pages count too: reading the control structures leaves the image alone
        // whether the volume passes or not.
        EXPECT_EQ(Testing::Sha256Of(image), before);
    }
}

TEST_F(NtfsVolumeTest, KnownParametersSkipTheScan) {
    OpenedNtfs first(image);
    ASSERT_EQ(AnalysisFailure(first.processor, 0), "");
    PartitionParameters known;
    first.processor.GetParameters(known);
    OpenedNtfs second(image);
    // Given the earlier results, the second volume must reach the same figures without walking the
    // files; its cluster bitmap has to match as well, although the record's figures hold no such
    // map.
    second.processor.ReadControlStructures(0, &known);
    EXPECT_TRUE(second.processor.knownParameters);
    EXPECT_EQ(second.processor.fileCount, first.processor.fileCount);
    EXPECT_EQ(second.processor.freeRecordCount, first.processor.freeRecordCount);
    EXPECT_EQ(second.processor.clusterBitmap.CountSet(0, Bitmap::kNone),
              first.processor.clusterBitmap.CountSet(0, Bitmap::kNone));
    for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(second.processor.reqClusters[i], first.processor.reqClusters[i]) << i;
    }
    // A previous analysis that dropped lost clusters is not trusted: the scan runs again.
    known.fsFlags |= 0x08;
    // A file count that is plainly wrong serves as a marker: had the record been taken over, 12345
    // would come out instead of the first scan's count.
    known.fileCount = 12345;
    OpenedNtfs third(image);
    third.processor.ReadControlStructures(0, &known);
    EXPECT_EQ(third.processor.fileCount, first.processor.fileCount);
}

TEST(NtfsCompressionTest, CompressionUnitsTheCopyHandles) {
    struct Case {
        uint32_t blockSize;
        uint16_t flags;
        uint8_t unit;
        uint64_t lowestVcn;
        uint32_t expected;
    };
    // The answer is the number of clusters copied as one piece: 1 for data that isn't compressed,
    // which includes the sparse flag 0x8000; 2^4 = 16 for the one compression handled; 0 for
    // anything else, such as another method, a unit of 2^3 or 2^8, or clusters of 32 sectors.
    const Case cases[] = {
        {8, 0x0000, 0, 0, 1}, {8, 0x0001, 4, 0, 16}, {1, 0x0001, 4, 0, 16}, {32, 0x0001, 4, 0, 0},
        {1, 0x0001, 3, 0, 0}, {8, 0x0002, 4, 0, 0},  {8, 0x0001, 8, 0, 0},  {8, 0x8000, 0, 0, 1},
    };
    for (const Case& c : cases) {
        NTFSProcessor p;
        p.blockSize = c.blockSize;
        // A bare attribute header is enough, as no volume is read: byte 8 marks it non-resident,
        // the flags are at 12 and the unit's exponent is at 34.
        std::vector<uint8_t> a(72, 0);
        a[8] = 1;
        ntfs::Put<uint16_t>(a.data(), 12, c.flags);
        a[34] = c.unit;
        EXPECT_EQ(p.GetCompressionUnit(a.data()), c.expected) << c.blockSize << " " << c.flags;
    }
    NTFSProcessor p;
    std::vector<uint8_t> a(72, 0);
    a[8] = 1;
    // An attribute piece that begins at cluster 4 of the file instead of 0 is a misuse and raises
    // an error. The unit is asked of the first piece only.
    ntfs::Put<uint64_t>(a.data(), 16, 4);
    EXPECT_EQ(Raised([&] { (void)p.GetCompressionUnit(a.data()); }).GetCode(), 0x70001u);
}

TEST(NtfsNamesTest, NameEqualsFoldsAsciiLettersOnly) {
    struct Case {
        std::u16string a;
        std::u16string b;
        bool equal;
    };
    // "[" and "{" lie 0x20 apart just like a letter and its capital, so folding by that bit alone
    // would wrongly make them equal.
    const Case cases[] = {{u"$bad", u"$BAD", true},      {u"z", u"Z", true},
                          {u"\u00e9", u"\u00c9", false}, {u"ab", u"abc", false},
                          {u"[", u"{", false},           {u"", u"", true}};
    for (const Case& c : cases) {
        EXPECT_EQ(NTFSProcessor::NameEquals(c.a.data(), static_cast<uint32_t>(c.a.size()),
                                            c.b.data(), static_cast<uint32_t>(c.b.size())),
                  c.equal);
    }
    uint8_t label[64] = {};
    EXPECT_EQ(NTFSProcessor::LabelLength(label), 0u);
    // The length is in bytes and runs to the last unit that isn't zero: byte 6 is in the fourth
    // unit, which gives 8, the three zero units before it included.
    label[6] = 'x';
    EXPECT_EQ(NTFSProcessor::LabelLength(label), 8u);
}

TEST(NtfsFixupsTest, ProtectAndApply) {
    std::vector<uint8_t> block(1024, 0);
    ntfs::Put<uint16_t>(block.data(), 4, 42);
    // Three entries for 1024 bytes: the sequence number and one word for each of the two sectors.
    // The number starts at 0xFFFF to show that its successor is 1, as 0 is skipped.
    ntfs::Put<uint16_t>(block.data(), 6, 3);
    ntfs::Put<uint16_t>(block.data(), 42, 0xFFFF);
    block[510] = 0x12;
    block[1023] = 0x34;
    ntfs::ProtectUpdateSequence(block.data());
    EXPECT_EQ(ntfs::Get<uint16_t>(block.data(), 42), 1u);
    EXPECT_EQ(ntfs::Get<uint16_t>(block.data(), 510), 1u);
    EXPECT_EQ(ntfs::Get<uint16_t>(block.data(), 1022), 1u);
    std::vector<uint8_t> copy = block;
    // Both refusals have to leave the copy untouched, since the third call still finds the
    // sequence numbers in place and restores the bytes.
    EXPECT_FALSE(ntfs::TryUnprotectUpdateSequence(copy.data(), 512, 42));   // count is not 2
    EXPECT_FALSE(ntfs::TryUnprotectUpdateSequence(copy.data(), 1024, 48));  // array before 48
    ASSERT_TRUE(ntfs::TryUnprotectUpdateSequence(copy.data(), 1024, 42));
    EXPECT_EQ(copy[510], 0x12);
    EXPECT_EQ(copy[1023], 0x34);
    // One wrong byte at the end of the second sector, as a write that was cut short would leave
    // it, has to be noticed.
    block[1022] = 9;
    EXPECT_FALSE(ntfs::TryUnprotectUpdateSequence(block.data(), 1024, 42));
}

TEST_F(NtfsVolumeTest, FileRecordRules) {
    OpenedNtfs opened(image);
    NTFSProcessor& p = opened.processor;
    p.LoadMftLayout();
    FileRecord record(p);
    // A record that was neither created nor read has no bytes to hand out.
    EXPECT_EQ(Raised([&] { (void)record.Header(); }).GetCode(), 0x70001u);
    uint8_t* slot = record.Create(0);
    // A new record takes its number as its sequence, 5 for record 5, except that record 0 gets 1.
    EXPECT_EQ(record.Sequence(), 1u);
    // The update sequence array starts at 42 and has three words, so it ends at 48, already a
    // multiple of 8.
    EXPECT_EQ(slot - record.Header(), 48);
    record.Create(5);
    EXPECT_EQ(record.Sequence(), 5u);
    // Resizing: 72 to 70 or 72 stays, 73 grows to 80; no room raises FullCopyingRequired.
    uint8_t* a = record.InsertAttr(record.Atributes(), 72);
    ntfs::Put<uint32_t>(a, 0, 0x10);
    ntfs::Put<uint16_t>(a, 20, 24);
    EXPECT_EQ(attribute::Length(record.ResizeAttr(a, 70, false)), 72u);
    EXPECT_EQ(attribute::Length(record.ResizeAttr(a, 72, false)), 72u);
    EXPECT_EQ(attribute::Length(record.ResizeAttr(a, 73, false)), 80u);
    // Kept to show that a resize without room changes nothing. The exception is caught by its own
    // type below, as it is a signal to choose another way of working.
    const std::vector<uint8_t> image(record.Header(), record.Header() + 1024);
    bool full = false;
    try {
        (void)record.ResizeAttr(a, 2000, false);
    } catch (const NTFSProcessor::FullCopyingRequired&) {
        full = true;
    }
    EXPECT_TRUE(full);
    EXPECT_EQ(std::vector<uint8_t>(record.Header(), record.Header() + 1024), image);
    std::vector<uint8_t> saved(1024);
    record.Save(saved.data());
    // Saving gives the record up: its bytes are now in protected form, and a second save must be
    // refused.
    EXPECT_EQ(Raised([&] { record.Save(saved.data()); }).GetCode(), 0x70001u);
    record.Read(5, saved.data());
    EXPECT_EQ(record.Number(), 5u);
    // A reference holds the record number's low and high parts and the sequence. A wrong high part
    // or a wrong sequence each makes it point at something else.
    record.CheckReference({5, 0, 5});
    EXPECT_EQ(Raised([&] { record.CheckReference({5, 1, 5}); }).GetCode(), 0x7001Au);
    EXPECT_EQ(Raised([&] { record.CheckReference({5, 0, 6}); }).GetCode(), 0x7001Au);

    // Bytes in use ending 8 bytes after the end marker read; 9 or more are corrupt.
    struct Case {
        int32_t extra;
        uint32_t code;
    };
    for (const Case c : {Case{0, 0}, Case{1, 0x70019}}) {
        std::vector<uint8_t> bytes = saved;
        // The bytes are unprotected, changed and protected again, so that the read fails on the
        // length rule and not on a broken update sequence.
        ASSERT_TRUE(ntfs::TryUnprotectUpdateSequence(bytes.data(), 1024, 42));
        ntfs::Put<uint32_t>(bytes.data(), 24, ntfs::Get<uint32_t>(bytes.data(), 24) + c.extra);
        ntfs::ProtectUpdateSequence(bytes.data());
        FileRecord r(p);
        EXPECT_EQ(Raised([&] { r.Read(5, bytes.data()); }).GetCode(), c.code) << c.extra;
    }
    // A lower type after a higher one is corrupt; two of a type in a row read.
    for (const Case c : {Case{0x10, 0}, Case{0x08, 0x70019}}) {
        FileRecord r(p);
        r.Create(7);
        uint8_t* first = r.InsertAttr(r.Atributes(), 24);
        ntfs::Put<uint32_t>(first, 0, 0x10);
        ntfs::Put<uint16_t>(first, 20, 24);
        uint8_t* second = r.InsertAttr(FileRecord::NextAttr(first), 24);
        ntfs::Put<uint32_t>(second, 0, static_cast<uint32_t>(c.extra));
        ntfs::Put<uint16_t>(second, 20, 24);
        std::vector<uint8_t> bytes(1024);
        r.Save(bytes.data());
        EXPECT_EQ(Raised([&] { r.Read(7, bytes.data()); }).GetCode(), c.code) << c.extra;
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace resizer
