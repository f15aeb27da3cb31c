/*
 * Runs the queued writes of a sector copy: each job is a slice, written before its progress is
 * reported.
 */
#include "resizer/fsnone/write_thread.h"

#include "resizer/fs_processor.h"
#include "resizer/generic/batch_writer.h"

namespace resizer {

void SectorWriteThread::Run(JobQueue::Job* job) {
    auto* slice = static_cast<SectorWriter::Slice*>(job);
    destination_.Write(slice->first, slice->count, slice->buffer);
    destination_.ReportProgress();
}

}  // namespace resizer
