// Fuzz target: the drive-letter namespace over a FAT volume in memory.
//
// Input: a two-byte little-endian length n, n bytes of script, then the leading part of a FAT
// volume image (as the fat target takes it). The volume lies on a sparse disk between two guard
// ranges and is bound as C: to a volume handler of a Linux mount manager whose network maps are
// canned: workgroup WG with hosts PC1 and PC2 (PC1 shares Docs, "My Docs" and Locked; Docs and
// "My Docs" are already "mounted" on directories of a scratch root), workgroup OTHER with PC3. No
// helper runs (every helper run is refused, so an unknown host or share fails as a failed helper
// does) and the kernel mounts nothing. The script's lines run
// against a current directory that starts at the namespace root; each line is an operation and
// its paths ("mv a|b"), bytes taken as UTF-16 units:
//   ls, cd P, path P (open_path_dir), root, find P, read P, write P, trunc P, mkdir P, rmdir P,
//   rm P, mv P|Q, link P|Q, attr P|V, label, space, rel P, self, ctl TAG, fs M (the handler's
//   open_file_system in mode M & 7), lock, unlock, close, letter X|Y (change_letter), release
//   (all letters, then C: again), rebind.
// Every failure is an error record; nothing may crash, hang or leak, and no write may land
// outside the volume's sectors.
#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/file/dir.h"
#include "common/helper/helper_process.h"
#include "fdisk/ver2/testing/sparse_disk.h"
#include "file/mount/linux_mount_manager.h"
#include "file/mount/volume_mount_manager.h"
#include "file/net/dhcp_net.h"
#include "file/testing/reporting_disk.h"
#include "fuzz/fat_volume_input.h"
#include "fuzz/fuzz_report.h"
#include "platform/mounts.h"
#include "platform/path_root.h"

namespace {

constexpr uint64_t kGuard = 64;              // sectors before and after the volume
constexpr uint64_t kMaxVolume = 1ull << 18;  // sectors (128 MiB): larger volumes are skipped
constexpr size_t kMaxLines = 64;
constexpr uint32_t kMaxEntries = 200;
constexpr size_t kMaxOpen = 8;  // directories kept open beside the current one

std::u16string Wide(std::string_view text) {
    std::u16string out;
    for (const char c : text)
        out.push_back(static_cast<char16_t>(static_cast<uint8_t>(c)));
    return out;
}

// A configuration with no usable network: the browser starts no discovery.
class NoNetwork : public NetConfig {
public:
    void start() override {}
    uint32_t state() override { return 2; }
    void set_change_callback(NetChangeCallback, void*) override {}
    std::vector<std::string> read_wins_servers() override { return {}; }
};

// The kernel mounts nothing.
class NoMounts : public Platform::MountSeam {
public:
    int Mount(const char*, const char*, const char*, unsigned long, const char*) override {
        errno = EPERM;
        return -1;
    }
    int Unmount(const char*, int) override {
        errno = EINVAL;
        return -1;
    }
};

// The scratch root of the process (the path root), with the two "mounted" shares' directories.
const std::string& ScratchRoot() {
    static const std::string root = [] {
        char pattern[] = "/tmp/mount_namespace_fuzz.XXXXXX";
        const char* made = ::mkdtemp(pattern);
        if (made == nullptr)
            std::abort();
        std::filesystem::create_directories(std::string(made) + "/mnt");
        std::filesystem::create_directories(std::string(made) + "/tmp");
        ::setenv("CORVALEN_ROOT", made, 1);
        Common::refuse_helper_runs(true);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(Platform::RootDirectory(), ignored);
        });
        return std::string(made);
    }();
    return root;
}

// A share's directory as each input finds it: one file and one folder with a file.
std::u16string FreshShare(const std::string& name) {
    const std::string dir = ScratchRoot() + "/shares/" + name;
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    std::filesystem::create_directories(dir + "/Sub", ignored);
    std::ofstream(dir + "/readme.txt") << "read me\n";
    std::ofstream(dir + "/Sub/deeper.txt") << "deeper\n";
    return std::u16string(dir.begin(), dir.end());
}

