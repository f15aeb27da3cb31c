/*
 * Gives volumes drive letters in the namespace and opens their file systems on demand, until
 * somebody locks a volume for work on its raw sectors. Open files read through a driver, whose
 * device forwards each transfer over a shared link to the volume handler, and the link can be cut
 * while files are still open. One flag says whether the volume is taken: while it is, the
 * namespace gets no driver and just read-only ones are opened. Locks are taken in one order:
 * letter table, handler, then link, range and transfer; turning it round can deadlock.
 */
#include "file/mount/volume_mount_manager.h"

#include <cstring>
#include <memory>

#include "common/text/utf.h"
#include "disk_admin/device/device_table.h"
#include "disk_admin/local/local_disk.h"
#include "file/mount/system_volume_mounts.h"
#include "file/open_file_system_driver.h"
#include "platform/mounts.h"

namespace {

constexpr uint64_t kTag = 0x564F4C4D4E540001ull;  // site tag of the volume handler's errors
constexpr uint64_t kTagRange = 0x564F4C4D4E540002ull;
constexpr uint64_t kTagCut = 0x564F4C4D4E540003ull;
constexpr uint64_t kTagReadOnly = 0x564F4C4D4E540004ull;
// Bit value 1 of open_file_system's mode: the shared modes (5 and 7); 4 and 6 are the locked ones.
constexpr uint32_t kSharedMode = 1;

// Upper case only. Zero and anything else that fails this test means "no letter" to the callers.
bool is_letter(char16_t unit) {
    return unit >= u'A' && unit <= u'Z';
}

}  // namespace

// ---- the driver's device

// The handler a driver's device forwards to; null once the handler let the driver go. Shared
// by the handler and the device, so that cutting it never touches a device its driver deleted.
struct VolumeMountManager::VolHandler::DriverLink {
    Common::Mutex mutex;
    VolHandler* handler = nullptr;
    bool read_only = false;

    // IoOp holds the same mutex through a transfer, so this waits for a running one; later ones
    // get not_supported.
    void cut() {
        Common::MutexLock lock(&mutex);
        handler = nullptr;
    }
};

namespace {

class DriverDevice : public Fdisk::SimpleDisk {
public:
    // Size and geometry are copied when the driver is opened. A handler that gets another range
    // therefore needs a new driver, which is why bind_range detaches first.
    DriverDevice(const Fdisk::SimpleDisk& geometry,
                 std::shared_ptr<VolumeMountManager::VolHandler::DriverLink> link)
        : link_(std::move(link)) {
        SetSectorSize(geometry.GetSectorSize());
        SetLastSector(geometry.GetLastSector());
        CopyGeometry(geometry);
    }

    [[nodiscard]] Fdisk::Error IoOp(int32_t operation, uint64_t first, void* buffer,
                                    uint64_t count) override {
        // Held through the transfer, so that the handler cannot go while it runs.
        Common::MutexLock lock(&link_->mutex);
        if (link_->handler == nullptr)
            return Fdisk::Error(kTagCut, file_error::not_supported);
        // Refuses whatever is not a read, so an operation added later is refused too.
        if (link_->read_only && operation != kRead)
            return Fdisk::Error(kTagReadOnly, file_error::read_only);
        return link_->handler->IoOp(operation, first, buffer, count);
    }

private:
    std::shared_ptr<VolumeMountManager::VolHandler::DriverLink> link_;
};

}  // namespace

// ---- VolumeMountManager

VolumeMountManager::VolumeMountManager() {
    (void)set_current_volume_mounter(this);
}

// Unregisters just itself, so a manager registered after this one stays in place.
VolumeMountManager::~VolumeMountManager() {
    if (current_volume_mounter() == this)
        (void)set_current_volume_mounter(nullptr);
}

// Null when no mounter is registered or when it is of another class; callers have to handle that.
VolumeMountManager* VolumeMountManager::current() {
    return dynamic_cast<VolumeMountManager*>(current_volume_mounter());
}

vol_handler* VolumeMountManager::create_vol_handler() {
    return new VolHandler();
}

// Moves a drive to another letter, and swaps the two when the target is in use: with C and D
// occupied, C to D leaves the old D at C. A target that is no letter takes the drive's letter
// away.
bool VolumeMountManager::change_letter(char16_t from, char16_t to) {
    if (!is_letter(from) || from == to)
        return false;
    // Held over the whole change, so nobody holding the table lock sees a swap half done.
    Common::ExclusiveLock hold(table_lock());
    DriveHandler* moving = slot(slot_of(from));
    if (moving == nullptr)
        return false;
    // A volume handler keeps its letter itself and must be moved by its own method; for other
    // handlers the slot is all there is to change.
    auto* movingVolume = dynamic_cast<VolHandler*>(moving);
    if (!is_letter(to)) {
        // A handler the disk-administration layer counts only loses its letter.
        if (movingVolume != nullptr) {
            movingVolume->move_letter_locked(this, 0);
        } else {
            set_slot(slot_of(from), nullptr);
            // Once out of the table this handler is not kept by anybody, so it is deleted here.
            delete moving;
        }
        return true;
    }
    DriveHandler* there = slot(slot_of(to));
    auto* thereVolume = dynamic_cast<VolHandler*>(there);
    // Both slots are emptied first. The second volume's move then finds the other handler in its
    // old slot, not itself, and leaves that slot alone.
    set_slot(slot_of(from), nullptr);
    set_slot(slot_of(to), nullptr);
    if (movingVolume != nullptr)
        movingVolume->move_letter_locked(this, to);
    else
        set_slot(slot_of(to), moving);
    if (thereVolume != nullptr)
        thereVolume->move_letter_locked(this, from);
    else if (there != nullptr)
        set_slot(slot_of(from), there);
    return true;
}

uint32_t VolumeMountManager::media_letters() {
    Common::SharedLock hold(table_lock());
    uint32_t mask = 0;
    for (uint32_t i = 0; i < kLetters; ++i) {
        DriveHandler* handler = slot(i);
        if (handler == nullptr)
            continue;
        const uint32_t k = handler->kind();
        // Bit i stands for slot i: a removable drive in slot 2 and a CD-ROM in slot 3 give 0xC.
        if (k == file_type_removable_drive || k == file_type_cdrom_drive)
            mask |= 1u << i;
    }
    return mask;
}

// ---- VolumeMountManager::VolHandler

VolumeMountManager::VolHandler::VolHandler() = default;

// Detaching takes the handler out of the letter table and cuts its links, so that neither the
// table nor a driver still open points to a deleted object.
VolumeMountManager::VolHandler::~VolHandler() {
    (void)detach();
}

Fdisk::Error VolumeMountManager::VolHandler::IoOp(int32_t operation, uint64_t first, void* buffer,
                                                  uint64_t count) {
    // bind_range changes the range under the exclusive side of this lock, so the range stays the
    // same for the whole request.
    Common::SharedLock range(range_lock_);
    return vol_handler::IoOp(operation, first, buffer, count);
}

uint64_t VolumeMountManager::VolHandler::device_handle() const {
    Common::MutexLock lock(&io_mutex_);
    // The handler's own address serves as the handle, not a descriptor of the system; 0 means that
    // no disk is attached.
    return disk_ != nullptr ? reinterpret_cast<uintptr_t>(this) : 0;
}

