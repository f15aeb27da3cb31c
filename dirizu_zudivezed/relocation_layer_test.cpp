// The split and the merge through the real disk administration layer and the real resizers:
// image disks with sfdisk layouts on cylinder boundaries, FAT16 made by mkfs.fat and filled by
// mcopy, ext2 made by mkfs.ext2 -d; the operations checked, planned in the layer's live mode and
// executed, the volumes reached through the layer's volume-root opener. Afterwards every
// partition sfdisk -d lists passes fsck.fat -n or e2fsck -fn, and its files compare with diff -r
// against the trees taken before.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "dirizu_zudivezed/merge.h"
#include "dirizu_zudivezed/split.h"
#include "dirizu_zudivezed/testing/move_volumes.h"
#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/callbacks/da_callbacks.h"
#include "disk_admin/ops/da_journal.h"
#include "disk_admin/types/da_ids.h"
#include "fdisk/ver2/content_jobs.h"
#include "fdisk/ver2/content_service.h"
#include "platform/hook_slot.h"
#include "processor/diskadm/testing/image_computer.h"
#include "resizer/base/testing/error_text.h"
#include "resizer/entries.h"
#include "resizer/testing/copy_only.h"
#include "resizer/testing/image_tools.h"
#include "resizer/testing/service_scope.h"
#include "tests/support/tools.h"

namespace dirizu_zudivezed {
namespace {
namespace CORVALEN_UNIT {

using RelocTesting::Fs;

constexpr uint64_t kCylinder = 16065;
constexpr uint64_t kDiskBytes = 256ull << 20;

std::string Sh(const std::string& command, int* status = nullptr) {
    return RelocTesting::Run(command, status);
}

void NoProgress(uint32_t, uint32_t) {}

std::vector<std::string>& Reports() {
    static std::vector<std::string> reports;
    return reports;
}
void RecordReport(holder*, uint32_t, uint32_t code, const Common::Error& error, da_error_flag) {
    std::string text;
    for (char16_t c : error.GetCause().GetMessage())
        text += static_cast<char>(c);
    Reports().push_back(std::to_string(code) + ": " + text + " (" +
                        resizer::Testing::TextOf(error) + ")");
}

struct Entry {
    uint64_t start;
    uint64_t size;
};

// The entries sfdisk -d lists, in table order.
std::vector<Entry> Entries(const std::string& image) {
    const std::string dump = Sh("sfdisk -d '" + image + "'");
    std::vector<Entry> entries;
    const std::regex entry("start=\\s*([0-9]+), size=\\s*([0-9]+)");
    for (auto it = std::sregex_iterator(dump.begin(), dump.end(), entry);
         it != std::sregex_iterator(); ++it)
        entries.push_back({std::stoull((*it)[1]), std::stoull((*it)[2])});
    return entries;
}

// The bytes at a byte offset of a file ("" past its end).
std::string BytesAt(const std::string& path, uint64_t offset, size_t n) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    std::string bytes(n, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(n));
    return in.gcount() == static_cast<std::streamsize>(n) ? bytes : std::string();
}

uint32_t Le32At(const std::string& path, uint64_t offset) {
    const std::string b = BytesAt(path, offset, 4);
    uint32_t v = 0;
    for (size_t i = b.size(); i-- > 0;)
        v = v << 8 | static_cast<uint8_t>(b[i]);
    return v;
}

// An NTFS volume of `sectors` made by mkntfs -Q with 4 KiB clusters and the geometry of the image
// disks, holding the files of the host folder `tree` (none when empty), written at `start` of
// the image; `work` holds the volume while it is filled through ntfs-3g.
void MakeNtfs(const std::string& image, uint64_t start, uint64_t sectors, const std::string& tree,
              const std::string& work) {
    const std::string made = work + "/made.img";
    const std::string mount = work + "/fill";
    int status = 0;
    std::string out =
        Sh("mkdir -p '" + work + "' && rm -f '" + made + "' && truncate -s " +
               std::to_string(sectors * 512) + " '" + made +
               "' && mkntfs -Q -F -q -c 4096 -H 255 " + "-S 63 -p " + std::to_string(start) + " '" +
               made + "' && mkdir -p '" + mount + "' && ntfs-3g '" + made + "' '" + mount + "'",
           &status);
    ASSERT_EQ(status, 0) << out;
    out = Sh((tree.empty() ? std::string("true") : "cp -r '" + tree + "'/. '" + mount + "/'") +
                 "; s=$?; fusermount3 -u '" + mount + "'; exit $s",
             &status);
    ASSERT_EQ(status, 0) << out;
    Sh("dd if='" + made + "' of='" + image + "' bs=512 seek=" + std::to_string(start) +
       " conv=notrunc status=none");
}

void ExpectNtfsClean(const std::string& image) {
    int status = 0;
    const std::string report = Sh("ntfsfix -n '" + image + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << report;
}

// The files of an NTFS image copied out through a read-only ntfs-3g mount into the host folder
// `out`.
std::string DumpNtfs(const std::string& image, const std::string& out, const std::string& mount) {
    int status = 0;
    const std::string report =
        Sh("rm -rf '" + out + "' && mkdir -p '" + out + "' '" + mount + "' && ntfs-3g -o ro '" +
               image + "' '" + mount + "' && { cp -r '" + mount + "'/. '" + out +
               "/'; s=$?; fusermount3 -u '" + mount + "'; exit $s; }",
           &status);
    EXPECT_EQ(status, 0) << report;
    return out;
}

// The file systems the split and merge cases run on, with the partition type each gets and
// the grid (sectors) a copy over its own sectors keeps: an entry may start up to that much
// after the cylinder it was asked to start at.
enum class Kind { kFat16, kExt2, kNtfs };

const char* TypeOf(Kind kind) {
    return kind == Kind::kExt2 ? "83" : kind == Kind::kNtfs ? "7" : "6";
}

uint64_t GridOf(Kind kind) {
    return kind == Kind::kExt2 ? 2 : kind == Kind::kNtfs ? 8 : 1;
}

class RelocationThroughTheLayer : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool :
             {"sfdisk", "mkfs.fat", "fsck.fat", "mcopy", "mkfs.ext2", "e2fsck", "debugfs", "diff"})
            CORVALEN_REQUIRE_TOOL(tool);
        Reports().clear();
        previous_error_ = da_set_error_callback(&RecordReport);
        resizer::InstallContentService();
        ASSERT_TRUE(da_register_fs_processors().IsEmpty());
        ASSERT_TRUE(da_register_more_fs_processors().IsEmpty());
        tree_ = box_.File("tree");
        Sh("mkdir -p '" + tree_ + "/docs/deep' '" + tree_ + "/keep' && cd '" + tree_ +
           "' && head -c 900000 /dev/urandom > docs/big.bin && echo notes > docs/notes.txt && "
           "head -c 70000 /dev/urandom > docs/deep/inner.bin && echo stays > keep/kept.txt && "
           "head -c 5000 /dev/urandom > top.bin");
    }
    void TearDown() override {
        images_.reset();
        (void)da_set_error_callback(previous_error_);
    }

    // A file system of `sectors` at `start` of the image, holding the tree's entries named (all
    // of it for none).
    static void MakeFs(Fs fs, const std::string& image, uint64_t start, uint64_t sectors,
                       const std::string& tree, uint32_t block_bytes = 1024) {
        const std::string offset = std::to_string(start * 512);
        if (fs == Fs::kExt2) {
            Sh("mkfs.ext2 -q -F -b " + std::to_string(block_bytes) + " -I 128 " +
               (tree.empty() ? std::string() : "-d '" + tree + "' ") + "-E offset=" + offset +
               " '" + image + "' " + std::to_string(sectors * 512 / block_bytes));
        } else {
            Sh("mkfs.fat -F 16 --offset " + std::to_string(start) + " '" + image + "' " +
               std::to_string(sectors / 2) + " >/dev/null");
            if (!tree.empty())
                Sh("mcopy -s -i '" + image + "@@" + offset + "' '" + tree + "'/* ::/");
        }
    }

    // The layer over one disk with the sfdisk script and its file systems.
    void Start(const std::string& script,
               std::function<void(const TestSupport::Sandbox&, const std::string&)> fill) {
        DaProcessorTesting::ImageDisk disk;
        disk.script = script;
        disk.bytes = kDiskBytes;
        disk.fill = std::move(fill);
        images_ = std::make_unique<DaProcessorTesting::ImageComputer>(
            std::vector<DaProcessorTesting::ImageDisk>{disk});
    }

    // The partition at the entry as a file of its own.
    std::string Extract(const Entry& e, const std::string& name) {
        const std::string out = box_.File(name);
        Sh("dd if='" + images_->Image(1) + "' of='" + out + "' bs=512 skip=" +
           std::to_string(e.start) + " count=" + std::to_string(e.size) + " status=none");
        return out;
    }

    // The files of an extracted partition in a host folder.
    std::string Dump(Fs fs, const std::string& image, const std::string& name) {
        const std::string out = box_.File(name);
        Sh("rm -rf '" + out + "' && mkdir -p '" + out + "'");
        if (fs == Fs::kExt2) {
            Sh("debugfs -R 'rdump / " + out + "' '" + image + "' 2>/dev/null");
            Sh("rm -rf '" + out + "/lost+found'");
        } else {
            Sh("mcopy -s -n -i '" + image + "' '::/*' '" + out + "/' 2>/dev/null");
        }
        return out;
    }

    // The layer over one disk with an NTFS partition of `size` at `from` holding the tree (none
    // when not `filled`); with `damaged`, the volume's root directory record (MFT record 5) has
    // lost its signature.
    void StartNtfs(uint64_t from, uint64_t size, bool damaged, bool filled = true) {
        const std::string tree = filled ? tree_ : std::string();
        const std::string work = box_.File("work");
        Start("label: dos\nstart=" + std::to_string(from) + ", size=" + std::to_string(size) +
                  ", type=7\n",
              [&](const TestSupport::Sandbox&, const std::string& image) {
                  MakeNtfs(image, from, size, tree, work);
                  if (!damaged)
                      return;
                  // 1 KiB records, 4 KiB clusters; the MFT's cluster at 0x30 of the boot sector.
                  const std::string boot = BytesAt(image, from * 512, 512);
                  uint64_t mft = 0;
                  for (int i = 7; i >= 0; --i)
                      mft = mft << 8 | static_cast<uint8_t>(boot[0x30 + i]);
                  const uint64_t record = from * 512 + mft * 4096 + 5 * 1024;
                  Sh("printf 'XXXX' | dd of='" + image + "' bs=1 seek=" + std::to_string(record) +
                     " conv=notrunc status=none");
              });
    }

    // The same for each kind of file system of the split and merge cases.
    void MakeVolume(Kind kind, const std::string& image, uint64_t start, uint64_t sectors,
                    const std::string& tree) {
        if (kind == Kind::kNtfs)
            MakeNtfs(image, start, sectors, tree, box_.File("work"));
        else
            MakeFs(kind == Kind::kExt2 ? Fs::kExt2 : Fs::kFat, image, start, sectors, tree);
    }
    // The checker of the kind finds nothing to mend; an NTFS boot sector names `start`.
    static void ExpectClean(Kind kind, const std::string& image, uint64_t start) {
        if (kind != Kind::kNtfs) {
            ExpectFsck(kind == Kind::kExt2 ? Fs::kExt2 : Fs::kFat, image);
            return;
        }
        ExpectNtfsClean(image);
        EXPECT_EQ(Le32At(image, 0x1C), start);
    }
    std::string DumpVolume(Kind kind, const std::string& image, const std::string& name) {
        if (kind == Kind::kNtfs)
            return DumpNtfs(image, box_.File(name), box_.File("mnt"));
        return Dump(kind == Kind::kExt2 ? Fs::kExt2 : Fs::kFat, image, name);
    }

    static std::string Diff(const std::string& a, const std::string& b) {
        return RelocTesting::DiffTrees(a, b);
    }

    // A host folder with the tree's entries that are named.
    std::string Expected(const std::string& name, const std::vector<std::string>& entries) {
        return RelocTesting::CopyEntries(tree_, box_.File(name), entries);
    }

    // The disk's first partition moved to start with size sectors by the layer's change
    // commands, executed; the layer is shut down afterwards.
    // A cluster of sectors other than 0 asks the copy for that cluster size.
    void MoveFirstPartition(uint64_t start, uint64_t size, uint32_t cluster = 0) {
        RequestMove(start, size, cluster);
        EXPECT_EQ(da_manager().error_code, 0u);
        EXPECT_TRUE(Reports().empty()) << Reports().front();
        da_manager().reset(false, 0, false);
        da_shutdown();
    }

    // The change commands of that move, committed, with nothing expected of them: the layer's
    // error code and reports tell how it went. The layer stays up.
    void RequestMove(uint64_t start, uint64_t size, uint32_t cluster) {
        da_manager().reset(true, 0, false);
        (void)da_set_value(da::DAC_SELECT_PARTITION, images_->PartitionId(1, 1));
        (void)da_set_value(da::DAC_BEGIN_FS_EDIT, 0);
        (void)da_set_value(da::DAC_OPT_PRIMARY, 1);
        if (cluster != 0)
            (void)da_set_value(da::DAC_OPT_CLUSTER_SIZE, cluster);
        (void)da_set_value(da::DAC_OPT_START, static_cast<uint32_t>(start));
        (void)da_set_value(da::DAC_OPT_SIZE, static_cast<uint32_t>(size));
        (void)da_set_value(da::DAC_END_EDIT, 0);
    }

    // Moves the first partition from `from` to `to` (size sectors) and answers the disk's one
    // entry afterwards, which must start on the source's grid of `block` sectors, less than a
    // block after `to`, and end where it was asked to; none when the disk lists another number.
    std::optional<Entry> MovedOnItsGrid(uint64_t from, uint64_t to, uint64_t size, uint64_t block) {
        MoveFirstPartition(to, size);
        const std::vector<Entry> entries = Entries(images_->Image(1));
        EXPECT_EQ(entries.size(), 1u);
        if (entries.size() != 1)
            return std::nullopt;
        EXPECT_GE(entries[0].start, to);
        EXPECT_LT(entries[0].start, to + block);
        EXPECT_EQ((entries[0].start - from) % block, 0u);
        EXPECT_EQ(entries[0].start + entries[0].size, to + size);
        return entries[0];
    }

    // Both checks passed, and the run moved everything without a report.
    static void ExpectMovedAll(uint32_t layout, uint32_t content, OperationFrame* op) {
        EXPECT_EQ(layout, 0u);
        EXPECT_EQ(content, 0u);
        ASSERT_NE(op, nullptr);
        EXPECT_EQ(op->state(), kStateAllMoved);
        EXPECT_TRUE(Reports().empty()) << Reports().front();
    }

    static void ExpectFsck(Fs fs, const std::string& image) {
        std::string report;
        EXPECT_TRUE(RelocTesting::FsckClean(fs, image, &report)) << report;
    }

    // Checks an operation that `make` makes in the layer's live mode, then executes a second
    // one fed with the first's layout and parameter blobs for real, as the operation manager
    // does. The executed operation is left in *executed.
    template <typename Operation, typename Make>
    uint32_t CheckAndExecute(Make make, uint32_t* layout, uint32_t* content,
                             std::unique_ptr<Operation>* executed) {
        std::unique_ptr<Operation> checked = make();
        *layout = checked->Check(1);
        *content = checked->Check(0);
        if (*layout != 0 || *content != 0)
            return 0;
        void* ui = checked->UiObject();
        RelocationOptions* options = checked->OptionsCopy();
        checked.reset();
        *executed = make();
        if (ui != nullptr)
            (*executed)->SetUiObject(ui, 0);
        if (options != nullptr)
            (*executed)->SetOptions(*options);
        da_block_free(ui);
        da_block_free(options);
        da_journal_clear();
        da_manager().execute = 1;
        const uint32_t result = (*executed)->Execute();
        da_manager().execute = 0;
        return result;
    }

    resizer::Testing::ServiceScope services_;
    TestSupport::Sandbox box_;
    std::unique_ptr<DaProcessorTesting::ImageComputer> images_;
    da_error_callback previous_error_ = nullptr;
    std::string tree_;
};

struct MoveCase {
    const char* name;
    uint32_t block_bytes;
    uint64_t from;
    uint64_t to;
};

// An ext2 partition moved over its own sectors by a cylinder, which is no whole number of its
// blocks: the new entry starts where the copy put the file system (at most a block after the
// cylinder), ends where it was asked to, and the partition is clean with the whole tree.
TEST_F(RelocationThroughTheLayer, MovedExt2StartsWhereItsEntryStarts) {
    const MoveCase cases[] = {
        {"1 KiB blocks, right", 1024, kCylinder, 2 * kCylinder},
        {"1 KiB blocks, left", 1024, 3 * kCylinder, 2 * kCylinder},
        {"4 KiB blocks, right", 4096, kCylinder, 2 * kCylinder},
        {"4 KiB blocks, left", 4096, 4 * kCylinder, kCylinder},
    };
    const uint64_t size = 6 * kCylinder;
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tree = tree_;
        Start("label: dos\nstart=" + std::to_string(c.from) + ", size=" + std::to_string(size) +
                  ", type=83\n",
              [&](const TestSupport::Sandbox&, const std::string& image) {
                  MakeFs(Fs::kExt2, image, c.from, size, tree, c.block_bytes);
              });
        const std::optional<Entry> entry = MovedOnItsGrid(c.from, c.to, size, c.block_bytes / 512);
        ASSERT_TRUE(entry.has_value());
        const std::string moved = Extract(*entry, "moved.img");
        ExpectFsck(Fs::kExt2, moved);
        EXPECT_EQ(Diff(tree_, Dump(Fs::kExt2, moved, "got")), "");
        images_.reset();
    }
}

// The same for JFS, whose copy keeps its blocks' grid too: moved a cylinder right and left, the
// aggregate is found at the entry's start and jfs_fsck -n passes.
TEST_F(RelocationThroughTheLayer, MovedJfsStartsWhereItsEntryStarts) {
    for (const char* tool : {"mkfs.jfs", "fsck.jfs"})
        CORVALEN_REQUIRE_TOOL(tool);
    const std::pair<uint64_t, uint64_t> moves[] = {{kCylinder, 2 * kCylinder},
                                                   {4 * kCylinder, kCylinder}};
    const uint64_t size = 6 * kCylinder;
    for (const auto& [from, to] : moves) {
        SCOPED_TRACE(std::to_string(from) + " to " + std::to_string(to));
        const std::string made = box_.File("jfs.img");
        Sh("rm -f '" + made + "' && truncate -s " + std::to_string(size * 512) + " '" + made +
           "' && mkfs.jfs -q '" + made + "' >/dev/null");
        Start("label: dos\nstart=" + std::to_string(from) + ", size=" + std::to_string(size) +
                  ", type=83\n",
              [&](const TestSupport::Sandbox&, const std::string& image) {
                  Sh("dd if='" + made + "' of='" + image + "' bs=512 seek=" + std::to_string(from) +
                     " conv=notrunc status=none");
              });
        MoveFirstPartition(to, size);

        const std::vector<Entry> entries = Entries(images_->Image(1));
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_GE(entries[0].start, to);
        EXPECT_EQ((entries[0].start - from) % 8, 0u);
        const std::string moved = Extract(entries[0], "moved.img");
        int status = 0;
        const std::string report = Sh("fsck.jfs -n '" + moved + "' 2>&1", &status);
        EXPECT_EQ(status, 0) << report;
        images_.reset();
    }
}

// The files and bytes the resizer's check counts on a ReiserFS partition image.
std::pair<uint64_t, uint64_t> CountedFiles(const std::string& image) {
    resizer::Testing::SectorImage disk(image);
    PartitionParameters record = resizer::Testing::RecordOn(
        disk.get(), 0, disk.get()->GetLastSector() + 1, 1 << resizer::kFsReiserFS);
    const Common::Error error = resizer::CheckFileSystem(record);
    EXPECT_TRUE(error.IsEmpty()) << resizer::Testing::TextOf(error);
    return {record.fileCount, record.fileBytes};
}

// A ReiserFS partition moved over its own sectors by a cylinder, which is no whole number of
// its blocks: the copy keeps the blocks that can stay on the old grid, so the entry starts where
// the copy put the superblock; reiserfsck passes and the files are all there.
TEST_F(RelocationThroughTheLayer, MovedReiserfsStartsWhereItsEntryStarts) {
    for (const char* tool : {"mkfs.reiserfs", "reiserfsck"})
        CORVALEN_REQUIRE_TOOL(tool);
    // 1 KiB blocks: the filled fixture; 4 KiB blocks: an empty mkfs.reiserfs.
    const MoveCase cases[] = {
        {"filled, 1 KiB blocks, right", 1024, kCylinder, 2 * kCylinder},
        {"filled, 1 KiB blocks, left", 1024, 3 * kCylinder, 2 * kCylinder},
        {"empty, 4 KiB blocks, right", 4096, kCylinder, 2 * kCylinder},
        {"empty, 4 KiB blocks, left", 4096, 4 * kCylinder, kCylinder},
    };
    const uint64_t size = 8 * kCylinder;
    const std::string source = std::string(std::getenv("CORVALEN_SOURCE_DIR") != nullptr
                                               ? std::getenv("CORVALEN_SOURCE_DIR")
                                               : "../..") +
                               "/tests/fixtures/reiserfs/full-36.img.gz";
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string made = box_.File("reiserfs.img");
        if (c.block_bytes == 1024)
            Sh("gunzip -c '" + source + "' > '" + made + "'");
        else
            Sh("rm -f '" + made + "' && truncate -s " + std::to_string(6 * kCylinder * 512) + " '" +
               made + "' && mkfs.reiserfs -q -f -b 4096 '" + made + "' >/dev/null 2>&1");
        const std::pair<uint64_t, uint64_t> files = CountedFiles(made);
        Start("label: dos\nstart=" + std::to_string(c.from) + ", size=" + std::to_string(size) +
                  ", type=83\n",
              [&](const TestSupport::Sandbox&, const std::string& image) {
                  Sh("dd if='" + made + "' of='" + image +
                     "' bs=512 seek=" + std::to_string(c.from) + " conv=notrunc status=none");
              });
        const std::optional<Entry> entry = MovedOnItsGrid(c.from, c.to, size, c.block_bytes / 512);
        ASSERT_TRUE(entry.has_value());
        EXPECT_EQ(BytesAt(images_->Image(1), entry->start * 512 + 65536 + 52, 8), "ReIsEr2F");
        const std::string moved = Extract(*entry, "moved.img");
        int status = 0;
        const std::string report = Sh("reiserfsck --check --yes '" + moved + "' 2>&1", &status);
        EXPECT_EQ(status, 0) << report;
        EXPECT_EQ(CountedFiles(moved), files);
        images_.reset();
    }
}

// What a read-only ntfs-3g mount shows of an NTFS image: every path with its type, size and
// links, and the data's sha256 (the compressed folder, which ntfs-3g reads at 4 KiB clusters
// only, by its sizes).
std::string NtfsContents(const std::string& image, const std::string& mount) {
    int status = 0;
    const std::string out =
        Sh("mkdir -p '" + mount + "' && ntfs-3g -o ro '" + image + "' '" + mount + "' && { cd '" +
               mount +
               "' && find . -printf '%p %y %s %n\\n' | sort && find . -path ./packed -prune -o "
               "-type f -print0 | sort -z | xargs -0 -r sha256sum; status=$?; cd /; umount '" +
               mount + "'; exit $status; }",
           &status);
    EXPECT_EQ(status, 0) << out;
    return out;
}

// The real content service with one change: a copy writes its file system `lag` sectors after
// the start it is given, its end where it was, and reports that start, as a copy does that
// shifts its start to keep clusters where they lie.
class LaterCopyStart {
public:
    explicit LaterCopyStart(uint64_t lag)
        : real_(Platform::SlotOf<Fdisk::ContentService>().Get()),
          hook_(Platform::SlotOf<Fdisk::ContentService>(), Shifting(real_, lag)) {}

private:
    static Fdisk::ContentService Shifting(const Fdisk::ContentService& real, uint64_t lag) {
        Fdisk::ContentService service = real;
        service.job = [real, lag](uint32_t flags, PartitionParameters* target,
                                  PartitionParameters* source, PartitionParameters* second,
                                  const FsOptions& options, uint8_t* changed) {
            if (flags == Fdisk::ContentJob::kCopy && target != nullptr && source != nullptr &&
                target->sectorCount > lag) {
                target->start += lag;
                target->sectorCount -= lag;
            }
            return real.job(flags, target, source, second, options, changed);
        };
        return service;
    }
    Fdisk::ContentService real_;
    Platform::ScopedHook<Fdisk::ContentService> hook_;
};

// An NTFS partition (the resizer fixture script's volume: fragmented files, holes, a sparse
// file, a compressed folder) moved by the layer while its copy starts the file system a few
// sectors later than asked, as the copy to larger clusters does to keep clusters where they lie.
// The entry follows the start the copy reports: the boot sector at the entry's start, its
// hidden sectors naming that start, ntfsfix -n clean, and the mount showing the same files.
TEST_F(RelocationThroughTheLayer, NtfsEntryFollowsTheStartItsCopyReports) {
    for (const char* tool : {"mkntfs", "ntfsfix", "ntfs-3g"})
        CORVALEN_REQUIRE_TOOL(tool);
    struct Case {
        const char* name;
        uint64_t from;
        uint64_t to;
        uint64_t lag;
    } cases[] = {
        {"right, 7 sectors later", kCylinder, 10 * kCylinder, 7},
        {"left, 3 sectors later", 11 * kCylinder, kCylinder, 3},
        {"right, as asked", kCylinder, 10 * kCylinder, 0},
    };
    const uint64_t size = 9 * kCylinder;
    const std::string script = std::string(std::getenv("CORVALEN_SOURCE_DIR")) +
                               "/tests/fixtures/ntfs/make-ntfs-source.sh";
    const std::string mount = box_.File("mnt");
    const std::string made = box_.File("ntfs.img");
    Sh("sh '" + script + "' '" + made + "' " + std::to_string(40ull << 20) + " 4096 '" +
       box_.File("counts") + "' 50 >/dev/null 2>&1");
    const std::string before = NtfsContents(made, mount);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start("label: dos\nstart=" + std::to_string(c.from) + ", size=" + std::to_string(size) +
                  ", type=7\n",
              [&](const TestSupport::Sandbox&, const std::string& image) {
                  Sh("dd if='" + made + "' of='" + image +
                     "' bs=512 seek=" + std::to_string(c.from) + " conv=notrunc status=none");
              });
        {
            LaterCopyStart later(c.lag);
            MoveFirstPartition(c.to, size);
        }

        const std::vector<Entry> entries = Entries(images_->Image(1));
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].start, c.to + c.lag);
        EXPECT_EQ(entries[0].start + entries[0].size, c.to + size);
        const std::string moved = Extract(entries[0], "moved.img");
        EXPECT_EQ(BytesAt(moved, 3, 8), "NTFS    ");
        EXPECT_EQ(Le32At(moved, 0x1C), entries[0].start);
        int status = 0;
        const std::string report = Sh("ntfsfix -n '" + moved + "' 2>&1", &status);
        EXPECT_EQ(status, 0) << report;
        EXPECT_EQ(NtfsContents(moved, mount), before);
        images_.reset();
    }
}

struct SplitCase {
    const char* name;
    Kind kind;
    float ratio;
};

// A partition of eight cylinders on a disk with free space behind it is split: the chosen folder
// goes to a new partition of the same file system, the rest stays. Both partitions are clean
// afterwards and hold exactly their share of the tree. On NTFS the run grows the new partition
// and shrinks the first through the resizer, moving volumes over their own sectors.
TEST_F(RelocationThroughTheLayer, SplitMovesTheChosenFolderToANewPartition) {
    for (const char* tool : {"mkntfs", "ntfsfix", "ntfs-3g", "fusermount3"})
        CORVALEN_REQUIRE_TOOL(tool);
    const SplitCase cases[] = {
        {"FAT16, ratio 0.5", Kind::kFat16, 0.5f}, {"FAT16, ratio 0", Kind::kFat16, 0.0f},
        {"FAT16, ratio 1", Kind::kFat16, 1.0f},   {"ext2, ratio 0.5", Kind::kExt2, 0.5f},
        {"ext2, ratio 0", Kind::kExt2, 0.0f},     {"ext2, ratio 1", Kind::kExt2, 1.0f},
        {"NTFS, ratio 0.5", Kind::kNtfs, 0.5f},   {"NTFS, ratio 0", Kind::kNtfs, 0.0f},
        {"NTFS, ratio 1", Kind::kNtfs, 1.0f},
    };
    const uint64_t start = kCylinder;
    const uint64_t size = 8 * kCylinder;
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tree = tree_;
        Start("label: dos\nstart=" + std::to_string(start) + ", size=" + std::to_string(size) +
                  ", type=" + TypeOf(c.kind) + "\n",
              [&](const TestSupport::Sandbox&, const std::string& image) {
                  MakeVolume(c.kind, image, start, size, tree);
              });
        const uint32_t first = images_->PartitionId(1, 1);
        auto make = [&] {
            (void)da_set_value(da::DAC_SELECT_PARTITION, first);
            auto split = std::make_unique<Split>(&NoProgress);
            split->AddPath(u"docs", false);
            split->SetRatio(c.ratio);
            return split;
        };
        uint32_t layout = 0, content = 0;
        std::unique_ptr<Split> split;
        const uint32_t second = CheckAndExecute<Split>(make, &layout, &content, &split);
        EXPECT_NE(second, 0u);
        ExpectMovedAll(layout, content, split.get());
        split.reset();
        da_shutdown();

        const std::vector<Entry> entries = Entries(images_->Image(1));
        ASSERT_EQ(entries.size(), 2u);
        // The first keeps its start; the two together stay inside the first's old sectors
        // rounded to cylinders, one after the other. A file system moved over its own sectors
        // keeps its blocks' grid, so its entry may start up to a block after the cylinder.
        EXPECT_EQ(entries[0].start, start);
        EXPECT_LT(entries[1].start % kCylinder, GridOf(c.kind));
        EXPECT_GE(entries[1].start, entries[0].start + entries[0].size);
        EXPECT_LE(entries[1].start + entries[1].size, start + size);
        const std::string a = Extract(entries[0], "p1.img");
        const std::string b = Extract(entries[1], "p2.img");
        ExpectClean(c.kind, a, entries[0].start);
        ExpectClean(c.kind, b, entries[1].start);
        EXPECT_EQ(Diff(Expected("want1", {"keep", "top.bin"}), DumpVolume(c.kind, a, "got1")), "");
        EXPECT_EQ(Diff(Expected("want2", {"docs"}), DumpVolume(c.kind, b, "got2")), "");
        images_.reset();
    }
}

// An NTFS volume made by mkntfs -Q and filled with the tree, moved by the layer over its own
// sectors, forwards and backwards, at its own and at larger clusters, also while it grows or
// shrinks: the entry starts where the copy put the boot sector, which has the cluster size asked
// for, ntfsfix -n is clean and the mount shows the whole tree.
TEST_F(RelocationThroughTheLayer, NtfsMovesOverItsOwnSectors) {
    for (const char* tool : {"mkntfs", "ntfsfix", "ntfs-3g", "fusermount3"})
        CORVALEN_REQUIRE_TOOL(tool);
    struct Case {
        const char* name;
        uint64_t from;
        uint64_t to;
        uint64_t new_size;
        uint32_t cluster;    // sectors per cluster asked of the copy; 0: the volume's own
        bool filled = true;  // false: a fresh volume, whose 27 MFT records fill no 32 KiB cluster
    } cases[] = {
        {"right, same clusters", kCylinder, 3 * kCylinder, 8 * kCylinder, 0},
        {"left, same clusters", 4 * kCylinder, kCylinder, 8 * kCylinder, 0},
        {"right, larger clusters", kCylinder, 3 * kCylinder, 8 * kCylinder, 16},
        {"left, larger clusters", 4 * kCylinder, kCylinder, 8 * kCylinder, 16},
        {"left and grown", 9 * kCylinder, kCylinder, 16 * kCylinder, 0},
        {"left and grown, larger clusters", 9 * kCylinder, kCylinder, 16 * kCylinder, 16},
        {"right and shrunk", kCylinder, 4 * kCylinder, 2 * kCylinder, 0},
        {"left and shrunk", 4 * kCylinder, 2 * kCylinder, 2 * kCylinder, 0},
        {"right and shrunk, larger clusters", kCylinder, 4 * kCylinder, 2 * kCylinder, 16},
        {"right, fresh, clusters past the MFT", 2 * kCylinder, 3 * kCylinder, 8 * kCylinder, 64,
         false},
        {"left, fresh, clusters past the MFT", 2 * kCylinder, kCylinder, 8 * kCylinder, 64, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartNtfs(c.from, 8 * kCylinder, false, c.filled);
        MoveFirstPartition(c.to, c.new_size, c.cluster);
        const std::vector<Entry> entries = Entries(images_->Image(1));
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_GE(entries[0].start, c.to);
        EXPECT_EQ(entries[0].start + entries[0].size, c.to + c.new_size);
        const std::string moved = Extract(entries[0], "moved.img");
        EXPECT_EQ(static_cast<uint8_t>(BytesAt(moved, 0x0D, 1)[0]),
                  c.cluster != 0 ? c.cluster : 8u);
        ExpectClean(Kind::kNtfs, moved, entries[0].start);
        EXPECT_EQ(
            Diff(c.filled ? tree_ : Expected("empty", {}), DumpVolume(Kind::kNtfs, moved, "got")),
            "");
        images_.reset();
    }
}

// A move of an NTFS volume over its own sectors that the resizer refuses, forwards and
// backwards, here for a damaged root directory record: the reason reaches the caller and the
// disk image is byte for byte as it was.
TEST_F(RelocationThroughTheLayer, RefusedNtfsMoveLeavesTheDiskAsItWas) {
    for (const char* tool : {"mkntfs", "ntfs-3g", "fusermount3", "cmp"})
        CORVALEN_REQUIRE_TOOL(tool);
    struct Case {
        const char* name;
        uint64_t to;
        bool damaged;
        uint32_t cluster;
    } cases[] = {
        {"damaged, right", 3 * kCylinder, true, 0},
        {"damaged, left", kCylinder, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reports().clear();
        StartNtfs(2 * kCylinder, 8 * kCylinder, c.damaged, c.damaged);
        const std::string before = box_.File("before.img");
        Sh("cp '" + images_->Image(1) + "' '" + before + "'");
        RequestMove(c.to, 8 * kCylinder, c.cluster);
        // The reason reaches the caller: a refused copy as a report, a refused plan in the
        // layer's error record beside its last error.
        const std::string reason = !Reports().empty()
                                       ? Reports().front()
                                       : resizer::Testing::TextOf(da_manager().error_record);
        da_manager().reset(false, 0, false);
        da_shutdown();
        EXPECT_NE(reason.find(c.damaged ? "File record corrupted" : "Resize impossible"),
                  std::string::npos)
            << reason;
        int status = 0;
        const std::string report = Sh("cmp '" + before + "' '" + images_->Image(1) + "'", &status);
        EXPECT_EQ(status, 0) << report;
        images_.reset();
    }
}

struct MergeCase {
    const char* name;
    Kind kind;
    bool second_before;  // the receiving partition lies before the emptied one
};

// Two neighbouring partitions are merged: every entry of the emptied one goes into a folder of
// the other, the emptied one is deleted and the other grown over its sectors (backwards when it
// lies after it). The grown partition is clean and holds its own tree and the other's under the
// folder.
TEST_F(RelocationThroughTheLayer, MergeEmptiesOneNeighbourIntoTheOther) {
    for (const char* tool : {"mkntfs", "ntfsfix", "ntfs-3g", "fusermount3"})
        CORVALEN_REQUIRE_TOOL(tool);
    const MergeCase cases[] = {
        {"FAT16, receiving before", Kind::kFat16, true},
        {"FAT16, receiving after", Kind::kFat16, false},
        {"ext2, receiving before", Kind::kExt2, true},
        {"ext2, receiving after", Kind::kExt2, false},
        {"NTFS, receiving before", Kind::kNtfs, true},
        {"NTFS, receiving after", Kind::kNtfs, false},
    };
    const uint64_t size = 6 * kCylinder;
    const uint64_t startA = kCylinder;
    const uint64_t startB = startA + size;
    // The receiving partition holds keep/ only, the emptied one the whole tree.
    const std::string own = Expected("own", {"keep"});
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string type = TypeOf(c.kind);
        const std::string tree = tree_;
        const uint64_t receiving = c.second_before ? startA : startB;
        const uint64_t emptied = c.second_before ? startB : startA;
        Start("label: dos\nstart=" + std::to_string(startA) + ", size=" + std::to_string(size) +
                  ", type=" + type + "\nstart=" + std::to_string(startB) +
                  ", size=" + std::to_string(size) + ", type=" + type + "\n",
              [&](const TestSupport::Sandbox&, const std::string& image) {
                  MakeVolume(c.kind, image, receiving, size, own);
                  MakeVolume(c.kind, image, emptied, size, tree);
              });
        const uint32_t receiver = images_->PartitionId(1, c.second_before ? 1 : 2);
        const uint32_t partner = images_->PartitionId(1, c.second_before ? 2 : 1);
        auto make = [&] {
            (void)da_set_value(da::DAC_SELECT_PARTITION, receiver);
            auto merge = std::make_unique<Merge>(&NoProgress);
            merge->SetPartner(partner);
            merge->AddPath(u"merged", false);
            return merge;
        };
        uint32_t layout = 0, content = 0;
        std::unique_ptr<Merge> merge;
        const uint32_t result = CheckAndExecute<Merge>(make, &layout, &content, &merge);
        EXPECT_EQ(result, receiver);
        ExpectMovedAll(layout, content, merge.get());
        merge.reset();
        da_shutdown();

        const std::vector<Entry> entries = Entries(images_->Image(1));
        ASSERT_EQ(entries.size(), 1u);
        // Grown backwards over its neighbour, a copy that keeps its clusters' grid may start
        // the entry up to a cluster after the emptied one's start; it ends where that one ended.
        EXPECT_GE(entries[0].start, startA);
        EXPECT_LT(entries[0].start, startA + (c.second_before ? 1 : GridOf(c.kind)));
        EXPECT_EQ(entries[0].start + entries[0].size, startA + 2 * size);
        const std::string merged = Extract(entries[0], "merged.img");
        ExpectClean(c.kind, merged, entries[0].start);
        const std::string got = DumpVolume(c.kind, merged, "got");
        const std::string want = Expected("want", {"keep"});
        Sh("cp -a '" + tree_ + "' '" + want + "/merged'");
        // The emptied ext2 partition's lost+found is an ordinary folder to the move.
        if (c.kind == Kind::kExt2)
            Sh("rm -rf '" + got + "/merged/lost+found'");
        EXPECT_EQ(Diff(want, got), "");
        images_.reset();
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace dirizu_zudivezed
