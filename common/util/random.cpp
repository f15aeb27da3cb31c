#include "common/util/random.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <random>

#include "platform/path_root.h"

namespace Common {
namespace {

// The descriptor of the random device, opened on first use and kept until the process ends;
// -1 when it could not be opened (the open is not retried).
int RandomDevice() {
    static const int descriptor = [] {
        const std::string path = Platform::ResolvePath("/dev/urandom");
        return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    }();
    return descriptor;
}

// Fills the whole buffer from the kernel's generator. Only when the kernel lacks getrandom does it
// fall back to the C++ library's random device, which draws on the processor's generator.
void FillFromKernel(uint8_t* out, size_t count) {
    size_t done = 0;
    while (done < count) {
        const ssize_t got = ::getrandom(out + done, count - done, 0);
        if (got > 0) {
            done += size_t(got);
            continue;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        break;
    }
    if (done == count) {
        return;
    }
    std::random_device device;
    for (; done < count; ++done) {
        out[done] = uint8_t(device());
    }
}

}  // namespace

void random_bytes(void* buffer, size_t count) {
    if (count == 0) {
        return;
    }
    auto* out = static_cast<uint8_t*>(buffer);
    const int device = RandomDevice();
    if (device >= 0) {
        const ssize_t got = ::read(device, out, count);
        if (got >= 0 && size_t(got) == count) {
            return;
        }
    }
    FillFromKernel(out, count);
}

}  // namespace Common
