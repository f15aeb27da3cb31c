// The sector copier's writer thread: writes one slice of consecutive sectors to the destination
// and reports progress, for SectorWriter on different disks.
#pragma once

#include "resizer/generic/job_queue.h"

namespace resizer {

class FSProcessor;

class SectorWriteThread : public JobQueue::Thread {
public:
    explicit SectorWriteThread(FSProcessor& destination) : destination_(destination) {}
    void Run(JobQueue::Job* job) override;
    // The slices belong to the writer.
    void Discard(JobQueue::Job*) override {}

private:
    FSProcessor& destination_;
};

}  // namespace resizer
