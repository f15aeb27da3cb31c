// The composite disk over a device mapper: its size and sector size, and transfers that reach the
// mapper's members through the layer's own transfer path.
#include "disk_admin/volume/composite_disk.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "fdisk/ver2/dm/keys.h"
#include "fdisk/ver2/dm/plex_building.h"

namespace {
namespace CORVALEN_UNIT {

// A member disk in memory whose sector n holds the byte n + 1 throughout.
class Member : public Fdisk::SimpleDisk {
public:
    explicit Member(uint64_t sectors) : bytes_(sectors * 512) {
        SetSectorSize(512);
        SetLastSector(sectors - 1);
        for (size_t i = 0; i < bytes_.size(); ++i)
            bytes_[i] = static_cast<uint8_t>(i / 512 + 1);
    }
    [[nodiscard]] Fdisk::Error IoOp(int32_t operation, uint64_t first, void* buffer,
                                    uint64_t count) override {
        if (operation != kRead || first + count > bytes_.size() / 512)
            return Fdisk::Error(0x4D454D0000000001ull, 0x1003E9);
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(first * 512), count * 512,
                    static_cast<uint8_t*>(buffer));
        return {};
    }

private:
    std::vector<uint8_t> bytes_;
};

TEST(CompositeDisk, SizeSectorSizeAndTransfersThroughTheMapper) {
    Member member(8192);
    Fdisk::DM::DeviceMapperPtr mapper =
        Fdisk::DM::CreateDeviceMapper(Fdisk::NamedVars::VarContainer(), {{9, &member}});
    Fdisk::NamedVars::VarContainer plex;
    ASSERT_TRUE(plex.Set(Fdisk::DM::Keys::PlexTypeName, Fdisk::DM::PlexType::kSimple).IsEmpty());
    const uint32_t id = Fdisk::DM::AddPlex(mapper, plex);
    Fdisk::DM::AddSubDisk(mapper, id, {0, 100, 4096, 9, true});

    std::unique_ptr<Fdisk::Old::CompositeVolumeFactory::DMStdDisk> disk(
        Fdisk::Old::CompositeVolumeFactory::CreateDisk(std::move(mapper), 4096, 512));
    EXPECT_EQ(disk->GetLastSector(), 4095u);
    EXPECT_EQ(disk->GetSectorSize(), 512u);
    std::vector<uint8_t> buffer(2 * 512);
    ASSERT_TRUE(disk->IoOp(Fdisk::SimpleDisk::kRead, 10, buffer.data(), 2).IsEmpty());
    EXPECT_EQ(buffer[0], static_cast<uint8_t>(110 + 1));
    EXPECT_EQ(buffer[512], static_cast<uint8_t>(111 + 1));
}

}  // namespace CORVALEN_UNIT
}  // namespace
