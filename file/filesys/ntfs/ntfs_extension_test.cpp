// Extension records of ntfs-3g-filled images, checked by ntfsinfo, ntfscat and ntfsfix: an
// attribute moved out of its record (and put back when the move fails), a full record split, new
// attribute records placed in an extension, and the MFT's own record, whose $DATA is cut after the
// clusters of its first records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "file/filesys/ntfs/ntfs_attribute.h"
#include "file/filesys/ntfs/ntfs_driver.h"
#include "file/filesys/ntfs/testing/ntfs_image.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace {
namespace CORVALEN_UNIT {

using NtfsTesting::CodeOf;
using NtfsTesting::DumpedAttribute;
using NtfsTesting::NtfsImage;

std::vector<std::string> Described(const std::vector<DumpedAttribute>& attributes) {
    return NtfsTesting::DescribeAll(attributes);
}

// The types of the attribute records of a raw record, in record order.
std::vector<uint32_t> TypesIn(const uint8_t* raw) {
    std::vector<uint32_t> types;
    // Starts at the offset stored in the record header and steps by each attribute's own length
    // until the end marker. Nothing else bounds the walk, so the record must be well formed, with
    // its end marker in place.
    for (uint32_t at = ntfs::Get<uint16_t>(raw, ntfs::record::kFirstAttribute);
         ntfs::Get<uint32_t>(raw, at) != ntfs::record::kEndMarker;
         at += ntfs::Get<uint32_t>(raw, at + ntfs::attr::kLength)) {
        types.push_back(ntfs::Get<uint32_t>(raw, at));
    }
    return types;
}

// Gives each test its own image with two files. "streams" has more data than its record can hold
// and two named streams, a large and a small one; "full" starts with a few bytes, which leaves
// FillRecord room to fill. Tests change the image through the driver and read it back with outside
// tools, after the driver's destructor has written the cache to the device.
class NtfsExtensionTest : public ::testing::Test {
protected:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("mkntfs");
        CORVALEN_REQUIRE_TOOL("ntfs-3g");
        CORVALEN_REQUIRE_TOOL("setfattr");
        image = std::make_unique<NtfsImage>(32 << 20, "-c 4096");
        std::string out;
        // ntfs-3g stores an attribute user.X as a named stream X, so "big" and "little" are $DATA
        // attributes. The random bytes go through od because setfattr takes binary values as hex
        // after 0x.
        ASSERT_EQ(image->Fill("head -c 3000 /dev/urandom > streams\n"
                              "setfattr -n user.big -v 0x$(head -c 20000 /dev/urandom | "
                              "od -An -tx1 -v | tr -d ' \\n') streams\n"
                              "setfattr -n user.little -v 'a small value' streams\n"
                              "echo plain > full\n"
                              "stat -c %i streams full\n",
                              &out),
                  0)
            << out;
        std::istringstream in(out);
        in >> streamsRecord >> fullRecord;
        // fullRecord is read last and stays 0 when either number could not be read, so this one
        // check covers both.
        ASSERT_GT(fullRecord, 0u) << out;
    }

