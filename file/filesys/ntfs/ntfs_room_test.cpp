// Room in full file records of ntfs-3g-made images: values moved to clusters, attributes moved
// to extension records, records split, run lists spread over extent records, the MFT's $DATA
// leaving its base record; checked by ntfsinfo, ntfs-3g (streams_interface=windows), ntfscat,
// ntfsfix and ntfsresize.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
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

using NtfsTesting::ExpectDriverSeesWhatNtfsinfoSees;

// A copy of what one attribute record holds, with no pointer back into the raw bytes, so a list of
// these stays valid after the record is changed.
struct Placed {
    uint32_t type;
    UString name;
    bool resident;
};

// The attribute records of a raw record, in record order.
std::vector<Placed> RecordsIn(const uint8_t* raw) {
    std::vector<Placed> out;
    // The walk starts at the first-attribute offset, steps by the length stored in the attribute
    // just read and stops at the end marker. It has no bound of its own, so the record must be
    // well formed: a zero length would loop forever and a lost marker would run past the buffer.
    for (uint32_t at = ntfs::Get<uint16_t>(raw, ntfs::record::kFirstAttribute);
         ntfs::Get<uint32_t>(raw, at) != ntfs::record::kEndMarker;
         at += ntfs::Get<uint32_t>(raw, at + ntfs::attr::kLength)) {
        const uint8_t* a = raw + at;
        UString name(a[ntfs::attr::kNameLength], u'\0');
        // The stored name length counts UTF-16 code units, hence two bytes for each. An unnamed
        // attribute has length 0 and copies nothing.
        std::memcpy(name.data(), a + ntfs::Get<uint16_t>(a, ntfs::attr::kNameOffset),
                    2 * name.size());
        out.push_back({ntfs::Get<uint32_t>(a, 0), name, a[ntfs::attr::kNonResident] == 0});
    }
    return out;
}

// Unsigned subtraction, right as long as bytes in use never exceed bytes allocated. A record of
// 1024 bytes with 900 in use gives 124.
uint32_t FreeIn(const uint8_t* raw) {
    return ntfs::Get<uint32_t>(raw, ntfs::record::kBytesAllocated) -
           ntfs::Get<uint32_t>(raw, ntfs::record::kBytesInUse);
}

// A resident attribute record of the type, name and value.
std::vector<uint8_t> ResidentRecord(uint32_t type, const std::u16string& name,
                                    const std::string& value) {
    // The name follows the 24-byte resident header and the value starts at the next multiple of 8.
    // For the name "big" that is 24 + 6 = 30, rounded up to 32.
    const uint32_t valueAt = (24 + 2 * static_cast<uint32_t>(name.size()) + 7) & ~7u;
    // The whole record is padded to 8 bytes as well: a 400-byte value at offset 32 gives 432, and
    // a 4-byte value at 32 gives 36, padded to 40.
    const uint32_t length = (valueAt + static_cast<uint32_t>(value.size()) + 7) & ~7u;
    // Zero filling does real work here: the non-resident flag and the other header fields not set
    // below stay 0, and so does the padding.
    std::vector<uint8_t> r(length, 0);
    ntfs::Put<uint32_t>(r.data(), ntfs::attr::kType, type);
    ntfs::Put<uint32_t>(r.data(), ntfs::attr::kLength, length);
    r[ntfs::attr::kNameLength] = static_cast<uint8_t>(name.size());
    ntfs::Put<uint16_t>(r.data(), ntfs::attr::kNameOffset, 24);
    std::memcpy(r.data() + 24, name.data(), 2 * name.size());
    ntfs::Put<uint32_t>(r.data(), ntfs::attr::kValueLength, static_cast<uint32_t>(value.size()));
    ntfs::Put<uint16_t>(r.data(), ntfs::attr::kValueOffset, static_cast<uint16_t>(valueAt));
    std::memcpy(r.data() + valueAt, value.data(), value.size());
    return r;
}

// Bytes that depend on nothing but size and seed, so the expected content can be rebuilt later
// instead of being kept. The i / 7 term keeps the sequence from repeating every 256 bytes. Byte 0
// is seed * 17 modulo 256, so seeds 0 to 47 all give different values.
std::string Pattern(size_t size, int seed) {
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        s[i] = static_cast<char>((i * 131 + seed * 17 + i / 7) & 0xFF);
    }
    return s;
}

