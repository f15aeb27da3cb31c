// SambaBrowser: the SMB network neighbourhood (workgroups, their hosts, the hosts' shares),
// host-name resolution and the mounting of shares. Every network action is one run of the
// helper "/bin/qsamba"; its output lines fill three levels of maps keyed by upper-cased names,
// kept for the browser's life (entries are never erased, so pointers handed out stay valid).
//
// Credentials never appear on a helper's command line or in its environment: "shares" and
// "mount" get the path of a credentials file ("-A" FILE; "username = U" and "password = P"
// lines, mode 0600 in a directory only root enters, removed when the helper has exited), and
// every copy of a password is wiped when it is freed.
#pragma once

#include <pthread.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/error.h"
#include "common/mutex.h"
#include "common/ustring.h"

class NetConfig;

// High half of the tag of every browser error.
inline constexpr uint64_t kSambaBrowserTag = uint64_t{0x48A3CB5A} << 32;
// The template of mount directories the browser makes.
inline constexpr const char* kShareMountTemplate = "/mnt/net_XXXXXX";

// A std::string for secrets: its bytes are wiped before they are released.
class secret_string {
public:
    secret_string() = default;
    ~secret_string() { clear(); }
    secret_string(const secret_string& other) : text_(other.text_) {}
    secret_string& operator=(const secret_string& other);
    void assign(const std::string& text);
    void clear() noexcept;
    [[nodiscard]] const std::string& str() const noexcept { return text_; }
    [[nodiscard]] bool empty() const noexcept { return text_.empty(); }

private:
    std::string text_;
};

// The login record of the network directories: eight pointer-wide words. Word 0 is the
// caller's request tag; word 1 points to "file"; words 2, 4 and 5 to copies of the host name,
// user and password (UTF-8, zero-terminated); words 3 and 6 are 0; word 7 is the one block
// holding the three copies, owned by the record (release_login_record wipes and frees it).
struct login_record {
    uintptr_t words[8];
};
void release_login_record(login_record& record) noexcept;

class SambaBrowser {
public:
    struct WorkgroupInfo;
    struct ShareInfo {
        UString name;
        std::string name_utf8;
        UString comment;
        UString mount_point;  // empty when not mounted
    };
    struct HostInfo {
        UString name;
        std::string name_utf8;
        UString comment;
        std::string address;  // IPv4 text, empty until resolved
        UString user;
        std::string user_utf8;
        secret_string password_utf8;
        uint32_t master_state = 0;  // 0 plain, 1 master not asked, 2 master asked
        bool shares_listed = false;
        std::map<UString, ShareInfo> shares;
        HostInfo* learned_from = nullptr;
        WorkgroupInfo* workgroup = nullptr;
        std::unique_ptr<Common::Mutex> lock;
    };
    struct WorkgroupInfo {
        UString name;
        std::string name_utf8;
        std::map<UString, HostInfo> hosts;
    };

    // The network configuration asked; null: the current one (current_net_config()).
    explicit SambaBrowser(NetConfig* net = nullptr);
    // Waits for a running discovery, unmounts what the browser mounted and removes the
    // directories it made.
    virtual ~SambaBrowser();
    SambaBrowser(const SambaBrowser&) = delete;
    SambaBrowser& operator=(const SambaBrowser&) = delete;

    // Called with no lock held after a helper line created a new workgroup.
    virtual void network_changed() {}
    virtual void second_hook() {}
    // Called when the helper refused access and the host has no credentials to try; true when
    // new credentials were stored and the operation is to be retried. The share is empty for a
    // share listing.
    virtual bool ask_credentials(HostInfo* host, const UString& share) { return false; }

    [[nodiscard]] Common::Error browse();
    [[nodiscard]] Common::Error list_hosts(WorkgroupInfo* workgroup);
    [[nodiscard]] Common::Error list_shares(HostInfo* host);
    [[nodiscard]] Common::Error mount_share(HostInfo* host, const UString& share,
                                            UString& mountPoint);
    void set_credentials(HostInfo* host, const char16_t* user, const char16_t* password);
    void set_default_credentials(const UString& user, const UString& password);
    // Sets those of the two that are given (null: kept).
    void set_default_credentials(const char16_t* user, const char16_t* password);

    [[nodiscard]] WorkgroupInfo* find_workgroup(const UString& name);
    [[nodiscard]] HostInfo* find_host(const UString& name, WorkgroupInfo* workgroup);
    [[nodiscard]] ShareInfo* find_share(HostInfo* host, const UString& name);
    [[nodiscard]] HostInfo* lookup_host(const UString& name, WorkgroupInfo* workgroup);
    void fill_login_record(HostInfo* host, login_record& record);

    // The output lines of the helper into the maps (the runs feed them; public for tests).
    void process_name_line(const std::string& line, HostInfo** result);
    void process_host_line(const std::string& line, HostInfo* master);
    void process_share_line(const std::string& line, HostInfo* host);
    // What a lease event does to the browser: forget failed names, discover again.
    void configuration_changed();

protected:
    // Guards the maps and the records' texts.
    [[nodiscard]] Common::Mutex& maps_mutex() noexcept { return maps_mutex_; }
    // The workgroups, read under maps_mutex(); entries are never removed.
    [[nodiscard]] std::map<UString, WorkgroupInfo>& workgroup_map() noexcept { return workgroups_; }

private:
    [[nodiscard]] NetConfig* net() const;
    [[nodiscard]] HostInfo& host_entry(WorkgroupInfo& workgroup, const UString& key,
                                       const std::string& name, const UString& wideName);
    [[nodiscard]] WorkgroupInfo& workgroup_entry(const std::string& name, const UString& wide,
                                                 bool& created);
    [[nodiscard]] bool resolve_address(HostInfo* host);
    // Runs a name-line command; the first host it names, or null.
    HostInfo* run_names(std::vector<std::string> arguments);
    void copy_default_credentials(HostInfo* host);
    [[nodiscard]] bool has_credentials(HostInfo* host);
    // Runs the helper with the host's credentials in a credentials file ("-A" FILE appended);
    // -1 when the file cannot be made.
    [[nodiscard]] int run_with_credentials(HostInfo* host, std::vector<std::string> arguments,
                                           HostInfo* sharesOf);
    [[nodiscard]] int run_shares(HostInfo* host, std::vector<std::string> arguments);
    static void* discovery_entry(void* self);
    void discover();
    static void on_configuration_change(void* self);

    NetConfig* net_;
    pthread_cond_t state_cond_ = PTHREAD_COND_INITIALIZER;
    pthread_mutex_t state_mutex_ = PTHREAD_MUTEX_INITIALIZER;
    pthread_t worker_{};
    bool worker_running_ = false;   // under state_mutex_
    bool worker_joinable_ = false;  // under state_mutex_
    std::map<UString, WorkgroupInfo> workgroups_;
    Common::Mutex maps_mutex_;
    UString default_user_;
    UString default_password_;
    std::map<UString, HostInfo*> hosts_by_name_;
    Common::Mutex resolve_mutex_;
    bool discovered_ = false;  // under state_mutex_
    NetConfig* registered_ = nullptr;
};
