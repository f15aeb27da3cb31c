// $LogFile as a file, and its restart pages: search, checks, write-back.
#include "file/filesys/ntfs/ntfs_log_file.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "file/filesys/ntfs/ntfs_attribute.h"
#include "file/filesys/ntfs/ntfs_driver.h"
#include "file/filesys/ntfs/ntfs_errors.h"
#include "file/filesys/ntfs/ntfs_format.h"

namespace ntfs {

namespace {
constexpr uint64_t kTag = 0x4E54460900000000ull;
// Bytes read at each search position, and the size of a "CHKD" page that is taken without its
// header being believed.
constexpr uint32_t kProbe = 512;

bool IsPowerOfTwo(uint32_t v) noexcept {
    // Clearing the lowest set bit leaves 0 only for a power of two: 4096 & 4095 is 0, but 4608 &
    // 4607 is 4096. Zero would pass that test, so it is excluded first.
    return v != 0 && (v & (v - 1)) == 0;
}

// Version 1.1 and later place the client array where the area says and give its length.
bool IsVersion11(const uint8_t* page) noexcept {
    return Get<uint16_t>(page, restart::kMajorVersion) == 1 &&
           Get<uint16_t>(page, restart::kMinorVersion) != 0;
}

// The result counts from the start of the restart area, not of the page.
uint32_t ClientArrayOffset(const uint8_t* page, const uint8_t* area) noexcept {
    return IsVersion11(page) ? Get<uint16_t>(area, restartarea::kClientArrayOffset)
                             : restartarea::kOldClientArrayOffset;
}

// The update-sequence forms of the log: they answer instead of raising, and protect refuses
// an array that does not fit the page.
bool Unprotect(uint8_t* page, uint32_t size) noexcept {
    try {
        UnprotectUpdateSequence(page, size, restart::kSmallestUsaOffset);
        return true;
    } catch (const Common::Error&) {
        return false;
    }
}

bool Protect(uint8_t* page, uint32_t size) noexcept {
    const uint32_t offset = Get<uint16_t>(page, restart::kUsaOffset);
    const uint32_t count = Get<uint16_t>(page, restart::kUsaCount);
    // The array must start after the 8 bytes of magic, offset and count, cover no more strides
    // than the page has, and end before the first stride's last two bytes, which take the sequence
    // number. At offset 30 with count 9, a 4096-byte page has 8 strides and the array ends at 48;
    // a count of 64 is refused.
    if (offset <= 7 || count == 0 || count - 1 > size / kStride ||
        offset + 2 * count > kStride - 2) {
        return false;
    }
    ProtectUpdateSequence(page);
    return true;
}

uint32_t BitLength(uint64_t v) noexcept {
    // Zero gives 0, as countl_zero is then 64; 0x400000 gives 64 - 41 = 23.
    return static_cast<uint32_t>(64 - std::countl_zero(v));
}
}  // namespace

// The log as a file.

LogFile::LogFile(NTFSDriver& driver) {
    // The record is opened first because the attribute is bound to it. Only a missing stream
    // becomes the object's error; whatever these calls raise leaves the constructor as an
    // exception.
    record_ = driver.OpenFileRecord(kLogFileRecord);
    data_.Set(record_->FindAttribute(kData, 0, {}), true, record_.get());
    if (!data_) {
        set_error(kTag | 1, file_error::corrupted);
    }
}

LogFile::~LogFile() {
    // Released in the reverse order of opening, since data_ was set with the record's pointer.
    data_.Reset();
    record_.Reset();
}

void LogFile::read(void* buffer, uint32_t length, uint32_t& bytesRead) {
    bytesRead = 0;
    // Errors stick: once one is set, reads, writes and seeks do nothing until clear_error.
    if (!ok()) {
        return;
    }
    // Tested again because clear_error removes the error but does not bring the stream back.
    if (!data_) {
        set_error(kTag | 1, file_error::corrupted);
        return;
    }
    try {
        const uint64_t end = data_->GetDataSize();
        // Standing exactly at the end is no error and reads 0 bytes; only a position past it
        // fails. A negative seek is stored as a huge unsigned value and ends up here too.
        if (position_ > end) {
            set_error(kTag | 2, file_error::end_of_file);
            return;
        }
        // The minimum is taken in 64 bits and is at most `length`, so the cast loses nothing. Ten
        // bytes before the end, a read of 200 gets 10.
        const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(length, end - position_));
        if (count == 0) {
            return;
        }
        bytesRead = data_->Read(position_, count, buffer);
        position_ += bytesRead;
    } catch (const Common::Error& failure) {
        set_error(failure);
        bytesRead = 0;
    }
}

void LogFile::write(const void* buffer, uint32_t length, uint32_t& bytesWritten) {
    bytesWritten = 0;
    if (!ok()) {
        return;
    }
    if (!data_) {
        set_error(kTag | 1, file_error::corrupted);
        return;
    }
    try {
        bytesWritten = data_->Write(position_, length, buffer);
        position_ += bytesWritten;
    } catch (const Common::Error& failure) {
        // A full disk leaves the object ok with 0 bytes written, so callers must compare the count
        // as well as test ok().
        if (failure.GetCode() != file_error::disk_full) {
            set_error(failure);
        }
        bytesWritten = 0;
    }
}

// Answers even while an error is set. A 0 can mean an empty log, a missing stream or a failure,
// and only the last sets an error here.
int64_t LogFile::size() {
    if (!data_) {
        return 0;
    }
    try {
        return static_cast<int64_t>(data_->GetDataSize());
    } catch (const Common::Error& failure) {
        set_error(failure);
        return 0;
    }
}

int64_t LogFile::seek(int64_t position) {
    if (ok()) {
        position_ = static_cast<uint64_t>(position);
    }
    return static_cast<int64_t>(position_);
}

int64_t LogFile::seek_relative(int64_t delta) {
    if (ok()) {
        // Unsigned addition wraps, so a negative delta moves back: 4200 with -200 gives 4000.
        position_ += static_cast<uint64_t>(delta);
    }
    return static_cast<int64_t>(position_);
}

int64_t LogFile::seek_from_end(int64_t delta) {
    if (ok()) {
        const int64_t end = size();
        // size() may have just failed and returned 0, which must not be used as the end.
        if (ok()) {
            position_ = static_cast<uint64_t>(end + delta);
        }
    }
    return static_cast<int64_t>(position_);
}

void LogFile::truncate(int64_t length) {
    (void)length;
    // The refusals below set their error only when none stands, so the first failure is the one
    // kept.
    if (ok()) {
        set_error(kTag | 3, file_error::not_supported);
    }
}

void LogFile::lock_shared(int64_t start, int64_t length, bool wait) {
    (void)start, (void)length, (void)wait;
    if (ok()) {
        set_error(kTag | 4, file_error::not_supported);
    }
}

void LogFile::lock_exclusive(int64_t start, int64_t length, bool wait) {
    (void)start, (void)length, (void)wait;
    if (ok()) {
        set_error(kTag | 5, file_error::not_supported);
    }
}

void LogFile::unlock_range(int64_t start, int64_t length) {
    (void)start, (void)length;
    if (ok()) {
        set_error(kTag | 6, file_error::not_supported);
    }
}

// Checks.