// A 32 MiB volume with 4096-byte clusters and two files: f, whose record holds an unnamed stream
// of 3000 bytes and a stream of 5000 bytes with a 200-character name, and g, with a few bytes of
// content.
class NtfsRoomTest : public ::testing::Test {
protected:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("mkntfs");
        CORVALEN_REQUIRE_TOOL("ntfs-3g");
        image = std::make_unique<NtfsImage>(32 << 20, "-c 4096");
        std::string out;
        // The windows stream interface lets the shell reach a named stream as 'f:name'. The script
        // ends by printing the inode numbers, which are the MFT record numbers the tests open.
        ASSERT_EQ(image->Fill("head -c 3000 /dev/urandom > f\n"
                              "head -c 5000 /dev/urandom > 'f:" +
                                  std::string(200, 'L') +
                                  "'\n"
                                  "echo small > g\n"
                                  "stat -c %i f g\n",
                              &out, "streams_interface=windows"),
                  0)
            << out;
        std::istringstream in(out);
        in >> fRecord >> gRecord;
        // Checking the second number covers both: if the first extraction fails, the stream stays
        // in a failed state and gRecord keeps its initial 0.
        ASSERT_GT(gRecord, 0u) << out;
    }

    std::unique_ptr<NtfsImage> image;
    uint64_t fRecord = 0, gRecord = 0;
};

TEST_F(NtfsRoomTest, StreamsAddedToOneRecordConvertMoveAndSplit) {
    const std::string longName(200, 'L');
    std::string data, longStream;
    // Both existing streams are read before anything changes, to be compared after their
    // attributes have been moved about.
    ASSERT_TRUE(image->Cat(fRecord, ntfs::kData, {}, data));
    ASSERT_TRUE(image->Cat(fRecord, ntfs::kData, longName, longStream));
    constexpr int kStreams = 48;
    std::vector<std::string> names;
    bool converted = false, moved = false;
    size_t extensions = 0;
    {
        // The inner block bounds the life of the driver. Locals die in reverse order, so the
        // handles go first, then the driver, then the device, all before the outside tools open
        // the image.
        auto device = image->OpenDevice();
        auto driver = NtfsImage::Mount(*device);
        ASSERT_NE(driver, nullptr);
        ntfs::FileRecordHandle file = driver->OpenFileRecord(fRecord);
        auto& impl = static_cast<ntfs::BaseFileRecordImpl&>(*file.get());
        // Held across every change: it must follow its record wherever it goes.
        ntfs::AttributeHandle held(file->FindAttribute(ntfs::kData, 0, UString(200, u'L')), true,
                                   file.get());
        ASSERT_TRUE(held);
        for (int i = 0; i < kStreams; ++i) {
            // The names run from n100 to n147, all four characters long, which is what the check
            // for converted values below matches on.
            const std::string name = "n" + std::to_string(100 + i);
            const UString wide(name.begin(), name.end());
            ntfs::AttributeHandle stream(file->CreateAttribute(ntfs::kData, wide, true), true,
                                         file.get());
            ASSERT_TRUE(stream);
            const std::string value = Pattern(400, i);
            ASSERT_EQ(stream->Write(0, 400, value.data()), 400u) << name;
            names.push_back(name);
            for (const Placed& p : RecordsIn(file->GetRecordData())) {
                // The flag is sticky because a converted stream may later move to an extension
                // record and no longer show up in the base record. The name test leaves out the
                // long-named and the unnamed stream.
                converted = converted || (p.type == ntfs::kData && p.name.size() == 4 &&
                                          p.name[0] == u'n' && !p.resident);
            }
            // The list is absent until the attributes need more than one record, so the first
            // rounds may skip this.
            if (const ntfs::AttributeList* list = impl.GetAttributeList()) {
                const auto at = list->FindByName(ntfs::kData, UString(200, u'L'), 0);
                // Overwritten whenever a list exists, so the last round decides: the long-named
                // stream must end up outside the base record, not merely have left it once.
                moved = at.valid && list->At(at).reference().number() != fRecord;
            }
            extensions = impl.extension_records();
        }
        std::string read(longStream.size(), '\0');
        // The handle was taken before 48 insertions; reading through it now shows that it still
        // reaches the stream in its new place.
        EXPECT_EQ(held->Read(0, static_cast<uint32_t>(read.size()), read.data()), read.size());
        EXPECT_TRUE(read == longStream);
        // $STANDARD_INFORMATION and the list stay first in the base record.
        const std::vector<Placed> base = RecordsIn(file->GetRecordData());
        ASSERT_GE(base.size(), 2u);
        EXPECT_EQ(base[0].type, ntfs::kStandardInformation);
        EXPECT_EQ(base[1].type, ntfs::kAttributeList);
    }
    EXPECT_TRUE(converted) << "no value moved to clusters";
    EXPECT_TRUE(moved) << "the long-named stream stayed in the base record";
    EXPECT_GE(extensions, 2u) << "the record never split";
    // ntfsinfo lists every stream through the list: ours, the long one, the unnamed one.
    const std::vector<DumpedAttribute> dumped = image->Attributes(fRecord);
    // The dump has one entry per attribute record, so 48 + 2 = 50 also shows that no stream was
    // split into several extents.
    EXPECT_EQ(std::count_if(dumped.begin(), dumped.end(),
                            [](const DumpedAttribute& d) { return d.type == ntfs::kData; }),
              kStreams + 2);
    // 50 entries do not fit a record: the list itself went to clusters.
    EXPECT_EQ(std::count_if(dumped.begin(), dumped.end(),
                            [](const DumpedAttribute& d) {
                                return d.type == ntfs::kAttributeList && !d.resident;
                            }),
              1);
    // Every stream read back through ntfs-3g.
    std::string script;
    for (size_t i = 0; i < names.size(); ++i) {
        // The index is the seed the stream was written with, so the expected bytes are generated
        // again here. The want files lie in the box, outside the volume, and cmp compares them
        // with what ntfs-3g reads.
        image->box().WriteFile("want" + names[i], Pattern(400, static_cast<int>(i)));
        script += "cmp 'f:" + names[i] + "' '" + image->box().File("want" + names[i]) + "'\n";
    }
    image->box().WriteFile("wantlong", longStream);
    image->box().WriteFile("wantdata", data);
    script += "cmp 'f:" + longName + "' '" + image->box().File("wantlong") + "'\n";
    script += "cmp f '" + image->box().File("wantdata") + "'\n";
    std::string out;
    EXPECT_EQ(image->Fill(script, &out, "streams_interface=windows"), 0) << out;
    NtfsTesting::ExpectConsistent(*image);
    ExpectDriverSeesWhatNtfsinfoSees(*image, fRecord);
}