    // Reads a stream through the image helper, not through the driver. A failed read marks the
    // test as failed but still returns, so that later checks run too.
    std::string Cat(uint64_t record, const std::string& name = {}) {
        std::string bytes;
        EXPECT_TRUE(image->Cat(record, ntfs::kData, name, bytes)) << record << " " << name;
        return bytes;
    }
    void ExpectConsistent() { NtfsTesting::ExpectConsistent(*image); }
    // The driver's view of a record, remounted, equals ntfsinfo's.
    void ExpectDriverSeesWhatNtfsinfoSees(uint64_t record) {
        NtfsTesting::ExpectDriverSeesWhatNtfsinfoSees(*image, record);
    }
    // Fills the record with small resident named streams until it has no room for another
    // (a record that would make room is left before); answers their names and values.
    std::vector<std::pair<std::string, std::string>> FillRecord(uint64_t record) {
        std::vector<std::pair<std::string, std::string>> streams;
        auto device = image->OpenDevice();
        auto driver = NtfsImage::Mount(*device);
        EXPECT_NE(driver, nullptr);
        ntfs::FileRecordHandle file = driver->OpenFileRecord(record);
        // A stream "sN" holding "vM" takes at most 40 bytes.
        const auto free = [&] {
            const uint8_t* raw = file->GetRecordData();
            return ntfs::Get<uint32_t>(raw, ntfs::record::kBytesAllocated) -
                   ntfs::Get<uint32_t>(raw, ntfs::record::kBytesInUse);
        };
        // For "s3" with "v21": 24 bytes of header and 4 of name are padded to 32, and 3 bytes of
        // value bring the total to 35, padded to 40. The loop stops with less than that free, or
        // at the first call that fails.
        for (int i = 0; free() >= 40; ++i) {
            const std::string name = "s" + std::to_string(i);
            const UString wide(name.begin(), name.end());
            ntfs::Attribute* created = nullptr;
            if (CodeOf([&] { created = file->CreateAttribute(ntfs::kData, wide, true); }) != 0) {
                break;
            }
            // Each value follows from its number, so a test can name it without the list: s3 holds
            // v21 and s9 holds v63.
            const std::string value = "v" + std::to_string(i * 7);
            const uint32_t size = static_cast<uint32_t>(value.size());
            // A stream whose value could not be written is deleted again, so that the record holds
            // just the streams in the returned list.
            if (CodeOf([&] { (void)created->Write(0, size, value.data()); }) != 0) {
                (void)file->DeleteAttribute(created, false);
                break;
            }
            file->ReleaseAttribute(created);
            streams.emplace_back(name, value);
        }
        return streams;
    }

    std::unique_ptr<NtfsImage> image;
    uint64_t streamsRecord = 0, fullRecord = 0;
};

TEST_F(NtfsExtensionTest, AnAttributeMovedToAnExtensionRecordStaysReadable) {
    const std::string big = Cat(streamsRecord, "big");
    const std::string data = Cat(streamsRecord);
    ASSERT_EQ(big.size(), 20000u);
    const std::vector<DumpedAttribute> before = image->Attributes(streamsRecord);
    // No attribute list may be there at the start, because the count below expects the move to add
    // just that one attribute.
    ASSERT_TRUE(std::none_of(before.begin(), before.end(), [](const DumpedAttribute& d) {
        return d.type == ntfs::kAttributeList;
    }));
    std::string mftBitmap;
    ASSERT_TRUE(image->Cat(0, ntfs::kBitmap, {}, mftBitmap));
    uint64_t extension = 0;
    {
        auto device = image->OpenDevice();
        auto driver = NtfsImage::Mount(*device);
        ASSERT_NE(driver, nullptr);
        ntfs::FileRecordHandle file = driver->OpenFileRecord(streamsRecord);
        ntfs::AttributeHandle stream(file->FindAttribute(ntfs::kData, 0, u"big"), true, file.get());
        ASSERT_TRUE(stream);
        // 20000 bytes cannot fit in a 1024-byte record, so what moves is the attribute record with
        // its run list; the clusters stay where they are.
        ASSERT_FALSE(stream->IsResident());
        file->MoveAttributeToExtension(streamsRecord, file->GetRecordData(),
                                       stream->GetRecordHeader());
        auto& impl = static_cast<ntfs::BaseFileRecordImpl&>(*file.get());
        EXPECT_EQ(impl.extension_records(), 1u);
        // The held object follows its record.
        std::string read(big.size(), '\0');
        EXPECT_EQ(stream->Read(0, static_cast<uint32_t>(read.size()), read.data()), read.size());
        EXPECT_TRUE(read == big);
        // Asked for again after the move: the header now lies in the extension record, and a
        // pointer taken before would still point into the old one.
        const uint8_t* moved = stream->GetRecordHeader();
        EXPECT_EQ(ntfs::Get<uint16_t>(moved, ntfs::attr::kInstance), 0u);  // renumbered
        const ntfs::AttributeList* list = impl.GetAttributeList();
        ASSERT_NE(list, nullptr);
        const ntfs::AttributeList::Position at = list->FindByName(ntfs::kData, u"big", 0);
        ASSERT_TRUE(at.valid);
        extension = list->At(at).reference().number();
        EXPECT_NE(extension, streamsRecord);
        // Only the list's entry names the extension; the list does not list itself.
        EXPECT_FALSE(list->FindByName(ntfs::kAttributeList, {}, 0).valid);
    }
    const std::vector<DumpedAttribute> after = image->Attributes(streamsRecord);
    EXPECT_EQ(after.size(), before.size() + 1);
    EXPECT_TRUE(std::any_of(after.begin(), after.end(), [](const DumpedAttribute& d) {
        return d.type == ntfs::kAttributeList;
    }));
    EXPECT_TRUE(Cat(streamsRecord, "big") == big);
    EXPECT_TRUE(Cat(streamsRecord) == data);
    std::string bitmap;
    ASSERT_TRUE(image->Cat(0, ntfs::kBitmap, {}, bitmap));
    // The bitmap has one bit for each record, lowest bit first: record 70 would be byte 8, bit 6.
    EXPECT_TRUE(bitmap[extension / 8] & (1 << (extension % 8)));
    ExpectConsistent();
    ExpectDriverSeesWhatNtfsinfoSees(streamsRecord);
}