void CannedNetwork(LinuxMountManager& manager) {
    SambaBrowser::HostInfo* master = nullptr;
    manager.process_name_line("10.0.0.1 PC1 WG M", &master);
    manager.process_host_line("PC1 WG first host", master);
    manager.process_host_line("PC2 WG second host", master);
    SambaBrowser::HostInfo* other = nullptr;
    manager.process_name_line("10.0.0.3 PC3 OTHER M", &other);
    manager.process_host_line("PC3 OTHER third host", other);
    for (const char16_t* name : {u"PC1", u"PC2", u"PC3"}) {
        SambaBrowser::HostInfo* host = manager.find_host(name, nullptr);
        if (host == nullptr)
            std::abort();
        host->master_state = host->master_state != 0 ? 2 : 0;
        host->shares_listed = true;
        if (host->address.empty())
            host->address = "10.0.0.9";
    }
    SambaBrowser::HostInfo* pc1 = manager.find_host(u"PC1", nullptr);
    manager.process_share_line("Docs documents", pc1);
    manager.process_share_line("My\\x20Docs documents with a space", pc1);
    manager.process_share_line("Locked nobody may read it", pc1);
    SambaBrowser::ShareInfo* docs = manager.find_share(pc1, u"Docs");
    SambaBrowser::ShareInfo* mine = manager.find_share(pc1, u"My Docs");
    if (docs == nullptr || mine == nullptr)
        std::abort();
    docs->mount_point = FreshShare("docs");
    mine->mount_point = FreshShare("mine");
}

class Run {
public:
    Run(LinuxMountManager& manager, VolumeMountManager::VolHandler& handler, smart_op_disk& disk,
        uint64_t volumeSectors)
        : manager_(manager), handler_(handler), disk_(disk), sectors_(volumeSectors) {
        current_.reset(reopen_dir(manager_.root_directory()));
    }

    void Line(std::string_view line) {
        const size_t space = line.find(' ');
        const std::string_view op = line.substr(0, space);
        const std::string_view rest = space == std::string_view::npos ? "" : line.substr(space + 1);
        const size_t bar = rest.find('|');
        const std::u16string a = Wide(rest.substr(0, bar));
        const std::u16string b = Wide(bar == std::string_view::npos ? "" : rest.substr(bar + 1));
        if (current_ == nullptr)
            current_.reset(reopen_dir(manager_.root_directory()));
        if (current_ == nullptr)
            return;
        rio_dir& dir = *current_;
        dir.clear_error();
        if (op == "ls") {
            List(dir);
        } else if (op == "cd") {
            Enter(dir.open_dir(a.c_str()));
        } else if (op == "path") {
            const char16_t* cursor = a.c_str();
            Enter(dir.open_path_dir(&cursor));
        } else if (op == "root") {
            Enter(reopen_dir(manager_.root_directory()));
        } else if (op == "find") {
            std::unique_ptr<i_dir::iterator> it(dir.find(a.c_str()));
            if (it != nullptr)
                Entry(*it);
        } else if (op == "read") {
            std::unique_ptr<ri_file> file(dir.open_file(a.c_str()));
            if (file != nullptr)
                Read(*file);
        } else if (op == "write") {
            std::unique_ptr<rio_file> file(dir.create_read_write(a.c_str(), 0, nullptr));
            if (file != nullptr) {
                const std::string data(std::min<size_t>(b.size() * 97 + 1, 20000), 'w');
                uint32_t written = 0;
                file->write(data.data(), static_cast<uint32_t>(data.size()), written);
                file->flush();
            }
        } else if (op == "trunc") {
            std::unique_ptr<rio_file> file(dir.open_read_write(a.c_str()));
            if (file != nullptr) {
                file->truncate(b.size() * 311);
                file->flush();
            }
        } else if (op == "mkdir") {
            dir.make_dir(a.c_str(), 0755);
        } else if (op == "rmdir") {
            dir.remove_dir(a.c_str());
        } else if (op == "rm") {
            dir.remove_file(a.c_str());
        } else if (op == "mv") {
            dir.rename(a.c_str(), b.c_str());
        } else if (op == "link") {
            dir.make_hard_link(b.c_str(), a.c_str());
        } else if (op == "attr") {
            dir.set_entry_value(a.c_str(), b.empty() ? 0 : b[0]);
        } else if (op == "label") {
            char16_t label[40];
            dir.volume_label(label, 40);
        } else if (op == "space") {
            uint64_t total = 0;
            uint64_t free = 0;
            uint64_t available = 0;
            dir.space(total, free, available);
        } else if (op == "rel") {
            std::unique_ptr<rio_dir> other(dir.open_dir(a.c_str()));
            (void)dir.relation(other.get());
            if (other != nullptr)
                (void)other->relation(&dir);
        } else if (op == "self") {
            std::unique_ptr<i_dir::iterator> it(dir.self_entry());
            if (it != nullptr)
                Entry(*it);
        } else if (op == "ctl") {
            // Room for the largest request (a login record); its tag is the first word.
            login_record request{};
            std::memcpy(&request.words[0], rest.data(), std::min<size_t>(rest.size(), 4));
            dir.control(&request);
            if (rest.substr(0, 4) == "LGNI")
                release_login_record(request);
        } else if (op == "fs") {
            Enter(handler_.open_file_system(a.empty() ? 5 : a[0] & 7).release());
        } else if (op == "lock") {
            (void)handler_.lock_volume();
        } else if (op == "unlock") {
            (void)handler_.unlock_volume(0);
        } else if (op == "close") {
            (void)handler_.close_file_system();
        } else if (op == "letter") {
            (void)manager_.change_letter(a.empty() ? 0 : a[0], b.empty() ? 0 : b[0]);
        } else if (op == "release") {
            manager_.release_all_letters();
            handler_.set_letter('C');
        } else if (op == "rebind") {
            if (!handler_.attach_range(disk_, kGuard, sectors_))
                std::abort();
            handler_.set_letter('C');
        }
        dir.clear_error();
    }

private:
    void Enter(rio_dir* dir) {
        if (dir == nullptr)
            return;
        if (current_ != nullptr) {
            kept_.push_back(std::move(current_));
            if (kept_.size() > kMaxOpen)
                kept_.erase(kept_.begin());
        }
        current_.reset(dir);
    }

    static void Entry(i_dir::iterator& it) {
        (void)it.name();
        (void)it.alt_name();
        (void)it.size();
        (void)it.type();
        (void)it.attributes();
        (void)it.modification_time();
        (void)it.query_u32();
        std::unique_ptr<file_identifier> id(it.identifier());
    }

    static void Read(ri_file& file) {
        char buffer[4096];
        for (int chunk = 0; chunk < 32; ++chunk) {
            uint32_t got = 0;
            file.read(buffer, sizeof buffer, got);
            if (got == 0)
                break;
        }
    }

    static void List(rio_dir& dir) {
        std::unique_ptr<i_dir::iterator> it(dir.list());
        uint32_t budget = kMaxEntries;
        for (; it != nullptr && it->ok() && budget != 0; it->next(), --budget) {
            Entry(*it);
            if (it->type() < 0x80) {
                std::unique_ptr<ri_file> file(dir.open_file_at(it.get()));
                if (file != nullptr)
                    Read(*file);
            }
        }
    }

    LinuxMountManager& manager_;
    VolumeMountManager::VolHandler& handler_;
    smart_op_disk& disk_;
    uint64_t sectors_;
    std::unique_ptr<rio_dir> current_;
    std::vector<std::unique_ptr<rio_dir>> kept_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const size_t scriptSize = std::min<size_t>(FuzzLittle(data, 2), size - 2);
    const std::string_view script(reinterpret_cast<const char*>(data + 2), scriptSize);
    const uint8_t* image = data + 2 + scriptSize;
    const size_t imageSize = size - 2 - scriptSize;
    if (imageSize < 512)
        return 0;
    const uint64_t total = FatFuzzInput::TotalSectors(image);
    if (total == 0 || total > kMaxVolume)
        return 0;

    Fdisk::Testing::SparseDisk sparse(kGuard + total + kGuard, 512, Fdisk::Geometry{63, 255, 0});
    const size_t held = std::min<size_t>(imageSize, total * 512);
    for (size_t at = 0; at < held; at += 512) {
        const size_t n = std::min<size_t>(512, held - at);
        sparse.Put(kGuard + at / 512, std::vector<uint8_t>(image + at, image + at + n));
    }
    FileTesting::ReportingDisk::Record record;
    FileTesting::ReportingDisk disk(sparse, record);
    (void)ScratchRoot();
    {
        NoMounts mounts;
        Platform::ScopedMountSeam seam(mounts);
        NoNetwork net;
        LinuxMountManager manager(&net);
        CannedNetwork(manager);
        // The plain volume handler: C: is served by our drivers, never kernel-mounted.
        auto* handler = static_cast<VolumeMountManager::VolHandler*>(
            manager.VolumeMountManager::create_vol_handler());
        if (handler->attach_range(disk, kGuard, total)) {
            handler->set_letter('C');
            {
                Run run(manager, *handler, disk, total);
                size_t lines = 0;
                for (size_t at = 0; at <= script.size() && lines < kMaxLines; ++lines) {
                    size_t end = script.find('\n', at);
                    if (end == std::string_view::npos)
                        end = script.size();
                    run.Line(script.substr(at, end - at));
                    at = end + 1;
                }
            }
            // As an operation ends with the volume: taken, its file system closed.
            (void)handler->lock_volume();
            (void)handler->close_file_system();
        }
        handler->release();
    }
    for (const auto& request : sparse.Requests()) {
        if (request.operation != Fdisk::SimpleDisk::kWrite)
            continue;
        if (request.first < kGuard || request.first + request.count > kGuard + total)
            std::abort();  // a write outside the volume
    }
    return 0;
}