TEST_F(NtfsRoomTest, AnInsertIntoAFullRecordConvertsTheLongestValueFirst) {
    // g gets a 400-byte value and small ones until 900 bytes or more are in use; a record of
    // 200 bytes then needs room, which the 400-byte value gives by moving to clusters.
    const std::string big = Pattern(400, 7);
    {
        auto device = image->OpenDevice();
        auto driver = NtfsImage::Mount(*device);
        ASSERT_NE(driver, nullptr);
        ntfs::FileRecordHandle file = driver->OpenFileRecord(gRecord);
        auto& impl = static_cast<ntfs::BaseFileRecordImpl&>(*file.get());
        // This pointer is read again after the insertions below, so the test relies on the base
        // record keeping its buffer while attributes come and go.
        uint8_t* raw = file->GetRecordData();
        (void)impl.InsertAttributeRecord(gRecord, raw,
                                         ResidentRecord(ntfs::kData, u"big", big).data());
        // Each of these records takes 40 bytes: 24 + 4 rounded up to 32, plus 4, rounded up to 40.
        // From below 900 the loop therefore overshoots by less than 40, and the names sa, sb and
        // so on stay distinct.
        for (int i = 0; ntfs::Get<uint32_t>(raw, ntfs::record::kBytesInUse) < 900; ++i) {
            const std::u16string name = u"s" + std::u16string(1, static_cast<char16_t>(u'a' + i));
            (void)impl.InsertAttributeRecord(gRecord, raw,
                                             ResidentRecord(ntfs::kData, name, "tiny").data());
        }
        // The premise of the test: without it the next insertion would fit as it is and nothing
        // would have to be converted.
        ASSERT_LT(FreeIn(raw), 200u);
        const std::vector<uint8_t> two = ResidentRecord(ntfs::kData, u"two", Pattern(168, 3));
        // 24 + 6 rounds up to 32, and 32 + 168 is exactly 200, so no padding is added.
        ASSERT_EQ(two.size(), 200u);
        (void)impl.InsertAttributeRecord(gRecord, raw, two.data());
        // Converting one value must be enough; an extension record here would mean that attributes
        // were moved out although a conversion could make the room.
        EXPECT_EQ(impl.extension_records(), 0u);
        // Both flags start at the value that fails, so an attribute missing from the record fails
        // its check instead of passing unseen.
        bool bigResident = true, twoResident = false;
        for (const Placed& p : RecordsIn(raw)) {
            if (p.name == u"big") {
                bigResident = p.resident;
            }
            if (p.name == u"two") {
                twoResident = p.resident;
            }
        }
        EXPECT_FALSE(bigResident);
        EXPECT_TRUE(twoResident);
    }
    std::string read;
    ASSERT_TRUE(image->Cat(gRecord, ntfs::kData, "big", read));
    EXPECT_TRUE(read == big);
    ASSERT_TRUE(image->Cat(gRecord, ntfs::kData, "two", read));
    EXPECT_TRUE(read == Pattern(168, 3));
    NtfsTesting::ExpectConsistent(*image);
    ExpectDriverSeesWhatNtfsinfoSees(*image, gRecord);
}