Fdisk::Error VolumeMountManager::VolHandler::device_io(int32_t operation, uint64_t sector,
                                                       void* buffer, uint64_t count) {
    Common::SharedLock range(range_lock_);
    // Held through the transfer: it puts the transfers of the volume in a row and keeps detach
    // from clearing disk_ meanwhile.
    Common::MutexLock lock(&io_mutex_);
    if (disk_ == nullptr)
        return Fdisk::Error(kTag, file_error::not_supported);
    // The volume has GetLastSector() + 1 sectors; nothing beyond them belongs to it.
    const uint64_t sectors = GetLastSector() + 1;
    // Subtracting avoids an overflow of sector + count. With 100 sectors, 2 from sector 98 pass
    // and 3 are refused.
    if (sector >= sectors || count > sectors - sector)
        return Fdisk::Error(kTagRange, file_error::seek);
    // Counted before the transfer, so a write that fails on the disk counts too.
    if (operation == Fdisk::SimpleDisk::kWrite)
        ++write_count_;
    // Sectors are relative to the volume up to here: sector 0 of a volume at 2048 is sector 2048
    // of the disk.
    return disk_->device_io(operation, sector + sector_offset(), buffer, count);
}

std::unique_ptr<rio_dir> VolumeMountManager::VolHandler::open_file_system(uint32_t mode) {
    {
        Common::MutexLock lock(&mutex_);
        if (taken_) {
            // Whoever holds the volume may look at it through a read-only driver; the shared modes
            // get nothing while it is taken.
            if ((mode & kSharedMode) != 0)
                return nullptr;
            return std::unique_ptr<rio_dir>(read_only_root_locked());
        }
    }
    // The mutex is free again here, but driver_locked tests taken_ once more, so a lock that comes
    // in between gives null.
    return std::unique_ptr<rio_dir>(open_directory(u"/"));
}

uint32_t VolumeMountManager::VolHandler::detach() {
    VolumeMountManager* manager = current();
    // Taken before mutex_, the order set_letter_unit uses as well.
    if (manager != nullptr)
        manager->table_lock().LockExclusive();
    {
        Common::MutexLock lock(&mutex_);
        if (disk_ != nullptr) {
            // Set first, so that no new driver is opened for the namespace from here on.
            taken_ = true;
            // Must come while disk_ is still set, because a driver that goes now writes its last
            // data through the handler.
            drop_driver();
            // Read-only drivers may live on with their open files; after the cut their transfers
            // fail and no longer reach this handler.
            for (const std::shared_ptr<DriverLink>& link : read_only_links_)
                link->cut();
            read_only_links_.clear();
            if (manager != nullptr)
                move_letter_locked(manager, 0);
            // Needed when there is no manager, since the letter is then not moved above.
            letter_ = 0;
            label_read_ = false;
            label_.clear();
            // Waits for a running transfer, so the disk is not taken away in the middle of it.
            Common::MutexLock io(&io_mutex_);
            disk_ = nullptr;
        }
    }
    if (manager != nullptr)
        manager->table_lock().Unlock();
    return 1;
}

void VolumeMountManager::VolHandler::set_volume_id(const uint8_t* id) {
    Common::MutexLock lock(&mutex_);
    // Null marks the id as not set; otherwise the caller must supply volume_id_.size() bytes.
    if (id == nullptr) {
        id_set_ = false;
        return;
    }
    std::memcpy(volume_id_.data(), id, volume_id_.size());
    id_set_ = true;
}

std::unique_ptr<uint8_t[]> VolumeMountManager::VolHandler::get_volume_id() const {
    Common::MutexLock lock(&mutex_);
    if (!id_set_)
        return nullptr;
    auto copy = std::make_unique<uint8_t[]>(volume_id_.size());
    std::memcpy(copy.get(), volume_id_.data(), volume_id_.size());
    return copy;
}

uint8_t VolumeMountManager::VolHandler::letter() const {
    Common::MutexLock lock(&mutex_);
    return static_cast<uint8_t>(letter_);
}

std::unique_ptr<char16_t[]> VolumeMountManager::VolHandler::letter_text() const {
    Common::MutexLock lock(&mutex_);
    if (letter_ == 0)
        return nullptr;
    auto text = std::make_unique<char16_t[]>(2);
    text[0] = letter_;
    text[1] = 0;
    return text;
}

bool VolumeMountManager::VolHandler::write_count(uint64_t* count) const {
    Common::MutexLock lock(&io_mutex_);
    if (count != nullptr)
        *count = write_count_;
    return true;
}

