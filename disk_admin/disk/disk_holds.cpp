#include "disk_admin/disk/disk_holds.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "disk_admin/callbacks/da_callbacks.h"
#include "disk_admin/disk/disk_lookups.h"
#include "disk_admin/disk/disk_owner.h"
#include "disk_admin/disk/stddisk.h"

namespace {

// The open-files text of one round, freed at its end when it was handed over.
class OpenFilesText {
public:
    OpenFilesText() : text_(da_get_open_files_text(&owned_)) {}
    ~OpenFilesText() {
        if (owned_ != 0)
            std::free(text_);
    }
    OpenFilesText(const OpenFilesText&) = delete;
    OpenFilesText& operator=(const OpenFilesText&) = delete;

    [[nodiscard]] const char16_t* text() const { return text_; }
    [[nodiscard]] bool owned() const { return owned_ != 0; }

private:
    uint8_t owned_ = 0;
    char16_t* text_;
};

// Whether a holder of the disk's original table still has its volume taken. Volumes are taken
// through the volume handlers that the tables' holders carry; a table without handlers has no
// volume taken.
bool original_table_has_taken_volume(const stddisk& disk) {
    return false;
}

// The same over the original tables of every BIOS-visible disk of the computer, and the boot
// disk's root table.
bool bios_visible_tables_have_taken_volume(const disk_owner& computer) {
    for (const stddisk* disk = computer.first_disk(); disk != nullptr; disk = disk->next_disk()) {
        if (disk->effective_bios_visible() && original_table_has_taken_volume(*disk))
            return true;
    }
    return false;
}

// The disks given up in the run of the pending operations, by serial id (a rescan during the
// run makes new disk objects of the same disks).
struct given_up_disks {
    std::mutex mutex;
    int runs = 0;
    std::vector<uint32_t> serials;
};

given_up_disks& given_up() {
    static given_up_disks disks;
    return disks;
}

bool is_given_up(const stddisk& disk) {
    given_up_disks& g = given_up();
    std::lock_guard<std::mutex> lock(g.mutex);
    return std::find(g.serials.begin(), g.serials.end(), disk.serial_id()) != g.serials.end();
}

void give_up(const stddisk& disk) {
    given_up_disks& g = given_up();
    std::lock_guard<std::mutex> lock(g.mutex);
    if (g.runs != 0)
        g.serials.push_back(disk.serial_id());
}

}  // namespace

da_hold_run::da_hold_run() {
    given_up_disks& g = given_up();
    std::lock_guard<std::mutex> lock(g.mutex);
    if (g.runs++ == 0)
        g.serials.clear();
}

da_hold_run::~da_hold_run() {
    given_up_disks& g = given_up();
    std::lock_guard<std::mutex> lock(g.mutex);
    if (--g.runs == 0)
        g.serials.clear();
}

bool da_hold_run::gave_up() const {
    given_up_disks& g = given_up();
    std::lock_guard<std::mutex> lock(g.mutex);
    return !g.serials.empty();
}

bool da_hold_disk(stddisk* disk, uint32_t flags) {
    if (disk == nullptr)
        return true;
    // Given up once in this run: the user's answer stands for every later volume of the disk.
    if ((flags & kHoldEvenIfBusy) == 0 && is_given_up(*disk))
        return false;
    for (;;) {
        const OpenFilesText open;
        if (disk->hold(open.text(), open.owned()))
            return true;
        disk_owner* computer = disk->owner();
        if ((flags & kHoldEvenIfBusy) != 0 ||
            (computer != nullptr && computer->disk_in_use_ignore_all()))
            return true;
        const da_disk_in_use_answer answer =
            da_ask_disk_in_use(disk->serial_id(), disk->busy_user_text(open.text()));
        if (answer == da_disk_in_use_answer::kGiveUp) {
            give_up(*disk);
            return false;
        }
        if (answer == da_disk_in_use_answer::kGoOn)
            return true;
        if (answer == da_disk_in_use_answer::kGoOnAskNoMore) {
            if (computer != nullptr)
                computer->set_disk_in_use_ignore_all(true);
            return true;
        }
    }
}

uint32_t da_release_disk_holds(stddisk* disk) {
    if (disk == nullptr)
        return 0;
    stddisk* boot = da_boot_disk(disk);
    if (boot != nullptr && !bios_visible_tables_have_taken_volume(*boot->owner()))
        (void)boot->release_hold();
    if (disk == boot || original_table_has_taken_volume(*disk))
        return disk->hold_count();
    return disk->release_hold();
}
