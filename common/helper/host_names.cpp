#include "common/helper/host_names.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/helper/helper_process.h"
#include "common/mutex.h"
#include "common/services/dhcp_net.h"
#include "platform/host_resolver.h"
#include "platform/path_root.h"

namespace Common {
namespace {

Mutex& lookup_mutex() {
    static Mutex mutex;
    return mutex;
}

// The resolved hosts-file path that is known to exist (the path root may differ between runs of
// the tests, so the flag remembers which file it is about). Guarded by the lookup mutex.
std::string& hosts_file_seen() {
    static std::string path;
    return path;
}

bool write_all(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

enum class address_kind { none, v4, v6 };

address_kind parse_address(const std::string& text, unsigned char (&bytes)[16]) {
    if (::inet_pton(AF_INET, text.c_str(), bytes) == 1) {
        return address_kind::v4;
    }
    if (::inet_pton(AF_INET6, text.c_str(), bytes) == 1) {
        return address_kind::v6;
    }
    return address_kind::none;
}

}  // namespace

void ensure_etc_hosts() {
    MutexLock lock(lookup_mutex());
    const std::string path = Platform::ResolvePath("/etc/hosts");
    if (hosts_file_seen() == path) {
        return;
    }
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) {
        hosts_file_seen() = path;
        return;
    }
    // O_EXCL: a file that appeared in the meantime is left as it is.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        return;
    }
    const bool written = write_all(fd, kHostsFileLine, std::strlen(kHostsFileLine));
    if (::close(fd) == 0 && written) {
        hosts_file_seen() = path;
        return;
    }
    // A file cut short would count as present from now on and never be repaired: the file this
    // call created goes again, so that the next lookup writes it whole. Lookups hold the mutex,
    // so no reader of this program sees the partial file.
    ::unlink(path.c_str());
}

void name_by_ip(const std::string& address, std::string& name) {
    MutexLock lock(lookup_mutex());
    ensure_etc_hosts();
    std::string answer;
    if (helper_query(answer, {"namebyip", address})) {
        name = answer;
        return;
    }
    name = address;
    unsigned char bytes[16];
    const address_kind kind = parse_address(address, bytes);
    if (kind == address_kind::none) {
        return;
    }
    std::string found;
    const bool v4 = kind == address_kind::v4;
    if (Platform::GetHostResolver().NameByAddress(bytes, v4 ? 4 : 16, v4 ? AF_INET : AF_INET6,
                                                  found)) {
        name = found;
    }
}

bool ip_by_name(const std::string& name, std::string& address) {
    MutexLock lock(lookup_mutex());
    unsigned char bytes[16];
    if (parse_address(name, bytes) != address_kind::none) {
        address = name;
        return true;
    }
    ensure_etc_hosts();
    std::string answer;
    if (helper_query(answer, {"ipbyname", name})) {
        address = answer;
        return true;
    }
    if (Platform::GetHostResolver().AddressByName(name, answer)) {
        address = answer;
        return true;
    }
    if (!helper_query(answer, {"resolve", name})) {
        return false;
    }
    const size_t space = answer.find(' ');
    if (space != std::string::npos) {
        answer.resize(space);
    }
    address = answer;
    return true;
}

void local_host_name(std::string& name) {
    char buffer[256] = {};
    if (::gethostname(buffer, sizeof(buffer) - 1) == 0) {
        name = buffer;
        return;
    }
    DHCPNet* net = DHCPNet::Instance();
    if (net == nullptr) {
        return;
    }
    for (const DHCPNet::NetworkInterface& interface : net->Interfaces()) {
        if (!interface.address.empty()) {
            name_by_ip(interface.address, name);
            return;
        }
    }
}

}  // namespace Common