// Takes the volume for its caller if no file is open, all data is written and the system has it
// not mounted. Every refusal leaves taken_ false, so the namespace goes on working and the caller
// can try again.
bool VolumeMountManager::VolHandler::lock_volume() {
    Common::MutexLock lock(&mutex_);
    if (taken_)
        return true;
    if (driver_ != nullptr) {
        // Files or directories of the volume still hold the driver.
        if (driver_->GetCount() != 1)
            return false;
        try {
            driver_->Flush();
        } catch (const Common::Error& failure) {
            // What did not reach the disk keeps the volume in use: the caller asks again.
            flush_error_ = failure;
            return false;
        }
    }
    flush_error_ = Common::Error();
    // A mount of the system would see its device change underneath.
    system_mounts_ = system_mounts_locked();
    if (!system_mounts_.empty())
        return false;
    // The driver stays open, flushed, until close_file_system drops it; unlock_volume without that
    // lets the namespace use it again.
    taken_ = true;
    return true;
}

uint32_t VolumeMountManager::VolHandler::lock_question_word() const {
    Common::MutexLock lock(&mutex_);
    return handler_class() | (system_mounts_.empty() ? 0 : kDismountableWord);
}

std::string VolumeMountManager::VolHandler::disk_path_locked() const {
    auto* disk = dynamic_cast<disk_u*>(disk_);
    // A disk that is not a disk_u, or is not in the device table, has no path, and the answer is
    // empty.
    if (disk == nullptr)
        return {};
    device_record record;
    if (!device_table_find(the_device_table(), device_table::kDiskMode, disk->device_id(), record))
        return {};
    return record.path;
}

std::vector<std::string> VolumeMountManager::VolHandler::system_mounts_locked() const {
    if (disk_ == nullptr)
        return {};
    const uint64_t sectorBytes = disk_->GetSectorSize();
    // Offset and length go in bytes: 81920 sectors of 512 at sector 34816 become offset 17825792
    // and length 41943040.
    return SystemVolumeMounts::Of(disk_path_locked(), sector_offset() * sectorBytes,
                                  (GetLastSector() + 1) * sectorBytes);
}

void VolumeMountManager::VolHandler::set_letter(uint8_t letter) {
    {
        // Released before the letter is set, because set_letter_unit takes the table lock, which
        // must come before this mutex.
        Common::MutexLock lock(&mutex_);
        if (disk_ == nullptr)
            return;
    }
    set_letter_unit(static_cast<char16_t>(letter));
}

bool VolumeMountManager::VolHandler::close_file_system() {
    Common::MutexLock lock(&mutex_);
    // Only the mounts of this volume go; one that files still hold stays, and the lock fails
    // again.
    bool unmounted = true;
    for (const std::string& point : system_mounts_locked())
        if (Platform::Mounts::Unmount(point, 0) != 0)
            unmounted = false;
    // Read again, so that the next question reflects the mounts that are left.
    system_mounts_ = system_mounts_locked();
    // Without a successful lock_volume the driver is kept, even if the mounts are gone: the caller
    // has to lock again first.
    if (!unmounted || !taken_)
        return false;
    drop_driver();
    return true;
}

uint64_t VolumeMountManager::VolHandler::unlock_volume(uint32_t /*flags*/) {
    Common::MutexLock lock(&mutex_);
    // A handler without a disk stays as it is; attach clears the flag once there is one.
    if (disk_ != nullptr)
        taken_ = false;
    return 0;
}

bool VolumeMountManager::VolHandler::attach(smart_op_disk* disk, uint64_t /*first*/,
                                            uint64_t /*size*/, uint8_t letter) {
    (void)detach();
    VolumeMountManager* manager = current();
    // Without a manager the call succeeds, but no disk is bound, and transfers answer
    // not_supported.
    if (manager == nullptr)
        return true;
    {
        Common::MutexLock lock(&mutex_);
        Common::MutexLock io(&io_mutex_);
        disk_ = disk;
    }
    // Called with no lock held, since it takes the table lock first.
    set_letter_unit(static_cast<char16_t>(letter));
    Common::MutexLock lock(&mutex_);
    // Cleared last: a volume that was bound before stays closed to the namespace until disk and
    // letter are in place.
    taken_ = false;
    return true;
}

