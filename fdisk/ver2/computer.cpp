/*
 * Keeps a machine's disks and volumes in maps keyed by id. The disk map mixes disks the computer
 * owns with disks that belong to drivers, and the list of own ids decides which are deleted and
 * which are merely dropped from the map. A disk handed to AddDisk may be replaced by an error
 * simulator around it before it is stored.
 */
#include "fdisk/ver2/computer.h"

#include <algorithm>

#include "fdisk/ver2/driver_factory.h"
#include "fdisk/ver2/keys.h"
#include "fdisk/ver2/ps_manager.h"

namespace Fdisk {

namespace {
constexpr uint64_t kTagDiskTaken = 0x0C7F3A9E51D20001ull;
}  // namespace

Computer::Computer(uint32_t stageId) : stageId_(stageId) {
    (void)GetVars().Set(Keys::StageID, static_cast<unsigned long>(stageId));
    manager_ = std::make_unique<PSManager>(stageId, GetId());
    factory_ = std::make_unique<PSDriverFactory>(stageId, GetId());
}

Computer::~Computer() {
    // The disk map holds raw pointers, so its own destructor would free nothing. Left to member
    // order, the factory and the manager would also go before the volumes, being declared after
    // them.
    ClearDisks();
    ClearVolumes();
    factory_.reset();
    manager_.reset();
}

void Computer::SetErrorSimulation(ErrorSimulation::Table table) {
    ErrorSimulation::CheckTable(table);
    errorSimulation_ = std::move(table);
}

uint32_t Computer::AddDisk(std::unique_ptr<Disk> disk) {
    auto it = disks_.find(disk->GetId());
    const bool again = it != disks_.end() && it->second == disk.get();
    if (!again && !errorSimulation_.empty()) {
        auto rules = errorSimulation_.find(ErrorSimulation::KeyOf(*disk));
        if (rules != errorSimulation_.end())
            disk = ErrorSimulation::Wrap(std::move(disk), rules->second);
    }
    // Read again because wrapping may have put another object in the place of the disk that was
    // passed in.
    const uint32_t id = disk->GetId();
    it = disks_.find(id);
    if (it != disks_.end()) {
        if (it->second == disk.get()) {
            // The same disk again: keep it once.
            if (std::find(ownDisks_.begin(), ownDisks_.end(), id) == ownDisks_.end()) {
                ownDisks_.push_back(id);
            }
            (void)disk.release();  // already held under its id
            return id;
        }
        auto own = std::find(ownDisks_.begin(), ownDisks_.end(), id);
        if (own == ownDisks_.end()) {
            // A driver owns the disk under this id and will delete it; freeing it here would
            // leave the driver with a dangling disk.
            throw Error(kTagDiskTaken, Codes::kNoDisk);
        }
        // emplace does not overwrite an existing key, so the old entry has to go first. Its id
        // leaves the own list too; otherwise the push_back below would list it twice and
        // ClearDisks would delete one disk twice.
        delete it->second;
        disks_.erase(it);
        ownDisks_.erase(own);
    }
    disks_.emplace(id, disk.release());
    ownDisks_.push_back(id);
    return id;
}

void Computer::AddDisks(const DiskMap& disks) {
    for (const auto& entry : disks)
        disks_.insert(entry);
}

uint32_t Computer::AddVolume(std::unique_ptr<Volume> volume) {
    const uint32_t id = volume->GetId();
    auto it = volumes_.find(id);
    if (it != volumes_.end() && it->second.get() == volume.get()) {
        (void)volume.release();  // the same volume again: already ours
        return id;
    }
    volumes_.erase(id);
    volumes_.emplace(id, std::move(volume));
    return id;
}

void Computer::RemoveVolume(uint32_t id) {
    volumes_.erase(id);
}

void Computer::ClearDisks() {
    for (uint32_t id : ownDisks_) {
        auto it = disks_.find(id);
        if (it != disks_.end())
            delete it->second;
    }
    ownDisks_.clear();
    disks_.clear();
}

void Computer::ForgetDriverDisks() {
    // Erasing an entry deletes no disk, as the map holds plain pointers.
    std::erase_if(disks_, [&](const auto& entry) {
        return std::find(ownDisks_.begin(), ownDisks_.end(), entry.first) == ownDisks_.end();
    });
}

void Computer::ClearVolumes() {
    volumes_.clear();
}

}  // namespace Fdisk
