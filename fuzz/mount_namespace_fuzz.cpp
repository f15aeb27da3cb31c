// Fuzz target: the drive-letter namespace over a FAT volume in memory.
//
// Input: a two-byte little-endian length n, n bytes of script, then the leading part of a FAT
// volume image (as the fat target takes it). The volume lies on a sparse disk between two guard
// ranges and is bound as C: to a volume handler of a VolumeMountManager. The script's lines run
// against a current directory that starts at the namespace root; each line is an operation and
// its paths ("mv a|b"), bytes taken as UTF-16 units:
//   ls, cd P, path P (open_path_dir), root, find P, read P, write P, trunc P, mkdir P, rmdir P,
//   rm P, mv P|Q, link P|Q, attr P|V, label, space, rel P, self, ctl TAG, fs M (the handler's
//   open_file_system in mode M & 7), lock, unlock, close, letter X|Y (change_letter), release
//   (all letters, then C: again), rebind.
// Every failure is an error record; nothing may crash, hang or leak, and no write may land
// outside the volume's sectors.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/file/dir.h"
#include "fdisk/ver2/testing/sparse_disk.h"
#include "file/mount/volume_mount_manager.h"
#include "file/testing/reporting_disk.h"
#include "fuzz/fat_volume_input.h"
#include "fuzz/fuzz_report.h"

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

class Run {
public:
    Run(VolumeMountManager& manager, VolumeMountManager::VolHandler& handler, smart_op_disk& disk,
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
            uint32_t request[2] = {0, 0};
            std::memcpy(request, rest.data(), std::min<size_t>(rest.size(), 4));
            dir.control(request);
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

    VolumeMountManager& manager_;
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
    {
        VolumeMountManager manager;
        auto* handler = static_cast<VolumeMountManager::VolHandler*>(manager.create_vol_handler());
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