// Takes both bitmaps before the driver changes anything, moves "big" out and deletes it there. The
// MFT bitmap must then be the same byte for byte, which shows that no extension record stays
// taken. The cluster bitmap must differ, because the stream gives back its 5 clusters (20000 bytes
// at 4096 each).
TEST_F(NtfsExtensionTest, RemovingTheLastAttributeOfAnExtensionRecordFreesTheRecord) {
    const std::string data = Cat(streamsRecord);
    const std::string little = Cat(streamsRecord, "little");
    std::string mftBitmap, clusterBitmap;
    ASSERT_TRUE(image->Cat(0, ntfs::kBitmap, {}, mftBitmap));
    ASSERT_TRUE(image->Cat(ntfs::kBitmapRecord, ntfs::kData, {}, clusterBitmap));
    uint64_t extension = 0;
    {
        auto device = image->OpenDevice();
        auto driver = NtfsImage::Mount(*device);
        ASSERT_NE(driver, nullptr);
        ntfs::FileRecordHandle file = driver->OpenFileRecord(streamsRecord);
        // A plain pointer and no handle: DeleteAttribute ends this use of the attribute, so
        // nothing may release it a second time.
        ntfs::Attribute* big = file->FindAttribute(ntfs::kData, 0, u"big");
        ASSERT_NE(big, nullptr);
        file->MoveAttributeToExtension(streamsRecord, file->GetRecordData(),
                                       big->GetRecordHeader());
        auto& impl = static_cast<ntfs::BaseFileRecordImpl&>(*file.get());
        const ntfs::AttributeList::Position at =
            impl.GetAttributeList()->FindByName(ntfs::kData, u"big", 0);
        ASSERT_TRUE(at.valid);
        // Read before the deletion, since the list entry that names the record goes with the
        // attribute.
        extension = impl.GetAttributeList()->At(at).reference().number();
        ASSERT_NE(extension, streamsRecord);
        // The extension's only attribute goes with the last use.
        EXPECT_EQ(file->DeleteAttribute(big, false), nullptr);
        EXPECT_FALSE(impl.GetAttributeList()->FindByName(ntfs::kData, u"big", 0).valid);
    }
    std::string mftAfter, clustersAfter;
    ASSERT_TRUE(image->Cat(0, ntfs::kBitmap, {}, mftAfter));
    EXPECT_EQ(mftAfter, mftBitmap) << "extension record " << extension << " still taken";
    // The stream's clusters are free again: the new attribute list is resident.
    ASSERT_TRUE(image->Cat(ntfs::kBitmapRecord, ntfs::kData, {}, clustersAfter));
    EXPECT_TRUE(clustersAfter != clusterBitmap);
    std::string gone;
    // Called on the image directly, because the Cat helper would count the wanted failure as an
    // error.
    EXPECT_FALSE(image->Cat(streamsRecord, ntfs::kData, "big", gone));
    EXPECT_TRUE(Cat(streamsRecord) == data);
    EXPECT_EQ(Cat(streamsRecord, "little"), little);
    ExpectConsistent();
    ExpectDriverSeesWhatNtfsinfoSees(streamsRecord);
}