bool CheckRestartPageHeader(const uint8_t* page, uint64_t position) {
    const uint32_t logPage = Get<uint32_t>(page, restart::kLogPageSize);
    const uint32_t systemPage = Get<uint32_t>(page, restart::kSystemPageSize);
    if (logPage < 512 || !IsPowerOfTwo(logPage) || systemPage < 512 || !IsPowerOfTwo(systemPage)) {
        return false;
    }
    // A restart page lies at the log's start or one page further on: a 4096-byte page is accepted
    // at 0 and 4096, not at 8192.
    if (position != 0 && position != systemPage) {
        return false;
    }
    if (Get<uint16_t>(page, restart::kMajorVersion) > 1) {
        return false;
    }
    const uint32_t areaOffset = Get<uint16_t>(page, restart::kRestartOffset);
    if (areaOffset % 8 != 0 || areaOffset > systemPage) {
        return false;
    }
    // The array's end is derived from the page size, not from the stored count: 30 + 2 * (8 + 1) =
    // 48 for 4096 bytes. An area at 48 just clears it; one at 40 would overlap.
    const uint64_t usaEnd =
        uint64_t{Get<uint16_t>(page, restart::kUsaOffset)} + 2 * (systemPage / 512 + 1);
    return areaOffset >= usaEnd;
}

bool CheckRestartArea(const uint8_t* page) {
    const uint32_t areaOffset = Get<uint16_t>(page, restart::kRestartOffset);
    // On a protected page, bytes 510 and 511 hold the update sequence number instead of data, so
    // the area has to begin well before them.
    if (areaOffset > 486) {
        return false;
    }
    const uint8_t* area = page + areaOffset;
    const uint32_t systemPage = Get<uint32_t>(page, restart::kSystemPageSize);
    const uint32_t arrayOffset = ClientArrayOffset(page, area);
    if (arrayOffset % 8 != 0 || arrayOffset + areaOffset > 510) {
        return false;
    }
    const uint32_t clients = Get<uint16_t>(area, restartarea::kLogClients);
    const uint64_t arrayEnd = uint64_t{arrayOffset} + uint64_t{clients} * logclient::kSize;
    if (arrayEnd > systemPage) {
        return false;
    }
    const bool v11 = IsVersion11(page);
    const uint32_t areaLength = Get<uint16_t>(area, restartarea::kLength);
    // Only version 1.1 and later state a length. It must reach past the client array: with the
    // array at 64 and one client of 160 bytes, at least 224.
    if (v11 && (areaLength + areaOffset > systemPage || areaLength < arrayEnd)) {
        return false;
    }
    const uint16_t firstFree = Get<uint16_t>(area, restartarea::kFirstFree);
    const uint16_t firstInUse = Get<uint16_t>(area, restartarea::kFirstInUse);
    // With no clients, both heads must be kNoClient.
    if ((firstFree != restartarea::kNoClient && firstFree >= clients) ||
        (firstInUse != restartarea::kNoClient && firstInUse >= clients)) {
        return false;
    }
    const uint64_t fileSize = Get<uint64_t>(area, restartarea::kFileSize);
    // An LSN counts file offsets in units of 8 bytes and keeps the sequence number in the bits
    // above. A 4 MiB log has 23 bits, so the offset takes 20 and 67 - 23 = 44 remain.
    if (Get<uint32_t>(area, restartarea::kSequenceBits) != 67 - BitLength(fileSize)) {
        return false;
    }
    return !v11 || ((Get<uint16_t>(area, restartarea::kRecordHeaderLength) & 7) == 0 &&
                    (Get<uint16_t>(area, restartarea::kPageDataOffset) & 7) == 0);
}

bool CheckClientLists(const uint8_t* page, bool areaMustFit) {
    const uint32_t areaOffset = Get<uint16_t>(page, restart::kRestartOffset);
    const uint8_t* area = page + areaOffset;
    // Asked for when the page could not be unprotected: its stride ends may still hold sequence
    // numbers, so the area must finish before the first of them.
    if (areaMustFit && areaOffset + Get<uint16_t>(area, restartarea::kLength) > 510) {
        return false;
    }
    const uint32_t clients = Get<uint16_t>(area, restartarea::kLogClients);
    const uint8_t* array = area + ClientArrayOffset(page, area);
    for (const uint32_t head : {restartarea::kFirstFree, restartarea::kFirstInUse}) {
        uint32_t visited = 0;
        for (uint16_t i = Get<uint16_t>(area, head); i != restartarea::kNoClient;
             i = Get<uint16_t>(array + uint64_t{i} * logclient::kSize, logclient::kNext)) {
            // The index is checked before its client is read, here and in the loop's step.
            // Counting visits ends a list that loops: two clients pointing at each other fail on
            // the third visit.
            if (i >= clients || ++visited > clients) {
                return false;
            }
            const uint8_t* client = array + uint64_t{i} * logclient::kSize;
            if (visited == 1 &&
                Get<uint16_t>(client, logclient::kPrevious) != restartarea::kNoClient) {
                return false;
            }
        }
    }
    return true;
}

