// The whole Disk Clone commit of a three-partition disk: an active FAT32 (mkfs.fat -F 32 -s 8),
// an NTFS (mkntfs -c 4096) and an ext3 (mkfs.ext3 -I 128), each BENCH_PART_MIB MiB (1024 by
// default) and a little under half used by the same files (32 MiB files and 48 of 256 KiB),
// cloned onto a disk 1.5 times as large and onto one of 0.75 times the source's size, both image
// disks of the layer's emulated computer. Each round the layer is started anew over fresh
// copies, the Disk Clone wizard records its automatic journal (source page, scaled plan, boot
// area; not timed), and the journal is carried out as the wizard's worker does it
// (da_apply_with_boot_restore), followed by the flush of the target's file: that is our time.
//
// Beside it, in the same run, onto the same layout (the table our clone wrote):
//   - dd bs=4M conv=fsync of the first megabyte and of each partition's used bytes (as one run
//     from the partition's start: the bytes a copy of the used blocks must at least move);
//   - the peers' pipeline: sfdisk for the table, then partclone.fat32 + fatresize, ntfsclone +
//     ntfsresize, e2image -ra + resize2fs, then the flush of the target's loop devices and file.
//     Onto the larger disk each file system is cloned into its partition and grown there. A
//     partition smaller than its file system cannot take the clone, so onto the smaller disk each
//     is cloned into a scratch file of the source's size, shrunk there, and cloned from it into its
//     partition.
// The first round's clones (ours and the peers') are checked with fsck.fat -n, ntfsfix -n and
// e2fsck -fn. Best of BENCH_ROUNDS rounds (3); the floors: ours at most 1.1 times dd's time and
// at most 0.8 times the peers'.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/fxq_da_app.h"
#include "app/wizards/fxq_clone_wizard.h"
#include "bench/clone_journal.h"
#include "bench/file_disk.h"
#include "bench/measure.h"
#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/testing/mbr_oracles.h"
#include "disk_admin/types/da_ids.h"
#include "graphics/display/testing/open_display.h"
#include "platform/power.h"
#include "processor/diskadm/callbacks.h"
#include "processor/diskadm/testing/image_computer.h"
#include "products/oss/restore/da_boot_restore.h"
#include "resizer/entries.h"
#include "resizer/testing/service_scope.h"
#include "tests/support/loop_device.h"
#include "tests/support/sandbox.h"
#include "toolkit/layout/testing/root_mdi_client.h"
#include "toolkit/testing/scoped_env.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"

namespace {

constexpr const char* kProgram = "bench_disk_clone";
constexpr uint64_t kMiB = 1 << 20;
constexpr uint64_t kStart = 2048;  // the first partition's start, in sectors

// Runs a shell command: what it printed (both streams) and whether it succeeded.
bool Try(const std::string& command, std::string& out) {
    FILE* pipe = ::popen(("PATH=\"$PATH:/usr/sbin:/sbin\"; " + command + " 2>&1").c_str(), "r");
    Bench::Check(pipe != nullptr, kProgram, command.c_str());
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, got);
    return ::pclose(pipe) == 0;
}

std::string Tail(const std::string& text) {
    return text.substr(text.size() > 1500 ? text.size() - 1500 : 0);
}

// Runs a shell command; when it fails, shows what it printed and stops the program.
std::string Run(const std::string& command) {
    std::string out;
    if (!Try(command, out)) {
        std::fprintf(stderr, "%s: %s failed:\n%s\n", kProgram, command.c_str(), Tail(out).c_str());
        std::exit(1);
    }
    return out;
}

bool HasTool(const std::string& tool) {
    return std::system(("PATH=\"$PATH:/usr/sbin:/sbin\" command -v " + tool + " >/dev/null 2>&1")
                           .c_str()) == 0;
}

uint64_t EnvNumber(const char* name, uint64_t fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != 0 ? std::strtoull(value, nullptr, 10) : fallback;
}

std::string N(uint64_t n) {
    return std::to_string(n);
}

