// Damaged sources as a table: each case changes a few bytes of a filled volume at a place the
// volume's own structures (and ntfsinfo) give, and the analysis answers with the code of the
// structure that broke, or succeeds where the damage is harmless. No job writes: the image is
// unchanged after each.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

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

using Testing::OpenedNtfs;
using Testing::Quote;

// Callers name T explicitly because sizeof T decides how many bytes change: PatchValue<uint16_t>
// with 0x4242 touches two bytes, where a plain int literal would touch four.
template <typename T>
void PatchValue(const std::string& image, uint64_t offset, T value) {
    Testing::WriteBytes(image, offset, &value, sizeof value);
}

// Where things lie in the undamaged source.
struct Map {
    explicit Map(const std::string& image) : opened(image) {
        NTFSProcessor& p = opened.processor;
        p.LoadMftLayout();
        p.LoadMftBitmap();
    }
    NTFSProcessor& p() { return opened.processor; }
    // Byte offset of MFT record n in the image, found through the MFT's own runs because the table
    // may be fragmented. With two-sector records and 4096-byte clusters, record 37 starts at byte
    // 37888 of the table: cluster 9, remainder 1024, so the result is lcn * 4096 + 1024.
    uint64_t Record(uint32_t n) {
        uint32_t lcn = 0;
        uint32_t rest = 0;
        const uint64_t byte = uint64_t{n} * p().recordSectors * 512;
        const uint64_t cluster = uint64_t{p().blockSize} * 512;
        p().mftRunlist.Lookup(static_cast<uint32_t>(byte / cluster), lcn, rest);
        return uint64_t{lcn} * cluster + byte % cluster;
    }
    uint32_t Number(const std::string& path) {
        std::string number;
        TestSupport::Shell("ntfsinfo -F " + Quote(path) + " " + Quote(image()) +
                               " 2>/dev/null | sed -n 's/^Dumping Inode \\([0-9]*\\).*/\\1/p'",
                           &number);
        // A path ntfsinfo can't find leaves the string empty, and stoul then throws, which fails
        // the test instead of handing out a wrong record number.
        return static_cast<uint32_t>(std::stoul(number));
    }
    // The byte offset of the attribute in the image, and a copy of it.
    uint64_t Attribute(uint32_t n, uint32_t type, const char16_t* name = nullptr,
                       uint32_t nameLength = 0, std::vector<uint8_t>* copy = nullptr) {
        FileRecord record(p());
        record.Read(n);
        uint8_t* a = record.FindAttr(type, 0, name, nameLength);
        EXPECT_NE(a, nullptr) << n << " " << type;
        // The copy outlives the local FileRecord, so callers can decode the attribute after this
        // method returns.
        if (copy != nullptr) {
            copy->assign(a, a + attribute::Length(a));
        }
        // The distance from the record's header is the same in memory and on disk, so it can be
        // added to the record's place in the image.
        return Record(n) + static_cast<uint64_t>(a - record.Header());
    }
    // The first cluster of a non-resident attribute.
    uint32_t FirstLcn(uint32_t n, uint32_t type, const char16_t* name = nullptr,
                      uint32_t nameLength = 0) {
        std::vector<uint8_t> a;
        Attribute(n, type, name, nameLength, &a);
        RunlistReader runs(p().blockCount, a.data());
        uint32_t lcn = 0;
        uint32_t length = 0;
        EXPECT_TRUE(runs.Next(lcn, length));
        return lcn;
    }
    const std::string& image() { return image_; }
    OpenedNtfs opened;
    std::string image_;
};

// The source volume is built once for the suite and must stay as made; damage goes into a copy.
class NtfsDamageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        box = new TestSupport::Sandbox();
        source = box->File("source.img");
        // 40ull << 20 is 41943040 bytes, or 10240 clusters of 4096. The cases below multiply
        // cluster numbers by a literal 4096, so the two must change together.
        Testing::MakeNtfsSource(source, 40ull << 20, 4096, 600);
    }
    static void TearDownTestSuite() {
        delete box;
        box = nullptr;
    }
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("ntfs-3g");
        RegisterNTFSProcessor();
    }
    static TestSupport::Sandbox* box;
    static std::string source;
};
TestSupport::Sandbox* NtfsDamageTest::box = nullptr;
std::string NtfsDamageTest::source;