// Changes only the page in memory; WriteRestartPage has to put it on disk.
bool ForgetNtfsClientLsns(uint8_t* page) {
    uint8_t* area = page + Get<uint16_t>(page, restart::kRestartOffset);
    const uint32_t clients = Get<uint16_t>(area, restartarea::kLogClients);
    uint8_t* array = area + ClientArrayOffset(page, area);
    static constexpr char16_t kName[4] = {u'N', u'T', u'F', u'S'};
    bool changed = false;
    uint32_t walked = 0;
    // The count of steps bounds the walk, so it ends even on lists that were not checked.
    for (uint16_t i = Get<uint16_t>(area, restartarea::kFirstInUse);
         i != restartarea::kNoClient && i < clients && walked++ < clients;
         i = Get<uint16_t>(array + uint64_t{i} * logclient::kSize, logclient::kNext)) {
        uint8_t* client = array + uint64_t{i} * logclient::kSize;
        // The length is in bytes: four UTF-16 units make 8, so a longer name that merely begins
        // with "NTFS" does not match.
        if (Get<uint32_t>(client, logclient::kNameLength) != 8 ||
            std::memcmp(client + logclient::kName, kName, 8) != 0) {
            continue;
        }
        const uint64_t oldest = Get<uint64_t>(client, logclient::kOldestLsn);
        const uint64_t restartLsn = Get<uint64_t>(client, logclient::kRestartLsn);
        // Nothing is pending for this client. Not counting it as a change makes a second pass over
        // the same page return false.
        if (oldest == 0 && restartLsn == 0) {
            continue;
        }
        // Oldest 0x2000 and restart 0x1800 make 0x1800 the current LSN; 0x3000 and 0 leave the
        // current LSN as it was, yet both fields are still cleared.
        const uint64_t lsn = restartLsn < oldest ? restartLsn : oldest;
        if (lsn != 0) {
            Put<uint64_t>(area, restartarea::kCurrentLsn, lsn);
        }
        Put<uint64_t>(client, logclient::kOldestLsn, 0);
        Put<uint64_t>(client, logclient::kRestartLsn, 0);
        changed = true;
    }
    return changed;
}

// Search and write-back.