std::string Q(const std::string& path) {
    return "'" + path + "'";
}

struct Part {
    uint64_t start = 0, sectors = 0;  // on its disk, in sectors
    uint32_t type = 0;
};

std::string TableScript(const std::vector<Part>& parts) {
    std::string script = "label: dos\\n";
    for (size_t i = 0; i < parts.size(); ++i) {
        char type[8];
        std::snprintf(type, sizeof type, "%x", parts[i].type);
        script += "start=" + N(parts[i].start) + ", size=" + N(parts[i].sectors) +
                  ", type=" + type + (i == 0 ? ", bootable" : "") + "\\n";
    }
    return script;
}

// The source disk: its three partitions back to back from sector 2048, a megabyte free after.
struct Source {
    std::vector<Part> parts;
    uint64_t bytes = 0;
    std::string image;
    std::vector<uint64_t> used;  // each file system's used bytes, as its own tools count them
};

uint64_t FieldAfter(const std::string& text, const std::string& label) {
    const size_t at = text.find(label);
    Bench::Check(at != std::string::npos, kProgram, label.c_str());
    return std::strtoull(text.c_str() + at + label.size(), nullptr, 10);
}

Source MakeSource(const std::string& work, uint64_t partMiB) {
    Source source;
    const uint64_t sectors = partMiB * kMiB / 512;
    for (uint32_t i = 0; i < 3; ++i)
        source.parts.push_back({kStart + i * sectors, sectors,
                                i == 0   ? 0xcu
                                : i == 1 ? 0x7u
                                         : 0x83u});
    source.bytes = (kStart + 3 * sectors) * 512 + kMiB;
    source.image = work + "/source.img";

    // The files: 32 MiB ones up to 45% of a partition with the small ones, and 48 of 256 KiB.
    const std::string tree = work + "/tree";
    const uint64_t big = std::max<uint64_t>(1, (partMiB * 45 / 100 - 12) / 32);
    Run("mkdir -p " + Q(tree) + " && for i in $(seq 1 " + N(big) +
        "); do head -c 32M /dev/urandom > " + Q(tree) +
        "/big$i.bin; done && for i in $(seq 1 48); do head -c 256K /dev/urandom > " + Q(tree) +
        "/small$i.bin; done");
    const std::string fat = work + "/fat.img", ntfs = work + "/ntfs.img", ext3 = work + "/ext3.img";
    const std::string size = N(sectors * 512);
    // 4 KiB clusters: FAT32 needs 65525 of them, so partitions of 512 MiB at least (shrunk to
    // three quarters).
    const std::string clusterSectors = "8";
    Run("truncate -s " + size + " " + Q(fat) + " && mkfs.fat -F 32 -s " + clusterSectors + " -h " +
        N(source.parts[0].start) + " -n CLONEFAT " + Q(fat) + " >/dev/null && mcopy -i " + Q(fat) +
        " " + Q(tree) + "/* ::/");
    Run("truncate -s " + size + " " + Q(ntfs) + " && mkntfs -q -F -Q -c 4096 -L CLONENTFS -p " +
        N(source.parts[1].start) + " -H 255 -S 63 " + Q(ntfs) + " && cd " + Q(tree) +
        " && for f in *; do ntfscp -f " + Q(ntfs) + " \"$f\" \"$f\" >/dev/null || exit 1; done");
    Run("truncate -s " + size + " " + Q(ext3) + " && mkfs.ext3 -q -F -I 128 -L cloneext3 -d " +
        Q(tree) + " " + Q(ext3));
    Run("truncate -s " + N(source.bytes) + " " + Q(source.image) + " && printf '" +
        TableScript(source.parts) + "' | sfdisk -q " + Q(source.image));
    const std::string files[] = {fat, ntfs, ext3};
    for (int i = 0; i < 3; ++i)
        Run("dd if=" + Q(files[i]) + " of=" + Q(source.image) + " bs=4M oflag=seek_bytes seek=" +
            N(source.parts[i].start * 512) + " conv=notrunc,sparse status=none");

    // The used bytes: FAT32's used clusters, NTFS's space in use, ext3's used blocks.
    const std::string fsck = Run("fsck.fat -n -v " + Q(fat) + " 2>&1");
    const size_t slash = fsck.rfind(" files, ");
    Bench::Check(slash != std::string::npos, kProgram, "reading fsck.fat's count");
    const uint64_t usedClusters = std::strtoull(fsck.c_str() + slash + 8, nullptr, 10);
    // The reserved sectors and the FATs lie before the data area: they count as used.
    const size_t perCluster = fsck.find(" bytes per cluster");
    Bench::Check(perCluster != std::string::npos, kProgram, "reading fsck.fat's cluster size");
    const uint64_t clusterBytes =
        std::strtoull(fsck.c_str() + fsck.rfind('\n', perCluster) + 1, nullptr, 10);
    source.used.push_back(FieldAfter(fsck, "Data area starts at byte ") +
                          usedClusters * clusterBytes);
    const std::string ntfsInfo = Run("ntfsresize -i -f " + Q(ntfs) + " 2>&1");
    source.used.push_back(FieldAfter(ntfsInfo, "Space in use       : ") * 1000 * 1000);
    const std::string ext = Run("dumpe2fs -h " + Q(ext3) + " 2>/dev/null");
    source.used.push_back((FieldAfter(ext, "Block count:") - FieldAfter(ext, "Free blocks:")) *
                          FieldAfter(ext, "Block size:"));
    Run("rm -rf " + Q(tree) + " " + Q(fat) + " " + Q(ntfs) + " " + Q(ext3));
    return source;
}

// The partitions of a disk image as sfdisk lists them.
std::vector<Part> PartsOf(const std::string& image) {
    std::vector<Part> parts;
    for (const DaTesting::OracleEntry& e : DaTesting::SfdiskEntries(image))
        parts.push_back({e.start, e.size, e.type});
    return parts;
}

// Each partition of `image` extracted to a file and checked by its file system's checker.
void CheckClone(const std::string& image, const std::string& scratch, const char* who) {
    const std::vector<Part> parts = PartsOf(image);
    Bench::Check(parts.size() == 3, kProgram, "reading the clone's table");
    const char* checks[] = {"fsck.fat -n", "ntfsfix -n", "e2fsck -fn"};
    for (int i = 0; i < 3; ++i) {
        Run("dd if=" + Q(image) + " of=" + Q(scratch) +
            " bs=4M iflag=skip_bytes,count_bytes skip=" + N(parts[i].start * 512) +
            " count=" + N(parts[i].sectors * 512) + " status=none");
        std::string said;
        if (!Try(std::string(checks[i]) + " " + Q(scratch), said))
            std::printf("disk_clone: %s: %s of partition %d of the clone complains:\n%s\n", who,
                        checks[i], i + 1, Tail(said).c_str());
    }
    Run("rm -f " + Q(scratch));
}

// Our clone of the source onto an empty disk of `bytes`: seconds of the commit and the flush
// after it. The clone's layout is kept in `layout`; the first time, the clone is checked.
double Ours(const Source& source, uint64_t bytes, FXWindow* owner, std::vector<Part>& layout,
            bool check) {
    DaProcessorTesting::ImageDisk from;
    from.script = TableScript(source.parts);
    for (size_t at = 0; (at = from.script.find("\\n", at)) != std::string::npos;)
        from.script.replace(at, 2, "\n");
    from.bytes = source.bytes;
    const std::string prepared = source.image;
    from.fill = [prepared](const TestSupport::Sandbox&, const std::string& image) {
        Run("cp --sparse=always " + Q(prepared) + " " + Q(image));
    };
    DaProcessorTesting::ImageDisk to;
    to.bytes = bytes;
    to.bios = 0x81;
    auto disks = std::make_unique<DaProcessorTesting::ImageComputer>(
        std::vector<DaProcessorTesting::ImageDisk>{from, to});
    auto wizard = std::make_unique<FXQCloneWizard>(owner);
    Bench::RecordAutomaticClone(*wizard, kProgram);
    wizard->callback->Unregister();
    Run("sync");
    // Flushed as dd's conv=fsync flushes: the target's file alone (a global sync would also wait
    // for what other work on the machine left to write).
    const std::string written = disks->Image(2);
    const double seconds = Bench::Seconds([&] {
        da_apply_with_boot_restore();
        Run("sync " + Q(written));
    });
    if (const uint64_t code = da_get_value(da::DAV_LAST_ERROR); code != 0)
        std::fprintf(stderr, "%s: the commit left the layer's error %llx\n", kProgram,
                     static_cast<unsigned long long>(code));
    Bench::Check(da_get_value(da::DAV_LAST_ERROR) == 0, kProgram, "the commit");
    wizard.reset();
    DaProcessor::ShutDownCallbacks();
    layout = PartsOf(disks->Image(2));
    Bench::Check(layout.size() == 3, kProgram, "reading our clone's table");
    if (check)
        CheckClone(disks->Image(2), disks->box.File("part.img"), "ours");
    return seconds;
}

TestSupport::AttachedLoop LoopOver(const std::string& image, const Part& part, bool readOnly) {
    TestSupport::AttachedLoop loop(image, std::string(readOnly ? "-r " : "") + "-o " +
                                              N(part.start * 512) + " --sizelimit " +
                                              N(part.sectors * 512));
    Bench::Check(!loop.device().empty(), kProgram, "attaching a loop device");
    return loop;
}

std::string Fresh(const std::string& file, uint64_t bytes) {
    return "rm -f " + Q(file) + " && truncate -s " + N(bytes) + " " + Q(file);
}

// dd of the first megabyte and of each partition's used bytes to the same place on a fresh
// target of `bytes` laid out as `layout`.
double Dd(const Source& source, const std::string& target, uint64_t bytes,
          const std::vector<Part>& layout) {
    Run(Fresh(target, bytes) + " && sync");
    return Bench::Seconds([&] {
        Run("dd if=" + Q(source.image) + " of=" + Q(target) +
            " bs=1M count=1 conv=notrunc,fsync status=none");
        for (int i = 0; i < 3; ++i)
            Run("dd if=" + Q(source.image) + " of=" + Q(target) +
                " bs=4M iflag=skip_bytes,count_bytes oflag=seek_bytes skip=" +
                N(source.parts[i].start * 512) + " seek=" + N(layout[i].start * 512) +
                " count=" + N(source.used[i]) + " conv=notrunc,fsync status=none");
    });
}

// The peers' pipeline onto a fresh target of `bytes` with the table `layout`.
double Peers(const Source& source, const std::string& target, uint64_t bytes,
             const std::vector<Part>& layout, const std::string& work) {
    Run(Fresh(target, bytes));
    // Read-only loop devices over the source's partitions, writable ones over the target's.
    std::vector<TestSupport::AttachedLoop> from, to;
    for (int i = 0; i < 3; ++i) {
        from.push_back(LoopOver(source.image, source.parts[i], true));
        to.push_back(LoopOver(target, layout[i], false));
    }
    const bool grow = layout[0].sectors >= source.parts[0].sectors;
    // Scratch files of the source partitions' size for the shrink; the FAT one as a disk of one
    // partition, which fatresize needs.
    const std::string fatDisk = work + "/scratch-fat.img", ntfsFile = work + "/scratch-ntfs.img",
                      extFile = work + "/scratch-ext3.img";
    const Part fatPart{kStart, source.parts[0].sectors, 0xc};
    std::unique_ptr<TestSupport::AttachedLoop> fatScratch;
    if (!grow) {
        Run(Fresh(fatDisk, (kStart + fatPart.sectors) * 512 + kMiB) + " && printf '" +
            TableScript({fatPart}) + "' | sfdisk -q " + Q(fatDisk));
        Run(Fresh(ntfsFile, source.parts[1].sectors * 512) + " && rm -f " + Q(extFile));
    }
    Run("sync");
    const auto table = [&](const std::vector<Part>& parts) {
        Run("printf '" + TableScript(parts) + "' | sfdisk -q " + Q(target));
    };
    const auto sizeOf = [&](int i) { return layout[i].sectors * 512; };
    // fatresize resizes the partition with the file system, from the size the table gives it,
    // and rounds the new end up: it is given a megabyte less, and the final table is written
    // after it.
    const auto fatSize = [&] { return N(sizeOf(0) - kMiB); };
    const double seconds = Bench::Seconds([&] {
        if (grow) {
            std::vector<Part> first = layout;
            first[0].sectors = source.parts[0].sectors;
            table(first);
            Run("partclone.fat32 -b -q -s " + from[0].device() + " -O " + Q(target) + " -E " +
                N(layout[0].start * 512) + " >/dev/null 2>&1");
            Run("fatresize -f -q -s " + fatSize() + " -n 1 " + Q(target) + " >/dev/null 2>&1");
            table(layout);
            Run("ntfsclone -q --overwrite " + to[1].device() + " " + from[1].device());
            Run("ntfsresize -f -f -P " + to[1].device() + " >/dev/null 2>&1");
            // Into the partition's loop device, which resize2fs then grows: written and read
            // through one device, no cache of it goes stale.
            Run("e2image -ra " + from[2].device() + " " + to[2].device());
            Run("resize2fs -f " + to[2].device() + " >/dev/null 2>&1");
        } else {
            table(layout);
            Run("partclone.fat32 -b -q -s " + from[0].device() + " -O " + Q(fatDisk) + " -E " +
                N(kStart * 512) + " >/dev/null 2>&1");
            Run("fatresize -f -q -s " + fatSize() + " -n 1 " + Q(fatDisk) + " >/dev/null 2>&1");
            // Attached only now, so that its cache holds nothing of the file before the resize.
            fatScratch =
                std::make_unique<TestSupport::AttachedLoop>(LoopOver(fatDisk, fatPart, true));
            Run("partclone.fat32 -b -q -s " + fatScratch->device() + " -O " + Q(target) + " -E " +
                N(layout[0].start * 512) + " >/dev/null 2>&1");
            Run("ntfsclone -q --overwrite " + Q(ntfsFile) + " " + from[1].device());
            Run("ntfsresize -f -f -P -s " + N(sizeOf(1)) + " " + Q(ntfsFile) + " >/dev/null 2>&1");
            // ntfsclone writes as far as its source's size: the scratch file is cut to the
            // partition's.
            Run("truncate -s " + N(sizeOf(1)) + " " + Q(ntfsFile));
            // ntfsresize leaves the volume marked for a check, which ntfsclone refuses without
            // --force.
            Run("ntfsclone -q --force --overwrite " + to[1].device() + " " + Q(ntfsFile));
            Run("e2image -ra " + from[2].device() + " " + Q(extFile));
            Run("resize2fs -f " + Q(extFile) + " " + N(sizeOf(2) / 1024) + "K >/dev/null 2>&1");
            Run("e2image -ra -O " + N(layout[2].start * 512) + " " + Q(extFile) + " " + Q(target));
        }
        // The loop devices' caches into the target's file, then the file.
        std::string flush = "sync";
        for (const TestSupport::AttachedLoop& loop : to)
            flush += " " + loop.device();
        Run(flush + " && sync " + Q(target));
    });
    fatScratch.reset();
    Run("rm -f " + Q(fatDisk) + " " + Q(ntfsFile) + " " + Q(extFile));
    return seconds;
}

struct Best {
    double ours = 1e30, dd = 1e30, peers = 1e30;
};

}  // namespace