// Makes a move fail after its first step and checks that what it touched is as before: the
// attribute bytes, the next attribute id, the count of extension records, the held object and,
// after closing, the MFT bitmap.
TEST_F(NtfsExtensionTest, AFailedMovePutsEverythingBack) {
    const auto streams = FillRecord(fullRecord);
    ASSERT_GE(streams.size(), 8u);
    // No cluster is left for the MFT to grow into.
    std::string out;
    // The filler asks for far more than the 32 MiB volume holds, so head stops when the volume is
    // full; "|| true" keeps that expected error from failing the script.
    ASSERT_EQ(image->Fill("head -c 100000000 /dev/zero > filler 2>/dev/null || true\n", &out), 0)
        << out;
    // Read after the filler was made, since creating it takes an MFT record too.
    std::string mftBitmap;
    ASSERT_TRUE(image->Cat(0, ntfs::kBitmap, {}, mftBitmap));
    const std::vector<std::string> filled = Described(image->Attributes(fullRecord));
    {
        auto device = image->OpenDevice();
        auto driver = NtfsImage::Mount(*device);
        ASSERT_NE(driver, nullptr);
        ntfs::FileRecordHandle file = driver->OpenFileRecord(fullRecord);
        // One free record is left in an MFT that cannot grow: the move gets its extension
        // record, the split that would make room for the new list gets none.
        std::vector<ntfs::MftReference> taken;
        // Takes record after record until the MFT gives none, by an error or by null. Each is kept
        // in taken, since all must be given back for the bitmap to match at the end.
        for (;;) {
            ntfs::MftReference reference;
            uint8_t* got = nullptr;
            if (CodeOf([&] { got = driver->AllocateFileRecord(reference, nullptr); }) != 0 ||
                got == nullptr) {
                break;
            }
            taken.push_back(reference);
        }
        ASSERT_FALSE(taken.empty());
        const auto giveBack = [&] {
            driver->FreeFileRecord(taken.back());
            driver->ReleaseRawRecord(taken.back());
            taken.pop_back();
        };
        giveBack();
        // The next attribute id and the attribute records (the update sequence changes with
        // every write).
        const uint8_t* raw = file->GetRecordData();
        const uint32_t first = ntfs::Get<uint16_t>(raw, ntfs::record::kFirstAttribute);
        const uint16_t nextId = ntfs::Get<uint16_t>(raw, ntfs::record::kNextAttributeId);
        const std::vector<uint8_t> was(raw + first, raw + ntfs::Get<uint32_t>(raw, 24));
        // A small attribute leaves too little room for the list that would name its new place.
        ntfs::AttributeHandle small(file->FindAttribute(ntfs::kData, 0, u"s3"), true, file.get());
        ASSERT_TRUE(small);
        // Moving s3 gives back at most 40 bytes, but the list needs an entry for every attribute,
        // 32 bytes for each stream (26 fixed bytes and a 4-byte name, padded to 8). With at least
        // 8 streams that is 256 bytes or more, so the record has to be split.
        EXPECT_EQ(CodeOf([&] {
                      file->MoveAttributeToExtension(fullRecord, file->GetRecordData(),
                                                     small->GetRecordHeader());
                  }),
                  0x40004u);
        const std::vector<uint8_t> now(raw + first, raw + ntfs::Get<uint32_t>(raw, 24));
        EXPECT_TRUE(now == was);
        EXPECT_EQ(ntfs::Get<uint16_t>(raw, ntfs::record::kNextAttributeId), nextId);
        EXPECT_EQ(static_cast<ntfs::BaseFileRecordImpl&>(*file.get()).extension_records(), 0u);
        char value[8] = {};
        EXPECT_EQ(small->Read(0, 8, value), 3u);
        EXPECT_EQ(std::string(value), "v21");
        // New attribute records fail the same way: their extension record and the list made
        // for them go again.
        std::vector<uint8_t> built(48, 0);
        ntfs::Put<uint32_t>(built.data(), ntfs::attr::kType, ntfs::kData);
        ntfs::Put<uint32_t>(built.data(), ntfs::attr::kLength, 48);
        built[ntfs::attr::kNameLength] = 3;
        ntfs::Put<uint16_t>(built.data(), ntfs::attr::kNameOffset, 24);
        std::memcpy(built.data() + 24, u"ins", 6);
        ntfs::Put<uint32_t>(built.data(), ntfs::attr::kValueLength, 9);
        ntfs::Put<uint16_t>(built.data(), ntfs::attr::kValueOffset, 32);
        std::memcpy(built.data() + 32, "inserted!", 9);
        EXPECT_EQ(CodeOf([&] { file->InsertAttributeRecords(built.data(), 1); }), 0x40004u);
        const std::vector<uint8_t> again(raw + first, raw + ntfs::Get<uint32_t>(raw, 24));
        EXPECT_TRUE(again == was);
        EXPECT_EQ(static_cast<ntfs::BaseFileRecordImpl&>(*file.get()).extension_records(), 0u);
        EXPECT_EQ(file->FindAttribute(ntfs::kData, 0, u"ins"), nullptr);
        // The records taken above go back before the driver closes; otherwise the bitmap below
        // would still show them in use.
        while (!taken.empty()) {
            giveBack();
        }
    }
    std::string bitmap;
    ASSERT_TRUE(image->Cat(0, ntfs::kBitmap, {}, bitmap));
    EXPECT_EQ(bitmap, mftBitmap);
    EXPECT_EQ(Described(image->Attributes(fullRecord)), filled);
    EXPECT_EQ(image->Fix(&out), 0) << out;
    ASSERT_EQ(image->Fill("rm filler\n", &out), 0) << out;
    ExpectConsistent();
}