TEST_F(NtfsRoomTest, EdgeCases) {
    auto device = image->OpenDevice();
    auto driver = NtfsImage::Mount(*device);
    ASSERT_NE(driver, nullptr);
    // Record order of same-typed names: case-insensitive first, then by code unit.
    struct Order {
        std::vector<std::u16string> added;
        std::vector<std::u16string> stored;
    };
    // "B" and "a" show that case is ignored first: by code unit B (0x42) would precede a (0x61),
    // yet a comes first. "a" and "A" are equal without case, so the code unit decides and A (0x41)
    // leads, whichever was added first. A name that is a prefix of another sorts before it, the
    // empty name before all.
    const std::vector<Order> orders = {
        {{u"b", u"A"}, {u"A", u"b"}},
        {{u"a", u"A"}, {u"A", u"a"}},
        {{u"A", u"a"}, {u"A", u"a"}},
        {{u"B", u"a"}, {u"a", u"B"}},
        {{u"ab", u"a", u""}, {u"", u"a", u"ab"}},
    };
    for (const Order& o : orders) {
        ntfs::MftReference reference;
        // A new record per case, so the names found below are exactly those inserted here.
        ntfs::BaseFileRecordImpl& created = driver->records().CreateRecord(reference);
        for (const std::u16string& name : o.added) {
            (void)created.InsertAttributeRecord(reference.number(), created.GetRecordData(),
                                                ResidentRecord(ntfs::kBitmap, name, "x").data());
        }
        std::vector<std::u16string> stored;
        for (const Placed& p : RecordsIn(created.GetRecordData())) {
            stored.push_back(p.name);
        }
        EXPECT_EQ(stored, o.stored);
        driver->FreeFileRecord(reference);
        // The reference to the created record must not be used after this call.
        driver->records().Release(created);
    }

    ntfs::FileRecordHandle file = driver->OpenFileRecord(gRecord);
    auto& impl = static_cast<ntfs::BaseFileRecordImpl&>(*file.get());
    uint8_t* raw = file->GetRecordData();
    // Growing a record beyond the room: refused without the flag, room made with it.
    {
        ntfs::Attribute* filler = file->CreateAttribute(ntfs::kData, u"fill", true);
        // Measured after the filler was created, so growing by this amount exceeds the room by at
        // least 8 bytes.
        const uint32_t wanted = FreeIn(raw) + 8;
        const std::string value = Pattern(wanted, 1);
        ASSERT_EQ(filler->Write(0, 1, value.data()), 1u);
        uint8_t* header = filler->GetRecordHeader();
        const uint32_t length = ntfs::Get<uint32_t>(header, ntfs::attr::kLength);
        EXPECT_EQ(
            CodeOf([&] { (void)file->ResizeAttributeRecord(header, length + wanted, false); }),
            0x40004u);
        // A refused growth must leave the record as it was, its length included.
        EXPECT_EQ(ntfs::Get<uint32_t>(header, ntfs::attr::kLength), length);
        // No other attribute may move: the record splits, and the growth is asked again.
        EXPECT_FALSE(file->ResizeAttributeRecord(header, length + wanted, true));
        EXPECT_EQ(impl.extension_records(), 1u);
        // The split may have put the filler into another record, so the old header pointer can no
        // longer be relied on and is fetched again before the second request.
        header = filler->GetRecordHeader();
        EXPECT_TRUE(file->ResizeAttributeRecord(header, length + wanted, true));
        EXPECT_EQ(file->DeleteAttribute(filler, false), nullptr);
    }
    // A long resident attribute of a type the volume does not define is never converted: room
    // comes from elsewhere.
    {
        constexpr uint32_t kUndefined = 0x1000;
        // Makes sure of the premise: if the volume defined this type, the block would test nothing
        // about undefined ones.
        ASSERT_EQ(driver->GetAttributeDefinitions().Find(kUndefined), nullptr);
        (void)impl.InsertAttributeRecord(gRecord, raw,
                                         ResidentRecord(kUndefined, u"", Pattern(500, 2)).data());
        // Compared with a count taken here rather than with 0, since the block above has already
        // added an extension record.
        const size_t before = impl.extension_records();
        impl.MakeRoom(gRecord, raw, nullptr, 100);
        EXPECT_GT(impl.extension_records(), before);
        ntfs::Attribute* odd = file->FindAttribute(kUndefined, 0, {});
        ASSERT_NE(odd, nullptr);
        // Still resident and still 500 bytes long, although it is the long value that a conversion
        // would otherwise pick first.
        EXPECT_TRUE(odd->IsResident());
        EXPECT_EQ(odd->GetDataSize(), 500u);
        EXPECT_EQ(file->DeleteAttribute(odd, false), nullptr);
    }
}