bool VolumeMountManager::VolHandler::bind_range(smart_op_disk& disk, uint64_t first, uint64_t size,
                                                uint8_t letter) {
    (void)detach();
    {
        // Waits for transfers still using the old range. The attach below detaches again, which
        // finds no disk and changes nothing.
        Common::ExclusiveLock range(range_lock_);
        set_range(disk, first, size);
    }
    return attach(&disk, first, size, letter);
}

rio_dir* VolumeMountManager::VolHandler::open_directory(const UString& path) {
    Common::MutexLock lock(&mutex_);
    FileSystemDriver* driver = driver_locked();
    if (driver == nullptr)
        return nullptr;
    // The driver reports failures by throwing; callers of this method get null instead.
    try {
        return driver->OpenDirectory(path);
    } catch (const Common::Error&) {
        return nullptr;
    }
}

// Writes out what the driver keeps but leaves it open, and files with it. With no driver, or a
// taken volume, there is nothing to write and the answer is an empty error.
Common::Error VolumeMountManager::VolHandler::dismount() {
    Common::MutexLock lock(&mutex_);
    if (driver_ == nullptr || taken_)
        return {};
    try {
        driver_->Flush();
    } catch (const Common::Error& failure) {
        return failure;
    }
    return {};
}

void VolumeMountManager::VolHandler::letter_released() {
    Common::MutexLock lock(&mutex_);
    // Forgets the letter without touching the slot, unlike move_letter_locked.
    letter_ = 0;
}

bool VolumeMountManager::VolHandler::taken() const {
    Common::MutexLock lock(&mutex_);
    return taken_;
}

bool VolumeMountManager::VolHandler::driver_open() const {
    Common::MutexLock lock(&mutex_);
    return driver_ != nullptr;
}

Common::Error VolumeMountManager::VolHandler::last_flush_error() const {
    Common::MutexLock lock(&mutex_);
    return flush_error_;
}

// The caller holds the table lock exclusively. detach comes here with mutex_ held already, so this
// relies on a mutex its own thread can take again.
void VolumeMountManager::VolHandler::move_letter_locked(VolumeMountManager* manager,
                                                        char16_t letter) {
    Common::MutexLock lock(&mutex_);
    // The old slot may belong to another handler by now, as in a swap; it is cleared only if it
    // still holds this one.
    if (letter_ != 0 && manager->slot(slot_of(letter_)) == this)
        manager->set_slot(slot_of(letter_), nullptr);
    letter_ = 0;
    if (is_letter(letter)) {
        manager->set_slot(slot_of(letter), this);
        letter_ = letter;
    }
}

void VolumeMountManager::VolHandler::set_letter_unit(char16_t letter) {
    VolumeMountManager* manager = current();
    if (manager == nullptr) {
        Common::MutexLock lock(&mutex_);
        letter_ = 0;
        return;
    }
    Common::ExclusiveLock hold(manager->table_lock());
    move_letter_locked(manager, letter);
}

void VolumeMountManager::VolHandler::drop_driver() {
    if (driver_ == nullptr)
        return;
    FileSystemDriver* driver = driver_;
    driver_ = nullptr;
    // The local pointer keeps the link for the cut below, after the member has been given up.
    const std::shared_ptr<DriverLink> link = std::move(driver_link_);
    // Objects of the driver still open keep it alive; the last of them deletes it (and its
    // device). A driver going now still writes what it keeps through the link.
    driver->Release();
    // Cutting before the release would make the driver's last writes fail with not_supported.
    link->cut();
}