// Splits a filled record by a direct call, not through a lack of room. $STANDARD_INFORMATION and
// the new attribute list stay in the base record, and the rest moves to a single extension record.
// The held stream must still read through its handle, and every stream through the outside tool.
TEST_F(NtfsExtensionTest, AFullRecordSplitsKeepingItsFirstRecordsAndTheList) {
    const auto streams = FillRecord(fullRecord);
    ASSERT_GE(streams.size(), 8u);
    {
        auto device = image->OpenDevice();
        auto driver = NtfsImage::Mount(*device);
        ASSERT_NE(driver, nullptr);
        ntfs::FileRecordHandle file = driver->OpenFileRecord(fullRecord);
        // Objects held across the split follow their records.
        ntfs::AttributeHandle last(file->FindAttribute(ntfs::kData, 0, u"s9"), true, file.get());
        ASSERT_TRUE(last);
        file->SplitRecord(fullRecord, file->GetRecordData(), nullptr, 0);
        const std::vector<uint32_t> types = TypesIn(file->GetRecordData());
        ASSERT_GE(types.size(), 2u);
        EXPECT_EQ(types[0], ntfs::kStandardInformation);
        EXPECT_EQ(types[1], ntfs::kAttributeList);
        EXPECT_EQ(static_cast<ntfs::BaseFileRecordImpl&>(*file.get()).extension_records(), 1u);
        // About half stays, the list counted: here everything from $FILE_NAME on moves.
        EXPECT_EQ(types.size(), 2u);
        char value[8] = {};
        EXPECT_EQ(last->Read(0, 8, value), 3u);
        EXPECT_EQ(std::string(value), "v63");
    }
    for (const auto& [name, value] : streams) {
        EXPECT_EQ(Cat(fullRecord, name), value) << name;
    }
    EXPECT_EQ(Cat(fullRecord), "plain\n");
    ExpectConsistent();
    ExpectDriverSeesWhatNtfsinfoSees(fullRecord);
}

