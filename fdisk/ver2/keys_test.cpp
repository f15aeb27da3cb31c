// The property keys of the disk-model core: their names, which join variables across sources and
// drivers, their value types and their access mode.
#include <gtest/gtest.h>

#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "fdisk/ver2/disk_keys.h"
#include "fdisk/ver2/keys.h"

namespace Fdisk {
namespace {

struct KeyFacts {
    std::string name;
    std::type_index type;
    uint32_t mode;
    bool operator==(const KeyFacts&) const = default;
};

template <typename T>
KeyFacts Facts(const NamedVars::Key<T>& key) {
    return {key.GetName(), std::type_index(typeid(T)), key.GetMode()};
}

template <typename T>
KeyFacts Expected(const char* name) {
    return {name, std::type_index(typeid(T)), NamedVars::kReadWrite};
}

TEST(Keys, NamesTypesAndModes) {
    using namespace Keys;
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
    };
    for (const auto& [actual, expected] : cases) {
        EXPECT_EQ(actual.name, expected.name);
        EXPECT_TRUE(actual == expected) << expected.name;
    }
}

}  // namespace
}  // namespace Fdisk
