// Fdisk::Old::Volume: the volume of one partition of the local computer's head layer. It names
// its partition by ids ("StageID", "ComputerID", "PortionID"), so a later refresh of the portion
// manager cannot leave it pointing at freed portions. Its kind is 1; it keeps no status and has
// no file-system object. Its sector device, the state, has the volume's own sector size, size
// and geometry and reads and writes through the portion's device: the volume's sector 0 is the
// partition's first sector.
#pragma once

#include <cstdint>
#include <memory>

#include "fdisk/ver2/location_visitor.h"
#include "fdisk/ver2/simple_disk.h"
#include "fdisk/ver2/volume.h"

namespace Fdisk::Old {

class Volume : public Fdisk::Volume {
public:
    static constexpr int32_t kKind = 1;

    // The volume's sector device. Building it visits the portion's location, which sets the
    // sector size, the last sector and the geometry and logs what was found (one line per MBR,
    // GPT, raw or dynamic volume); the other kinds keep the defaults (sector size 0, last sector
    // 0, 63 sectors per track, highest head 15).
    class State : public SimpleDisk, public LocationVisitor {
    public:
        explicit State(Volume& volume);

        // The portion device's transfer and its result, sector numbers unchanged.
        [[nodiscard]] Error IoOp(int32_t operation, uint64_t first, void* buffer,
                                 uint64_t count) override;

        void Visit(MbrLocation& location) override;
        void Visit(GptLocation& location) override;
        void Visit(LdmLocation& location) override;
        void Visit(SFLocation&) override {}
        void Visit(RawLocation& location) override;
        void Visit(MDLocation&) override {}

    private:
        // Sector size and geometry of the disk, and length sectors.
        void SetupFromDisk(uint32_t diskId, uint64_t length);

        Volume& volume_;
        SimpleDisk* portionDevice_ = nullptr;  // owned by the portion
    };

    // Built only while the partition is in the head layer and the computer holds every disk it
    // lies on; otherwise throws the lookup's error (0x101B5E, 0x101B5C, ...).
    Volume(uint32_t stageId, uint32_t computerId, uint32_t portionId);

    void Accept(VolumeVisitor& visitor) override {}
    // Stores nothing: the status of these volumes stays 0.
    [[nodiscard]] Error SetStatus(int32_t status) override { return Error(); }
    SimpleDisk* GetSimpleDisk() override { return state_.get(); }
    FileSystem* GetFileSystem() override { return nullptr; }

private:
    std::unique_ptr<State> state_;
};

}  // namespace Fdisk::Old
