// The network neighbourhood in the Linux namespace: the network root ("net", kind 139) below
// the namespace root, its workgroups (140), their hosts (141), the hosts' shares (142) and the
// directories inside shares (network drives, 132). The lists belong to the Samba browser, a
// base of the manager; these directories find their records there again for every operation,
// so they survive list refreshes. Items are addressed by UNC paths (\\HOST\SHARE\DIR\); a share
// is mounted by the browser and served as the POSIX directory below its mount point.
#pragma once

#include <cstdint>
#include <map>

#include "common/file/dir.h"
#include "file/mount/mount_manager.h"
#include "file/net/samba_browser.h"

class LinuxMountManager;

class NetworkDirectory : public MountManager::Directory, public MountManager::DriveHandler {
public:
    NetworkDirectory(LinuxMountManager& manager, uint32_t kind, UString path,
                     SambaBrowser::WorkgroupInfo* workgroup);
    ~NetworkDirectory() override;

    rio_dir* open_dir(const char16_t* name) override;
    iterator* list() override;
    iterator* find(const char16_t* name) override;
    iterator* find_by_id(const file_identifier* id) override;
    iterator* self_entry() override;
    uint32_t dir_type() override;
    int relation(i_dir* other) override;
    // Workgroups, hosts and shares in the network lists compare by name without regard to case;
    // the root, shares and directories in shares compare as the namespace does.
    int compare_ids(const file_identifier* a, const file_identifier* b) override;
    void control(void* request) override;
    void volume_label(char16_t* buffer, uint32_t capacity) override;
    // The network root's sink goes to the manager, which tells it once per arming that the
    // network lists changed; other kinds have none.
    void set_notification(notification* sink) override;

    void rename(const char16_t* oldName, const char16_t* newName) override;

    // UNC paths are served by the directory's own drive part, unchanged.
    [[nodiscard]] DriveHandler* drive_for_path(UString& path) override;

    // The drive part: a directory of a share, opened on its mount point.
    [[nodiscard]] rio_dir* open_directory(const UString& path) override;
    [[nodiscard]] uint32_t kind() override { return file_type_network_share_kind; }

    [[nodiscard]] uint32_t network_kind() const { return kind_; }
    [[nodiscard]] SambaBrowser::WorkgroupInfo* workgroup() const { return workgroup_; }

private:
    static constexpr uint32_t file_type_network_share_kind = 142;

    // The host record of a UNC path (\\HOST\...), by lookup (resolving names) or by find; the
    // workgroup link follows the host's.
    SambaBrowser::HostInfo* host_of(const UString& path, bool resolve);
    // The share name of a UNC path, empty when it names none.
    [[nodiscard]] static UString share_of(const UString& path);

    LinuxMountManager& linux_;
    uint32_t kind_;
    SambaBrowser::WorkgroupInfo* workgroup_;
};
