// Format: the option record is filled key by key from the operation's parameters and handed with
// the whole volume to the content layer's format entry.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>
#include <string>

#include "fdisk/ver2/file_system.h"
#include "fdisk/ver2/fs_parameter_keys.h"
#include "fdisk/ver2/testing/content_stand_in.h"
#include "fdisk/ver2/testing/memory_disk.h"
#include "fdisk/ver2/testing/model_fakes.h"
#include "fdisk/ver2/testing/thrown_code.h"
#include "fdisk/ver2/volume_keys.h"

namespace Fdisk {
namespace {
namespace CORVALEN_UNIT {

using namespace Keys::FsParameter;
using Testing::ThrownCode;

// Does nothing when called; the Callback case needs just its address, which Fields prints for
// comparison.
void Progress(unsigned long, unsigned long) {}

// Every field of an option record, as text, so that a difference names the field.
std::string Fields(const FsOptions& o, const std::u16string& mergeDir) {
    std::ostringstream out;
    out << "FS=" << o.FS << " BlockSize=" << int{o.BlockSize}
        << " ReservedSectors=" << o.ReservedSectors << " FATCount=" << int{o.FATCount}
        << " RootSize=" << o.RootSize << " Enable64KClusters=" << o.Enable64KClusters
        << " BytesPerInode=" << o.BytesPerInode << " FSOptions=" << o.FSOptions
        << " FSOptionsMask=" << o.FSOptionsMask << " DisableFitting=" << o.DisableFitting
        << " MinimizeSize=" << o.MinimizeSize << " NewSerialNumber=" << o.NewSerialNumber
        << " SetVolumeLabel=" << o.SetVolumeLabel << " VolumeLabel=["
        << std::string(o.VolumeLabel, sizeof o.VolumeLabel)
        << "] ExtPartitionStart=" << o.ExtPartitionStart
        << " DoNotFixGeometry=" << o.DoNotFixGeometry
        << " MergeDirName=" << (o.MergeDirName != nullptr) << ":" << mergeDir.size()
        << " Callback=" << reinterpret_cast<void*>(o.Callback);
    return out.str();
}

// One parameter and its effect: set puts the key into the options, and expect makes the matching
// change in a record that otherwise keeps its defaults. Since the whole records are compared, a
// case also fails when its key disturbs another field.
struct OptionCase {
    const char* name;
    std::function<void(NamedVars::VarContainer&)> set;
    std::function<void(FsOptions&)> expect;  // applied to the default record
    // The expected text is kept apart from the record, which holds a mere pointer to it; it stays
    // empty in cases without a merge directory.
    std::u16string mergeDir = {};
};

// ASSERT_TRUE needs a function that returns void, and on failure it leaves this helper alone: the
// calling test carries on.
void Put(NamedVars::VarContainer& vars, auto key, auto value) {
    ASSERT_TRUE(vars.Set(key, value).IsEmpty());
}

// Some values sit at a limit: 0xFFFFFFFF is the largest that Read32 accepts, and 63 letters plus
// the terminating zero fill the 64-byte label exactly. Copying 7 bytes of "SYSTEM" takes its zero
// along. The text u"set" in the MergeDirName case just makes the pointer non-null; the real text
// is compared through mergeDir.
const OptionCase kOptionCases[] = {
    {"absent", [](auto&) {}, [](FsOptions&) {}},
    {"FS", [](auto& v) { Put(v, FS, FS_TYPE_FAT32); }, [](FsOptions& o) { o.FS = 10; }},
    {"BlockSize", [](auto& v) { Put(v, BlockSize, (unsigned char)64); },
     [](FsOptions& o) { o.BlockSize = 64; }},
    {"ReservedSectors", [](auto& v) { Put(v, ReservedSectors, (unsigned short)32); },
     [](FsOptions& o) { o.ReservedSectors = 32; }},
    {"FATCount", [](auto& v) { Put(v, FATCount, (unsigned char)1); },
     [](FsOptions& o) { o.FATCount = 1; }},
    {"RootSize", [](auto& v) { Put(v, RootSize, (unsigned short)1024); },
     [](FsOptions& o) { o.RootSize = 1024; }},
    {"Enable64KClusters", [](auto& v) { Put(v, Enable64KClusters, true); },
     [](FsOptions& o) { o.Enable64KClusters = true; }},
    {"BytesPerInode", [](auto& v) { Put(v, BytesPerInode, 0xFFFFFFFFul); },
     [](FsOptions& o) { o.BytesPerInode = 0xFFFFFFFF; }},
    {"FSOptions", [](auto& v) { Put(v, FSOptions, 0x205ul); },
     [](FsOptions& o) { o.FSOptions = 0x205; }},
    {"FSOptionsMask", [](auto& v) { Put(v, FSOptionsMask, 0x20Ful); },
     [](FsOptions& o) { o.FSOptionsMask = 0x20F; }},
    {"DisableFitting", [](auto& v) { Put(v, DisableFitting, true); },
     [](FsOptions& o) { o.DisableFitting = true; }},
    {"MinimizeSize", [](auto& v) { Put(v, MinimizeSize, true); },
     [](FsOptions& o) { o.MinimizeSize = true; }},
    {"NewSerialNumber", [](auto& v) { Put(v, NewSerialNumber, true); },
     [](FsOptions& o) { o.NewSerialNumber = true; }},
    {"SetVolumeLabel", [](auto& v) { Put(v, SetVolumeLabel, true); },
     [](FsOptions& o) { o.SetVolumeLabel = true; }},
    {"VolumeLabel", [](auto& v) { Put(v, VolumeLabel, std::string("SYSTEM")); },
     [](FsOptions& o) { std::memcpy(o.VolumeLabel, "SYSTEM", 7); }},
    {"VolumeLabel63", [](auto& v) { Put(v, VolumeLabel, std::string(63, 'L')); },
     [](FsOptions& o) { std::memset(o.VolumeLabel, 'L', 63); }},
    {"ExtPartitionStart", [](auto& v) { Put(v, ExtPartitionStart, 63ul); },
     [](FsOptions& o) { o.ExtPartitionStart = 63; }},
    // Beyond 2 TiB: the sector number is kept whole.
    {"ExtPartitionStartBeyond32Bits", [](auto& v) { Put(v, ExtPartitionStart, 0x123456789ul); },
     [](FsOptions& o) { o.ExtPartitionStart = 0x123456789ull; }},
    {"DoNotFixGeometry", [](auto& v) { Put(v, DoNotFixGeometry, true); },
     [](FsOptions& o) { o.DoNotFixGeometry = true; }},
    {"MergeDirName", [](auto& v) { Put(v, MergeDirName, UString(u"Merged \u00e9")); },
     [](FsOptions& o) { o.MergeDirName = u"set"; }, u"Merged \u00e9"},
    {"Callback", [](auto& v) { Put(v, Callback, &Progress); },
     [](FsOptions& o) { o.Callback = &Progress; }},
};

class FormatTest : public ::testing::TestWithParam<OptionCase> {
protected:
    // The file system object is made in the body, when the members are already built, and its
    // constructor runs the first parameter read.
    FormatTest() : volume(std::make_unique<Testing::MemoryDisk>(64, 4096)) {
        fs = &volume.MakeFileSystem();
    }
    Testing::ContentStandIn content;
    Testing::TestVolume volume;
    FileSystem* fs = nullptr;
};

TEST_P(FormatTest, FillsTheOptionRecordFromTheParameters) {
    const OptionCase& option = GetParam();
    NamedVars::VarContainer options;
    option.set(options);
    // Format throws when the volume has no Size, so even the case with no options needs it. The
    // sector count comes from this 40, not from the disk's 64 sectors.
    ASSERT_TRUE(volume.GetVars().Set(Keys::Size, 40ull).IsEmpty());
    ASSERT_TRUE(fs->Format(options).IsEmpty());
    // Stops the test here if nothing was recorded, because formats[0] is used below.
    ASSERT_EQ(content.formats.size(), 1u);
    FsOptions expected;
    // Format falls back to FAT16 when the FS key is absent, so the baseline gets it before expect
    // runs; the FS case then overwrites it with 10.
    expected.FS = FS_TYPE_FAT16;
    option.expect(expected);
    const Testing::ContentStandIn::Format& format = content.formats[0];
    EXPECT_EQ(Fields(format.options, format.mergeDir), Fields(expected, option.mergeDir));
    // Fields shows just the length of this text, so a wrong text of the right length would be
    // caught here.
    EXPECT_EQ(format.mergeDir, option.mergeDir);
}

INSTANTIATE_TEST_SUITE_P(Keys, FormatTest, ::testing::ValuesIn(kOptionCases),
                         [](const auto& info) { return std::string(info.param.name); });

class FormatRefusalTest : public ::testing::Test {
protected:
    // Size is set in advance so that a refusal comes from the option under test and not from the
    // volume.
    FormatRefusalTest() : volume(std::make_unique<Testing::MemoryDisk>(64)) {
        fs = &volume.MakeFileSystem();
        (void)volume.GetVars().Set(Keys::Size, 64ull);
    }
    Testing::ContentStandIn content;
    Testing::TestVolume volume;
    FileSystem* fs = nullptr;
};

// A key present with another value type throws the store's type error; nothing is formatted.
TEST_F(FormatRefusalTest, AKeyOfAnotherTypeIsRefused) {
    // MergeDirName is read only after Has finds it, so its case also requires Has to report a key
    // whose value has another type.
    const char* names[] = {"FS",
                           "BlockSize",
                           "ReservedSectors",
                           "FATCount",
                           "RootSize",
                           "Enable64KClusters",
                           "BytesPerInode",
                           "FSOptions",
                           "FSOptionsMask",
                           "DisableFitting",
                           "MinimizeSize",
                           "NewSerialNumber",
                           "SetVolumeLabel",
                           "VolumeLabel",
                           "ExtPartitionStart",
                           "DoNotFixGeometry",
                           "MergeDirName",
                           "Callback"};
    for (const char* name : names) {
        // A fresh container for each name keeps one bad key at a time; otherwise the bad FS, read
        // first, would throw in every later round and hide the rest.
        NamedVars::VarContainer options;
        Put(options, NamedVars::Key<int>(name), 1);
        EXPECT_EQ(ThrownCode([&] { (void)fs->Format(options); }), Codes::kVarWrongType) << name;
    }
    // Near misses: a 32-bit `unsigned int` for an `unsigned long`, an `int` for a type code.
    NamedVars::VarContainer options;
    // The value 4096 would fit the field easily; it is the stored type that must match, not the
    // range.
    Put(options, NamedVars::Key<unsigned int>("BytesPerInode"), 4096u);
    EXPECT_EQ(ThrownCode([&] { (void)fs->Format(options); }), Codes::kVarWrongType);
    NamedVars::VarContainer code;
    Put(code, NamedVars::Key<int>("FS"), 10);
    EXPECT_EQ(ThrownCode([&] { (void)fs->Format(code); }), Codes::kVarWrongType);
    EXPECT_TRUE(content.formats.empty());
}

TEST_F(FormatRefusalTest, AVolumeWithoutSizeIsRefusedNamingSize) {
    // Replacing the whole container drops the Size set by the fixture. The empty options are
    // accepted first, and then GetRequired throws.
    volume.GetVars() = NamedVars::VarContainer();
    try {
        (void)fs->Format({});
        FAIL() << "formatted without a size";
    } catch (const Common::Error& error) {
        EXPECT_EQ(error.GetCode(), Codes::kVarRequired);
        EXPECT_EQ(error.GetMessage(), u"Size");
    }
    EXPECT_TRUE(content.formats.empty());
}

// Values that do not fit their option field are refused, naming the parameter, rather than cut.
TEST_F(FormatRefusalTest, ValuesThatDoNotFitTheirFieldAreRefused) {
    // A label of 64 letters is the shortest one refused, as its zero would need a 65th byte. Cut
    // to 32 bits, 0x100000000 would become 0 and 0x100000001 would become 1, both looking like
    // ordinary values. These literals need an unsigned long of 64 bits.
    const std::vector<std::pair<const char*, std::function<void(NamedVars::VarContainer&)>>> cases =
        {
            {"VolumeLabel", [](auto& v) { Put(v, VolumeLabel, std::string(64, 'L')); }},
            {"VolumeLabel", [](auto& v) { Put(v, VolumeLabel, std::string(1000, 'L')); }},
            {"BytesPerInode", [](auto& v) { Put(v, BytesPerInode, 0x100000000ul); }},
            {"FSOptions", [](auto& v) { Put(v, FSOptions, 0x100000001ul); }},
            {"FSOptionsMask", [](auto& v) { Put(v, FSOptionsMask, ~0ul); }},
        };
    for (const auto& [name, set] : cases) {
        NamedVars::VarContainer options;
        set(options);
        // Unlike a wrong type, a value that does not fit comes back as a returned error, so no
        // exception is expected here.
        const Error error = fs->Format(options);
        EXPECT_EQ(error.GetCode(), Codes::kVarDoesNotFit) << name;
        // The key names are plain ASCII, so widening them character by character gives the UTF-16
        // text of the message.
        std::u16string expected(name, name + std::strlen(name));
        EXPECT_EQ(error.GetMessage(), expected);
    }
    EXPECT_TRUE(content.formats.empty());
}

// The record handed over covers the whole volume, also beyond 32 bits of sectors; the content
// layer's answer is returned and the read flags stay as they were.
TEST(Format, TheWholeVolumeIsFormattedAndTheAnswerReturned) {
    Testing::ContentStandIn content;
    Testing::TestVolume volume(std::make_unique<Testing::MemoryDisk>(16, 4096));
    FileSystem& fs = volume.MakeFileSystem();
    // Makes sure the flag is set beforehand, or the check after the format would say nothing about
    // Format leaving it alone.
    ASSERT_TRUE(fs.IsInfoRead());
    // Far more than the disk's 16 sectors and wider than 32 bits: a cut count would arrive as
    // 0x23456789.
    ASSERT_TRUE(volume.GetVars().Set(Keys::Size, 0x1'2345'6789ull).IsEmpty());
    content.formatResult = Error(1, 0x7E3001);
    EXPECT_EQ(fs.Format({}).GetCode(), 0x7E3001u);
    ASSERT_EQ(content.formats.size(), 1u);
    const PartitionParameters& record = content.formats[0].record;
    EXPECT_EQ(record.disk, volume.GetSimpleDisk());
    EXPECT_EQ(record.sectorSize, 4096u);
    EXPECT_EQ(record.start, 0u);
    EXPECT_EQ(record.sectorCount, 0x1'2345'6789ull);
    // Format writes into the object's own record, so the count of 16 taken from the device at
    // construction is replaced, and the new one stays even though the format entry returned an
    // error.
    EXPECT_EQ(fs.GetImpl().sectorCount, 0x1'2345'6789ull);
    // With this flag still set, a FAT state would answer without a new read until ResetFlags is
    // called.
    EXPECT_TRUE(fs.IsInfoRead());
    EXPECT_FALSE(fs.IsInfo101Read());
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk
