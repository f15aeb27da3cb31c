/*
 * Runs content-layer jobs on a partition's parameters. Analysis and detection first bind the
 * parameters to the volume's handler, so the job reads through its open device, and the binding's
 * destructor restores the saved range. The empty job runs on the parameters as they are.
 */
#include "disk_admin/fs/volume_queries.h"

#include "disk_admin/volume/vol_handler.h"
#include "fdisk/ver2/content_service.h"

namespace {

// Points the record at the handler's device while it lives, when the handler has one.
class volume_binding {
public:
    // The initialisers save the four fields before the body overwrites any of them. With no
    // handler, or a device handle of 0, bound_ stays false and neither constructor nor destructor
    // changes the parameters.
    volume_binding(PartitionParameters& parameters, vol_handler* handler)
        : parameters_(parameters),
          disk_(parameters.disk),
          sector_size_(parameters.sectorSize),
          start_(parameters.start),
          size_(parameters.sectorCount) {
        if (handler == nullptr || handler->device_handle() == 0)
            return;
        bound_ = true;
        parameters.disk = handler;
        parameters.sectorSize = handler->GetSectorSize();
        parameters.start = 0;
        // GetLastSector is an index, so a last sector of 8191 gives a count of 8192.
        parameters.sectorCount = handler->GetLastSector() + 1;
    }
    ~volume_binding() {
        if (!bound_)
            return;
        parameters_.disk = disk_;
        parameters_.sectorSize = sector_size_;
        parameters_.start = start_;
        parameters_.sectorCount = size_;
    }
    volume_binding(const volume_binding&) = delete;
    volume_binding& operator=(const volume_binding&) = delete;

private:
    PartitionParameters& parameters_;
    Fdisk::SimpleDisk* disk_;
    uint32_t sector_size_;
    uint64_t start_;
    uint64_t size_;
    bool bound_ = false;
};

}  // namespace

Common::Error da_analyse_volume(PartitionParameters& parameters, vol_handler* handler, bool taken) {
    // The binding needs a name: an unnamed temporary would end with this statement and restore the
    // range before the job ran.
    const volume_binding binding(parameters, handler);
    const FsOptions options;
    return Fdisk::RunJobEntry(Fdisk::ContentJob::kCheck, &parameters, nullptr, nullptr, options,
                              nullptr);
}

Common::Error da_detect_volume_fs(PartitionParameters& parameters, vol_handler* handler,
                                  uint32_t mode) {
    const volume_binding binding(parameters, handler);
    bool locked = false;
    // query_30 is tried only when lock_volume fails. If both fail the job still runs, and locked
    // stays false so that no unlock follows.
    if (handler != nullptr && mode != 0)
        locked = handler->lock_volume() || handler->query_30() != 0;
    Common::Error result;
    if (mode != 0) {
        const FsOptions options;
        result = Fdisk::RunJobEntry(Fdisk::ContentJob::kAnalyze, &parameters, nullptr, nullptr,
                                    options, nullptr);
    } else {
        result = Fdisk::RunDetectEntry(parameters);
    }
    if (locked)
        (void)handler->unlock_volume(0);
    return result;
}

Common::Error da_run_empty_job(PartitionParameters& parameters, const FsOptions& options) {
    return Fdisk::RunJobEntry(Fdisk::ContentJob::kPlanFormat, &parameters, nullptr, nullptr,
                              options, nullptr);
}
