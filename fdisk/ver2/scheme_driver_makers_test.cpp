// The program's driver makers: the factory of a computer built after they are installed runs the
// real raw and MBR drivers.
#include "fdisk/ver2/scheme_driver_makers.h"

#include <gtest/gtest.h>

namespace Fdisk {
namespace {
namespace CORVALEN_UNIT {

TEST(SchemeDriverMakers, TheFactoryRunsTheRawAndMbrDrivers) {
    InstallSchemeDrivers();
    {
        PSDriverFactory factory(1, 2);
        EXPECT_NE(dynamic_cast<PSRawDriver*>(&factory.GetRawDriver()), nullptr);
        const std::vector<PSDriver*> drivers = factory.CreateDrivers();
        ASSERT_FALSE(drivers.empty());
        EXPECT_NE(dynamic_cast<PSMbrDriver*>(drivers.front()), nullptr);
    }
    SetDriverMakers({});
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk
