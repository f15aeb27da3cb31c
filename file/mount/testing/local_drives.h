// Test support: the local computer of the disk-administration layer over loop devices of a
// sandbox root, with a VolumeMountManager as the volume mounter, so that the layer's own scan
// makes the volume handlers, binds them and assigns their letters. Disk 1 (512-byte sectors)
// holds a FAT16 and a FAT32 primary, disk 2 (4096-byte sectors) a FAT16 one; each volume is
// made by mkfs.fat and filled with MakeFatVolume's tree. The layer is shut down at the end.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "disk_admin/testing/local_machine.h"
#include "disk_admin/testing/loop_device.h"
#include "file/mount/testing/fat_drives.h"
#include "file/mount/volume_mount_manager.h"

class holder;

namespace MountTesting {

class LocalDrives {
public:
    static constexpr int kVolumes = 3;
    static constexpr uint64_t kFirstBytes = 64ull << 20;

    // A larger first disk (more than kFirstBytes) leaves free space behind its two partitions.
    explicit LocalDrives(uint64_t firstBytes = kFirstBytes);
    ~LocalDrives();
    LocalDrives(const LocalDrives&) = delete;
    LocalDrives& operator=(const LocalDrives&) = delete;

    // Whether the layer runs over the loop devices.
    [[nodiscard]] bool Ready() const { return ready_; }
    [[nodiscard]] const TestSupport::Sandbox& box() const { return machine_.box(); }
    [[nodiscard]] VolumeMountManager& manager() { return manager_; }
    // Volume i (0 to kVolumes - 1): where it lies in its image file (its letter is the one the
    // layer assigned), its holder and the holder's handler.
    [[nodiscard]] const FatPlace& Place(int i) const { return places_.at(i); }
    [[nodiscard]] holder* Holder(int i) const { return holders_.at(i); }
    [[nodiscard]] VolumeMountManager::VolHandler* Handler(int i) const;
    // Starts the layer (again): its scan makes new handlers, binds them and assigns letters.
    void Start();
    // Shuts the layer down now, which releases every letter and deletes every handler (the
    // destructor does it otherwise).
    void Shutdown();

private:
    DaTesting::LocalMachine machine_;
    std::unique_ptr<DaTesting::LoopDevice> first_;
    std::unique_ptr<DaTesting::LoopDevice> second_;
    VolumeMountManager manager_;
    std::array<FatPlace, kVolumes> places_{};
    std::array<holder*, kVolumes> holders_{};
    bool ready_ = false;
    bool running_ = false;
};

}  // namespace MountTesting
