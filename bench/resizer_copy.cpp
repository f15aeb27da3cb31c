// The resizer's copies on a 2 GiB ext2 image (4 KiB blocks) holding 1 GiB of files, against the
// peers in the same run on the same image. The used blocks (the free ranges that dumpe2fs lists,
// inverted) are copied to another image file through a BlockWriter (reads on this thread, writes
// on its writer thread), against dd of the same ranges, e2image -ra and partclone.ext2 of the
// image; then a type-0 copy of the whole image (CopyPartition, the sector copier) against
// dd bs=4M. Every destination is a fresh file; the source lies in the page cache. Medians of
// three rounds; ratios of the times.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/file_disk.h"
#include "bench/measure.h"
#include "resizer/entries.h"
#include "resizer/fs_processor.h"
#include "resizer/fsnone/fs_none.h"
#include "resizer/generic/batch_writer.h"

namespace {

constexpr const char* kProgram = "bench_resizer_copy";
constexpr int kRounds = 3;
constexpr uint32_t kBlockSectors = 8;  // 4 KiB blocks of 512-byte sectors
// One batch is 4096 blocks of 4 KiB, a 16 MiB buffer.
constexpr uint64_t kBatchBlocks = 4096;

// The sbin directories are appended because dumpe2fs and mkfs.ext2 often live there and may not be
// on an ordinary user's path.
std::string Run(const std::string& command) {
    return Bench::Output(kProgram, "PATH=\"$PATH:/usr/sbin:/sbin\"; " + command);
}

// A processor that only moves blocks: the base's sector I/O over a whole image.
class Blocks : public resizer::FSProcessor {
public:
    // The placement starts at sector 0, so block n lies at sector 8n of the image. The block size
    // is given in sectors, not bytes.
    Blocks(Fdisk::SimpleDisk* disk, uint64_t sectors) {
        SetPlacement(disk, 0, 0, sectors, nullptr, nullptr, nullptr);
        blockSize = kBlockSectors;
    }
    int32_t GetType() const override { return 0; }
    void ReadSuperblock() override {}
    void ReadControlStructures(uint32_t, const PartitionParameters*) override {}
    void CalculateParameters(const FsOptions&, FSProcessor*) override {}
    void Resize(FSProcessor&) override {}
    void Format() override {}
    void GetBitmap(resizer::Bitmap&) override {}
};

struct Range {
    uint64_t first, count;
};

// The used block ranges: every block not in a "Free blocks:" range of dumpe2fs.
std::vector<Range> UsedRanges(const std::string& image, uint64_t& blocks) {
    const std::string info = Run("dumpe2fs '" + image + "' 2>/dev/null");
    std::istringstream lines(info);
    std::string line;
    std::vector<Range> free;
    blocks = 0;
    while (std::getline(lines, line)) {
        // Matching at the start of the line keeps out "Reserved block count:". The number follows
        // the 12 characters of the label, and stoull skips the padding.
        if (line.rfind("Block count:", 0) == 0) {
            blocks = std::stoull(line.substr(12));
        }
        const size_t at = line.find("Free blocks: ");
        // Only the indented lines of the block groups carry ranges; the superblock's own "Free
        // blocks:" total starts at column 0 and is passed over.
        if (at == std::string::npos || line.rfind("  ", 0) != 0) {
            continue;
        }
        std::istringstream list(line.substr(at + 13));
        std::string item;
        while (std::getline(list, item, ',')) {
            // A group without free blocks has an empty list, and stoull would throw on an item
            // without digits.
            if (item.find_first_of("0123456789") == std::string::npos) {
                continue;
            }
            const size_t dash = item.find('-');
            // stoull stops at the dash, so "100-199" gives a = 100 and b = 199, a count of 100. A
            // single block such as "57" gives a = b and a count of 1.
            const uint64_t a = std::stoull(item);
            const uint64_t b = dash == std::string::npos ? a : std::stoull(item.substr(dash + 1));
            free.push_back({a, b - a + 1});
        }
    }
    std::vector<Range> used;
    // Inverts the list in one pass, which relies on the ranges being ascending and disjoint, as
    // dumpe2fs prints them. With 50 blocks and 10-19 and 30-39 free, the used ranges are 0-9,
    // 20-29 and 40-49. Free ranges that touch produce no empty range between them.
    uint64_t next = 0;
    for (const Range& range : free) {
        if (range.first > next) {
            used.push_back({next, range.first - next});
        }
        next = range.first + range.count;
    }
    if (next < blocks) {
        used.push_back({next, blocks - next});
    }
    return used;
}

// Fills a batch with block numbers, reads those blocks on this thread and hands the batch to the
// writer. Blocks keep their numbers in the target, and the skipped ones stay holes there that read
// as zeros.
void CopyUsedBlocks(const std::string& image, const std::string& target, uint64_t bytes,
                    const std::vector<Range>& used) {
    Run("rm -f '" + target + "'; truncate -s " + std::to_string(bytes) + " '" + target + "'");
    Fdisk::Error error;
    auto from = Fdisk::ImageFileDisk::Open(image, error);
    auto to = Fdisk::ImageFileDisk::Open(target, error);
    Bench::Check(from && to, kProgram, "opening the images");
    Blocks source(from.get(), bytes / 512);
    Blocks destination(to.get(), bytes / 512);
    // The writer works on raw pointers into this list and the buffer, so both are declared before
    // it and outlive it.
    std::vector<uint32_t> list(kBatchBlocks);
    resizer::SectorBuffer buffer(kBatchBlocks * kBlockSectors * 512, 4096);
    resizer::BlockWriter writer(list.data(), kBatchBlocks, buffer.Data(), destination, from.get());
    uint64_t blocks = 0;
    for (const Range& range : used) {
        blocks += range.count;
    }
    // The total is in sectors, 8 for each block, and is set before the first batch is submitted.
    destination.SetProgressTotal(blocks * kBlockSectors);
    // The position in the ranges carries over between batches, so a range may be split and a batch
    // may join several. With a capacity of 4, the ranges 0-2 and 10-11 become the batches 0, 1, 2,
    // 10 and then 11.
    size_t r = 0;
    uint64_t inRange = 0;
    while (r < used.size()) {
        resizer::BlockWriter::Slice& slice = writer.Current();
        uint64_t n = 0;
        while (n < slice.capacity && r < used.size()) {
            // The list holds 32-bit block numbers; this image has 524288 blocks, so they fit. The
            // step below needs ranges of at least one block, which is all that UsedRanges
            // produces.
            slice.list[n++] = static_cast<uint32_t>(used[r].first + inRange);
            if (++inRange == used[r].count) {
                ++r;
                inRange = 0;
            }
        }
        source.ReadBlockList(slice.list, n, slice.buffer);
        // After this the slice belongs to the writer thread, so the next turn asks for the current
        // slice again instead of reusing this one.
        writer.Submit(n);
    }
    // Writes may still be running when the last batch is submitted. Waiting puts them inside the
    // measured time and before the count is checked.
    writer.Wait();
    destination.VerifyCopiedCount();
}

void CopyWhole(const std::string& image, const std::string& target, uint64_t bytes) {
    Run("rm -f '" + target + "'; truncate -s " + std::to_string(bytes) + " '" + target + "'");
    Fdisk::Error error;
    auto from = Fdisk::ImageFileDisk::Open(image, error);
    auto to = Fdisk::ImageFileDisk::Open(target, error);
    Bench::Check(from && to, kProgram, "opening the images");
    PartitionParameters source;
    source.disk = from.get();
    source.sectorSize = 512;
    source.sectorCount = bytes / 512;
    // The destination copies the source's sector size and count, and only its disk differs, so the
    // copy involves no resizing.
    PartitionParameters destination = source;
    destination.disk = to.get();
    const Common::Error outcome = resizer::CopyPartition(destination, source, FsOptions(), nullptr);
    Bench::Check(outcome.IsEmpty(), kProgram, "the type-0 copy");
}

}  // namespace

int main() {
    resizer::RegisterNoFSProcessor();
    const std::string dir = Bench::TempDir(kProgram);
    const std::string tree = dir + "/tree";
    const std::string image = dir + "/source.img";
    const std::string target = dir + "/target.img";
    const uint64_t bytes = 2ull << 30;
    // 128 files of 8 MiB make the 1 GiB. Random bytes keep the file data from being zeros that a
    // tool could skip or leave as holes.
    Run("mkdir '" + tree + "' && for i in $(seq 1 128); do head -c 8M /dev/urandom > '" + tree +
        "'/f$i; done");
    // The -d option fills the file system from the tree without mounting it. The tree is then
    // removed, as the image holds its own copy.
    Run("truncate -s " + std::to_string(bytes) + " '" + image +
        "' && mkfs.ext2 -q -F -b 4096 -d '" + tree + "' '" + image + "' && rm -rf '" + tree + "'");
    uint64_t blockCount = 0;
    const std::vector<Range> used = UsedRanges(image, blockCount);
    uint64_t usedBlocks = 0;
    std::string ddScript;
    for (const Range& range : used) {
        usedBlocks += range.count;
        // One dd per range, with skip equal to seek so that blocks keep their places. Without
        // notrunc each dd would cut the target off at its seek position, and the file would end at
        // the last used block.
        ddScript += "dd if='" + image + "' of='" + target +
                    "' bs=4096 skip=" + std::to_string(range.first) +
                    " seek=" + std::to_string(range.first) +
                    " count=" + std::to_string(range.count) + " conv=notrunc status=none\n";
    }
    const std::string ddFile = dir + "/ranges.sh";
    FILE* script = std::fopen(ddFile.c_str(), "w");
    Bench::Check(script != nullptr, kProgram, "writing the dd script");
    std::fputs(ddScript.c_str(), script);
    std::fclose(script);
    // Reads the image once before any timing, so that the first contender does not pay for loading
    // it into the page cache.
    Run("cat '" + image + "' > /dev/null");
    // Recreating the target is part of these timed commands because CopyUsedBlocks and CopyWhole
    // do the same within their own measured time.
    const std::string fresh =
        "rm -f '" + target + "'; truncate -s " + std::to_string(bytes) + " '" + target + "'; ";

    std::vector<double> ours, dd, e2image, partclone, whole, ddWhole;
    for (int round = 0; round < kRounds; ++round) {
        ours.push_back(Bench::Seconds([&] { CopyUsedBlocks(image, target, bytes, used); }));
        (void)Run("cmp -s '" + image + "' '" + target + "'");
        dd.push_back(Bench::Seconds([&] { (void)Run(fresh + "sh '" + ddFile + "'"); }));
        // e2image creates the target file itself, so the old one is only removed.
        e2image.push_back(Bench::Seconds([&] {
            (void)Run("rm -f '" + target + "'; e2image -ra '" + image + "' '" + target +
                      "' 2>/dev/null");
        }));
        partclone.push_back(Bench::Seconds([&] {
            (void)Run(fresh + "partclone.ext2 -q -b -s '" + image + "' -O '" + target +
                      "' >/dev/null 2>&1");
        }));
        whole.push_back(Bench::Seconds([&] { CopyWhole(image, target, bytes); }));
        (void)Run("cmp -s '" + image + "' '" + target + "'");
        ddWhole.push_back(Bench::Seconds([&] {
            (void)Run(fresh + "dd if='" + image + "' of='" + target +
                      "' bs=4M conv=notrunc status=none");
        }));
    }
    Bench::RemoveImages({image, target, ddFile}, dir);
    const double usedMib = static_cast<double>(usedBlocks) * 4096 / (1 << 20);
    const double oursTime = Bench::Median(ours);
    std::printf(
        "used blocks of a 2 GiB ext2 image (%.0f MiB in %zu ranges) through a BlockWriter: "
        "%.2f s\n",
        usedMib, used.size(), oursTime);
    const std::pair<const char*, double> peers[] = {
        {"dd of the same ranges", Bench::Median(dd)},
        {"e2image -ra", Bench::Median(e2image)},
        {"partclone.ext2 -b", Bench::Median(partclone)}};
    for (const auto& [name, time] : peers) {
        // The ratio is the peer's time over ours: 3.0 s against 2.0 s prints 1.50x, and values
        // above 1 mean the BlockWriter was faster.
        std::printf("%s: %.2f s (ours %.2fx its speed)\n", name, time, time / oursTime);
    }
    const double wholeTime = Bench::Median(whole);
    const double ddTime = Bench::Median(ddWhole);
    std::printf("type-0 copy of the whole image: %.2f s; dd bs=4M: %.2f s (ours %.2fx its speed)\n",
                wholeTime, ddTime, ddTime / wholeTime);
    return 0;
}