// Holes of one cluster: fill the volume after 1200 small files, then delete every other one.
class NtfsFragmentedTest : public ::testing::Test {
protected:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("mkntfs");
        CORVALEN_REQUIRE_TOOL("ntfs-3g");
        image = std::make_unique<NtfsImage>(16 << 20, "-c 1024");
        record = NtfsTesting::FillFragmented(*image, 3000, 1200, 1000);
        // Record 0 is the MFT itself and can never be the test file, so 0 can stand for a failed
        // preparation.
        ASSERT_GT(record, 0u);
    }
    // The order matters: ntfsfix looks at the volume as the driver left it, still full, and the
    // filler is removed through ntfs-3g before the full consistency check.
    void ExpectCleanOnceTheFillerIsGone() {
        std::string out;
        EXPECT_EQ(image->Fix(&out), 0) << out;
        ASSERT_EQ(image->Fill("rm filler\n", &out), 0) << out;
        NtfsTesting::ExpectConsistent(*image);
    }

    std::unique_ptr<NtfsImage> image;
    uint64_t record = 0;
};

TEST_F(NtfsFragmentedTest, AGrowingStreamSpreadsOverExtentRecordsAndShrinksBack) {
    std::string before;
    ASSERT_TRUE(image->Cat(record, ntfs::kData, {}, before));
    // 400 clusters of 1024 bytes. With free space in holes of one cluster, nearly every cluster
    // needs a run of its own, and that run list is too long for one record.
    constexpr uint64_t kGrown = 400 * 1024;
    {
        auto device = image->OpenDevice();
        auto driver = NtfsImage::Mount(*device);
        ASSERT_NE(driver, nullptr);
        ntfs::FileRecordHandle file = driver->OpenFileRecord(record);
        ntfs::AttributeHandle stream(file->FindAttribute(ntfs::kData, 0, {}), true, file.get());
        ASSERT_TRUE(stream);
        EXPECT_EQ(stream->SetSize(kGrown, true), kGrown);
        EXPECT_GE(static_cast<ntfs::BaseFileRecordImpl&>(*file.get()).extension_records(), 2u);
    }
    std::vector<std::pair<uint64_t, uint64_t>> extents;
    for (const DumpedAttribute& d : image->Attributes(record)) {
        if (d.type == ntfs::kData) {
            // A stream spread over extent records is dumped once per extent, each with its own VCN
            // range.
            extents.emplace_back(d.lowestVcn, d.highestVcn);
        }
    }
    // Pairs compare by their first member, so this puts the extents in order of lowest VCN
    // whatever order they were dumped in.
    std::sort(extents.begin(), extents.end());
    ASSERT_GE(extents.size(), 2u);
    EXPECT_EQ(extents.front().first, 0u);
    for (size_t i = 1; i < extents.size(); ++i) {
        // Neither gap nor overlap: if one extent ends at VCN 149, the next must begin at 150.
        EXPECT_EQ(extents[i].first, extents[i - 1].second + 1) << i;
    }
    // 400 clusters numbered from 0, so the last extent ends at VCN 399.
    EXPECT_EQ(extents.back().second, kGrown / 1024 - 1);
    std::string grown;
    ASSERT_TRUE(image->Cat(record, ntfs::kData, {}, grown));
    ASSERT_EQ(grown.size(), kGrown);
    EXPECT_TRUE(grown.substr(0, before.size()) == before);
    // The space added by growing must read as zeros and not show what the reused clusters held
    // before.
    EXPECT_EQ(grown.find_first_not_of('\0', before.size()), std::string::npos);
    ExpectDriverSeesWhatNtfsinfoSees(*image, record);
    {
        // Back down: the emptied extents and their records go; the bytes kept stay.
        auto device = image->OpenDevice();
        auto driver = NtfsImage::Mount(*device);
        ASSERT_NE(driver, nullptr);
        ntfs::FileRecordHandle file = driver->OpenFileRecord(record);
        ntfs::AttributeHandle stream(file->FindAttribute(ntfs::kData, 0, {}), true, file.get());
        // Two steps on purpose distinct in reach: the first cuts five clusters off the tail,
        // leaving VCN 394 as the last, while the second drops everything beyond the original size.
        EXPECT_EQ(stream->SetSize(kGrown - 5 * 1024, true), kGrown - 5 * 1024);
        EXPECT_EQ(stream->SetSize(before.size(), true), before.size());
    }
    std::string shrunk;
    ASSERT_TRUE(image->Cat(record, ntfs::kData, {}, shrunk));
    EXPECT_TRUE(shrunk == before);
    size_t dataExtents = 0;
    for (const DumpedAttribute& d : image->Attributes(record)) {
        dataExtents += d.type == ntfs::kData ? 1 : 0;
    }
    // With the run list short again, a single attribute record must describe the stream; emptied
    // extents left behind would be counted here.
    EXPECT_EQ(dataExtents, 1u);
    ExpectDriverSeesWhatNtfsinfoSees(*image, record);
    ExpectCleanOnceTheFillerIsGone();
}

