#include "processor/storage/storage_identity.h"

#include <fcntl.h>
#include <sys/select.h>
#include <unistd.h>

#include <cstdint>

#include "common/mutex.h"
#include "common/util/guid.h"
#include "common/util/random.h"
#include "platform/path_root.h"

namespace Processor {
namespace {

Common::Mutex g_identityMutex;
String* g_identity = nullptr;  // made under the mutex, kept until exit

// Reads 16 bytes from "/dev/random" when it can give them at once.
bool ReadRandomDevice(uint8_t bytes[16]) {
    const std::string path = Platform::ResolvePath("/dev/random");
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    bool ok = false;
    if (fd < FD_SETSIZE) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(fd, &readable);
        timeval now{0, 0};
        if (::select(fd + 1, &readable, nullptr, nullptr, &now) > 0) {
            ok = ::read(fd, bytes, 16) == 16;
        }
    }
    ::close(fd);
    return ok;
}

bool IsHex(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

}  // namespace

void make_process_guid(String& out) {
    Common::Guid guid;
    // Without the random device at hand, the system's other generator (never a generator seeded
    // from the clock, which would give two processes started together the same identity).
    if (!ReadRandomDevice(guid.bytes)) {
        Common::random_bytes(guid.bytes, sizeof(guid.bytes));
    }
    out = String(Common::guid_to_string(guid).c_str());
}

String process_guid_text() {
    Common::MutexLock lock(g_identityMutex);
    if (g_identity == nullptr) {
        g_identity = new String();
        make_process_guid(*g_identity);
    }
    return *g_identity;
}

void set_process_guid_text(const String& text) {
    Common::MutexLock lock(g_identityMutex);
    if (g_identity == nullptr) {
        g_identity = new String(text);
        return;
    }
    *g_identity = text;
}

bool is_guid_text(const icu::UnicodeString& text) {
    if (text.length() != 36) {
        return false;
    }
    for (int32_t i = 0; i < 36; ++i) {
        const char16_t c = text.charAt(i);
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != u'-') {
                return false;
            }
        } else if (!IsHex(c)) {
            return false;
        }
    }
    return true;
}

}  // namespace Processor
