// Entry copy: copy_directory of a tree on tmpfs against cp -a of the same tree, in one run. Two
// trees: a few large files (throughput) and many small ones (per-entry cost). Prints MiB/s of
// both and the ratio.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/measure.h"
#include "common/file/posix_dir.h"
#include "file/backup/entry_copy.h"

namespace {

// Hands back the raw status from std::system, where zero means the shell command succeeded. Paths
// are pasted between single quotes, so they must not contain one.
int Run(const std::string& command) {
    return std::system(command.c_str());
}

struct Figures {
    double ours;
    double peer;
};

// Keeps the best of three rounds for either side separately, so the two figures may come from
// different rounds.
Figures Measure(const std::string& base, const std::string& tree, uint64_t bytes) {
    const std::string source = base + "/" + tree;
    double ours = 0;
    double peer = 0;
    for (int round = 0; round < 3; ++round) {
        // cp -a has to create peer itself: were the folder still there, the tree would land inside
        // it as peer/large. The ours folder must exist beforehand, since the copy fills it
        // directly.
        Run("rm -rf '" + base + "/ours' '" + base + "/peer' && mkdir '" + base + "/ours'");
        ours = std::max(ours, Bench::Rate(bytes, [&] {
                            posix_dir from(source);
                            posix_dir to(base + "/ours");
                            bool pending = false;
                            const Common::Error error =
                                copy_tree(&from, &to, pending, nullptr, false);
                            if (error) {
                                std::fprintf(stderr, "copy failed: %x\n", error.GetCode());
                                std::exit(1);
                            }
                        }));
        peer = std::max(
            peer, Bench::Rate(bytes, [&] { Run("cp -a '" + source + "' '" + base + "/peer'"); }));
    }
    // Checks what the last round left behind. diff -r compares names and contents, not owners,
    // modes or times, and differences or trouble reading both give a nonzero status.
    if (Run("diff -r '" + source + "' '" + base + "/ours' >/dev/null") != 0) {
        std::fprintf(stderr, "the copy differs from its source\n");
        std::exit(1);
    }
    return {ours, peer};
}

}  // namespace

int main() {
    const char* shm = "/dev/shm";
    // A writable array, because mkdtemp replaces the X's in place and returns this same buffer.
    char pattern[] = "/dev/shm/corvalen-entry-copy-XXXXXX";
    const char* base = mkdtemp(pattern);
    if (base == nullptr) {
        std::fprintf(stderr, "no temporary folder under %s\n", shm);
        return 1;
    }
    const std::string root = base;
    Run("mkdir '" + root + "/large' '" + root + "/small' && cd '" + root +
        "' && for i in 1 2 3 4; do head -c 64M /dev/urandom > large/f$i; done && for d in $(seq 1 "
        "20); do mkdir small/d$d; for i in $(seq 1 100); do head -c 4096 /dev/urandom > "
        "small/d$d/f$i; done; done");
    // Must match the files created above: 4 x 64 MiB = 256 MiB.
    const Figures large = Measure(root, "large", uint64_t{256} << 20);
    // 20 folders x 100 files = 2000 files of 4096 bytes, 8,192,000 bytes or about 7.8 MiB.
    const Figures small = Measure(root, "small", uint64_t{2000} * 4096);
    // The ratio divides rates, so above 1 means copy_tree was faster than cp.
    std::printf("entry_copy large files: copy_directory %.0f MiB/s, cp -a %.0f MiB/s, ratio %.2f\n",
                large.ours, large.peer, large.ours / large.peer);
    std::printf("entry_copy small files: copy_directory %.1f MiB/s, cp -a %.1f MiB/s, ratio %.2f\n",
                small.ours, small.peer, small.ours / small.peer);
    Run("rm -rf '" + root + "'");
    return 0;
}