int main() {
    for (const char* tool : {"sfdisk", "mkfs.fat", "mcopy", "mkntfs", "ntfscp", "mkfs.ext3",
                             "dumpe2fs", "fsck.fat", "ntfsfix", "e2fsck", "dd", "losetup"})
        Bench::Check(HasTool(tool), kProgram, tool);
    std::vector<std::string> missing;
    for (const char* tool :
         {"partclone.fat32", "fatresize", "ntfsclone", "ntfsresize", "e2image", "resize2fs"})
        if (!HasTool(tool))
            missing.push_back(tool);
    const uint64_t partMiB = std::max<uint64_t>(512, EnvNumber("BENCH_PART_MIB", 1024));
    const int rounds = static_cast<int>(std::max<uint64_t>(1, EnvNumber("BENCH_ROUNDS", 3)));

    TestSupport::Sandbox box;
    const TestSupport::ScopedRoot root(box.path());
    const Source source = MakeSource(box.path(), partMiB);
    const uint64_t larger = source.bytes * 3 / 2 / kMiB * kMiB;
    const uint64_t smaller = source.bytes * 3 / 4 / kMiB * kMiB;
    const uint64_t targets[] = {larger, smaller};

    Bench::WizardSetting setting;
    WidgetlibTesting::ScriptedDialogs& dialogs = setting.dialogs;
    Best best[2];
    std::vector<Part> layouts[2];
    const std::string target = box.File("target.img");
    {
        FXQDaApp app;
        FXWindow* desktopRoot = WidgetlibTesting::StartOnRoot(app);
        {
            const WidgetlibTesting::ScopedScriptedDialogs installed(dialogs);
            MdiTesting::ScopedRootMdiClient desktop(desktopRoot, 1024, 768);
            // Round by round, each job in turn, so that a change of the machine's load reaches
            // them alike.
            for (int round = 0; round < rounds; ++round) {
                for (int t = 0; t < 2; ++t) {
                    Best& b = best[t];
                    b.ours = std::min(
                        b.ours, Ours(source, targets[t], desktopRoot, layouts[t], round == 0));
                    b.dd = std::min(b.dd, Dd(source, target, targets[t], layouts[t]));
                    if (missing.empty()) {
                        b.peers = std::min(
                            b.peers, Peers(source, target, targets[t], layouts[t], box.path()));
                        if (round == 0)
                            CheckClone(target, box.File("part.img"), "the peers");
                    }
                    Run("rm -f " + Q(target));
                }
            }
        }
        delete desktopRoot;
    }
    Bench::Check(setting.power.Actions().empty(), kProgram, "committing without a power action");

    uint64_t used = 0;
    for (uint64_t u : source.used)
        used += u;
    std::printf(
        "disk_clone: FAT32, NTFS and ext3 of %llu MiB each, used %llu / %llu / %llu MiB "
        "(%llu MiB in all); best of %d rounds, every time with the flush of the target\n",
        static_cast<unsigned long long>(partMiB),
        static_cast<unsigned long long>(source.used[0] / kMiB),
        static_cast<unsigned long long>(source.used[1] / kMiB),
        static_cast<unsigned long long>(source.used[2] / kMiB),
        static_cast<unsigned long long>(used / kMiB), rounds);
    const char* names[] = {"onto the larger disk", "onto the smaller disk"};
    for (int t = 0; t < 2; ++t) {
        std::printf(
            "disk_clone: %s (%llu MiB; partitions %llu / %llu / %llu MiB): ours %.2f s, "
            "dd of the used bytes %.2f s (ours %.2fx dd's time, at most 1.1)",
            names[t], static_cast<unsigned long long>(targets[t] / kMiB),
            static_cast<unsigned long long>(layouts[t][0].sectors * 512 / kMiB),
            static_cast<unsigned long long>(layouts[t][1].sectors * 512 / kMiB),
            static_cast<unsigned long long>(layouts[t][2].sectors * 512 / kMiB), best[t].ours,
            best[t].dd, best[t].ours / best[t].dd);
        if (missing.empty())
            std::printf(", the peers' pipeline %.2f s (ours %.2fx its time, at most 0.8)\n",
                        best[t].peers, best[t].ours / best[t].peers);
        else
            std::printf("\n");
    }
    for (const std::string& tool : missing)
        std::printf("disk_clone: %s is not installed; the peers' pipeline is skipped\n",
                    tool.c_str());
    return 0;
}