// Opens a new driver over a device of its own and gives the link back through the parameter. No
// reference is added here: each caller adds one before using the driver.
FileSystemDriver* VolumeMountManager::VolHandler::open_driver_locked(
    bool read_only, std::shared_ptr<DriverLink>& link) {
    link = std::make_shared<DriverLink>();
    link->handler = this;
    link->read_only = read_only;
    auto device = std::make_unique<DriverDevice>(*this, link);
    VolumeRefusals refusals;
    FileSystemDriver* driver =
        OpenFileSystemDriver(device.get(), 0, GetLastSector() + 1, nullptr, &refusals);
    // Stored on success as well, so a reason from an earlier attempt does not linger.
    refusal_ = refusals.Reason();
    if (driver == nullptr)
        return nullptr;
    // From here the driver deletes the device, so the unique_ptr must let go of it; until then a
    // refused volume frees it on return.
    driver->device_flags |= FileSystemDriver::kOwnsDevice;
    (void)device.release();
    return driver;
}

FileSystemDriver* VolumeMountManager::VolHandler::read_only_driver_locked() {
    if (disk_ == nullptr)
        return nullptr;
    std::shared_ptr<DriverLink> link;
    FileSystemDriver* driver = open_driver_locked(true, link);
    if (driver == nullptr)
        return nullptr;
    // Links whose driver has gone are held here only.
    std::erase_if(read_only_links_,
                  [](const std::shared_ptr<DriverLink>& held) { return held.use_count() == 1; });
    // Remembered so that detach can cut it while files of this driver are still open.
    read_only_links_.push_back(std::move(link));
    return driver;
}

rio_dir* VolumeMountManager::VolHandler::read_only_root_locked() {
    FileSystemDriver* driver = read_only_driver_locked();
    if (driver == nullptr)
        return nullptr;
    // The root holds the driver; the driver goes with the root's last object.
    driver->AddRef();
    rio_dir* root = nullptr;
    try {
        root = driver->OpenDirectory(u"/");
    } catch (const Common::Error&) {
    }
    // Gives back the reference added above. If the root did not open it was the last one, and the
    // driver goes here.
    driver->Release();
    return root;
}

// Reads the label once and keeps it until detach. The pointer leads into label_, so it must not be
// used after the volume is detached.
const char* VolumeMountManager::VolHandler::name_text() const {
    Common::MutexLock lock(&mutex_);
    auto* self = const_cast<VolHandler*>(this);
    if (!label_read_ && disk_ != nullptr) {
        // Set before the attempt, so a label that cannot be read is not tried again at each call.
        self->label_read_ = true;
        // The namespace's driver while the volume is not taken, else one of its own that only
        // reads.
        FileSystemDriver* own = taken_ ? self->read_only_driver_locked() : nullptr;
        FileSystemDriver* driver = own != nullptr ? own : self->driver_locked();
        // This driver belongs to nobody else, so a reference is held around the call; the release
        // below deletes it.
        if (own != nullptr)
            own->AddRef();
        if (driver != nullptr) {
            char16_t text[64] = {};
            try {
                driver->GetLabel(text, 64);
            } catch (const Common::Error&) {
                // A label read half-way is dropped, and the caller gets null.
                text[0] = 0;
            }
            utf16_to_utf8(self->label_, text);
        }
        if (own != nullptr)
            own->Release();
    }
    return label_.empty() ? nullptr : label_.c_str();
}

// The namespace's one driver, opened at first use and then shared. The caller holds mutex_; null
// means taken or not recognised.
FileSystemDriver* VolumeMountManager::VolHandler::driver_locked() {
    if (taken_)
        return nullptr;
    if (driver_ != nullptr)
        return driver_;
    std::shared_ptr<DriverLink> link;
    FileSystemDriver* driver = open_driver_locked(false, link);
    if (driver == nullptr)
        return nullptr;
    driver_link_ = std::move(link);
    // The handler's own reference, the 1 that lock_volume compares the count with; drop_driver
    // gives it back.
    driver->AddRef();
    driver_ = driver;
    return driver_;
}
