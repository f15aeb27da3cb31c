// $LogFile: its unnamed stream as a random-access file (ntfs::LogFile), the restart pages found
// in it, their checks and their write-back. The journal is never replayed or written: before
// the first change of a mount the driver only makes its restart pages say that nothing is
// pending (NTFSDriver::ResetLogFile).
#pragma once

#include <cstdint>
#include <vector>

#include "common/file/file_object.h"
#include "file/filesys/ntfs/ntfs_record.h"

namespace ntfs {

class NTFSDriver;

// Record 2's unnamed $DATA. A missing stream leaves the object failed with 0x4000d; errors of
// the attribute are kept as the last error (a short write for want of room is not one).
class LogFile final : public rio_file {
public:
    explicit LogFile(NTFSDriver& driver);
    ~LogFile() override;
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    void read(void* buffer, uint32_t length, uint32_t& bytesRead) override;
    void write(const void* buffer, uint32_t length, uint32_t& bytesWritten) override;
    void flush() override {}
    [[nodiscard]] int64_t size() override;
    int64_t seek(int64_t position) override;
    int64_t seek_relative(int64_t delta) override;
    int64_t seek_from_end(int64_t delta) override;
    // The log's size never changes here, nor is any range locked: 0x4000e.
    void truncate(int64_t length) override;
    void lock_shared(int64_t start, int64_t length, bool wait) override;
    void lock_exclusive(int64_t start, int64_t length, bool wait) override;
    void unlock_range(int64_t start, int64_t length) override;

private:
    FileRecordHandle record_;
    AttributeHandle data_;
    uint64_t position_ = 0;
};

// The largest restart page read whole; a header naming a larger one is not believed.
inline constexpr uint32_t kLargestRestartPage = 65536;

// Searches restart pages from `position` (0: at 0, 512, 1024, 2048...; otherwise at P, 2P,
// 4P...) up to the log's end, stopping at a log record page. A page taken is answered with its
// position and size: a sound "RSTR" or "CHKD" page whole (unprotected where its update
// sequence is sound), a "CHKD" page whose header or area is not as a 512-byte page unchanged.
// `rejected`, when given, is set when an "RSTR" page was seen and passed over.
bool FindNextRestartPage(LogFile& log, uint64_t& position, std::vector<uint8_t>& page,
                         uint32_t& pageSize, bool* rejected = nullptr);
// Writes a restart page back at `position` with a fresh update sequence; a 512-byte "CHKD"
// page goes back unchanged. False when the page fails its checks or the write falls short.
bool WriteRestartPage(LogFile& log, const uint8_t* page, uint32_t size, uint64_t position);
// In a whole "RSTR" page: every client "NTFS" in use with an LSN loses both, the smaller
// (when not 0) becoming the area's current LSN. True when a client changed.
bool ForgetNtfsClientLsns(uint8_t* page);
// The header (`page` holds at least 512 bytes), the restart area (within the first 512 bytes
// of the page, read from a buffer of at least 1024) and the client lists (the whole page).
[[nodiscard]] bool CheckRestartPageHeader(const uint8_t* page, uint64_t position);
[[nodiscard]] bool CheckRestartArea(const uint8_t* page);
[[nodiscard]] bool CheckClientLists(const uint8_t* page, bool areaMustFit);

}  // namespace ntfs
