/*
 * Fills letter slots that are still empty with handlers for floppy, removable and CD-ROM drives,
 * and passes credential requests and change notices from the network browser to their receivers.
 * scan_removable makes the first pass and records each removable disk's letter in removable_;
 * refresh_removable later compares that map with a fresh device list. Both list the devices before
 * taking the table lock exclusively, while the reading methods take it shared. The change sink and
 * its pending_ flag have a separate mutex, which is released before the sink is called.
 */
#include "file/mount/linux_mount_manager.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <set>

#include "common/file/dir.h"
#include "common/file/file_type.h"
#include "common/file/name_encoding.h"
#include "common/file/posix_dir.h"
#include "common/file/process_paths.h"
#include "common/services/credentials.h"
#include "disk_admin/device/device_table.h"
#include "file/mount/network_directory.h"
#include "platform/devices.h"
#include "platform/path_root.h"

namespace {

// Units 0 and 1 map to A: and B:. A slot left without a floppy drive stays open to removable
// disks, whose search starts at A: too.
constexpr uint32_t kFloppySlots = 2;
// CD-ROMs never take A: or B:.
constexpr uint32_t kFirstCdSlot = 2;

bool readable(const std::string& bootPath) {
    return ::access(Platform::ResolvePath(bootPath).c_str(), R_OK) == 0;
}

// "/dev/x" with "fs" after "/dev": "/devfs/x".
std::string devfs_form(const std::string& path) {
    // Needs a path that starts with "/dev": substr(4) cuts just those characters, so
    // "/dev/floppy/0" gives "/devfs/floppy/0".
    return "/devfs" + path.substr(4);
}

// The boot-medium path of a relative link target from the directory of `node`, with its last
// component replaced by "generic"; empty when the link climbs above the directory.
std::string generic_node(const std::string& node, std::string link) {
    // For node "/dev/cdroms/cdrom0" and link "../ide/lun0/cd", dir starts as "/dev/cdroms"; the
    // one "../" cuts it to "/dev", the path becomes "/dev/ide/lun0/cd", and the result is
    // "/dev/ide/lun0/generic".
    std::string dir = node.substr(0, node.rfind('/'));
    while (link.rfind("../", 0) == 0) {
        const size_t slash = dir.rfind('/');
        // An empty dir means the root has been reached: "/dev" is erased to "" by one more "../",
        // and a further one ends here.
        if (slash == std::string::npos || dir.empty())
            return {};
        dir.erase(slash);
        link.erase(0, 3);
    }
    std::string path = dir + "/" + link;
    const size_t last = path.rfind('/');
    return path.substr(0, last + 1) + "generic";
}

}  // namespace

LinuxMountManager::LinuxMountManager(NetConfig* net) : SambaBrowser(net) {
    set_file_name_encoding("utf8");
}

LinuxMountManager::~LinuxMountManager() {
    {
        Common::MutexLock lock(&notify_mutex_);
        // Once the sink is null, network_changed returns early, so a change during the rest of the
        // teardown calls nobody.
        if (sink_ != nullptr)
            sink_->release();
        sink_ = nullptr;
    }
    // Media handlers go with their letters; volume handlers stay with the disk layer.
    MountManager::release_all_letters();
    removable_.clear();
}

rio_dir* LinuxMountManager::create_directory(uint32_t kind) {
    if (kind == file_type_drive_root || kind == file_type_network_root)
        return new NetworkDirectory(*this, kind, UString(), nullptr);
    if (kind == 143)
        return dynamic_cast<rio_dir*>(current_posix_dir()->open_special_dir(143));
    return nullptr;
}

void LinuxMountManager::release_letters() {
    MountManager::release_all_letters();
    Common::ExclusiveLock hold(table_lock());
    // The map's indices point at slots that have just been released, and clearing the flag lets
    // the next scan_removable hand out letters again.
    removable_.clear();
    scan_done_ = false;
}

vol_handler* LinuxMountManager::create_vol_handler() {
    return new LinuxMixedVolHandler();
}

