#include "file/mount/network_directory.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "common/file/file_errors.h"
#include "common/file/file_identifier.h"
#include "common/file/file_type.h"
#include "common/file/posix_dir.h"
#include "common/file/process_paths.h"
#include "common/text/utf.h"
#include "file/mount/linux_mount_manager.h"
#include "file/mount/mount_points.h"
#include "file/net/dhcp_net.h"

namespace {

constexpr uint64_t kTag = 0x4E45544449520001ull;  // site tag of the network directories' errors
constexpr uint32_t kRoot = 138;
constexpr uint32_t kNetwork = 139;
constexpr uint32_t kWorkgroup = 140;
constexpr uint32_t kHost = 141;
constexpr uint32_t kShare = 142;
constexpr uint32_t kNetworkDrive = 132;

uint32_t four_cc(const char* text) {
    uint32_t value = 0;
    std::memcpy(&value, text, 4);
    return value;
}

// One entry: the network root, a workgroup, host or share named once.
class SelfIterator : public i_dir::iterator {
public:
    SelfIterator(uint32_t kind, UString name) : kind_(kind), name_(std::move(name)) {}
    void next() override { set_error(kTag, file_error::not_supported); }
    file_identifier* identifier() override { return new the_identifier(name_.c_str()); }
    const char16_t* name() override { return name_.c_str(); }
    int64_t size() override { return 0; }
    uint32_t type() override { return kind_; }
    uint32_t query_u32() override { return 2; }  // children present

private:
    uint32_t kind_;
    UString name_;
};

// The entries of one of the browser's maps, under its mutex; the maps only grow, so positions
// stay valid while the browser adds entries.
template <typename Map>
class MapIterator : public i_dir::iterator {
public:
    MapIterator(Common::Mutex& mutex, Map& map, uint32_t kind) : mutex_(mutex), kind_(kind) {
        Common::MutexLock lock(&mutex_);
        current_ = map.begin();
        end_ = map.end();
        if (current_ == end_)
            set_error(kTag, file_error::end_of_file);
    }
    void next() override {
        Common::MutexLock lock(&mutex_);
        if (current_ == end_ || std::next(current_) == end_) {
            current_ = end_;
            set_error(kTag, file_error::end_of_file);
            return;
        }
        ++current_;
    }
    file_identifier* identifier() override {
        return ok() ? new the_identifier(current_->first.c_str()) : nullptr;
    }
    const char16_t* name() override { return ok() ? current_->first.c_str() : nullptr; }
    int64_t size() override { return 0; }
    uint32_t type() override { return kind_; }
    uint32_t query_u32() override { return 2; }

private:
    Common::Mutex& mutex_;
    uint32_t kind_;
    typename Map::iterator current_;
    typename Map::iterator end_;
};

// The letters, then the network entry "net" (the first entry when no letter is occupied).
class LetterIteratorWithNetwork : public MountManager::LetterIterator {
public:
    explicit LetterIteratorWithNetwork(MountManager& manager) : LetterIterator(manager) {
        if (!ok()) {
            on_network_ = true;
            clear_error();
        }
    }
    void next() override {
        if (on_network_) {
            set_error(kTag, file_error::end_of_file);
            on_network_ = false;
            ended_ = true;
            return;
        }
        if (ended_)
            return;
        LetterIterator::next();
        if (last_error().GetCode() == file_error::end_of_file) {
            on_network_ = true;
            clear_error();
        }
    }
    file_identifier* identifier() override {
        return on_network_ ? new the_identifier(u"net") : LetterIterator::identifier();
    }
    const char16_t* name() override { return on_network_ ? u"net" : LetterIterator::name(); }
    uint32_t type() override { return on_network_ ? kNetwork : LetterIterator::type(); }

private:
    bool on_network_ = false;
    bool ended_ = false;
};

size_t count_backslashes(const UString& path) {
    return static_cast<size_t>(std::count(path.begin(), path.end(), u'\\'));
}

bool plain_name(const char16_t* name) {
    for (const char16_t* p = name; *p != 0; ++p)
        if (*p == u'/' || *p == u'\\' || *p == u':')
            return false;
    return true;
}

}  // namespace

NetworkDirectory::NetworkDirectory(LinuxMountManager& manager, uint32_t kind, UString path,
                                   SambaBrowser::WorkgroupInfo* workgroup)
    : MountManager::Directory(manager, std::move(path)),
      linux_(manager),
      kind_(kind),
      workgroup_(workgroup) {}

NetworkDirectory::~NetworkDirectory() = default;

SambaBrowser::HostInfo* NetworkDirectory::host_of(const UString& path, bool resolve) {
    if (path.size() < 3 || path[0] != u'\\' || path[1] != u'\\')
        return nullptr;
    const size_t end = path.find(u'\\', 2);
    const UString name = path.substr(2, end == UString::npos ? UString::npos : end - 2);
    if (name.empty())
        return nullptr;
    SambaBrowser::HostInfo* host =
        resolve ? linux_.lookup_host(name, workgroup_) : linux_.find_host(name, workgroup_);
    if (host != nullptr)
        workgroup_ = host->workgroup;
    return host;
}

UString NetworkDirectory::share_of(const UString& path) {
    const size_t hostEnd = path.size() > 2 ? path.find(u'\\', 2) : UString::npos;
    if (hostEnd == UString::npos)
        return {};
    const size_t shareEnd = path.find(u'\\', hostEnd + 1);
    if (shareEnd == UString::npos)
        return {};
    return path.substr(hostEnd + 1, shareEnd - hostEnd - 1);
}

rio_dir* NetworkDirectory::open_dir(const char16_t* name) {
    clear_error();
    if (name == nullptr) {
        set_error(kTag, file_error::open);
        return nullptr;
    }
    const UString given = name;
    UString resolved = given;
    if (kind_ == kHost && given == u"..") {
        (void)host_of(full_path_text(), false);
        return new NetworkDirectory(linux_, kWorkgroup, UString(), workgroup_);
    }
    const bool pathless = kind_ == kRoot || kind_ == kNetwork || kind_ == kWorkgroup;
    if (pathless && plain_name(name)) {
        if (kind_ == kNetwork) {
            if (given == u".")
                return new NetworkDirectory(linux_, kNetwork, UString(), nullptr);
            if (given != u"..")
                return new NetworkDirectory(linux_, kWorkgroup, UString(),
                                            linux_.find_workgroup(given));
        } else if (kind_ == kWorkgroup) {
            if (given == u".")
                return new NetworkDirectory(linux_, kWorkgroup, UString(), workgroup_);
            if (given == u"..")
                return new NetworkDirectory(linux_, kNetwork, UString(), nullptr);
            resolved = u"\\\\" + given;
        } else if (given == u"net") {
            return new NetworkDirectory(linux_, kNetwork, UString(), nullptr);
        }
    }
    UString full;
    if (!windows_dir::full_path(full_path_text(), resolved.c_str(), full)) {
        set_error(kTag, file_error::open);
        return nullptr;
    }
    if (full.empty())
        return new NetworkDirectory(linux_, kRoot, UString(), nullptr);
    if (full[0] != u'\\')
        return new NetworkDirectory(linux_, 128, full, nullptr);
    (void)host_of(full, false);
    const size_t slashes = count_backslashes(full);
    const uint32_t kind = slashes == 3   ? kHost
                          : slashes == 4 ? kShare
                          : slashes > 4  ? kNetworkDrive
                                         : 128;
    return new NetworkDirectory(linux_, kind, full, workgroup_);
}

i_dir::iterator* NetworkDirectory::list() {
    switch (kind_) {
        case kRoot:
            if (has_network_interfaces())
                return new LetterIteratorWithNetwork(linux_);
            return MountManager::Directory::list();
        case kNetwork: {
            const Common::Error error = linux_.browse();
            set_error(error);
            if (!error.IsEmpty())
                return nullptr;
            return new MapIterator<std::map<UString, SambaBrowser::WorkgroupInfo>>(
                linux_.network_mutex(), linux_.network_workgroups(), kWorkgroup);
        }
        case kWorkgroup: {
            if (workgroup_ == nullptr) {
                set_error(kTag, file_error::open);
                return nullptr;
            }
            const Common::Error error = linux_.list_hosts(workgroup_);
            set_error(error);
            if (!error.IsEmpty())
                return nullptr;
            return new MapIterator<std::map<UString, SambaBrowser::HostInfo>>(
                linux_.network_mutex(), workgroup_->hosts, kHost);
        }
        case kHost: {
            SambaBrowser::HostInfo* host = host_of(full_path_text(), true);
            if (host == nullptr) {
                set_error(kTag, file_error::open);
                return nullptr;
            }
            const Common::Error error = linux_.list_shares(host);
            set_error(error);
            if (!error.IsEmpty())
                return nullptr;
            return new MapIterator<std::map<UString, SambaBrowser::ShareInfo>>(
                linux_.network_mutex(), host->shares, kShare);
        }
        default:
            return MountManager::Directory::list();
    }
}

i_dir::iterator* NetworkDirectory::find(const char16_t* name) {
    if (name == nullptr) {
        set_error(kTag, file_error::open);
        return nullptr;
    }
    const UString given = name;
    switch (kind_) {
        case kRoot:
            if (given == u"net") {
                if (has_network_interfaces())
                    return new SelfIterator(kNetwork, u"net");
                set_error(kTag, file_error::open);
                return nullptr;
            }
            return MountManager::Directory::find(name);
        case kNetwork:
            if (linux_.find_workgroup(given) != nullptr)
                return new SelfIterator(kWorkgroup, given);
            break;
        case kWorkgroup:
            if (workgroup_ != nullptr) {
                SambaBrowser::HostInfo* host = linux_.lookup_host(given, workgroup_);
                if (host != nullptr && host->workgroup == workgroup_)
                    return new SelfIterator(kHost, given);
            }
            break;
        case kHost:
            if (SambaBrowser::HostInfo* host = host_of(full_path_text(), true)) {
                SambaBrowser::ShareInfo* share = linux_.find_share(host, given);
                return new SelfIterator(kShare, share != nullptr ? share->name : given);
            }
            break;
        default:
            return MountManager::Directory::find(name);
    }
    set_error(kTag, file_error::open);
    return nullptr;
}

i_dir::iterator* NetworkDirectory::find_by_id(const file_identifier* id) {
    if (id == nullptr) {
        set_error(kTag, file_error::open);
        return nullptr;
    }
    const auto* named = dynamic_cast<const the_identifier*>(id);
    if (named != nullptr && (kind_ == kNetwork || kind_ == kWorkgroup || kind_ == kHost ||
                             (kind_ == kRoot && UString(named->name()) == u"net")))
        return find(named->name());
    return MountManager::Directory::find_by_id(id);
}

i_dir::iterator* NetworkDirectory::self_entry() {
    switch (kind_) {
        case kNetwork:
            if (has_network_interfaces())
                return new SelfIterator(kNetwork, u"net");
            break;
        case kWorkgroup:
            if (workgroup_ != nullptr)
                return new SelfIterator(kWorkgroup, workgroup_->name);
            break;
        case kHost:
            if (SambaBrowser::HostInfo* host = host_of(full_path_text(), true))
                return new SelfIterator(kHost, host->name);
            break;
        case kShare:
            if (SambaBrowser::HostInfo* host = host_of(full_path_text(), true)) {
                const UString name = share_of(full_path_text());
                SambaBrowser::ShareInfo* share = linux_.find_share(host, name);
                return new SelfIterator(kShare, share != nullptr ? share->name : name);
            }
            break;
        default:
            return MountManager::Directory::self_entry();
    }
    set_error(kTag, file_error::open);
    return nullptr;
}

uint32_t NetworkDirectory::dir_type() {
    if (kind_ == 128)
        return MountManager::Directory::dir_type();
    if (kind_ == kNetworkDrive || kind_ == kShare)
        return kNetworkDrive;
    return file_type_default_dir;
}

int NetworkDirectory::relation(i_dir* other) {
    auto* that = dynamic_cast<NetworkDirectory*>(other);
    if (that == nullptr)
        return 2;
    const uint32_t k = kind_;
    const uint32_t m = that->kind_;
    if (k == kRoot)
        return m == kRoot ? 0 : 1;
    if (k == kNetwork) {
        if (m == kNetwork)
            return 0;
        return (m == 128 || m == kRoot) ? 2 : 1;
    }
    if (k == kWorkgroup) {
        if (m == kWorkgroup)
            return workgroup_ == that->workgroup_ ? 0 : 2;
        if (m == kNetworkDrive || m == kHost || m == kShare) {
            SambaBrowser::HostInfo* host = that->host_of(that->full_path_text(), false);
            return host != nullptr && host->workgroup == workgroup_ ? 1 : 2;
        }
        return 2;
    }
    const bool unc = k == kNetworkDrive || k == kHost || k == kShare;
    const bool otherUnc = m == kNetworkDrive || m == kHost || m == kShare;
    if (unc != otherUnc)
        return 2;
    if (unc) {
        if (k == kHost && m == kWorkgroup)
            return 2;
        SambaBrowser::HostInfo* mine = host_of(full_path_text(), false);
        SambaBrowser::HostInfo* theirs = that->host_of(that->full_path_text(), false);
        if (mine != nullptr && theirs != nullptr && mine != theirs)
            return 2;
        if (k == kHost && mine != nullptr && theirs != nullptr)
            return m == kHost ? 0 : 1;
    }
    return MountManager::Directory::relation(other);
}

int NetworkDirectory::compare_ids(const file_identifier* a, const file_identifier* b) {
    switch (kind_) {
        case kNetwork:
        case kWorkgroup:
        case kHost: {
            const auto name_of = [](const file_identifier* id) {
                const auto* named = dynamic_cast<const the_identifier*>(id);
                return named != nullptr && named->name() != nullptr ? upper_case(named->name())
                                                                    : UString();
            };
            const int order = name_of(a).compare(name_of(b));
            return order < 0 ? -1 : (order > 0 ? 1 : 0);
        }
        case 128:
        case kNetworkDrive:
        case kRoot:
        case kShare:
            return MountManager::Directory::compare_ids(a, b);
        default:
            return 0;
    }
}

void NetworkDirectory::control(void* request) {
    auto* words = static_cast<uint32_t*>(request);
    const uint32_t tag = words != nullptr ? words[0] : 0;
    if (tag == four_cc("LGNI")) {
        if (kind_ != kNetworkDrive && kind_ != kHost && kind_ != kShare) {
            set_error(kTag, file_error::not_supported);
            return;
        }
        // The request is the login record itself; its first word holds the tag.
        linux_.fill_login_record(host_of(full_path_text(), false),
                                 *static_cast<login_record*>(request));
        clear_error();
        return;
    }
    if (tag == control_tag("SPWD")) {
        const auto* credentials = static_cast<const spwd_request*>(request);
        if (kind_ == kNetworkDrive || kind_ == kHost || kind_ == kShare) {
            SambaBrowser::HostInfo* host = host_of(full_path_text(), false);
            if (host != nullptr)
                linux_.set_credentials(host, credentials->user, credentials->password);
        } else {
            // The texts given become the defaults; one not given keeps its old value.
            linux_.set_default_credentials(credentials->user, credentials->password);
        }
        clear_error();
        return;
    }
    MountManager::Directory::control(request);
}

void NetworkDirectory::set_notification(notification* sink) {
    if (kind_ != kNetwork) {
        set_error(kTag, file_error::not_supported);
        return;
    }
    linux_.set_network_sink(sink);
    clear_error();
}

void NetworkDirectory::volume_label(char16_t* buffer, uint32_t capacity) {
    if (buffer == nullptr || capacity == 0)
        return;
    buffer[0] = 0;
    const auto copy = [&](const UString& text) {
        const size_t n = std::min<size_t>(text.size(), capacity - 1);
        std::copy_n(text.begin(), n, buffer);
        buffer[n] = 0;
    };
    if (kind_ == kHost) {
        SambaBrowser::HostInfo* host = host_of(full_path_text(), true);
        if (host == nullptr) {
            set_error(kTag, file_error::open);
            return;
        }
        // A listing that fails leaves the comment known so far, which is what is shown.
        (void)linux_.list_hosts(host->workgroup);
        Common::MutexLock lock(&linux_.network_mutex());
        copy(host->comment);
        clear_error();
        return;
    }
    if (kind_ == kShare) {
        SambaBrowser::HostInfo* host = host_of(full_path_text(), true);
        if (host == nullptr) {
            set_error(kTag, file_error::open);
            return;
        }
        const Common::Error error = linux_.list_shares(host);
        set_error(error);
        if (!error.IsEmpty())
            return;
        SambaBrowser::ShareInfo* share = linux_.find_share(host, share_of(full_path_text()));
        if (share == nullptr) {
            set_error(kTag, file_error::open);
            return;
        }
        Common::MutexLock lock(&linux_.network_mutex());
        copy(share->comment);
        return;
    }
    if (kind_ == 128) {
        MountManager::Directory::volume_label(buffer, capacity);
        return;
    }
    set_error(kTag, file_error::not_supported);
}

void NetworkDirectory::rename(const char16_t* oldName, const char16_t* newName) {
    UString from;
    UString to;
    const bool both = oldName != nullptr && newName != nullptr &&
                      windows_dir::full_path(full_path_text(), oldName, from) &&
                      windows_dir::full_path(full_path_text(), newName, to) && from.size() >= 7 &&
                      to.size() >= 7 && from[0] == u'\\' && to[0] == u'\\';
    if (!both) {
        MountManager::Directory::rename(oldName, newName);
        return;
    }
    const auto upper_share = [](const UString& path) {
        const size_t end = path.find(u'\\', path.find(u'\\', 2) + 1);
        UString head = path.substr(0, end);
        for (char16_t& c : head)
            if (c >= u'a' && c <= u'z')
                c = static_cast<char16_t>(c - u'a' + u'A');
        return head;
    };
    if (upper_share(from) != upper_share(to)) {
        set_error(kTag, file_error::rename);
        return;
    }
    SambaBrowser::HostInfo* host = host_of(from, false);
    UString point;
    const Common::Error mounted = host != nullptr ? linux_.mount_share(host, share_of(from), point)
                                                  : Common::Error(kTag, file_error::rename);
    if (!mounted.IsEmpty()) {
        set_error(mounted.GetCode() == file_error::open ? Common::Error(kTag, file_error::rename)
                                                        : mounted);
        return;
    }
    const auto below = [&](const UString& path) {
        UString rest = path.substr(path.find(u'\\', path.find(u'\\', 2) + 1));
        if (rest.size() > 1 && rest.back() == u'\\')
            rest.pop_back();
        std::replace(rest.begin(), rest.end(), u'\\', u'/');
        return point + rest;
    };
    posix_dir* posix = current_posix_dir();
    posix->rename(below(from).c_str(), below(to).c_str());
    set_error(posix->take_error());
}

MountManager::DriveHandler* NetworkDirectory::drive_for_path(UString& path) {
    if (path.size() >= 2 && path[0] == u'\\' && path[1] == u'\\')
        return this;
    return MountManager::Directory::drive_for_path(path);
}

rio_dir* NetworkDirectory::open_directory(const UString& path) {
    if (path.size() < 6 || path[0] != u'\\' || path[1] != u'\\')
        return nullptr;
    const UString share = share_of(path);
    if (share.empty())
        return nullptr;
    SambaBrowser::HostInfo* host = host_of(path, true);
    if (host == nullptr)
        return nullptr;
    UString point;
    const Common::Error error = linux_.mount_share(host, share, point);
    if (!error.IsEmpty()) {
        set_error(error);
        return nullptr;
    }
    const size_t shareEnd = path.find(u'\\', path.find(u'\\', 2) + 1);
    UString rest = path.substr(shareEnd);
    std::replace(rest.begin(), rest.end(), u'\\', u'/');
    if (rest.size() > 1 && rest.back() == u'/')
        rest.pop_back();
    const UString full = point + (rest == u"/" ? UString() : rest);
    return current_posix_dir()->open_dir(full.c_str());
}
