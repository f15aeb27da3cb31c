// LinuxMountManager: the program's one drive-letter namespace on Linux. It is the volume mount
// manager (the disk-administration layer's current volume mounter, whose handlers kernel-mount
// Linux volumes: LinuxMixedVolHandler) and the Samba browser of the network neighbourhood. It
// gives the letters left free by the hard-disk volumes to floppy drives, removable disks and
// CD-ROM drives (media_handlers.h).
//
// The letter table is changed only under its exclusive lock: scan_removable, refresh_removable
// and the release of the letters delete media handlers only while no namespace operation works
// through them (those hold the lock shared), and the handlers' drivers outlive them safely.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/mutex.h"
#include "file/mount/linux_mixed_vol_handler.h"
#include "file/mount/media_handlers.h"
#include "file/mount/volume_mount_manager.h"
#include "file/net/samba_browser.h"

class LinuxMountManager : public VolumeMountManager, public SambaBrowser {
public:
    using LinuxMixedVolHandler = ::LinuxMixedVolHandler;
    using GenericHandler = MediaDrives::GenericHandler;
    using FloppyHandler = MediaDrives::FloppyHandler;
    using RemovableHandler = MediaDrives::RemovableHandler;
    using CDROMHandler = MediaDrives::CDROMHandler;

    // One record of list_cd_writers.
    struct CdWriterRecord {
        uint32_t kind;       // 134 for a drive that writes, 133 otherwise
        char device[56];     // "-dev=" and the node
        char16_t drive[50];  // "X:\"
        uint8_t one;         // 1
        char vendor[9];
        char product[22];
        uint8_t reserved[8];
    };
    static_assert(sizeof(CdWriterRecord) == 200);

    // Sets the POSIX file-name encoding to "utf8".
    explicit LinuxMountManager(NetConfig* net = nullptr);
    ~LinuxMountManager() override;

    [[nodiscard]] rio_dir* create_directory(uint32_t kind) override;
    void release_letters() override;
    [[nodiscard]] vol_handler* create_vol_handler() override;
    [[nodiscard]] uint32_t free_letters() override { return MountManager::free_letters(); }
    // Gives letters to floppy, removable and CD-ROM drives once until the letters are released.
    void scan_removable() override;
    // Drops the letters of removable disks that disappeared, gives letters to new ones.
    void refresh_removable();
    // Appends one record per CD-ROM drive for a CD-writing program.
    void list_cd_writers(std::vector<CdWriterRecord>& out);

    // The user is asked for credentials of the host (or its share).
    bool ask_credentials(HostInfo* host, const UString& share) override;
    // The browser's lists changed: the armed sink of the network root hears of it once.
    void network_changed() override;

    // The network root's change sink, told by network_changed; null clears it.
    void set_network_sink(i_dir::notification* sink);
    void rearm_network_sink();

    // The browser's workgroups and their mutex, for the network directories' iterators.
    [[nodiscard]] Common::Mutex& network_mutex() noexcept { return maps_mutex(); }
    [[nodiscard]] std::map<UString, WorkgroupInfo>& network_workgroups() noexcept {
        return workgroup_map();
    }

    // The removable map: node path to letter index.
    [[nodiscard]] std::map<std::string, uint32_t> removable_map();

private:
    // The first empty slot from `position` (moved past it), or kLetters; the table lock is held.
    uint32_t take_slot(uint32_t& position);

    Common::Mutex notify_mutex_;
    i_dir::notification* sink_ = nullptr;
    bool pending_ = false;
    std::map<std::string, uint32_t> removable_;
    bool scan_done_ = false;
};

// The program's manager, made at the first call and destroyed at exit; it is then the current
// volume mounter and the provider of the runtime's root directory.
[[nodiscard]] LinuxMountManager& program_linux_mount_manager();