TEST_F(NtfsExtensionTest, NewAttributeRecordsGoToANewExtension) {
    // A resident $DATA named "ins" holding "inserted!".
    const std::u16string name = u"ins";
    const std::string value = "inserted!";
    // 24 bytes of header, 8 for the 6-byte name and its padding, 16 for the 9-byte value and its
    // padding: 48 in all. The name thus starts at 24 and the value at 32, and bytes not set below
    // stay zero, among them the flag that marks a non-resident attribute.
    std::vector<uint8_t> built(24 + 8 + 16, 0);
    ntfs::Put<uint32_t>(built.data(), ntfs::attr::kType, ntfs::kData);
    ntfs::Put<uint32_t>(built.data(), ntfs::attr::kLength, static_cast<uint32_t>(built.size()));
    built[ntfs::attr::kNameLength] = 3;
    ntfs::Put<uint16_t>(built.data(), ntfs::attr::kNameOffset, 24);
    std::memcpy(built.data() + 24, name.data(), 6);
    ntfs::Put<uint32_t>(built.data(), ntfs::attr::kValueLength,
                        static_cast<uint32_t>(value.size()));
    ntfs::Put<uint16_t>(built.data(), ntfs::attr::kValueOffset, 32);
    std::memcpy(built.data() + 32, value.data(), value.size());
    {
        auto device = image->OpenDevice();
        auto driver = NtfsImage::Mount(*device);
        ASSERT_NE(driver, nullptr);
        ntfs::FileRecordHandle file = driver->OpenFileRecord(streamsRecord);
        file->InsertAttributeRecords(built.data(), 1);
        ntfs::AttributeHandle placed(file->FindAttribute(ntfs::kData, 0, u"ins"), true, file.get());
        ASSERT_TRUE(placed);
    }
    EXPECT_EQ(Cat(streamsRecord, "ins"), value);
    EXPECT_EQ(Cat(streamsRecord, "little"), "a small value");
    ExpectConsistent();
    ExpectDriverSeesWhatNtfsinfoSees(streamsRecord);
}

// Asks MayMove about made-up attribute records, once as an ordinary file and once as the MFT. The
// records exist only in memory, so nothing on the image changes.
TEST_F(NtfsExtensionTest, WhatMayLeaveItsRecord) {
    auto device = image->OpenDevice();
    auto driver = NtfsImage::Mount(*device);
    ASSERT_NE(driver, nullptr);
    ntfs::FileRecordHandle file = driver->OpenFileRecord(streamsRecord);
    EXPECT_EQ(file->GetMaxAttributeRecordSize(), 960u);
    ntfs::MftBaseFileRecordImpl& mft = driver->mft().base();
    std::vector<uint8_t> base(1024, 0), extension(1024, 0);
    ntfs::Put<uint32_t>(extension.data(), ntfs::record::kBaseReference, 0);
    // The reference keeps the record number in its low 48 bits and the sequence in the top 16, at
    // byte 6. The base here is record 0, so the sequence of 1 is what makes the reference nonzero
    // and marks the record as an extension.
    ntfs::Put<uint16_t>(extension.data(), ntfs::record::kBaseReference + 6, 1);
    struct Case {
        uint32_t type;
        uint32_t length;
        bool inExtension;
        bool file;
        bool mft;
    };
    // The first two rows lie on both sides of the size limit, one 8-byte step apart: 320 may move
    // and 312 may not. An attribute list may move even at 24 bytes.
    const std::vector<Case> cases = {
        {ntfs::kData, 320, false, true, true},
        {ntfs::kData, 312, false, false, false},
        {ntfs::kAttributeList, 24, false, true, true},
        // A $DATA extent of the MFT outside its base record never moves again.
        {ntfs::kData, 600, true, true, false},
        {ntfs::kBitmap, 600, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.length));
        std::vector<uint8_t> a(c.length, 0);
        ntfs::Put<uint32_t>(a.data(), ntfs::attr::kType, c.type);
        ntfs::Put<uint32_t>(a.data(), ntfs::attr::kLength, c.length);
        const uint8_t* raw = c.inExtension ? extension.data() : base.data();
        EXPECT_EQ(file->MayMove(raw, a.data()), c.file);
        EXPECT_EQ(mft.MayMove(raw, a.data()), c.mft);
    }
}