// With slots 0 and 2 taken and position 0 it returns 1 and leaves position at 2; the next call
// skips 2 and returns 3 if that is empty. The slot itself stays empty until the caller fills it
// with set_slot.
uint32_t LinuxMountManager::take_slot(uint32_t& position) {
    while (position < kLetters && slot(position) != nullptr)
        ++position;
    if (position >= kLetters)
        return kLetters;
    return position++;
}

void LinuxMountManager::scan_removable() {
    std::vector<std::string> removable;
    list_removable_disks(the_device_table(), removable);
    Common::ExclusiveLock hold(table_lock());
    // Tested only under the exclusive lock, so of two scans that listed devices at the same time,
    // the second changes nothing.
    if (scan_done_)
        return;
    scan_done_ = true;
    for (uint32_t unit = 0; unit < kFloppySlots; ++unit) {
        const std::string path = "/dev/floppy/" + std::to_string(unit);
        std::string found;
        if (readable(path))
            found = path;
        else if (readable(devfs_form(path)))
            found = devfs_form(path);
        if (!found.empty() && slot(unit) == nullptr)
            set_slot(unit, new FloppyHandler(found));
    }
    // The plain names fill only what the first loop left empty, so a drive reachable under both
    // names gets one handler.
    for (uint32_t unit = 0; unit < kFloppySlots; ++unit) {
        const std::string path = "/dev/fd" + std::to_string(unit);
        if (slot(unit) == nullptr && readable(path))
            set_slot(unit, new FloppyHandler(path));
    }
    uint32_t position = 0;
    for (const std::string& path : removable) {
        const uint32_t index = take_slot(position);
        if (index >= kLetters)
            break;
        removable_[path] = index;
        set_slot(index, new RemovableHandler(path));
    }
    // Continues after the last removable disk, but not below C:. If no disk took a slot, position
    // goes from 0 to 2; after a disk at index 4 it stays 5.
    position = std::max(position, kFirstCdSlot);
    std::string dir = "/dev/cdroms";
    DIR* listing = ::opendir(Platform::ResolvePath(dir).c_str());
    if (listing == nullptr) {
        dir = devfs_form(dir);
        listing = ::opendir(Platform::ResolvePath(dir).c_str());
    }
    if (listing == nullptr)
        return;
    // Directory order is the order of the entries the kernel lists; sorted names keep the
    // letters the same from one scan to the next.
    std::set<std::string> names;
    while (const dirent* entry = ::readdir(listing))
        if (entry->d_name[0] != '.')
            names.insert(entry->d_name);
    ::closedir(listing);
    // The order is that of strings, so "cdrom10" comes before "cdrom2".
    for (const std::string& name : names) {
        const uint32_t index = take_slot(position);
        if (index >= kLetters)
            break;
        set_slot(index, new CDROMHandler(dir + "/" + name));
    }
}

void LinuxMountManager::refresh_removable() {
    std::vector<std::string> listed;
    list_removable_disks(the_device_table(), listed);
    const std::set<std::string> present(listed.begin(), listed.end());
    Common::ExclusiveLock hold(table_lock());
    // Lost disks go first, so that their letters are free for the new disks in the second loop.
    // Disks still present keep the letters they have.
    for (auto it = removable_.begin(); it != removable_.end();) {
        if (present.count(it->first) != 0) {
            ++it;
            continue;
        }
        // No namespace operation works through the handler while the table is held.
        delete slot(it->second);
        // take_slot looks for null slots; without this the letter would still seem taken and the
        // table would hold a deleted handler.
        set_slot(it->second, nullptr);
        it = removable_.erase(it);
    }
    uint32_t position = 0;
    for (const std::string& path : listed) {
        if (removable_.count(path) != 0)
            continue;
        const uint32_t index = take_slot(position);
        if (index >= kLetters)
            break;
        removable_[path] = index;
        set_slot(index, new RemovableHandler(path));
    }
}

std::map<std::string, uint32_t> LinuxMountManager::removable_map() {
    Common::SharedLock hold(table_lock());
    return removable_;
}

void LinuxMountManager::list_cd_writers(std::vector<CdWriterRecord>& out) {
    Common::SharedLock hold(table_lock());
    for (uint32_t i = 0; i < kLetters; ++i) {
        // The cast gives null both for an empty slot and for a handler of another kind.
        auto* drive = dynamic_cast<CDROMHandler*>(slot(i));
        if (drive == nullptr)
            continue;
        std::string node = drive->path();
        char link[1024] = {};
        const ssize_t length =
            ::readlink(Platform::ResolvePath(node).c_str(), link, sizeof(link) - 1);
        // A node that is no link, or links to an absolute path, is reported as it is. A relative
        // link is replaced by its "generic" neighbour, and the drive is left out if that cannot be
        // read and written.
        if (length > 0 && link[0] != '/') {
            const std::string generic = generic_node(node, std::string(link, length));
            if (generic.empty())
                continue;
            if (::access(Platform::ResolvePath(generic).c_str(), R_OK | W_OK) != 0)
                continue;
            node = generic;
        }
        // Zeroing supplies the terminators: the copies below stop at least one byte short of each
        // field. The device field takes 55 characters, "-dev=" and a node of up to 50.
        CdWriterRecord record{};
        const std::string argument = "-dev=" + node;
        // A cut argument would name another device: such a drive gets no record.
        if (argument.size() >= sizeof(record.device))
            continue;
        record.kind = drive->writer() ? file_type_cd_writer : file_type_cdrom_drive;
        std::memcpy(record.device, argument.c_str(), argument.size());
        record.drive[0] = static_cast<char16_t>(u'A' + i);
        record.drive[1] = u':';
        record.drive[2] = u'\\';
        record.one = 1;
        std::strncpy(record.vendor, drive->vendor().c_str(), sizeof(record.vendor) - 1);
        std::strncpy(record.product, drive->product().c_str(), sizeof(record.product) - 1);
        out.push_back(record);
    }
}

bool LinuxMountManager::ask_credentials(HostInfo* host, const UString& share) {
    const Common::CredentialsCallback ask = Common::credentials_callback();
    if (ask == nullptr || host == nullptr)
        return false;
    UString path = u"\\\\";
    UString user;
    SambaBrowser::WorkgroupInfo* workgroup = nullptr;
    {
        // The host's fields are copied under the browser's mutex, and the callback runs after it
        // is released, so waiting for the user does not block the browser.
        Common::MutexLock lock(&maps_mutex());
        path += host->name + u"\\";
        if (!share.empty())
            path += share + u"\\";
        user = host->user;
        workgroup = host->workgroup;
    }
    // The directory the user logs on to: \\HOST\ or \\HOST\SHARE\, a directory of the network
    // neighbourhood, so that the one asked can name the share and its host and hand the
    // credentials to it.
    NetworkDirectory directory(*this, share.empty() ? 141u : 142u, path, workgroup);
    return ask(&directory, user.c_str());
}

void LinuxMountManager::network_changed() {
    i_dir::notification* sink = nullptr;
    {
        Common::MutexLock lock(&notify_mutex_);
        if (!pending_ || sink_ == nullptr)
            return;
        // Disarming under the mutex drops further changes until the sink is armed again. The extra
        // reference keeps the sink alive during the call below, even if set_network_sink replaces
        // it meanwhile.
        pending_ = false;
        sink = sink_;
        sink->add_ref();
    }
    // Told once per arming, on the browser's thread.
    std::unique_ptr<rio_dir> root(MountManager::create_directory(file_type_drive_root));
    if (root != nullptr)
        sink->changed(*root);
    sink->release();
}

void LinuxMountManager::set_network_sink(i_dir::notification* sink) {
    Common::MutexLock lock(&notify_mutex_);
    if (sink_ != nullptr)
        sink_->release();
    sink_ = sink;
    if (sink_ != nullptr)
        sink_->add_ref();
    // A new sink starts armed; null disarms.
    pending_ = sink_ != nullptr;
}

void LinuxMountManager::rearm_network_sink() {
    Common::MutexLock lock(&notify_mutex_);
    pending_ = true;
}

LinuxMountManager& program_linux_mount_manager() {
    static LinuxMountManager manager;
    // The comma expression runs the registration once, when this static is initialized, after the
    // manager has been constructed.
    static const bool installed = (set_program_mount_manager(&manager), true);
    (void)installed;
    return manager;
}
