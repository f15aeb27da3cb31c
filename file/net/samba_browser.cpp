#include "file/net/samba_browser.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/file/codepage_text.h"
#include "common/file/file_errors.h"
#include "common/helper/helper_process.h"
#include "common/util/fd_io.h"
#include "file/net/dhcp_net.h"
#include "file/net/smb_text.h"
#include "platform/path_root.h"

namespace {

Common::Error fail(uint32_t site, uint32_t code) {
    return Common::Error(kSambaBrowserTag | site, code);
}

void wipe(std::string& text) noexcept {
    if (!text.empty()) {
        ::explicit_bzero(text.data(), text.size());
    }
    text.clear();
}

void wipe(UString& text) noexcept {
    if (!text.empty()) {
        ::explicit_bzero(text.data(), text.size() * sizeof(char16_t));
    }
    text.clear();
}

UString upper(const UString& name) {
    UString key = name;
    make_upper(key);
    return key;
}

// The unit-by-unit forms of a mount path.
std::string narrow(const UString& text) {
    std::string out;
    for (const char16_t unit : text) {
        out.push_back(static_cast<char>(unit & 0xff));
    }
    return out;
}

UString widen(const std::string& text) {
    UString out;
    for (const char byte : text) {
        out.push_back(static_cast<unsigned char>(byte));
    }
    return out;
}

// The helper's exit status. Callers may drop it: the answer is what the helper's lines put into
// the maps, and a helper that failed simply gave none.
int run_and_wait(std::vector<std::string> arguments, const Common::HelperLineCallback& onLine) {
    return Common::wait_child(Common::run_helper(std::move(arguments), onLine));
}

// A credentials file for one helper run: "username = U" and "password = P" in a file of mode
// 0600 inside a fresh directory of mode 0700 below "/tmp". Both go when the object does.
class credentials_file {
public:
    credentials_file(const std::string& user, const std::string& password) {
        // A line feed would start a line of its own in the file.
        if (user.find_first_of("\n\r") != std::string::npos ||
            password.find_first_of("\n\r") != std::string::npos) {
            return;
        }
        std::string directory = Platform::ResolvePath("/tmp/qsamba-XXXXXX");
        if (::mkdtemp(directory.data()) == nullptr) {
            return;
        }
        directory_ = directory;
        const std::string path = directory_ + "/credentials";
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            return;
        }
        path_ = path;
        std::string text = "username = " + user + "\npassword = " + password + "\n";
        const bool ok = Common::write_whole(fd, text);
        wipe(text);
        written_ = ::close(fd) == 0 && ok;
    }
    ~credentials_file() {
        if (!path_.empty()) {
            ::unlink(path_.c_str());
        }
        if (!directory_.empty()) {
            ::rmdir(directory_.c_str());
        }
    }
    credentials_file(const credentials_file&) = delete;
    credentials_file& operator=(const credentials_file&) = delete;

    [[nodiscard]] bool ok() const { return written_; }
    [[nodiscard]] const std::string& path() const { return path_; }

private:
    std::string directory_;
    std::string path_;
    bool written_ = false;
};

}  // namespace

secret_string& secret_string::operator=(const secret_string& other) {
    if (this != &other) {
        assign(other.text_);
    }
    return *this;
}

void secret_string::assign(const std::string& text) {
    clear();
    // Reserved up front, so that growing never leaves a copy in a freed buffer.
    text_.reserve(text.size() < 256 ? 256 : text.size());
    text_.assign(text);
}

void secret_string::clear() noexcept {
    wipe(text_);
}

void release_login_record(login_record& record) noexcept {
    char* block = reinterpret_cast<char*>(record.words[7]);
    if (block != nullptr) {
        // The block holds three zero-terminated copies one after another.
        size_t length = 0;
        for (int i = 0; i < 3; ++i) {
            length += std::strlen(block + length) + 1;
        }
        ::explicit_bzero(block, length);
        std::free(block);
    }
    for (int i = 1; i < 8; ++i) {
        record.words[i] = 0;
    }
}

SambaBrowser::SambaBrowser(NetConfig* net) : net_(net) {}

SambaBrowser::~SambaBrowser() {
    pthread_mutex_lock(&state_mutex_);
    while (worker_running_) {
        pthread_cond_wait(&state_cond_, &state_mutex_);
    }
    const bool join = worker_joinable_;
    worker_joinable_ = false;
    pthread_mutex_unlock(&state_mutex_);
    if (join) {
        pthread_join(worker_, nullptr);
    }
    if (registered_ != nullptr && current_net_config() == registered_) {
        registered_->set_change_callback(nullptr, nullptr);
    }
    for (auto& [wkey, workgroup] : workgroups_) {
        for (auto& [hkey, host] : workgroup.hosts) {
            for (auto& [skey, share] : host.shares) {
                if (share.mount_point.empty()) {
                    continue;
                }
                const std::string path = narrow(share.mount_point);
                if (::umount(path.c_str()) == 0 || errno == ENOENT || errno == EINVAL) {
                    ::rmdir(path.c_str());
                }
            }
        }
    }
    wipe(default_password_);
    pthread_cond_destroy(&state_cond_);
    pthread_mutex_destroy(&state_mutex_);
}

NetConfig* SambaBrowser::net() const {
    return net_ != nullptr ? net_ : current_net_config();
}

void SambaBrowser::set_default_credentials(const UString& user, const UString& password) {
    Common::MutexLock maps(maps_mutex_);
    default_user_ = user;
    wipe(default_password_);
    default_password_ = password;
}

void SambaBrowser::set_default_credentials(const char16_t* user, const char16_t* password) {
    Common::MutexLock maps(maps_mutex_);
    if (user != nullptr)
        default_user_ = user;
    if (password != nullptr) {
        wipe(default_password_);
        default_password_ = password;
    }
}

SambaBrowser::WorkgroupInfo& SambaBrowser::workgroup_entry(const std::string& name,
                                                           const UString& wide, bool& created) {
    WorkgroupInfo& workgroup = workgroups_[upper(wide)];
    if (workgroup.name.empty()) {
        workgroup.name = wide;
        workgroup.name_utf8 = name;
        pthread_mutex_lock(&state_mutex_);
        discovered_ = true;
        pthread_cond_broadcast(&state_cond_);
        pthread_mutex_unlock(&state_mutex_);
        created = true;
    }
    return workgroup;
}

SambaBrowser::HostInfo& SambaBrowser::host_entry(WorkgroupInfo& workgroup, const UString& key,
                                                 const std::string& name, const UString& wideName) {
    HostInfo& host = workgroup.hosts[key];
    if (host.workgroup == nullptr) {
        host.name_utf8 = name;
        host.name = wideName;
        host.workgroup = &workgroup;
        host.lock = std::make_unique<Common::Mutex>();
    }
    auto indexed = hosts_by_name_.find(key);
    if (indexed == hosts_by_name_.end() || indexed->second == nullptr) {
        hosts_by_name_[key] = &host;
    }
    return host;
}

void SambaBrowser::process_name_line(const std::string& line, HostInfo** result) {
    smb_name_line fields;
    UString host;
    UString workgroupName;
    if (!split_name_line(line, fields) || !smb_utf8_to_ustring(fields.host, host) ||
        !smb_utf8_to_ustring(fields.workgroup, workgroupName)) {
        return;
    }
    bool created = false;
    {
        Common::MutexLock maps(maps_mutex_);
        WorkgroupInfo& workgroup = workgroup_entry(fields.workgroup, workgroupName, created);
        HostInfo& entry = host_entry(workgroup, upper(host), fields.host, host);
        entry.address = fields.address;
        if (fields.type == 'M' && entry.master_state == 0) {
            entry.master_state = 1;
        }
        if (result != nullptr && *result == nullptr) {
            *result = &entry;
        }
    }
    if (created) {
        network_changed();
    }
}

void SambaBrowser::process_host_line(const std::string& line, HostInfo* master) {
    smb_host_line fields;
    UString host;
    UString workgroupName;
    if (!split_host_line(line, fields) || !smb_utf8_to_ustring(fields.host, host) ||
        !smb_utf8_to_ustring(fields.workgroup, workgroupName)) {
        return;
    }
    bool created = false;
    {
        Common::MutexLock maps(maps_mutex_);
        WorkgroupInfo& workgroup = workgroup_entry(fields.workgroup, workgroupName, created);
        const bool known = workgroup.hosts.count(upper(host)) != 0 &&
                           workgroup.hosts[upper(host)].workgroup != nullptr;
        HostInfo& entry = host_entry(workgroup, upper(host), fields.host, host);
        if (!known) {
            entry.learned_from = master;
        }
        UString comment;
        if (smb_utf8_to_ustring(fields.comment, comment) && !comment.empty()) {
            entry.comment = comment;
        }
    }
    if (created) {
        network_changed();
    }
}

void SambaBrowser::process_share_line(const std::string& line, HostInfo* host) {
    smb_share_line fields;
    UString share;
    if (host == nullptr || !split_share_line(line, fields) ||
        !smb_utf8_to_ustring(fields.share, share)) {
        return;
    }
    Common::MutexLock maps(maps_mutex_);
    ShareInfo& entry = host->shares[upper(share)];
    entry.name_utf8 = fields.share;
    entry.name = share;
    UString comment;
    if (smb_utf8_to_ustring(fields.comment, comment)) {
        entry.comment = comment;
    }
}

SambaBrowser::HostInfo* SambaBrowser::run_names(std::vector<std::string> arguments) {
    HostInfo* found = nullptr;
    (void)run_and_wait(std::move(arguments),
                       [&](const std::string& line) { process_name_line(line, &found); });
    return found;
}

void SambaBrowser::on_configuration_change(void* self) {
    static_cast<SambaBrowser*>(self)->configuration_changed();
}

void SambaBrowser::configuration_changed() {
    Common::MutexLock maps(maps_mutex_);
    std::erase_if(hosts_by_name_, [](const auto& entry) { return entry.second == nullptr; });
    pthread_mutex_lock(&state_mutex_);
    discovered_ = false;
    pthread_mutex_unlock(&state_mutex_);
}

Common::Error SambaBrowser::browse() {
    NetConfig* config = net();
    if (config == nullptr || config->state() >= 2) {
        return fail(1, file_error::open);
    }
    config->start();
    if (config->state() != 1) {
        return fail(2, file_error::open);
    }
    config->set_change_callback(&on_configuration_change, this);
    registered_ = config;
    pthread_mutex_lock(&state_mutex_);
    if (!discovered_ && !worker_running_) {
        if (worker_joinable_) {
            // The last discovery has ended (it is no longer running): its thread is joined
            // before a new one starts.
            pthread_join(worker_, nullptr);
            worker_joinable_ = false;
        }
        worker_running_ = pthread_create(&worker_, nullptr, &discovery_entry, this) == 0;
        worker_joinable_ = worker_running_;
    }
    // Until a workgroup is known or discovery has ended; a spurious wake-up waits again.
    while (!discovered_ && worker_running_) {
        pthread_cond_wait(&state_cond_, &state_mutex_);
    }
    pthread_mutex_unlock(&state_mutex_);
    return {};
}

void* SambaBrowser::discovery_entry(void* self) {
    static_cast<SambaBrowser*>(self)->discover();
    return nullptr;
}

void SambaBrowser::discover() {
    for (int run = 0; run < 8; ++run) {
        if (run_names({"", "masters"}) != nullptr) {
            break;
        }
    }
    pthread_mutex_lock(&state_mutex_);
    worker_running_ = false;
    pthread_cond_broadcast(&state_cond_);
    pthread_mutex_unlock(&state_mutex_);
}

Common::Error SambaBrowser::list_hosts(WorkgroupInfo* workgroup) {
    if (workgroup == nullptr) {
        return fail(3, file_error::open);
    }
    {
        Common::MutexLock maps(maps_mutex_);
        bool unasked = false;
        bool asked = false;
        for (const auto& [key, host] : workgroup->hosts) {
            unasked = unasked || host.master_state == 1;
            asked = asked || host.master_state == 2;
        }
        if (!unasked && asked) {
            return {};
        }
    }
    Common::MutexLock resolve(resolve_mutex_);
    for (int round = 0; round < 2; ++round) {
        bool askedOne = false;
        for (;;) {
            HostInfo* master = nullptr;
            std::string address;
            std::string name;
            {
                Common::MutexLock maps(maps_mutex_);
                for (auto& [key, host] : workgroup->hosts) {
                    askedOne = askedOne || host.master_state != 0;
                    if (host.master_state == 1) {
                        master = &host;
                        host.master_state = 2;
                        address = host.address;
                        name = host.name_utf8;
                        break;
                    }
                }
            }
            if (master == nullptr) {
                break;
            }
            (void)run_and_wait({"", "hosts", address, name},
                               [&](const std::string& line) { process_host_line(line, master); });
        }
        if (askedOne || round == 1) {
            return {};
        }
        std::string name;
        {
            Common::MutexLock maps(maps_mutex_);
            name = workgroup->name_utf8;
        }
        (void)run_names({"", "master", name});
    }
    return {};
}

bool SambaBrowser::resolve_address(HostInfo* host) {
    std::string name;
    HostInfo* master = nullptr;
    {
        Common::MutexLock maps(maps_mutex_);
        if (!host->address.empty()) {
            return true;
        }
        name = host->name_utf8;
        master = host->learned_from;
    }
    // The WINS list is copied under the configuration's lock, before any browser lock.
    NetConfig* config = net();
    const std::vector<std::string> wins =
        config != nullptr ? config->read_wins_servers() : std::vector<std::string>();
    Common::MutexLock resolve(resolve_mutex_);
    auto resolved = [&] {
        Common::MutexLock maps(maps_mutex_);
        return !host->address.empty();
    };
    for (const std::string& server : wins) {
        if (resolved()) {
            return true;
        }
        (void)run_names({"", "resolve", server, name});
    }
    if (resolved()) {
        return true;
    }
    (void)run_names({"", "resolve", name});
    if (resolved()) {
        return true;
    }
    if (master != nullptr) {
        std::string masterAddress;
        {
            Common::MutexLock maps(maps_mutex_);
            masterAddress = master->address;
        }
        if (!masterAddress.empty()) {
            (void)run_names({"", "resolve", masterAddress, name});
        }
    }
    return resolved();
}

SambaBrowser::WorkgroupInfo* SambaBrowser::find_workgroup(const UString& name) {
    Common::MutexLock maps(maps_mutex_);
    const auto found = workgroups_.find(upper(name));
    return found != workgroups_.end() ? &found->second : nullptr;
}

SambaBrowser::HostInfo* SambaBrowser::find_host(const UString& name, WorkgroupInfo* workgroup) {
    const UString key = upper(name);
    Common::MutexLock maps(maps_mutex_);
    if (workgroup != nullptr) {
        const auto found = workgroup->hosts.find(key);
        if (found != workgroup->hosts.end()) {
            return &found->second;
        }
    }
    const auto indexed = hosts_by_name_.find(key);
    return indexed != hosts_by_name_.end() ? indexed->second : nullptr;
}

SambaBrowser::ShareInfo* SambaBrowser::find_share(HostInfo* host, const UString& name) {
    if (host == nullptr) {
        return nullptr;
    }
    const UString key = upper(name);
    Common::MutexLock maps(maps_mutex_);
    const auto found = host->shares.find(key);
    return found != host->shares.end() ? &found->second : nullptr;
}

SambaBrowser::HostInfo* SambaBrowser::lookup_host(const UString& name, WorkgroupInfo* workgroup) {
    const UString key = upper(name);
    {
        Common::MutexLock maps(maps_mutex_);
        if (workgroup != nullptr) {
            const auto found = workgroup->hosts.find(key);
            if (found != workgroup->hosts.end()) {
                return &found->second;
            }
        }
        const auto indexed = hosts_by_name_.find(key);
        if (indexed != hosts_by_name_.end()) {
            return indexed->second;
        }
    }
    NetConfig* config = net();
    if (config == nullptr) {
        return nullptr;
    }
    config->start();
    if (config->state() != 1) {
        return nullptr;
    }
    std::string bytes;
    if (!smb_ustring_to_utf8(name, bytes, 255)) {
        return nullptr;
    }
    const std::vector<std::string> wins = config->read_wins_servers();
    Common::MutexLock resolve(resolve_mutex_);
    {
        Common::MutexLock maps(maps_mutex_);
        const auto indexed = hosts_by_name_.find(key);
        if (indexed != hosts_by_name_.end()) {
            return indexed->second;
        }
    }
    HostInfo* found = nullptr;
    for (const std::string& server : wins) {
        found = run_names({"", "resolve", server, bytes});
        if (found != nullptr) {
            return found;
        }
    }
    found = run_names({"", "resolve", bytes});
    if (found != nullptr) {
        return found;
    }
    found = run_names({"", "status", bytes});
    Common::MutexLock maps(maps_mutex_);
    hosts_by_name_[key] = found;
    return found;
}

void SambaBrowser::set_credentials(HostInfo* host, const char16_t* user, const char16_t* password) {
    if (host == nullptr || !host->lock) {
        return;
    }
    Common::MutexLock lock(*host->lock);
    if (user != nullptr) {
        host->user = user;
        if (!smb_ustring_to_utf8(host->user, host->user_utf8, 256)) {
            host->user_utf8.clear();
        }
    } else {
        host->user.clear();
        host->user_utf8.clear();
    }
    if (password != nullptr) {
        std::string bytes;
        if (!smb_ustring_to_utf8(password, bytes, 256)) {
            wipe(bytes);
        }
        host->password_utf8.assign(bytes);
        wipe(bytes);
    } else {
        host->password_utf8.clear();
    }
}

bool SambaBrowser::has_credentials(HostInfo* host) {
    return !host->user_utf8.empty() || !host->password_utf8.empty();
}

void SambaBrowser::copy_default_credentials(HostInfo* host) {
    UString user;
    UString password;
    {
        Common::MutexLock maps(maps_mutex_);
        user = default_user_;
        password = default_password_;
    }
    if (!has_credentials(host) && (!user.empty() || !password.empty())) {
        set_credentials(host, user.c_str(), password.c_str());
    }
    wipe(password);
}

int SambaBrowser::run_with_credentials(HostInfo* host, std::vector<std::string> arguments,
                                       HostInfo* sharesOf) {
    const credentials_file file(host->user_utf8, host->password_utf8.str());
    if (!file.ok()) {
        return -1;
    }
    arguments.push_back("-A");
    arguments.push_back(file.path());
    if (sharesOf == nullptr) {
        return run_and_wait(std::move(arguments), nullptr);
    }
    return run_and_wait(std::move(arguments),
                        [&](const std::string& line) { process_share_line(line, sharesOf); });
}

int SambaBrowser::run_shares(HostInfo* host, std::vector<std::string> arguments) {
    return run_and_wait(std::move(arguments),
                        [&](const std::string& line) { process_share_line(line, host); });
}

Common::Error SambaBrowser::list_shares(HostInfo* host) {
    if (host == nullptr) {
        return fail(4, file_error::open);
    }
    {
        Common::MutexLock maps(maps_mutex_);
        if (host->shares_listed) {
            return {};
        }
    }
    if (!resolve_address(host)) {
        return fail(5, file_error::not_ready);
    }
    std::string address;
    std::string name;
    {
        Common::MutexLock maps(maps_mutex_);
        address = host->address;
        name = host->name_utf8;
    }
    bool asked = false;
    for (;;) {
        int status;
        {
            Common::MutexLock lock(*host->lock);
            {
                Common::MutexLock maps(maps_mutex_);
                if (host->shares_listed) {
                    return {};
                }
            }
            copy_default_credentials(host);
            const bool anonymous = !has_credentials(host);
            status = 5;
            bool tryCredentials = true;
            if (!asked || anonymous) {
                status = run_shares(host, {"", "shares", address, name});
                tryCredentials = status == 5 && !anonymous;
            }
            if (tryCredentials) {
                status = run_with_credentials(host, {"", "shares", address, name}, host);
            }
            if (status == 0) {
                Common::MutexLock maps(maps_mutex_);
                host->shares_listed = true;
                return {};
            }
        }
        if (status != 5) {
            return fail(6, file_error::not_ready);
        }
        asked = true;
        if (!ask_credentials(host, UString())) {
            return fail(7, file_error::cancelled);
        }
    }
}

Common::Error SambaBrowser::mount_share(HostInfo* host, const UString& share, UString& mountPoint) {
    if (host == nullptr) {
        return fail(8, file_error::open);
    }
    const UString key = upper(share);
    std::string shareBytes;
    bool known = false;
    {
        Common::MutexLock maps(maps_mutex_);
        const auto found = host->shares.find(key);
        if (found != host->shares.end()) {
            known = true;
            shareBytes = found->second.name_utf8;
            if (!found->second.mount_point.empty() && mountPoint.empty()) {
                mountPoint = found->second.mount_point;
                return {};
            }
        }
    }
    if (!resolve_address(host)) {
        return fail(9, file_error::not_ready);
    }
    if (!known && !smb_ustring_to_utf8(share, shareBytes, 255)) {
        return fail(10, file_error::open);
    }
    std::string path;
    bool made = false;
    if (mountPoint.empty()) {
        path = Platform::ResolvePath(kShareMountTemplate);
        if (::mkdtemp(path.data()) == nullptr) {
            return fail(11, file_error::open);
        }
        made = true;
    } else {
        path = narrow(mountPoint);
    }
    std::string address;
    std::string name;
    {
        Common::MutexLock maps(maps_mutex_);
        address = host->address;
        name = host->name_utf8;
    }
    const bool askedForPoint = !mountPoint.empty();
    bool asked = false;
    for (;;) {
        int status;
        {
            Common::MutexLock lock(*host->lock);
            if (!known && !askedForPoint) {
                Common::MutexLock maps(maps_mutex_);
                const auto found = host->shares.find(key);
                if (found != host->shares.end() && !found->second.mount_point.empty()) {
                    mountPoint = found->second.mount_point;
                    if (made) {
                        ::rmdir(path.c_str());
                    }
                    return {};
                }
            }
            copy_default_credentials(host);
            const bool anonymous = !has_credentials(host);
            const std::vector<std::string> command = {"", "mount", address, name, shareBytes, path};
            status = 5;
            bool tryCredentials = true;
            if (!asked || anonymous) {
                status = run_and_wait(command, nullptr);
                tryCredentials = status == 5 && !anonymous;
            }
            if (tryCredentials) {
                status = run_with_credentials(host, command, nullptr);
            }
            if (status == 0) {
                Common::MutexLock maps(maps_mutex_);
                ShareInfo& entry = host->shares[key];
                if (entry.name.empty()) {
                    entry.name = share;
                    entry.name_utf8 = shareBytes;
                }
                entry.mount_point = widen(path);
                mountPoint = entry.mount_point;
                return {};
            }
        }
        if (status != 5) {
            if (made) {
                ::rmdir(path.c_str());
            }
            return fail(12, file_error::not_ready);
        }
        asked = true;
        if (!ask_credentials(host, share)) {
            if (made) {
                ::rmdir(path.c_str());
            }
            return fail(13, file_error::cancelled);
        }
    }
}

void SambaBrowser::fill_login_record(HostInfo* host, login_record& record) {
    if (host == nullptr) {
        return;
    }
    static const char kFile[] = "file";
    std::string name;
    {
        Common::MutexLock maps(maps_mutex_);
        name = host->name_utf8;
    }
    Common::MutexLock lock(*host->lock);
    const std::string& user = host->user_utf8;
    const std::string& password = host->password_utf8.str();
    const size_t size = name.size() + user.size() + password.size() + 3;
    char* block = static_cast<char*>(std::malloc(size));
    if (block == nullptr) {
        return;
    }
    char* at = block;
    auto copy = [&](const std::string& text) {
        char* start = at;
        std::memcpy(at, text.c_str(), text.size() + 1);
        at += text.size() + 1;
        return reinterpret_cast<uintptr_t>(start);
    };
    record.words[1] = reinterpret_cast<uintptr_t>(kFile);
    record.words[2] = copy(name);
    record.words[3] = 0;
    record.words[4] = copy(user);
    record.words[5] = copy(password);
    record.words[6] = 0;
    record.words[7] = reinterpret_cast<uintptr_t>(block);
}