TEST_F(NtfsFragmentedTest, TheMftDataLeavesItsBaseRecordForRecord15ThenTheSpare) {
    std::set<uint64_t> holders;
    {
        auto device = image->OpenDevice();
        auto driver = NtfsImage::Mount(*device);
        ASSERT_NE(driver, nullptr);
        ntfs::MftBaseFileRecordImpl& mft = driver->mft().base();
        std::vector<ntfs::MftReference> taken;
        // Taking records makes the MFT grow, and on this volume its run list grows with it. The
        // loop ends once three different records hold parts of $DATA; the bound of 1000 keeps a
        // driver that never gets there from looping on.
        for (int i = 0; i < 1000 && holders.size() < 3; ++i) {
            ntfs::MftReference reference;
            uint8_t* raw = nullptr;
            const uint32_t code =
                CodeOf([&] { raw = driver->AllocateFileRecord(reference, nullptr); });
            ASSERT_EQ(code, 0u) << std::hex << code << " after " << std::dec << i;
            ASSERT_NE(raw, nullptr);
            taken.push_back(reference);
            // Collected anew each round, because the list may have been rearranged by the
            // allocation. A set counts a record once even if it holds several extents.
            holders.clear();
            if (const ntfs::AttributeList* list = mft.GetAttributeList()) {
                for (const ntfs::AttributeList::Entry* e : list->Ordered()) {
                    if (e->type() == ntfs::kData) {
                        holders.insert(e->reference().number());
                    }
                }
            }
        }
        ASSERT_EQ(holders.size(), 3u) << "the MFT's $DATA never reached a second extension";
        // The three holders are the base record 0, record 15 and one numbered above 16, which the
        // largest member of the sorted set shows.
        EXPECT_EQ(holders.count(0), 1u);
        EXPECT_EQ(holders.count(15), 1u);
        EXPECT_GT(*holders.rbegin(), 16u);
        // 16 records of 1024 bytes are 16 clusters of 1024: the cut is at VCN 16.
        const ntfs::AttributeList::Position cut =
            mft.GetAttributeList()->FindByName(ntfs::kData, {}, 16);
        ASSERT_TRUE(cut.valid);
        // Record 15 lies at VCN 15, before the cut, so it can be found through the runs that
        // precede the extent it holds. An extent kept in a record that it maps itself could not be
        // located.
        EXPECT_EQ(mft.GetAttributeList()->At(cut).reference().number(), 15u);
        // These records belong to no file, so they are given back before the tools examine the
        // volume.
        for (const ntfs::MftReference& reference : taken) {
            driver->FreeFileRecord(reference);
            driver->ReleaseRawRecord(reference);
        }
    }
    // Record 0 is the MFT, whose own attributes are now spread over several records.
    ExpectDriverSeesWhatNtfsinfoSees(*image, 0);
    ExpectCleanOnceTheFillerIsGone();
}

}  // namespace CORVALEN_UNIT
}  // namespace
