// Fuzz target: what a removable-medium drive makes of a medium's first sectors.
//
// Input: a flag byte (bit 0: the drive is a floppy drive, else a removable disk), then the
// medium's bytes from sector 0 on (the rest of the medium reads as zeros, 64 MiB in all). The
// medium is a memory device behind the device seam: the handler reads sector 0, looks for a
// file system on the whole medium, then, for a removable disk, for the first MBR primary or the
// first logical partition of the first extended one, and for a floppy asks the floppy driver's
// format (a scripted 18-sector, 2-head, 80-track one) and may set a new one. Whatever the
// sectors say, nothing may crash, hang or write, and a format the handler sets must have 1 to 63
// sectors and 1 or 2 heads.
#include <fcntl.h>
#include <linux/cdrom.h>
#include <linux/fd.h>
#include <linux/fs.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "common/file/dir.h"
#include "file/mount/media_handlers.h"
#include "fuzz/fuzz_report.h"
#include "platform/devices.h"

namespace {

constexpr uint64_t kMediumBytes = 64ull << 20;
constexpr int kHandle = 1000;

class MemoryMedium : public Platform::DeviceSeam {
public:
    MemoryMedium(const uint8_t* data, size_t size) : bytes_(data, data + size) {}

    int Open(const char* path, int flags, mode_t) override {
        const std::string_view node = path;
        if (node != "/dev/fd0" && node != "/dev/sdx") {
            errno = ENOENT;  // no raw-device control node, nothing else
            return -1;
        }
        if ((flags & O_ACCMODE) != O_RDONLY)
            FuzzFail("removable_probe", "the medium was opened for writing");
        return kHandle;
    }
    int Close(int) override { return 0; }
    ssize_t Pread(int, void* buffer, size_t length, off_t offset) override {
        if (offset < 0)
            FuzzFail("removable_probe", "a read at a negative offset");
        // Past the medium's end a device reads nothing.
        if (static_cast<uint64_t>(offset) >= kMediumBytes)
            return 0;
        length = static_cast<size_t>(std::min<uint64_t>(length, kMediumBytes - offset));
        std::memset(buffer, 0, length);
        if (static_cast<uint64_t>(offset) < bytes_.size()) {
            const size_t n = std::min(length, bytes_.size() - static_cast<size_t>(offset));
            std::memcpy(buffer, bytes_.data() + offset, n);
        }
        return static_cast<ssize_t>(length);
    }
    ssize_t Pwrite(int, const void*, size_t, off_t) override {
        FuzzFail("removable_probe", "a write to the medium");
    }
    int Fsync(int) override { return 0; }
    int Ioctl(int, unsigned long request, void* argument) override {
        if (request == FDGETPRM) {
            floppy_struct format{};
            format.sect = 18;
            format.head = 2;
            format.track = 80;
            format.size = 2880;
            std::memcpy(argument, &format, sizeof(format));
            return 0;
        }
        if (request == FDSETPRM) {
            const auto* format = static_cast<const floppy_struct*>(argument);
            if (format->sect < 1 || format->sect > 63 || format->head < 1 || format->head > 2)
                FuzzFail("removable_probe", "a floppy format outside the accepted range");
            return 0;
        }
        errno = ENOTTY;
        return -1;
    }
    int Stat(const char*, struct stat* status) override {
        *status = {};
        status->st_mode = S_IFBLK | 0600;
        return 0;
    }
    int Fstat(int, struct stat* status) override { return Stat(nullptr, status); }

private:
    std::vector<uint8_t> bytes_;
};

// A short walk of what opened: the root's entries, one level deep.
void Walk(rio_dir& root) {
    std::unique_ptr<i_dir::iterator> it(root.list());
    for (int n = 0; it != nullptr && it->ok() && n < 64; it->next(), ++n) {
        if (it->type() < 0x80)
            continue;
        std::unique_ptr<rio_dir> sub(root.open_dir_at(it.get()));
        if (sub != nullptr) {
            std::unique_ptr<i_dir::iterator> inner(sub->list());
            for (int m = 0; inner != nullptr && inner->ok() && m < 64; inner->next(), ++m) {
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    MemoryMedium medium(data + 1, std::min<size_t>(size - 1, kMediumBytes));
    Platform::ScopedDeviceSeam seam(medium);
    std::unique_ptr<MediaDrives::GenericHandler> drive;
    if ((data[0] & 1) != 0)
        drive = std::make_unique<MediaDrives::FloppyHandler>("/dev/fd0");
    else
        drive = std::make_unique<MediaDrives::RemovableHandler>("/dev/sdx");
    std::unique_ptr<rio_dir> root(drive->open_directory(u"/"));
    if (root != nullptr)
        Walk(*root);
    return 0;
}