bool FindNextRestartPage(LogFile& log, uint64_t& position, std::vector<uint8_t>& page,
                         uint32_t& pageSize, bool* rejected) {
    const uint64_t end = static_cast<uint64_t>(std::max<int64_t>(log.size(), 0));
    const uint64_t start = position;
    // The position passed in is itself tried, so a caller going on after a page must first move
    // past it. Zero cannot be doubled, hence the step to 512.
    for (uint64_t at = start; at < end; at = at == 0 ? kProbe : at * 2) {
        // The area's fields may lie past the first 512 bytes: they read as zeros until the
        // page is read whole.
        std::vector<uint8_t> probe(2 * kProbe, 0);
        uint32_t got = 0;
        // An error left from an earlier position would make the seek and read below do nothing.
        log.clear_error();
        (void)log.seek(static_cast<int64_t>(at));
        log.read(probe.data(), kProbe, got);
        if (!log.ok() || got < kProbe) {
            continue;
        }
        const uint32_t magic = Get<uint32_t>(probe.data(), restart::kMagic);
        if (magic == restart::kRcrd) {
            return false;
        }
        if (magic != restart::kRstr && magic != restart::kChkd) {
            continue;
        }
        // Set before the page is judged, so after a false return it may name a page that was
        // passed over.
        position = at;
        bool taken = false;
        // These checks run on bytes that are still protected, which is why they keep to the part
        // before offset 510.
        if (CheckRestartPageHeader(probe.data(), at) && CheckRestartArea(probe.data())) {
            const uint32_t size = Get<uint32_t>(probe.data(), restart::kSystemPageSize);
            // A header naming a page larger than any system writes is not read on.
            if (size <= kLargestRestartPage) {
                std::vector<uint8_t> whole(std::max(size, 2 * kProbe), 0);
                std::memcpy(whole.data(), probe.data(), kProbe);
                uint32_t rest = 0;
                // Goes on where the probe read stopped, without a seek. For a 512-byte page it
                // asks for 0 bytes, which succeeds.
                log.read(whole.data() + kProbe, size - kProbe, rest);
                if (log.ok() && rest == size - kProbe) {
                    whole.resize(size);
                    // Failure here does not reject the page; it only makes CheckClientLists
                    // stricter about where the area ends.
                    const bool unprotected = Unprotect(whole.data(), size);
                    const uint8_t* area =
                        whole.data() + Get<uint16_t>(whole.data(), restart::kRestartOffset);
                    taken =
                        magic != restart::kRstr ||
                        Get<uint16_t>(area, restartarea::kFirstInUse) == restartarea::kNoClient ||
                        CheckClientLists(whole.data(), !unprotected);
                    if (taken) {
                        page = std::move(whole);
                        pageSize = size;
                    }
                }
            }
        }
        // A "CHKD" page is never passed over: if it cannot be taken whole, its first 512 bytes are
        // answered as read. So only "RSTR" pages get as far as setting `rejected`.
        if (!taken && magic == restart::kChkd) {
            probe.resize(kProbe);
            page = std::move(probe);
            pageSize = kProbe;
            taken = true;
        }
        log.clear_error();
        if (taken) {
            return true;
        }
        if (rejected != nullptr) {
            *rejected = true;
        }
    }
    log.clear_error();
    return false;
}

bool WriteRestartPage(LogFile& log, const uint8_t* page, uint32_t size, uint64_t position) {
    const uint32_t magic = Get<uint32_t>(page, restart::kMagic);
    // Protection rewrites the stride ends, so it is done on a copy and the caller's page stays
    // readable.
    std::vector<uint8_t> copy(page, page + size);
    if (size != Get<uint32_t>(page, restart::kSystemPageSize)) {
        if (size != kProbe || magic != restart::kChkd || position % kProbe != 0) {
            return false;
        }
    } else {
        // The area's fields are read from a buffer of at least 1024 bytes, as in the search.
        std::vector<uint8_t> padded(std::max(size, 2 * kProbe), 0);
        std::memcpy(padded.data(), page, size);
        if (!CheckRestartPageHeader(page, position) || !CheckRestartArea(padded.data())) {
            return false;
        }
        const uint8_t* area = page + Get<uint16_t>(page, restart::kRestartOffset);
        if (magic == restart::kRstr &&
            Get<uint16_t>(area, restartarea::kFirstInUse) != restartarea::kNoClient) {
            // Each Protect raises the update sequence number and Unprotect does not lower it
            // again, so with the Protect further down a page read with number 5 goes back with 7.
            if (Protect(copy.data(), size)) {
                // Undoes the Protect just done, which cannot fail.
                (void)Unprotect(copy.data(), size);
            }
            if (!CheckClientLists(copy.data(), false)) {
                return false;
            }
        } else if (magic != restart::kChkd) {
            return false;
        }
        // Refused before the seek and write, so a page whose update sequence array does not fit
        // leaves the log untouched.
        if (!Protect(copy.data(), size)) {
            return false;
        }
    }
    // A failed seek stays on the log and fails the test below.
    (void)log.seek(static_cast<int64_t>(position));
    uint32_t written = 0;
    log.write(copy.data(), size, written);
    // The count is compared too, because a write stopped by a full disk sets no error.
    return log.ok() && written == size;
}

}  // namespace ntfs
