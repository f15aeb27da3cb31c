#include "common/file/posix_file.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "common/file/posix_error.h"

namespace {

constexpr uint64_t kReadTag = 0x7C3E1A0300000001ull;
constexpr uint64_t kWriteTag = 0x7C3E1A0300000002ull;
constexpr uint64_t kFlushTag = 0x7C3E1A0300000003ull;
constexpr uint64_t kSeekTag = 0x7C3E1A0300000004ull;
constexpr uint64_t kTruncateTag = 0x7C3E1A0300000005ull;
constexpr uint64_t kLockTag = 0x7C3E1A0300000006ull;
constexpr uint64_t kUnlockTag = 0x7C3E1A0300000007ull;
constexpr uint64_t kTimesTag = 0x7C3E1A0300000008ull;
constexpr uint64_t kControlTag = 0x7C3E1A0300000009ull;
constexpr uint64_t kRangesTag = 0x7C3E1A030000000Aull;

// Milliseconds since 1970 as seconds and nanoseconds (nanoseconds never negative, whole
// microseconds). A time of 0 is one the requester did not fill (requests are zeroed before
// they are filled, and a restore keeps no access time): that time is left as it is rather
// than set to 1970-01-01.
timespec to_timespec(int64_t milliseconds) {
    timespec ts{};
    if (milliseconds == 0) {
        ts.tv_nsec = UTIME_OMIT;
        return ts;
    }
    int64_t seconds = milliseconds / 1000;
    int64_t rest = milliseconds % 1000;
    if (rest < 0) {
        rest += 1000;
        --seconds;
    }
    ts.tv_sec = static_cast<time_t>(seconds);
    ts.tv_nsec = static_cast<long>(rest * 1000000);
    return ts;
}

// The data ranges of the descriptor's file within [offset, end), by its holes as the kernel
// reports them; false when it cannot tell.
bool data_ranges(int descriptor, uint64_t offset, uint64_t end,
                 std::vector<std::pair<uint64_t, uint64_t>>& out) {
    uint64_t at = offset;
    while (at < end) {
        const off_t data = ::lseek(descriptor, static_cast<off_t>(at), SEEK_DATA);
        if (data < 0) {
            // Past the last data: the rest is a hole.
            return errno == ENXIO;
        }
        if (static_cast<uint64_t>(data) >= end) {
            return true;
        }
        const off_t hole = ::lseek(descriptor, data, SEEK_HOLE);
        if (hole < 0) {
            return false;
        }
        const uint64_t stop = std::min<uint64_t>(static_cast<uint64_t>(hole), end);
        out.emplace_back(static_cast<uint64_t>(data), stop - static_cast<uint64_t>(data));
        at = stop;
    }
    return true;
}

}  // namespace

posix_file::~posix_file() {
    // Not repeated on EINTR: the descriptor is released whatever close answers.
    if (descriptor_ >= 0) {
        (void)::close(descriptor_);
    }
}

void posix_file::read(void* buffer, uint32_t length, uint32_t& bytesRead) {
    bytesRead = 0;
    if (failed()) {
        return;
    }
    ssize_t n;
    do {
        n = ::read(descriptor_, buffer, length);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        set_error(posix_error(kReadTag, file_error::read));
        return;
    }
    bytesRead = static_cast<uint32_t>(n);
}

void posix_file::write(const void* buffer, uint32_t length, uint32_t& bytesWritten) {
    bytesWritten = 0;
    if (failed()) {
        return;
    }
    ssize_t n;
    do {
        n = ::write(descriptor_, buffer, length);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        set_error(posix_error(kWriteTag, file_error::write));
        return;
    }
    bytesWritten = static_cast<uint32_t>(n);
}

void posix_file::flush() {
    if (failed()) {
        return;
    }
    if (::fsync(descriptor_) != 0) {
        set_error(posix_error(kFlushTag, file_error::write));
    }
}

