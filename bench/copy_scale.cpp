// How the resizer's cost grows with the volume: ext2, NTFS and FAT32 volumes of 1, 4 and 16 GiB
// filled to an eighth with files of 64 MiB, and of 4 GiB holding many small files (200 000 by
// default, BENCH_FILES to change; BENCH_KINDS names the file systems to run, "ext2 NTFS FAT32" by
// default). On each image, each in a process of its own started afresh
// (so that its peak resident memory, ru_maxrss of wait4, is its own):
// - our copy with resizing (CopyPartition) grown to 1.25 times the size and shrunk to half of it;
// - our analysis before a copy: detection, the check and the used-block bitmap;
// - the peers' checkers on the same image: e2fsck -fn; ntfsresize -i -f (which reads the whole
//   MFT) and ntfsfix -n; fsck.fat -n.
// Memory is reported as measured and as the growth per GiB of volume (1 to 16 GiB) and per file
// (the small-file image against the 4 GiB one), beside the peers' growth; the analysis time
// beside the checker's as a ratio (the best of three rounds in turn). The images lie in the page
// cache.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/file_disk.h"
#include "bench/measure.h"
#include "resizer/base/bitmap.h"
#include "resizer/base/number_array.h"
#include "resizer/base/testing/error_text.h"
#include "resizer/entries.h"
#include "resizer/ext2fs/ext2fs_processor.h"
#include "resizer/fat/fat_processor.h"
#include "resizer/fs_types.h"
#include "resizer/fsnone/fs_none.h"
#include "resizer/ntfs/ntfs_processor.h"

namespace {

constexpr const char* kProgram = "bench_copy_scale";
constexpr uint64_t kMiB = 1 << 20;
constexpr uint64_t kGiB = kMiB << 10;
constexpr uint64_t kPoolFileBytes = 64 * kMiB;
constexpr int kPoolFiles = 32;  // an eighth of the largest volume
constexpr int kRounds = 3;

std::string Run(const std::string& command) {
    return Bench::Output(kProgram, "PATH=\"$PATH:/usr/sbin:/sbin\"; " + command);
}

std::string Q(const std::string& path) {
    return "'" + path + "'";
}

// --- The measured processes ---------------------------------------------------------------------

void RegisterProcessors() {
    resizer::RegisterNoFSProcessor();
    resizer::RegisterExt2fsProcessor();
    resizer::RegisterExt3fsProcessor();
    resizer::RegisterFAT16Processor();
    resizer::RegisterFAT32Processor();
    resizer::RegisterNTFSProcessor();
}

PartitionParameters Record(Fdisk::SimpleDisk* disk, uint64_t sectors) {
    PartitionParameters record;
    record.disk = disk;
    record.sectorSize = 512;
    record.sectorCount = sectors;
    record.candidateTypes = -1;
    return record;
}

// The exit status of a measured process: 2 after a failure, whose text goes to stderr.
int Outcome(const Common::Error& error) {
    if (error.IsEmpty()) {
        return 0;
    }
    std::fprintf(stderr, "%s\n", resizer::Testing::TextOf(error).c_str());
    return 2;
}

// The copy of source onto target (a file of targetBytes) as file system type.
int ChildCopy(const std::string& source, const std::string& target, uint64_t targetBytes,
              int32_t type) {
    Fdisk::Error error;
    auto from = Fdisk::ImageFileDisk::Open(source, error);
    auto to = Fdisk::ImageFileDisk::Open(target, error);
    Bench::Check(from && to, kProgram, "opening the images");
    PartitionParameters sourceRecord = Record(from.get(), from->GetLastSector() + 1);
    PartitionParameters destination = Record(to.get(), targetBytes / 512);
    FsOptions options;
    options.FS = type;
    sourceRecord.candidateTypes = 1 << type;
    return Outcome(resizer::CopyPartition(destination, sourceRecord, options, nullptr));
}

// The analysis before a copy: detection, the check and the used-block bitmap.
int ChildAnalysis(const std::string& source) {
    Fdisk::Error error;
    auto from = Fdisk::ImageFileDisk::Open(source, error);
    Bench::Check(from != nullptr, kProgram, "opening the image");
    PartitionParameters record = Record(from.get(), from->GetLastSector() + 1);
    Common::Error outcome = resizer::DetectFileSystem(record);
    if (outcome.IsEmpty()) {
        outcome = resizer::CheckFileSystem(record);
    }
    if (outcome.IsEmpty()) {
        resizer::Bitmap bitmap;
        resizer::NumberArray bounds;
        outcome = resizer::GetPartitionBitmap(record, 1, bitmap, bounds);
    }
    return Outcome(outcome);
}

// --- Measuring a process ------------------------------------------------------------------------

struct Usage {
    double seconds = 0;
    uint64_t peakBytes = 0;
};

// Runs argv in a new process and answers its time and peak resident memory.
Usage Measure(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    Usage usage;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    Bench::Check(pid >= 0, kProgram, "fork");
    if (pid == 0) {
        // Standard error stays: our processes write a failure's text there.
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    struct rusage resources {};
    Bench::Check(::wait4(pid, &status, 0, &resources) == pid, kProgram, "wait4");
    usage.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    usage.peakBytes = static_cast<uint64_t>(resources.ru_maxrss) * 1024;
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 127 || WEXITSTATUS(status) == 2) {
        std::fprintf(stderr, "%s: %s failed (status %d)\n", kProgram, args.back().c_str(), status);
        std::exit(1);
    }
    return usage;
}

Usage Ours(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"/proc/self/exe"};
    all.insert(all.end(), args.begin(), args.end());
    return Measure(all);
}

// A peer's command (its exit status is not judged: checkers report findings by it).
Usage Peer(const std::string& command) {
    return Measure({"/bin/sh", "-c", "PATH=\"$PATH:/usr/sbin:/sbin\"; exec " + command + "; :"});
}

// --- The images ---------------------------------------------------------------------------------

struct Kind {
    const char* name;
    int32_t type;
    std::vector<std::string> checkers;  // peer commands; the image path is appended
};

// A fresh image of bytes with the first `files` pool files on it, or the small-file tree.
void MakeImage(const Kind& kind, const std::string& dir, const std::string& image, uint64_t bytes,
               int files, const std::string& tree) {
    const std::string pool = dir + "/pool";
    Run("rm -f " + Q(image) + " && truncate -s " + std::to_string(bytes) + " " + Q(image));
    std::string list;
    for (int i = 0; i < files; ++i) {
        list += " " + Q(pool + "/f" + std::to_string(i));
    }
    if (kind.type == resizer::kFsExt2) {
        if (!tree.empty()) {
            Run("mkfs.ext2 -q -F -b 4096 -I 128 -d " + Q(tree) + " " + Q(image));
            return;
        }
        Run("mkfs.ext2 -q -F -b 4096 -I 128 " + Q(image));
        std::string script;
        for (int i = 0; i < files; ++i) {
            script += "write " + pool + "/f" + std::to_string(i) + " f" + std::to_string(i) + "\n";
        }
        const std::string scriptPath = dir + "/debugfs.txt";
        FILE* out = std::fopen(scriptPath.c_str(), "w");
        Bench::Check(out != nullptr, kProgram, "writing the debugfs script");
        std::fputs(script.c_str(), out);
        std::fclose(out);
        Run("debugfs -w -f " + Q(scriptPath) + " " + Q(image) + " >/dev/null 2>&1");
    } else if (kind.type == resizer::kFsFAT32) {
        Run("mkfs.fat -F 32 -s 8 " + Q(image) + " >/dev/null");
        const std::string what = tree.empty() ? list : " " + Q(tree) + "/*";
        Run("MTOOLS_SKIP_CHECK=1 mcopy -s -i " + Q(image) + what + " ::/");
    } else {
        const std::string mountPoint = dir + "/mnt";
        Run("mkdir -p " + Q(mountPoint) + " && mkntfs -Q -F -q -c 4096 " + Q(image) +
            " >/dev/null 2>&1 && ntfs-3g " + Q(image) + " " + Q(mountPoint));
        const std::string what = tree.empty() ? list : " " + Q(tree) + "/*";
        Run("cp -r" + what + " " + Q(mountPoint) + "/ && umount " + Q(mountPoint));
    }
}

struct Row {
    std::string what;
    uint64_t bytes = 0;
    Usage grow, shrink, analysis;
    std::vector<Usage> peers;
};

void Keep(Usage& kept, const Usage& measured, int round) {
    kept.seconds = round == 0 ? measured.seconds : std::min(kept.seconds, measured.seconds);
    kept.peakBytes = std::max(kept.peakBytes, measured.peakBytes);
}

Row MeasureImage(const Kind& kind, const std::string& dir, const std::string& what, uint64_t bytes,
                 int files, const std::string& tree) {
    const std::string image = dir + "/source.img";
    const std::string target = dir + "/target.img";
    MakeImage(kind, dir, image, bytes, files, tree);
    Run("cat " + Q(image) + " > /dev/null");
    Row row;
    row.what = what;
    row.bytes = bytes;
    const std::string type = std::to_string(kind.type);
    for (const auto& [usage, targetBytes] : {std::pair<Usage*, uint64_t>{&row.grow, bytes / 4 * 5},
                                             std::pair<Usage*, uint64_t>{&row.shrink, bytes / 2}}) {
        Run("rm -f " + Q(target) + " && truncate -s " + std::to_string(targetBytes) + " " +
            Q(target));
        *usage = Ours({"--copy", image, target, std::to_string(targetBytes), type});
    }
    // The analysis and the checkers in turn; the least time and the largest peak of the rounds.
    row.peers.resize(kind.checkers.size());
    for (int round = 0; round < kRounds; ++round) {
        Keep(row.analysis, Ours({"--analyse", image}), round);
        for (size_t p = 0; p < kind.checkers.size(); ++p) {
            Keep(row.peers[p], Peer(kind.checkers[p] + " " + Q(image) + " >/dev/null 2>&1"), round);
        }
    }
    ::unlink(image.c_str());
    ::unlink(target.c_str());
    return row;
}

double MiB(uint64_t bytes) {
    return static_cast<double>(bytes) / kMiB;
}

// The growth of each process's peak from row `from` to row `to`, divided by `units`.
void PrintGrowth(const char* what, const Row& from, const Row& to, double units) {
    auto growth = [&](const Usage& a, const Usage& b) {
        return (static_cast<double>(b.peakBytes) - static_cast<double>(a.peakBytes)) / units;
    };
    std::printf("  growth %s: grow %.1f, shrink %.1f, analysis %.1f |", what,
                growth(from.grow, to.grow), growth(from.shrink, to.shrink),
                growth(from.analysis, to.analysis));
    for (size_t p = 0; p < from.peers.size(); ++p) {
        std::printf(" %.1f", growth(from.peers[p], to.peers[p]));
    }
    std::printf("\n");
}

// Whether the space-separated list names `name`.
bool Named(const std::string& list, const std::string& name) {
    size_t at = 0;
    while ((at = list.find(name, at)) != std::string::npos) {
        const size_t end = at + name.size();
        if ((at == 0 || list[at - 1] == ' ') && (end == list.size() || list[end] == ' ')) {
            return true;
        }
        at = end;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        RegisterProcessors();
        const std::string job = argv[1];
        if (job == "--copy" && argc == 6) {
            return ChildCopy(argv[2], argv[3], std::stoull(argv[4]), std::atoi(argv[5]));
        }
        if (job == "--analyse" && argc == 3) {
            return ChildAnalysis(argv[2]);
        }
        return job == "--idle" ? 0 : 127;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int smallFiles =
        std::getenv("BENCH_FILES") ? std::atoi(std::getenv("BENCH_FILES")) : 200000;
    const std::string dir = Bench::TempDir(kProgram);
    const std::string pool = dir + "/pool";
    const std::string tree = dir + "/tree";
    Run("mkdir " + Q(pool) + " && for i in $(seq 0 " + std::to_string(kPoolFiles - 1) +
        "); do yes \"pool file $i\" | head -c " + std::to_string(kPoolFileBytes) + " > " + Q(pool) +
        "/f$i; done");
    // Names of the 8.3 form: a long name makes mcopy look for a free numeric tail of its short
    // alias through the whole directory for each file, which takes it hours for 200 000 files.
    const int perDirectory = 1000;
    Run("mkdir " + Q(tree) + " && cd " + Q(tree) + " && bash -c 'for d in $(seq 1 " +
        std::to_string((smallFiles + perDirectory - 1) / perDirectory) +
        "); do mkdir d$d; for f in $(seq 1 " + std::to_string(perDirectory) +
        "); do echo \"file $f of $d\" > d$d/f$f.txt; done; done'");
    const Usage idle = Ours({"--idle"});
    std::printf(
        "Peak resident memory (MiB) and time (s) of each process; our idle process: %.1f "
        "MiB. Load: %s",
        MiB(idle.peakBytes), Run("cat /proc/loadavg").c_str());

    const std::vector<Kind> kinds = {{"ext2", resizer::kFsExt2, {"e2fsck -fn"}},
                                     {"NTFS", resizer::kFsNTFS, {"ntfsresize -i -f", "ntfsfix -n"}},
                                     {"FAT32", resizer::kFsFAT32, {"fsck.fat -n"}}};
    const char* const only = std::getenv("BENCH_KINDS");
    for (const Kind& kind : kinds) {
        if (only != nullptr && *only != 0 && !Named(only, kind.name)) {
            continue;
        }
        std::vector<Row> rows;
        for (const uint64_t gib : {1, 4, 16}) {
            const int files = static_cast<int>(gib * kGiB / 8 / kPoolFileBytes);
            rows.push_back(MeasureImage(
                kind, dir,
                std::to_string(gib) + " GiB, " + std::to_string(files) + " files of 64 MiB",
                gib * kGiB, files, ""));
        }
        rows.push_back(MeasureImage(
            kind, dir, "4 GiB, " + std::to_string(smallFiles) + " small files", 4 * kGiB, 0, tree));
        std::printf("\n%s: peak MiB (copy grown, copy shrunk, analysis | ", kind.name);
        for (const std::string& checker : kind.checkers) {
            std::printf("%s, ", checker.c_str());
        }
        std::printf(") and analysis time against the first checker's\n");
        for (const Row& row : rows) {
            std::printf("  %-34s %7.1f %7.1f %7.1f |", row.what.c_str(), MiB(row.grow.peakBytes),
                        MiB(row.shrink.peakBytes), MiB(row.analysis.peakBytes));
            for (const Usage& peer : row.peers) {
                std::printf(" %7.1f", MiB(peer.peakBytes));
            }
            std::printf(
                "   analysis %.2f s, checker %.2f s (ours %.2f of its time); copies %.2f "
                "s, %.2f s\n",
                row.analysis.seconds, row.peers[0].seconds,
                row.analysis.seconds / row.peers[0].seconds, row.grow.seconds, row.shrink.seconds);
        }
        // Growth per GiB of volume (1 to 16 GiB) and per file (small files against 4 GiB).
        PrintGrowth("per GiB of volume (KiB)", rows[0], rows[2], 15.0 * 1024);
        PrintGrowth("per file (bytes)", rows[1], rows[3], smallFiles);
        std::fflush(stdout);
    }
    Run("rm -rf " + Q(pool) + " " + Q(tree) + " " + Q(dir + "/debugfs.txt") + " " +
        Q(dir + "/mnt"));
    ::rmdir(dir.c_str());
    std::printf("Load at the end: %s", Run("cat /proc/loadavg").c_str());
    return 0;
}