// The MFT's $DATA maps the MFT itself, so it cannot leave record 0 whole: the part that locates
// the first records has to stay. The move therefore cuts it and sends only the later extent away.
TEST_F(NtfsExtensionTest, TheMftDataIsCutAfterItsFirstRecords) {
    const std::string big = Cat(streamsRecord, "big");
    {
        auto device = image->OpenDevice();
        auto driver = NtfsImage::Mount(*device);
        ASSERT_NE(driver, nullptr);
        ntfs::MftBaseFileRecordImpl& mft = driver->mft().base();
        EXPECT_EQ(CodeOf([&] { mft.SplitRecord(0, mft.GetRecordData(), nullptr, 0); }), 0x4000du);
        // The header pointer leaves the inner block but the handle does not: the attribute is
        // released before the move, while the header still lies in record 0.
        uint8_t* header = nullptr;
        {
            ntfs::AttributeHandle data(mft.FindAttribute(ntfs::kData, 0, {}), true, &mft);
            ASSERT_TRUE(data);
            header = data->GetRecordHeader();
        }
        mft.MoveAttributeToExtension(0, mft.GetRecordData(), header);
        const ntfs::AttributeList* list = mft.GetAttributeList();
        ASSERT_NE(list, nullptr);
        // 16 records of 1024 bytes fill 4 clusters of 4096.
        const ntfs::AttributeList::Position at = list->FindByName(ntfs::kData, {}, 4);
        ASSERT_TRUE(at.valid);
        // Record 15 is the last of those 16, so it can be read through the extent that stays in
        // record 0. In a later record the extension would hold the very mapping needed to find it.
        EXPECT_EQ(list->At(at).reference().number(), 15u);
        // The next extension of the MFT comes from its bitmap (the spare), not record 15.
        ntfs::MftReference next;
        (void)mft.AllocateExtensionRecord(*driver, next);
        EXPECT_GT(next.number(), 16u);
        mft.FreeExtensionRecord(*driver, next);
        // Records are still found through the cut stream.
        ntfs::FileRecordHandle file = driver->OpenFileRecord(streamsRecord);
        EXPECT_TRUE(file);
    }
    const std::vector<DumpedAttribute> mft = image->Attributes(0);
    std::vector<std::pair<uint64_t, uint64_t>> extents;
    // One pair for each $DATA extent, as first and last cluster. They are sorted because the
    // checks below rely on the order.
    for (const DumpedAttribute& d : mft) {
        if (d.type == ntfs::kData) {
            extents.emplace_back(d.lowestVcn, d.highestVcn);
        }
    }
    ASSERT_EQ(extents.size(), 2u);
    std::sort(extents.begin(), extents.end());
    // Clusters 0 to 3 hold records 0 to 15; the second extent must go on at 4 without a gap.
    EXPECT_EQ(extents[0], std::make_pair(uint64_t{0}, uint64_t{3}));
    EXPECT_EQ(extents[1].first, 4u);
    EXPECT_TRUE(Cat(streamsRecord, "big") == big);
    ExpectConsistent();
    ExpectDriverSeesWhatNtfsinfoSees(0);
    ExpectDriverSeesWhatNtfsinfoSees(streamsRecord);
}

}  // namespace CORVALEN_UNIT
}  // namespace
