#include "disk_admin/fs/rescan_file_systems.h"

#include <algorithm>
#include <vector>

#include "common/util/random.h"
#include "disk_admin/callbacks/da_callbacks.h"
#include "disk_admin/callbacks/da_progress.h"
#include "disk_admin/computer/computer_list.h"
#include "disk_admin/computer/da_computer.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/fs/da_run_modes.h"
#include "disk_admin/fs/fs_records.h"
#include "disk_admin/fs/virt_fs.h"
#include "fdisk/ver2/aligned_buffer.h"

namespace {

constexpr uint32_t kMeasureBytes = 256 * 1024;

struct step {
    holder* h;
    stddisk* measure;  // the disk to measure first, or null
    bool analyse;
    // The disk whose list holds the holder: a partition of an archived disk names no disk of
    // its own, its sectors are read through the archived disk.
    stddisk* disk;
};

bool is_selected(const holder& h, bool selected_only, uint32_t holder_id) {
    // No holder carries a backup level until the backup runs are built, so the selected-only
    // rescan selects by id alone.
    return holder_id != 0 && h.id() == holder_id;
}

void analyse(holder& h, stddisk& disk) {
    virt_fs* fs = holder_fs(h);
    const bool fresh = fs == nullptr || fs->fs_record == nullptr;
    da_fs_record* record =
        fresh ? da_fs_record_for(&h, &da_manager_modes().cancel, 1, &disk, h.start(), h.size())
              : fs->fs_record;
    bool changed = false;
    (void)refresh_fs_record(*record, 0, &changed);
    if (fs == nullptr) {
        fs = new virt_fs;
        h.set_user_data(fs);
    }
    if (fresh || changed)
        fs->params.CopyFrom(record->params);
    if (fresh) {
        fs->fs_record = record;
        fs->fs_options.FS = record->params.fsType;
    }
}

}  // namespace

bool da_disk_needs_speed_test(const stddisk& disk, bool selected) {
    const uint64_t limit = selected ? stddisk::kSpeedTestTaken : 1000;
    return disk.present() && disk.bytes_per_second() <= limit;
}

bool da_measure_disk_speed(stddisk& disk) {
    const uint32_t sector_size = std::max<uint32_t>(disk.GetSectorSize(), 1);
    const uint64_t last = disk.GetLastSector();
    // Each read lies wholly inside the disk: count sectors from a first sector of at most
    // last + 1 - count (a disk of fewer sectors is read whole from sector 0).
    const uint64_t count = std::min<uint64_t>(kMeasureBytes / sector_size - 1, last) + 1;
    // Aligned for a disk opened for direct transfers: any other buffer would be moved through
    // the disk's bounce buffer in small pieces, and the rate measured would be theirs.
    Fdisk::AlignedBuffer buffer(static_cast<uint32_t>(count * sector_size),
                                Fdisk::SectorAlignment(sector_size));
    disk.meter_start();
    bool sampled = false;
    while (!sampled) {
        uint64_t random = 0;
        Common::random_bytes(&random, sizeof random);
        const uint64_t places = last + 1 - count + 1;
        const uint64_t first = random % places;
        if (!disk.IoOp(Fdisk::SimpleDisk::kRead, first, buffer.GetData(), count).IsEmpty()) {
            (void)disk.meter_sample(true);
            return false;
        }
        sampled = disk.meter_sample(false);
    }
    (void)disk.meter_sample(true);
    return true;
}

void da_rescan_file_systems(bool selected_only, uint32_t holder_id) {
    const uint32_t options = da_manager_modes().option_flags;
    const bool measure_selected_only = (options & da_run_modes::kOptionSelectedSpeedTest) != 0;
    const bool analyse_selected_only = (options & da_run_modes::kOptionSelectedAnalysis) != 0;

    // Counting pass.
    std::vector<step> steps;
    uint32_t total = 0;
    for (da_computer* computer = da_first_computer(); computer != nullptr;
         computer = da_next_computer(computer)) {
        for (stddisk* disk = computer->first_disk(); disk != nullptr; disk = disk->next_disk()) {
            bool disk_due = true;
            for (holder* h = disk->holders().first(); h != nullptr; h = h->next_holder) {
                if (!h->is_volume())
                    continue;
                const bool selected = is_selected(*h, selected_only, holder_id);
                step s{h, nullptr, false, disk};
                if (disk_due && (selected || !measure_selected_only) &&
                    da_disk_needs_speed_test(*disk, selected)) {
                    disk->mark_speed_test_taken();
                    s.measure = disk;
                    disk_due = false;
                    ++total;
                }
                s.analyse = selected || !analyse_selected_only;
                if (s.analyse)
                    ++total;
                // A record whose state is no longer valid loses it.
                if (virt_fs* fs = holder_fs(*h); fs != nullptr && fs->fs_record != nullptr)
                    (void)fs->fs_record->needs_refresh(0);
                steps.push_back(s);
            }
        }
    }

    // Working pass.
    uint32_t done = 0;
    for (const step& s : steps) {
        if (s.measure != nullptr) {
            (void)da_notify_progress(s.h, 1, done, total);
            // A read that fails leaves the disk without a speed figure; the copy's own reads report
            // the disk's errors
            (void)da_measure_disk_speed(*s.measure);
            ++done;
        }
        if (s.analyse) {
            (void)da_notify_progress(s.h, 1, done, total);
            analyse(*s.h, *s.disk);
            ++done;
        }
    }
    if (total != 0)
        (void)da_notify_progress(nullptr, 1, total, total);
}
