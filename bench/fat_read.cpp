// Every file of a filled FAT32 image read through the FAT driver (directory walk by the
// framework's references, contents written to files in tmpfs), against mcopy -s of the same
// tree from the same image into tmpfs. The image lies in the page cache; the passes alternate
// and their medians are compared.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/file_disk.h"
#include "bench/measure.h"
#include "common/file/dir.h"
#include "file/driver_hold.h"
#include "file/filesys/fat/fat_driver.h"

namespace {

constexpr const char* kProgram = "bench_fat_read";
constexpr int kRounds = 5;

// Returns the raw status of the command line, 0 for success. Callers check it wherever a failure
// would spoil the measurement; the removals of old copies go unchecked.
int Shell(const std::string& command) {
    return std::system(("PATH=\"$PATH:/usr/sbin:/sbin\" " + command).c_str());
}

// Keeps the low byte of each UTF-16 unit up to the terminating zero, so a name outside Latin-1
// would come out altered.
std::string ToNarrow(const char16_t* text) {
    std::string out;
    for (; *text != 0; ++text) {
        out += static_cast<char>(*text);  // the tree's names are ASCII
    }
    return out;
}

// Copies the directory's tree into `target` through the driver; counts the bytes.
void CopyTree(rio_dir& dir, const std::string& target, std::vector<char>& buffer, uint64_t& bytes) {
    ::mkdir(target.c_str(), 0755);
    // A directory that can't be listed is left empty without an error here. The missing bytes then
    // show up in main, where the count is compared with the total.
    std::unique_ptr<i_dir::iterator> it(dir.list());
    if (it == nullptr) {
        return;
    }
    // The listing is read to its end, with copies of the names, before anything is opened, so the
    // recursion never runs in the middle of an iteration.
    std::vector<std::pair<std::u16string, bool>> entries;
    for (; it->ok(); it->next()) {
        // Type values from 0x80 up are taken as directories, anything below as a file to be read.
        entries.emplace_back(it->name(), it->type() >= 0x80);
    }
    for (const auto& [name, isDirectory] : entries) {
        const std::string path = target + "/" + ToNarrow(name.c_str());
        if (isDirectory) {
            std::unique_ptr<rio_dir> sub(dir.open_dir(name.c_str()));
            Bench::Check(sub != nullptr, kProgram, "opening a directory");
            // The one buffer can be shared by all levels because its contents are never needed
            // across a recursive call; the byte count accumulates through the reference.
            CopyTree(*sub, path, buffer, bytes);
            continue;
        }
        std::unique_ptr<ri_file> file(dir.open_file(name.c_str()));
        Bench::Check(file != nullptr, kProgram, "opening a file");
        const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        Bench::Check(out >= 0, kProgram, "creating a copy");
        for (;;) {
            uint32_t got = 0;
            // No offset is passed: the file object keeps its position, and each call goes on where
            // the last one stopped.
            file->read(buffer.data(), static_cast<uint32_t>(buffer.size()), got);
            // Zero bytes end the loop both at the end of the file and after an error; the ok()
            // check behind the loop tells the two apart.
            if (got == 0) {
                break;
            }
            Bench::Check(::write(out, buffer.data(), got) == static_cast<ssize_t>(got), kProgram,
                         "writing a copy");
            bytes += got;
        }
        Bench::Check(file->ok(), kProgram, "reading a file");
        ::close(out);
    }
}

}  // namespace

int main() {
    const std::string dir = Bench::TempDir(kProgram);
    const std::string shm = std::string("/dev/shm/") + kProgram + "." + std::to_string(::getpid());
    const std::string tree = dir + "/tree";
    const std::string image = dir + "/fat32.img";
    // The tree: 8 directories of 24 files from 0 bytes to 4 MiB, 261 MiB in all.
    std::mt19937 generator(1);
    // Filled once and as long as the largest file: every file is a prefix of these same random
    // bytes.
    std::vector<char> data(4 << 20);
    for (char& c : data) {
        c = static_cast<char>(generator());
    }
    uint64_t total = 0;
    for (int d = 0; d < 8; ++d) {
        const std::string sub = tree + "/directory number " + std::to_string(d);
        Bench::Check(Shell("mkdir -p '" + sub + "'") == 0, kProgram, "mkdir");
        for (int f = 0; f < 24; ++f) {
            // Three size classes by turns: f = 0 gives 4194304 bytes, f = 1 gives 70001 and f = 2
            // gives 2048. Most sizes are no multiple of the 4 KiB cluster, so partly filled last
            // clusters are read too.
            const size_t size = f % 3 == 0 ? (4u << 20) - f : f % 3 == 1 ? 70000u + f : 1024u * f;
            // Names this long, with spaces, don't fit the 8.3 form, so the walk has to deal with
            // long-name entries.
            const std::string path = sub + "/a file with a long name " + std::to_string(f) + ".bin";
            FILE* out = std::fopen(path.c_str(), "wb");
            Bench::Check(out != nullptr && std::fwrite(data.data(), 1, size, out) == size, kProgram,
                         "writing the tree");
            std::fclose(out);
            total += size;
        }
    }
    Bench::Check(Shell("truncate -s 300M '" + image + "' && mkfs.fat -F 32 -s 8 '" + image +
                       "' >/dev/null && cd '" + tree + "' && MTOOLS_SKIP_CHECK=1 mcopy -s -i '" +
                       image + "' ./* ::") == 0,
                 kProgram, "making the image");
    Bench::Check(Shell("cat '" + image + "' >/dev/null") == 0, kProgram, "caching the image");

    std::vector<double> ours;
    std::vector<double> peer;
    std::vector<char> buffer(1 << 20);
    for (int round = 0; round < kRounds; ++round) {
        // The old copy is removed outside the timed part, before either pass, so both write into a
        // directory that doesn't exist yet.
        Shell("rm -rf '" + shm + "'");
        uint64_t bytes = 0;
        ours.push_back(Bench::Rate(total, [&] {
            Fdisk::Error error;
            std::unique_ptr<Fdisk::ImageFileDisk> device = Fdisk::ImageFileDisk::Open(image, error);
            Bench::Check(device != nullptr, kProgram, "opening the image");
            FATDriver* driver =
                FATDriver::TryOpen(device.get(), 0, device->GetLastSector() + 1, nullptr);
            Bench::Check(driver != nullptr, kProgram, "mounting the image");
            // The device is declared before the hold and the root, so it is destroyed after them.
            DriverHold hold(*driver);
            std::unique_ptr<rio_dir> root(driver->OpenRoot());
            CopyTree(*root, shm, buffer, bytes);
        }));
        Bench::Check(bytes == total, kProgram, "reading every byte");
        Shell("rm -rf '" + shm + "'");
        // The quotes around ::* keep the shell from expanding it, leaving the pattern to mcopy; -n
        // stops it from asking before an overwrite.
        peer.push_back(Bench::Rate(total, [&] {
            Bench::Check(Shell("mkdir -p '" + shm + "' && MTOOLS_SKIP_CHECK=1 mcopy -s -n -i '" +
                               image + "' '::*' '" + shm + "/'") == 0,
                         kProgram, "mcopy");
        }));
    }
    Shell("rm -rf '" + shm + "' '" + dir + "'");
    // These are rates, so a ratio above 1 means the driver is faster: 1500 against 1000 MiB/s
    // gives 1.50.
    const double a = Bench::Median(ours);
    const double b = Bench::Median(peer);
    std::printf(
        "FAT32 image, %.0f MiB in %d files: driver %.0f MiB/s, mcopy -s %.0f MiB/s, "
        "ratio %.2f (goal at least 1.00)\n",
        static_cast<double>(total) / (1 << 20), 8 * 24, a, b, a / b);
    return 0;
}