struct Damage {
    const char* what;
    // Patches the copy, given the map of the source.
    std::function<void(Map&, const std::string&)> patch;
    // Zero means that the check has to succeed.
    uint32_t code;
    // Expected value of fsFlags & 0x08, compared when the check succeeds.
    uint32_t flags = 0;
};

// A byte the update sequence does not cover (not a sector's last word).
uint64_t Covered(uint64_t offset) {
    // On disk the last two bytes of each protected sector hold the update sequence number, so a
    // patch there would break that check and not the field the case is about. Offset 1021 gives
    // 509 and passes; 1022 gives 510 and fails.
    EXPECT_LT(offset % 512, 510u) << offset;
    return offset;
}

TEST_F(NtfsDamageTest, EachDamageGetsItsCode) {
    Map map(source);
    // Number() builds its command from image_, which the constructor does not set, so this has to
    // come before the first lookup by path.
    map.image_ = source;
    NTFSProcessor& p = map.p();
    // A free record that still has its "FILE" magic.
    uint32_t free = 0;
    // Zero can stand for "not found" because the search starts at 16.
    for (uint32_t n = 16; n < p.recordCount && free == 0; ++n) {
        if (!p.recordBitmap.Test(n) && Testing::ReadBytes(source, map.Record(n), 4) ==
                                           std::vector<uint8_t>{'F', 'I', 'L', 'E'}) {
            free = n;
        }
    }
    ASSERT_NE(free, 0u);
    const uint32_t used = map.Number("/small/s1.txt");
    const uint32_t pagefile = map.Number("/PAGEFILE.SYS");
    const uint32_t hiberfil = map.Number("/HIBERFIL.SYS");
    const uint32_t many = map.Number("/many");
    const uint32_t linked = map.Number("/linked.txt");
    // The 16-bit field at byte 20 of a FILE record header is the offset of its first attribute.
    const uint32_t firstAttribute =
        ntfs::Get<uint16_t>(Testing::ReadBytes(source, map.Record(used), 24).data(), 20);
    const uint32_t bitmapLcn = map.FirstLcn(6, 0x80);
    const uint32_t mftBitmapLcn = map.FirstLcn(0, 0xB0);
    // The cases that damage the list patch its cluster directly, so the file needs enough links to
    // push its attribute list out of the record.
    const uint32_t listLcn = map.FirstLcn(linked, 0x20);
    const uint32_t indexLcn = map.FirstLcn(many, 0xA0, u"$I30", 4);
    const uint32_t pageLcn = map.FirstLcn(pagefile, 0x80);
    // A free cluster away from the volume's middle.
    uint32_t freeCluster = 0;
    {
        // One bit per cluster: some 10240 clusters take about 1280 bytes, which fit in the
        // bitmap's first cluster, so reading on from there is enough.
        const auto bits = Testing::ReadBytes(source, uint64_t{bitmapLcn} * 4096, p.blockCount / 8);
        for (uint32_t c = static_cast<uint32_t>(p.blockCount) - 100; c > 0 && freeCluster == 0;
             --c) {
            // Cluster 10, for example, is bit 2 of byte 1. Starting 100 clusters below the end
            // also keeps c / 8 inside the bytes read when blockCount / 8 rounds down.
            if ((bits[c / 8] >> (c % 8) & 1) == 0 && c != p.blockCount / 2) {
                freeCluster = c;
            }
        }
    }
    ASSERT_NE(freeCluster, 0u);

    const Damage cases[] = {
        {"magic of a free record",
         [&](Map& m, const std::string& img) {
             // The MFT bitmap does not mark this record, so the same four bytes that fail a used
             // record below are harmless here.
             Testing::WriteBytes(img, m.Record(free), "BAAD", 4);
         },
         0},
        {"magic of a used record",
         [&](Map& m, const std::string& img) {
             Testing::WriteBytes(img, m.Record(used), "BAAD", 4);
         },
         0x70019},
        {"update sequence of a free record",
         [&](Map& m, const std::string& img) {
             PatchValue<uint16_t>(img, m.Record(free) + 510, 0x4242);
         },
         0},
        {"update sequence of a used record",
         [&](Map& m, const std::string& img) {
             // 1022 is the last word of the record's second sector, so the case shows that the
             // check goes past the first one. It relies on the record's sequence number not being
             // 0x4242.
             PatchValue<uint16_t>(img, m.Record(used) + 1022, 0x4242);
         },
         0x70019},
        {"attribute length",
         [&](Map& m, const std::string& img) {
             // The length field lies 4 bytes into the attribute; 0x1000 reaches far past the end
             // of a 1024-byte record.
             PatchValue<uint32_t>(img, Covered(m.Record(used) + firstAttribute + 4), 0x1000);
         },
         0x70019},
        {"attribute order",
         [&](Map& m, const std::string& img) {
             // Attributes stand in ascending order of type, so a first attribute of type 0x90 is
             // followed by lower ones such as $DATA, 0x80.
             PatchValue<uint32_t>(img, Covered(m.Record(used) + firstAttribute), 0x90);
         },
         0x70019},
        {"a run past the volume",
         [&](Map& m, const std::string& img) {
             std::vector<uint8_t> a;
             const uint64_t at = m.Attribute(pagefile, 0x80, nullptr, 0, &a);
             const uint32_t pairs = ntfs::Get<uint16_t>(a.data(), 32);
             const uint32_t lengthSize = a[pairs] & 0x0F;
             const uint32_t offsetSize = a[pairs] >> 4;
             // Hits the top byte of the first run's signed, little-endian cluster offset. A header
             // of 0x21 means one length byte and two offset bytes, so the target is pairs + 3, and
             // the offset becomes at least 0x7F00 = 32512, beyond the 10240 clusters. 0x7F leaves
             // the sign bit clear.
             PatchValue<uint8_t>(img, Covered(at + pairs + lengthSize + offsetSize), 0x7F);
         },
         0x7001C},
        {"two files sharing a cluster",
         [&](Map& m, const std::string& img) {
             std::vector<uint8_t> a;
             const uint64_t at = m.Attribute(hiberfil, 0x80, nullptr, 0, &a);
             const uint32_t pairs = ntfs::Get<uint16_t>(a.data(), 32);
             RunlistWriter writer(attribute::Length(a.data()) - pairs);
             // A single run as long as the file's whole VCN range keeps the attribute consistent
             // in itself; the overlap with the page file's clusters is what is left to find.
             writer.Add(pageLcn + 1, static_cast<uint32_t>(attribute::HighestVcn(a.data()) + 1));
             // The zeros after the encoded run end the runlist and overwrite what remains of the
             // old one, up to the end of the attribute and no further.
             std::vector<uint8_t> bytes(attribute::Length(a.data()) - pairs, 0);
             std::memcpy(bytes.data(), writer.Data(), writer.Size());
             Testing::WriteBytes(img, Covered(at + pairs), bytes.data(), bytes.size());
         },
         0x7001C},
        {"MFT bitmap bit of a used record",
         [&](Map& m, const std::string& img) {
             const uint64_t at = uint64_t{mftBitmapLcn} * 4096 + used / 8;
             // Clears one bit and keeps its neighbours: record 70 is bit 6 of byte 8, mask 0x40.
             const uint8_t byte = Testing::ReadBytes(img, at, 1)[0] & ~(1u << (used % 8));
             Testing::WriteBytes(img, at, &byte, 1);
         },
         0x70018},
        {"$Bitmap bit of a used cluster",
         [&](Map& m, const std::string& img) {
             const uint64_t at = uint64_t{bitmapLcn} * 4096 + pageLcn / 8;
             const uint8_t byte = Testing::ReadBytes(img, at, 1)[0] & ~(1u << (pageLcn % 8));
             Testing::WriteBytes(img, at, &byte, 1);
         },
         0x70016},
        {"$Bitmap bit of a free cluster",
         [&](Map& m, const std::string& img) {
             // The opposite of the case before: a cluster marked used that no file holds loses no
             // data, so the check succeeds and reports it through flag 0x08.
             const uint64_t at = uint64_t{bitmapLcn} * 4096 + freeCluster / 8;
             const uint8_t byte = Testing::ReadBytes(img, at, 1)[0] | (1u << (freeCluster % 8));
             Testing::WriteBytes(img, at, &byte, 1);
         },
         0, 0x08},
        {"INDX magic",
         [&](Map& m, const std::string& img) {
             Testing::WriteBytes(img, uint64_t{indexLcn} * 4096, "XXXX", 4);
         },
         0x70025},
        {"INDX VCN",
         [&](Map& m, const std::string& img) {
             // Bytes 16 to 23 of an index block hold its own VCN. The block at the start of the
             // first run is VCN 0, so 5 contradicts its place.
             PatchValue<uint64_t>(img, uint64_t{indexLcn} * 4096 + 16, 5);
         },
         0x70025},
        {"list order",
         [&](Map& m, const std::string& img) {
             PatchValue<uint32_t>(img, uint64_t{listLcn} * 4096, 0x90);
         },
         0x7001B},
        {"list reference to the base record",
         [&](Map& m, const std::string& img) {
             // The file reference starts at byte 16 of a list entry: six bytes of record number,
             // then two of sequence number, hence the + 6.
             const uint64_t at = uint64_t{listLcn} * 4096 + 16 + 6;
             PatchValue<uint16_t>(img, at,
                                  static_cast<uint16_t>(Testing::ReadBytes(img, at, 2)[0] + 1));
         },
         0x7001B},
        {"list reference to an extension record",
         [&](Map& m, const std::string& img) {
             // The first entry that names an extension record.
             const auto list = Testing::ReadBytes(img, uint64_t{listLcn} * 4096, 2048);
             uint32_t last = 0;
             // The zero-length test ends the walk after the last entry and also keeps it from
             // looping in place; the 26-byte bound keeps the entry's fixed part inside the buffer.
             for (uint32_t at = 0; at + 26 <= 2048 && ntfs::Get<uint16_t>(list.data(), at + 4) != 0;
                  at += ntfs::Get<uint16_t>(list.data(), at + 4)) {
                 if (ntfs::Get<uint32_t>(list.data(), at + 16) != linked) {
                     last = at;
                     break;
                 }
             }
             // If no such entry was found, last is still 0 and this fails when the first entry
             // names the base record. A failed ASSERT returns from the lambda, not from the test.
             ASSERT_NE(ntfs::Get<uint32_t>(list.data(), last + 16), linked);
             const uint64_t offset = uint64_t{listLcn} * 4096 + last + 16 + 6;
             PatchValue<uint16_t>(
                 img, offset,
                 static_cast<uint16_t>(ntfs::Get<uint16_t>(list.data(), last + 22) + 1));
         },
         0x7001A},
        {"$MFT size off the record size",
         [&](Map& m, const std::string& img) {
             // Byte 48 of a non-resident attribute is its data size. Adding 8 means it is no
             // longer a whole number of records.
             const uint64_t at = m.Attribute(0, 0x80) + 48;
             PatchValue<uint64_t>(
                 img, Covered(at),
                 ntfs::Get<uint64_t>(Testing::ReadBytes(img, at, 8).data(), 0) + 8);
         },
         0x70019},
    };
    const std::string image = box->File("damaged.img");
    for (const Damage& damage : cases) {
        // A fresh copy for each case keeps damage from adding up.
        TestSupport::ShellChecked("cp --sparse=always " + Quote(source) + " " + Quote(image));
        // The map still reads the undamaged source; its offsets hold for the copy because the two
        // are identical until this call.
        damage.patch(map, image);
        // Taken after the patch and before the check, so a difference at the end can only come
        // from the check writing.
        const std::string before = Testing::Sha256Of(image);
        Testing::ImageDisk disk(image);
        PartitionParameters record = disk.Record();
        record.candidateTypes = 1 << 7;
        const Common::Error error = CheckFileSystem(record);
        // EXPECT lets the remaining cases run after a failure, and damage.what tells which one it
        // was.
        EXPECT_EQ(error.GetCode(), damage.code) << damage.what << ": " << Testing::TextOf(error);
        if (!error) {
            EXPECT_EQ(record.fsFlags & 0x08, damage.flags) << damage.what;
        }
        EXPECT_EQ(Testing::Sha256Of(image), before) << damage.what;
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace resizer
