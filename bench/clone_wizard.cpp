// What the user interface costs the Disk Clone wizard's automatic clone: a 512 MiB source image
// (an active FAT32 and, in a 0x0F extended partition, ext3 and swap logical drives, the two file
// systems filled with the same 160 MiB tree by mkfs.fat/mcopy and mkfs.ext3 -I 128 -d: the
// content layer resizes ext3 with 128-byte inodes, and copies any other one sector by sector at
// its size) and an empty 1 GiB destination, both image disks of the layer's emulated computer.
// Each round the layer is started anew over fresh copies and the wizard itself records its
// automatic journal (the source page's pick of the two disks, the scaled plan of the structure
// page, the boot area of the summary page; none of it timed). The journal is then carried out,
// in turn: as the wizard's Proceed does it (onFinish: the Linux warning answered, the wizard's
// device callback, commitOperations with the progress commit dialog on the in-memory
// framebuffer, 1024 x 768 in 16 bits, and the end message); by the program's run of the journal
// without a user interface (da_execute with the boot repair's client, which the application's
// worker calls); and by a bare da_execute with no client. Beside them, on the same source image
// in the same run: dd bs=1M of the same byte ranges (the first megabyte and the three
// partitions), and partclone.fat32 plus partclone.extfs of the two file systems (skipped when
// partclone is not installed). The commits are timed without a flush (a sync follows each,
// untimed), the peers with theirs (dd conv=fsync; partclone syncs) beside our commits with the
// sync after them. Best of seven rounds each; the ratio of the rates (the bare run's time over
// the wizard's) should stay at or above 0.9.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/fxq_da_app.h"
#include "app/wizards/fxq_clone_wizard.h"
#include "bench/clone_journal.h"
#include "bench/file_disk.h"
#include "bench/measure.h"
#include "common/catalog/message_catalog.h"
#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/ops/da_journal_replay.h"
#include "disk_admin/testing/mbr_oracles.h"
#include "disk_admin/types/da_ids.h"
#include "graphics/display/testing/open_display.h"
#include "platform/power.h"
#include "processor/diskadm/callbacks.h"
#include "processor/diskadm/testing/image_computer.h"
#include "products/oss/restore/da_boot_restore.h"
#include "resizer/entries.h"
#include "resizer/testing/service_scope.h"
#include "tests/support/sandbox.h"
#include "toolkit/layout/testing/root_mdi_client.h"
#include "toolkit/testing/scoped_env.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"

namespace {

constexpr const char* kProgram = "bench_clone_wizard";
constexpr uint64_t kMiB = 1 << 20;
constexpr uint64_t kSourceBytes = 512 * kMiB;
constexpr uint64_t kDestinationBytes = 1024 * kMiB;
constexpr int kRounds = 7;
constexpr uint32_t kEndMessage = 2366;

// The source's table: FAT32 (active), the extended partition, ext3 and swap; 23 MiB free at
// the end.
const char* const kSourceScript =
    "label: dos\n"
    "start=2048, size=458752, type=c, bootable\n"
    "start=460800, size=540672, type=f\n"
    "start=462848, size=456704, type=83\n"
    "start=921600, size=79872, type=82\n";

struct Range {
    uint64_t start, sectors;
};
// The byte ranges dd copies: the first megabyte (the boot code and the first track), FAT32,
// ext3 and swap.
const Range kRanges[] = {{0, 2048}, {2048, 458752}, {462848, 456704}, {921600, 79872}};
const Range kFat = kRanges[1];
const Range kExt3 = kRanges[2];

std::string Run(const std::string& command) {
    return Bench::Output(kProgram, "PATH=\"$PATH:/usr/sbin:/sbin\"; " + command);
}

bool HasTool(const char* tool) {
    return std::system(("PATH=\"$PATH:/usr/sbin:/sbin\" command -v " + std::string(tool) +
                        " >/dev/null 2>&1")
                           .c_str()) == 0;
}

std::string Sectors(uint64_t count) {
    return std::to_string(count * 512);
}

// Makes the source image at `image`, its files made in `work`.
void MakeSource(const std::string& work, const std::string& image) {
    const std::string tree = work + "/tree";
    Run("mkdir -p " + tree + "/docs/deeper && head -c 100M /dev/urandom > " + tree +
        "/big.bin && for i in $(seq 1 240); do head -c 256K /dev/urandom > " + tree +
        "/docs/f$i.bin; done && for i in $(seq 1 40); do echo \"note $i\" > " + tree +
        "/docs/deeper/n$i.txt; done");
    Run("truncate -s " + Sectors(kFat.sectors) + " " + work + "/fat.img && mkfs.fat -F 32 -n " +
        "CLONEFAT " + work + "/fat.img >/dev/null && mcopy -s -i " + work + "/fat.img " + tree +
        "/* ::/");
    Run("truncate -s " + Sectors(kExt3.sectors) + " " + work +
        "/ext3.img && mkfs.ext3 -q -F -I 128 " + "-L clonext3 -d " + tree + " " + work +
        "/ext3.img");
    Run("truncate -s " + Sectors(kRanges[3].sectors) + " " + work + "/swap.img && mkswap -L " +
        "cloneswap " + work + "/swap.img >/dev/null 2>&1");
    Run("truncate -s " + std::to_string(kSourceBytes) + " " + image + " && printf '" +
        kSourceScript + "' | sfdisk -q " + image);
    const std::pair<const char*, uint64_t> parts[] = {
        {"fat.img", kFat.start}, {"ext3.img", kExt3.start}, {"swap.img", kRanges[3].start}};
    for (const auto& [file, start] : parts)
        Run("dd if=" + work + "/" + file + " of=" + image +
            " bs=1M oflag=seek_bytes seek=" + Sectors(start) + " conv=notrunc status=none");
    Run("rm -rf " + tree + " " + work + "/swap.img");
}

// The emulated computer of one round: the source copied from the prepared image, the empty
// destination.
std::unique_ptr<DaProcessorTesting::ImageComputer> Disks(const std::string& prepared) {
    DaProcessorTesting::ImageDisk source;
    source.script = kSourceScript;
    source.bytes = kSourceBytes;
    source.fill = [prepared](const TestSupport::Sandbox&, const std::string& image) {
        Run("dd if=" + prepared + " of=" + image + " bs=4M conv=notrunc status=none");
    };
    DaProcessorTesting::ImageDisk destination;
    destination.bytes = kDestinationBytes;
    destination.bios = 0x81;
    return std::make_unique<DaProcessorTesting::ImageComputer>(
        std::vector<DaProcessorTesting::ImageDisk>{source, destination});
}

struct Times {
    double commit = 1e30;    // the commit alone
    double withSync = 1e30;  // the commit and the sync after it
};

// How a round carries the journal out: by the wizard's Proceed, by the program's run of the
// journal without a user interface (da_execute with the boot repair's client, as the
// application's worker calls it), or by a bare da_execute with no client.
enum class Commit { kWizard, kBootClient, kBare };

// One round of one kind: the disks made, the journal recorded, then carried out; the
// destination is read back.
void CloneOnce(const std::string& prepared, FXWindow* owner,
               WidgetlibTesting::ScriptedDialogs& dialogs, Commit kind, Times& best,
               bool checkFileSystems) {
    std::unique_ptr<DaProcessorTesting::ImageComputer> disks = Disks(prepared);
    auto wizard = std::make_unique<FXQCloneWizard>(owner);
    Bench::RecordAutomaticClone(*wizard, kProgram);
    dialogs.requests.clear();
    if (kind != Commit::kWizard) {
        wizard->callback->Unregister();
        if (kind == Commit::kBare) {
            // The model rebuilt from the journal (untimed), as the boot client's run does
            // before its first command: the plan's last copies begin with code 5 when they are
            // given, an entry keeps the code of a rebuild only, and da_execute stops on a
            // refusal that no rebuild met.
            da_undo_redo(false, true, 0);
            da_undo_redo(true, true, 0);
        }
    }
    Run("sync");
    double seconds = 0;
    switch (kind) {
        case Commit::kWizard:
            seconds = Bench::Seconds([&] { wizard->onFinish(); });
            // The Linux warning answered Proceed, then the end message.
            Bench::Check(!dialogs.requests.empty() &&
                             dialogs.requests.back().text == FXString(catalog_message(kEndMessage)),
                         kProgram, "the wizard's commit");
            break;
        case Commit::kBootClient:
            seconds = Bench::Seconds([] { da_apply_with_boot_restore(); });
            break;
        case Commit::kBare:
            seconds = Bench::Seconds([] { da_execute(nullptr); });
            break;
    }
    if (const uint64_t code = da_get_value(da::DAV_LAST_ERROR); code != 0)
        std::fprintf(stderr, "%s: the commit left the layer's error %llu\n", kProgram,
                     static_cast<unsigned long long>(code));
    Bench::Check(da_get_value(da::DAV_LAST_ERROR) == 0, kProgram, "the commit");
    const double sync = Bench::Seconds([] { Run("sync"); });
    best.commit = std::min(best.commit, seconds);
    best.withSync = std::min(best.withSync, seconds + sync);
    wizard.reset();
    DaProcessor::ShutDownCallbacks();
    // The copies in the source's order (sfdisk's list leaves the extended partition out):
    // FAT32, ext3 and swap.
    const std::string image = disks->Image(2);
    const std::vector<DaTesting::OracleEntry> copy = DaTesting::SfdiskEntries(image);
    Bench::Check(copy.size() == 3 && copy[0].active && copy[1].type == 0x83 && copy[2].type == 0x82,
                 kProgram, "reading the clone's table");
    if (checkFileSystems) {
        const auto part = [&](const DaTesting::OracleEntry& e) {
            const std::string file = disks->box.File("part" + std::to_string(e.number) + ".img");
            Run("dd if=" + image + " of=" + file + " bs=1M iflag=skip_bytes,count_bytes skip=" +
                Sectors(e.start) + " count=" + Sectors(e.size) + " status=none");
            return file;
        };
        Run("fsck.fat -n " + part(copy[0]) + " >/dev/null");
        Run("e2fsck -fn " + part(copy[1]) + " >/dev/null 2>&1");
    }
}

}  // namespace

int main() {
    for (const char* tool :
         {"sfdisk", "mkfs.fat", "mcopy", "mkfs.ext3", "mkswap", "fsck.fat", "e2fsck", "dd"})
        Bench::Check(HasTool(tool), kProgram, tool);
    // Everything under a sandbox root of its own: the images, and the framebuffer's node.
    TestSupport::Sandbox box;
    const TestSupport::ScopedRoot root(box.path());
    const std::string prepared = box.File("source.img");
    MakeSource(box.path(), prepared);

    // The file systems' services, the screen and the dialogs, before any layer starts.
    Bench::WizardSetting setting;
    WidgetlibTesting::ScriptedDialogs& dialogs = setting.dialogs;
    Times bare, client, wizard;
    {
        FXQDaApp app;
        FXWindow* desktopRoot = WidgetlibTesting::StartOnRoot(app);
        {
            const WidgetlibTesting::ScopedScriptedDialogs installed(dialogs);
            MdiTesting::ScopedRootMdiClient desktop(desktopRoot, 1024, 768);
            // One untimed run each first, whose clones pass the checkers; then the rounds in
            // turn.
            Times warm;
            for (Commit kind : {Commit::kBare, Commit::kBootClient, Commit::kWizard})
                CloneOnce(prepared, desktopRoot, dialogs, kind, warm, true);
            for (int round = 0; round < kRounds; ++round) {
                CloneOnce(prepared, desktopRoot, dialogs, Commit::kBare, bare, false);
                CloneOnce(prepared, desktopRoot, dialogs, Commit::kBootClient, client, false);
                CloneOnce(prepared, desktopRoot, dialogs, Commit::kWizard, wizard, false);
            }
        }
        delete desktopRoot;
    }
    Bench::Check(setting.power.Actions().empty(), kProgram, "committing without a power action");

    // The peers on the same source image.
    const std::string target = box.File("target.img");
    double dd = 1e30;
    for (int round = 0; round < kRounds; ++round) {
        Run("rm -f " + target + " && truncate -s " + std::to_string(kDestinationBytes) + " " +
            target + " && sync");
        dd = std::min(dd, Bench::Seconds([&] {
                          for (const Range& r : kRanges)
                              Run("dd if=" + prepared + " of=" + target +
                                  " bs=1M iflag=skip_bytes,count_bytes oflag=seek_bytes skip=" +
                                  Sectors(r.start) + " seek=" + Sectors(r.start) + " count=" +
                                  Sectors(r.sectors) + " conv=notrunc,fsync status=none");
                      }));
    }
    uint64_t bytes = 0;
    for (const Range& r : kRanges)
        bytes += r.sectors * 512;
    std::printf(
        "clone_wizard: automatic clone of %.0f MiB of partitions onto %.0f MiB; the wizard's "
        "commit (commitOperations with the dialog) %.3f s, the boot client's da_execute %.3f s, "
        "bare da_execute %.3f s; ratio to the bare run %.3f (at least 0.9), to the boot "
        "client's %.3f\n",
        static_cast<double>(bytes) / kMiB, static_cast<double>(kDestinationBytes) / kMiB,
        wizard.commit, client.commit, bare.commit, bare.commit / wizard.commit,
        client.commit / wizard.commit);
    std::printf(
        "clone_wizard: with the sync after it: the wizard's commit %.3f s, the boot "
        "client's %.3f s, bare %.3f s; dd bs=1M conv=fsync of the same ranges %.3f s "
        "(dd's time over the wizard's %.2f)\n",
        wizard.withSync, client.withSync, bare.withSync, dd, dd / wizard.withSync);
    if (!HasTool("partclone.fat32") || !HasTool("partclone.extfs")) {
        std::printf("clone_wizard: partclone is not installed; its figure is skipped\n");
        return 0;
    }
    const std::string fat = box.File("fat.img");
    const std::string ext3 = box.File("ext3.img");
    double partclone = 1e30;
    for (int round = 0; round < kRounds; ++round) {
        // partclone writes into a target of at least the source's size.
        Run("rm -f " + target + "* && truncate -s " + Sectors(kFat.sectors) + " " + target +
            ".fat && truncate -s " + Sectors(kExt3.sectors) + " " + target + ".ext3 && sync");
        partclone = std::min(partclone, Bench::Seconds([&] {
                                 Run("partclone.fat32 -b -s " + fat + " -O " + target + ".fat -L " +
                                     target + ".log >/dev/null 2>&1");
                                 Run("partclone.extfs -b -s " + ext3 + " -O " + target +
                                     ".ext3 -L " + target + ".log >/dev/null 2>&1");
                             }));
    }
    std::printf(
        "clone_wizard: partclone.fat32 and partclone.extfs of the two file systems "
        "%.2f s (partclone's time over the wizard's with the sync %.2f)\n",
        partclone, partclone / wizard.withSync);
    return 0;
}