int64_t posix_file::seek_to(int64_t offset, int whence) {
    const off_t position = ::lseek(descriptor_, static_cast<off_t>(offset), whence);
    if (position < 0) {
        set_error(posix_error(kSeekTag, file_error::seek));
        return 0;
    }
    return static_cast<int64_t>(position);
}

int64_t posix_file::seek(int64_t position) {
    return seek_to(position, SEEK_SET);
}

int64_t posix_file::seek_relative(int64_t delta) {
    return seek_to(delta, SEEK_CUR);
}

int64_t posix_file::seek_from_end(int64_t delta) {
    return seek_to(delta, SEEK_END);
}

void posix_file::truncate(int64_t length) {
    if (failed()) {
        return;
    }
    int result;
    do {
        result = ::ftruncate(descriptor_, static_cast<off_t>(length));
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        set_error(posix_error(kTruncateTag, file_error::write));
    }
}

void posix_file::lock(short kind, int64_t start, int64_t length, bool wait) {
    if (failed()) {
        return;
    }
    struct flock range {};
    range.l_type = kind;
    range.l_whence = SEEK_SET;
    range.l_start = static_cast<off_t>(start);
    range.l_len = static_cast<off_t>(length);
    int result;
    do {
        result = ::fcntl(descriptor_, wait ? F_SETLKW : F_SETLK, &range);
    } while (result != 0 && errno == EINTR && wait);
    if (result != 0) {
        set_error(posix_error(kind == F_UNLCK ? kUnlockTag : kLockTag, file_error::lock_failed));
    }
}

void posix_file::lock_shared(int64_t start, int64_t length, bool wait) {
    lock(F_RDLCK, start, length, wait);
}

void posix_file::lock_exclusive(int64_t start, int64_t length, bool wait) {
    lock(F_WRLCK, start, length, wait);
}

void posix_file::unlock_range(int64_t start, int64_t length) {
    lock(F_UNLCK, start, length, false);
}

void posix_file::control(void* request) {
    if (failed() || request == nullptr) {
        return;
    }
    const uint32_t tag = *static_cast<const uint32_t*>(request);
    if (tag == control_tag("UIOC")) {
        auto* call = static_cast<uioc_request*>(request);
        call->result = ::ioctl(descriptor_, static_cast<unsigned long>(call->request),
                               reinterpret_cast<void*>(call->argument));
        if (call->result != 0) {
            call->system_error = errno;
        }
        return;
    }
    if (tag == control_tag("SFTM")) {
        const auto* times = static_cast<const sftm_request*>(request);
        // Through the descriptor itself: no path to resolve, whatever the path root is.
        const timespec ts[2] = {to_timespec(times->time_c), to_timespec(times->time_a)};
        if (::futimens(descriptor_, ts) != 0) {
            set_error(posix_error(kTimesTag, file_error::write));
        }
        return;
    }
    if (tag == control_tag("ALCM")) {
        auto* ranges = static_cast<alcm_request*>(request);
        ranges->result = nullptr;
        const uint64_t end = ranges->length > UINT64_MAX - ranges->offset
                                 ? UINT64_MAX
                                 : ranges->offset + ranges->length;
        std::vector<std::pair<uint64_t, uint64_t>> found;
        if (!data_ranges(descriptor_, ranges->offset, end, found)) {
            set_error(posix_error(kRangesTag, file_error::not_supported));
            return;
        }
        auto* list = static_cast<uint8_t*>(std::malloc(4 + 16 * found.size()));
        if (list == nullptr) {
            set_error(kRangesTag, file_error::out_of_memory);
            return;
        }
        const uint32_t count = static_cast<uint32_t>(found.size());
        std::memcpy(list, &count, 4);
        for (size_t i = 0; i < found.size(); ++i) {
            std::memcpy(list + 4 + 16 * i, &found[i].first, 8);
            std::memcpy(list + 12 + 16 * i, &found[i].second, 8);
        }
        ranges->result = list;
        return;
    }
    set_error(kControlTag, file_error::not_supported);
}
