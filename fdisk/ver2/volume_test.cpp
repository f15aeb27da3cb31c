#include "fdisk/ver2/volume.h"

#include <gtest/gtest.h>

#include "fdisk/ver2/old_fdisk/old_volume.h"
#include "fdisk/ver2/ps_manager.h"
#include "fdisk/ver2/testing/model_fakes.h"
#include "fdisk/ver2/testing/model_fixture.h"
#include "fdisk/ver2/volume_keys.h"

namespace Fdisk {
namespace {
namespace CORVALEN_UNIT {

TEST(Volume, ConstructedFromAKindHasStatusZeroAndSizeZero) {
    Testing::TestVolume volume(nullptr, -7);
    EXPECT_EQ(volume.GetKind(), -7);
    EXPECT_EQ(volume.GetStatus(), 0);
    EXPECT_EQ(volume.GetVars().Get(Keys::Size), 0ull);
    EXPECT_EQ(volume.GetVars().GetAll().size(), 1u);
    EXPECT_NE(volume.GetId(), Testing::TestVolume().GetId());
}

TEST(Volume, ConstructedFromIdsNamesItsPortion) {
    Testing::TestVolume volume(11, 22, 33, 5);
    const NamedVars::VarContainer& vars = volume.GetVars();
    EXPECT_EQ(vars.Get(Keys::StageID), 11ul);
    EXPECT_EQ(vars.Get(Keys::ComputerID), 22ul);
    EXPECT_EQ(vars.Get(Keys::PortionID), 33ul);
    EXPECT_EQ(vars.Get(Keys::Size), 0ull);
    EXPECT_EQ(vars.GetAll().size(), 4u);
    EXPECT_EQ(volume.GetKind(), 5);
    EXPECT_EQ(volume.GetStatus(), 0);
}

TEST(Volume, KindAndStatusAreStored) {
    Testing::TestVolume volume;
    EXPECT_TRUE(volume.SetKind(3).IsEmpty());
    EXPECT_TRUE(volume.SetStatus(-2).IsEmpty());
    EXPECT_EQ(volume.GetKind(), 3);
    EXPECT_EQ(volume.GetStatus(), -2);
}

class OldVolumeTest : public Testing::ModelTest {};

TEST_F(OldVolumeTest, BridgedVolumeHasKindOneKeepsNoStatusAndHasNoFileSystem) {
    AddTableDisk("a.img", 1000, {{10, 100, 7}});
    uint32_t portionId = 0;
    for (const auto& [id, portion] : TheComputer().GetManager().GetHeadLayer()) {
        if (!portion.IsEmpty())
            portionId = id;
    }
    ASSERT_NE(portionId, 0u);
    Old::Volume volume(stageId, computerId, portionId);
    EXPECT_EQ(volume.GetKind(), 1);
    EXPECT_EQ(volume.GetVars().Get(Keys::PortionID), portionId);
    EXPECT_EQ(volume.GetVars().Get(Keys::Size), 0ull);
    EXPECT_TRUE(volume.SetStatus(9).IsEmpty());
    EXPECT_EQ(volume.GetStatus(), 0);
    EXPECT_TRUE(volume.SetKind(4).IsEmpty());
    EXPECT_EQ(volume.GetKind(), 4);
    EXPECT_NE(volume.GetSimpleDisk(), nullptr);  // the state over the portion
    EXPECT_EQ(volume.GetFileSystem(), nullptr);
    VolumeVisitor visitor;
    volume.Accept(visitor);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk
