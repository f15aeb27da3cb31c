// The large files of a filled NTFS image (4 KiB clusters, four files of 32 MiB written through an
// ntfs-3g mount) backed up through the NTFS backup objects into memory, and those chunks restored
// through the restore objects into files made on a fresh image (dismount included), against
// ntfs-3g reading the same files (`cat` to /dev/null) and writing them (`cp` from tmpfs into a
// fresh image, unmount included), in the same run. The images lie in the page cache. Medians of
// five rounds; ratios of the rates.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/file_disk.h"
#include "bench/measure.h"
#include "bench/ntfs_mount.h"
#include "common/error.h"
#include "file/driver_backup.h"
#include "file/driver_requests.h"
#include "file/filesys/ntfs/ntfs_driver.h"
#include "file/filesys/ntfs/ntfs_objects.h"

namespace {

constexpr const char* kProgram = "bench_ntfs_backup";
constexpr int kFiles = 4;
constexpr uint64_t kFileBytes = 32ull << 20;
constexpr int kRounds = 5;

std::string Run(const std::string& command) {
    return Bench::Output(kProgram, command);
}

// A shell command that mounts the image with ntfs-3g, runs the body in the mount, unmounts and
// waits for ntfs-3g to end (fusermount returns before ntfs-3g has written its last changes);
// it fails when the body does.
std::string Mounted(const std::string& image, const std::string& mnt, const std::string& options,
                    const std::string& body) {
    return "ntfs-3g -o no_detach" + options + " '" + image + "' '" + mnt +
           "' & p=$!; while ! mountpoint -q '" + mnt +
           "'; do kill -0 $p || exit 1; sleep 0.01; done; " + body + "; s=$?; fusermount -u '" +
           mnt + "'; wait $p; exit $s";
}

struct Chunk {
    uint8_t kind;
    std::vector<uint8_t> bytes;
};

UString Name(int i) {
    return u"f" + UString(1, static_cast<char16_t>(u'0' + i));
}

// Every file's chunks, pulled as the framework's loop does: into a sector-aligned buffer of the
// size the object asks for.
std::vector<std::vector<Chunk>> BackUpAll(const std::string& image) {
    Bench::MountedNtfs mounted(image, kProgram);
    auto& root = dynamic_cast<ntfs::NTFSDirectory&>(mounted.ntfs().GetDirectory(0));
    std::vector<std::vector<Chunk>> all;
    std::vector<uint8_t> room;
    for (int i = 0; i < kFiles; ++i) {
        std::unique_ptr<FileSystemDriver::FileObject> file(root.OpenFile(Name(i)));
        std::unique_ptr<FileSystemDriver::BackupObject> object(file->CreateBackupObject(0));
        std::vector<Chunk> chunks;
        while (object->stream_kind != 0) {
            const uint32_t alignment = object->alignment == 0 ? 1 : object->alignment;
            room.resize(uint64_t{object->chunk_size} + alignment);
            const auto address = reinterpret_cast<uintptr_t>(room.data());
            uint8_t* buffer = room.data() + (alignment - address % alignment) % alignment;
            const uint8_t kind = static_cast<uint8_t>(object->stream_kind);
            const uint32_t got = object->ReadChunk(buffer);
            if (got != 0) {
                chunks.push_back({kind, std::vector<uint8_t>(buffer, buffer + got)});
            }
        }
        all.push_back(std::move(chunks));
    }
    return all;
}

void RestoreAll(const std::string& image, const std::vector<std::vector<Chunk>>& all) {
    Bench::MountedNtfs mounted(image, kProgram);
    auto& root = dynamic_cast<ntfs::NTFSDirectory&>(mounted.ntfs().GetDirectory(0));
    for (int i = 0; i < kFiles; ++i) {
        std::unique_ptr<FileSystemDriver::FileObject> file(root.CreateFile(Name(i)));
        std::unique_ptr<FileSystemDriver::RestoreObject> object(file->CreateRestoreObject(0));
        for (const Chunk& c : all[i]) {
            object->WriteChunk(c.kind, c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
        }
    }
    dmnt_request dmnt;
    mounted.ntfs().Control(&dmnt);
}

}  // namespace

int Measure();

int main() {
    try {
        return Measure();
    } catch (const Common::Error& error) {
        std::fprintf(stderr, "%s: error 0x%x at 0x%llx\n", kProgram, error.GetCode(),
                     static_cast<unsigned long long>(error.GetTag()));
        return 1;
    }
}

int Measure() {
    const std::string dir = Bench::TempDir(kProgram);
    const std::string source = dir + "/source.img";
    const std::string fresh = dir + "/fresh.img";
    const std::string target = dir + "/target.img";
    const std::string mnt = dir + "/mnt";
    const std::string shm = "/dev/shm/" + std::string(kProgram) + std::to_string(::getpid());
    ::mkdir(mnt.c_str(), 0755);
    (void)Run("truncate -s 256M '" + fresh + "' && mkntfs -F -Q -c 4096 '" + fresh +
              "' >/dev/null 2>&1 && cp '" + fresh + "' '" + source + "'");
    (void)Run("mkdir -p '" + shm + "' && for i in 0 1 2 3; do head -c " +
              std::to_string(kFileBytes) + " /dev/urandom > '" + shm + "'/f$i; done");
    (void)Run(Mounted(source, mnt, "", "cp '" + shm + "'/f* '" + mnt + "'"));
    (void)Run("cat '" + source + "' '" + fresh + "' > /dev/null");

    std::vector<double> backup, restore, cat, cp;
    std::vector<std::vector<Chunk>> chunks;
    for (int round = 0; round < kRounds; ++round) {
        backup.push_back(Bench::Seconds([&] { chunks = BackUpAll(source); }));
        (void)Run("cp '" + fresh + "' '" + target + "'");
        restore.push_back(Bench::Seconds([&] { RestoreAll(target, chunks); }));
        cat.push_back(Bench::Seconds(
            [&] { (void)Run(Mounted(source, mnt, ",ro", "cat '" + mnt + "'/f* > /dev/null")); }));
        (void)Run("cp '" + fresh + "' '" + target + "'");
        cp.push_back(Bench::Seconds(
            [&] { (void)Run(Mounted(target, mnt, "", "cp '" + shm + "'/f* '" + mnt + "'")); }));
    }
    // The restored files hold the bytes backed up.
    (void)Run("cp '" + fresh + "' '" + target + "'");
    RestoreAll(target, chunks);
    (void)Run(Mounted(target, mnt, ",ro",
                      "ok=0; for i in 0 1 2 3; do cmp '" + mnt + "'/f$i '" + shm +
                          "'/f$i || ok=1; done; [ $ok = 0 ]"));
    (void)Run("rm -rf '" + shm + "'");
    ::rmdir(mnt.c_str());
    Bench::RemoveImages({source, fresh, target}, dir);

    const double mib = static_cast<double>(kFiles * kFileBytes) / (1 << 20);
    const double backupRate = mib / Bench::Median(backup);
    const double restoreRate = mib / Bench::Median(restore);
    const double catRate = mib / Bench::Median(cat);
    const double cpRate = mib / Bench::Median(cp);
    std::printf("%d files of %llu MiB (mounts included on both sides):\n", kFiles,
                static_cast<unsigned long long>(kFileBytes >> 20));
    std::printf("  backup objects: %.0f MiB/s; cat through ntfs-3g: %.0f MiB/s (%.2fx)\n",
                backupRate, catRate, backupRate / catRate);
    std::printf("  restore objects: %.0f MiB/s; cp through ntfs-3g: %.0f MiB/s (%.2fx)\n",
                restoreRate, cpRate, restoreRate / cpRate);
    return 0;
}
