// The property keys of the disk-model core: their names, which join variables across sources and
// drivers, their value types and their access mode.
#include <gtest/gtest.h>

#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "fdisk/ver2/disk_keys.h"
#include "fdisk/ver2/fs_parameter_keys.h"
#include "fdisk/ver2/fs_state_keys.h"
#include "fdisk/ver2/keys.h"
#include "fdisk/ver2/volume_keys.h"

namespace Fdisk {
namespace {
namespace CORVALEN_UNIT {

// What a test compares of a key, without the key's value type as a template argument, so that keys
// of different types fit in one table.
struct KeyFacts {
    std::string name;
    // A std::type_info cannot be copied, so the type is held as a std::type_index, which can be
    // copied and compared.
    std::type_index type;
    uint32_t mode;
    // Compares name, type and mode together; a difference in one of them makes the facts unequal.
    bool operator==(const KeyFacts&) const = default;
};

// T is deduced from the key, so the type recorded is the one the key was declared with and not one
// that the test repeats.
template <typename T>
KeyFacts Facts(const NamedVars::Key<T>& key) {
    return {key.GetName(), std::type_index(typeid(T)), key.GetMode()};
}

// No argument carries T here, so each row has to spell it out. That makes the row an independent
// statement: a key whose declaration changes from unsigned long to unsigned int no longer equals
// its row, and unsigned long and unsigned long long differ even where both have 64 bits.
template <typename T>
KeyFacts Expected(const char* name) {
    // Read-write is expected of every key in the tables, so a key declared with another mode fails
    // its row although name and type agree.
    return {name, std::type_index(typeid(T)), NamedVars::kReadWrite};
}

// The strings are what matters, not the C++ names: AdvancedLocusKey must be called "AdvancedLocus"
// and HDInterfaceTypeKey "HDInterfaceType". A renamed C++ object needs only its row adapted, while
// a changed string breaks the join with variables stored under the old one.
TEST(Keys, NamesTypesAndModes) {
    using namespace Keys;
    // Each row pairs the facts of the real key with those expected. Keys are not found by
    // themselves, so a new key is tested only once it has a row here.
    const KeyFacts cases[][2] = {
        {Facts(StageID), Expected<unsigned long>("StageID")},
        {Facts(ComputerID), Expected<unsigned long>("ComputerID")},
        {Facts(DiskID), Expected<unsigned long>("DiskID")},
        {Facts(DiskGroupID), Expected<unsigned long>("DiskGroupID")},
        {Facts(VolumeID), Expected<unsigned long>("VolumeID")},
        {Facts(DriverID), Expected<unsigned long>("DriverID")},
        {Facts(PortionID), Expected<unsigned long>("PortionID")},
        {Facts(RealOperation), Expected<bool>("RealOperation")},
        {Facts(RemoveCleanup), Expected<bool>("RemoveCleanup")},
        {Facts(SectorSize), Expected<unsigned int>("SectorSize")},
        {Facts(AdvancedLocusKey), Expected<AdvancedLocus>("AdvancedLocus")},
        {Facts(BIOS_NUMBER), Expected<int>("BIOS_NUMBER")},
        {Facts(HDInterfaceTypeKey), Expected<HDInterfaceType>("HDInterfaceType")},
        {Facts(HDInterfaceHost), Expected<unsigned int>("HDInterfaceHost")},
        {Facts(HDInterfaceBus), Expected<unsigned int>("HDInterfaceBus")},
        {Facts(HDInterfaceTarget), Expected<unsigned int>("HDInterfaceTarget")},
        {Facts(Model), Expected<std::string>("Model")},
        {Facts(PhysicalName), Expected<UString>("PhysicalName")},
        {Facts(HWSerialNumber), Expected<UString>("HWSerialNumber")},
        {Facts(NtSerial), Expected<unsigned int>("NtSerial")},
        {Facts(Ordinal), Expected<unsigned int>("Ordinal")},
        {Facts(Major), Expected<int>("Major")},
        {Facts(Minor), Expected<int>("Minor")},
        {Facts(Size), Expected<unsigned long long>("Size")},
    };
    for (const auto& [actual, expected] : cases) {
        // Compared on its own first, because a failure then prints both names. The full comparison
        // below yields just true or false and needs the expected name as its message.
        EXPECT_EQ(actual.name, expected.name);
        EXPECT_TRUE(actual == expected) << expected.name;
    }
}

// The parameters that Format reads: each read checks the exact type.
TEST(Keys, FormatParameterNamesAndTypes) {
    namespace P = Keys::FsParameter;
    // These types are not interchangeable with those of the state keys of the same name: BlockSize
    // is an unsigned char here and an unsigned long there, RootSize an unsigned short here and an
    // unsigned long there, and VolumeLabel a std::string here and an FsStateLabel there.
    const KeyFacts cases[][2] = {
        {Facts(P::FS), Expected<fs_type>("FS")},
        {Facts(P::BlockSize), Expected<unsigned char>("BlockSize")},
        {Facts(P::ReservedSectors), Expected<unsigned short>("ReservedSectors")},
        {Facts(P::FATCount), Expected<unsigned char>("FATCount")},
        {Facts(P::RootSize), Expected<unsigned short>("RootSize")},
        {Facts(P::Enable64KClusters), Expected<bool>("Enable64KClusters")},
        {Facts(P::BytesPerInode), Expected<unsigned long>("BytesPerInode")},
        {Facts(P::FSOptions), Expected<unsigned long>("FSOptions")},
        {Facts(P::FSOptionsMask), Expected<unsigned long>("FSOptionsMask")},
        {Facts(P::DisableFitting), Expected<bool>("DisableFitting")},
        {Facts(P::MinimizeSize), Expected<bool>("MinimizeSize")},
        {Facts(P::NewSerialNumber), Expected<bool>("NewSerialNumber")},
        {Facts(P::SetVolumeLabel), Expected<bool>("SetVolumeLabel")},
        {Facts(P::VolumeLabel), Expected<std::string>("VolumeLabel")},
        {Facts(P::ExtPartitionStart), Expected<unsigned long>("ExtPartitionStart")},
        {Facts(P::DoNotFixGeometry), Expected<bool>("DoNotFixGeometry")},
        {Facts(P::MergeDirName), Expected<UString>("MergeDirName")},
        {Facts(P::Callback), Expected<FsProgressCallback>("Callback")},
    };
    // A failed row does not stop the loop, so one run reports every key that differs.
    for (const auto& [actual, expected] : cases)
        EXPECT_TRUE(actual == expected) << expected.name;
}

// The state keys live in a namespace of their own, so names such as BlockSize and FSOptions can
// occur in both sets. The aliases P and S keep the two apart in the tables.
TEST(Keys, FileSystemStateNamesAndTypes) {
    namespace S = Keys::FsState;
    using U64 = unsigned long long;
    // ErrorKey is a case where the C++ name and the string differ: the variable is called "Error".
    const KeyFacts cases[][2] = {
        {Facts(S::FSType), Expected<fs_type>("FSType")},
        {Facts(S::FSSize), Expected<U64>("FSSzie")},
        {Facts(S::ErrorKey), Expected<unsigned long>("Error")},
        {Facts(S::BlockSize), Expected<unsigned long>("BlockSize")},
        {Facts(S::BlockCount), Expected<unsigned long>("BlockCount")},
        {Facts(S::FreeBlockCount), Expected<unsigned long>("FreeBlockCount")},
        {Facts(S::ReservedSectors), Expected<unsigned long>("ReservedSectors")},
        {Facts(S::FSOptions), Expected<unsigned long>("FSOptions")},
        {Facts(S::FATSize), Expected<unsigned long>("FATSize")},
        {Facts(S::FATCount), Expected<unsigned char>("FATCount")},
        {Facts(S::RootSize), Expected<unsigned long>("RootSize")},
        {Facts(S::UsedRootEntries), Expected<unsigned long>("UsedRootEntries")},
        {Facts(S::InodeSize), Expected<unsigned long>("InodeSize")},
        {Facts(S::InodeCount), Expected<unsigned long>("InodeCount")},
        {Facts(S::BytesPerInode), Expected<unsigned long>("BytesPerInode")},
        {Facts(S::VolumeLabel), Expected<FsStateLabel>("VolumeLabel")},
        {Facts(S::SerialNumber), Expected<unsigned char>("SerialNumber")},
        {Facts(S::WriteCounter), Expected<U64>("WriteCounter")},
        {Facts(S::UsefulInformation), Expected<bool>("UsefulInformation")},
        {Facts(S::BadBlockCount), Expected<U64>("BadBlockCount")},
        {Facts(S::FreeInodeCount), Expected<U64>("FreeInodeCount")},
        {Facts(S::FilesCount), Expected<U64>("FilesCount")},
        {Facts(S::DirectoriesCount), Expected<U64>("DirectoriesCount")},
        {Facts(S::HardLinkCount), Expected<U64>("HardLinkCount")},
        {Facts(S::SymLinkCount), Expected<U64>("SymLinkCount")},
        {Facts(S::BlockDeviceCount), Expected<U64>("BlockDeviceCount")},
        {Facts(S::CharDeviceCount), Expected<U64>("CharDeviceCount")},
        {Facts(S::SocketCount), Expected<U64>("SocketCount")},
        {Facts(S::FifoCount), Expected<U64>("FifoCount")},
        {Facts(S::JournalSize), Expected<U64>("JournalSize")},
        {Facts(S::SafeShrinkSize), Expected<U64>("SafeShrinkSize")},
    };
    for (const auto& [actual, expected] : cases)
        EXPECT_TRUE(actual == expected) << expected.name;
    // The type code and the label are types of their own, not their plain representations.
    EXPECT_NE(std::type_index(typeid(fs_type)), std::type_index(typeid(int32_t)));
    // The table cannot notice if one of these became a mere alias, since the key and its row would
    // change together and still agree. An alias has the same typeid as the type it names, so these
    // two checks would fail.
    EXPECT_NE(std::type_index(typeid(FsStateLabel)), std::type_index(typeid(std::string)));
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk
