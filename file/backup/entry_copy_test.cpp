// Entry and tree copies through the in-memory pipe: sandbox trees and FAT images filled by mcopy,
// checked with diff -r, stat, mtools and fsck.fat; the pipe's failure orders and cancellation;
// refusals that leave the target untouched; the names of drive folders.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/file/posix_dir.h"
#include "file/backup/entry_backup.h"
#include "file/backup/entry_copy.h"
#include "file/backup/testing/memory_streams.h"
#include "file/filesys/fat/testing/fat_volume.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/text.h"
#include "tests/support/tools.h"

namespace {
namespace CORVALEN_UNIT {

using BackupTesting::RecordingProgress;
using FatTesting::FatMount;
using FatTesting::MakeFatImage;
using TestSupport::ShellChecked;
using TestSupport::U16;
using TestSupport::U8;

// Differences between two trees that diff -r reports, two FIFOs (which it cannot compare) aside.
std::string TreeDiff(const std::string& a, const std::string& b) {
    // The pipeline's status is grep's, which is 1 when nothing is left to print, so the plain
    // Shell call ignores it and the text alone decides: an empty result means equal trees. Through
    // 2>&1, diff's own errors, such as a folder that is absent, also end up in the result and make
    // it non-empty.
    std::string out;
    TestSupport::Shell("diff -r --no-dereference '" + a + "' '" + b +
                           "' 2>&1 | grep -v -e 'is a fifo while file .* is a fifo' -e 'special "
                           "file while file .* special file'",
                       &out);
    return out;
}

// Type, permissions, owner, group and device numbers of every entry below the folder, and the
// modification time of regular files (the one kind whose times a restore sets), and link targets.
std::string StatTable(const std::string& root) {
    // The -f test follows links, so the ! -L beside it is needed to send a link to a regular file
    // into the link branch. Folder and device times stay out of the table. Sorting under LC_ALL=C
    // makes two tables comparable as plain strings, whatever order find walks in.
    return ShellChecked(
        "cd '" + root +
        "' && find . -mindepth 1 | LC_ALL=C sort | while read -r f; do "
        "if [ -f \"$f\" ] && [ ! -L \"$f\" ]; then stat -c '%n %F %a %u %g %Y' \"$f\"; "
        "elif [ -L \"$f\" ]; then echo \"$f -> $(readlink \"$f\")\"; "
        "else stat -c '%n %F %a %u %g %t %T' \"$f\"; fi; done");
}

void MakeTree(const std::string& at, bool special) {
    // The sizes are 5 bytes for small, 0 for empty, 3000000 for large, 5 MiB of hole plus 4 bytes
    // of text (5242884) for sparse, 6 for sub/inner and 70000 for sub/deeper/mid. The two files
    // with a fixed old time reveal a copy that keeps its own creation time. The seconds of that
    // time are even because FAT stores modification times in steps of two seconds.
    ShellChecked("mkdir -p '" + at + "/sub/deeper' '" + at + "/empty-dir' && cd '" + at +
                 "' && printf 'hello' > small && : > empty && head -c 3000000 /dev/urandom > "
                 "large && truncate -s 5M sparse && printf tail >> sparse && "
                 "printf 'in sub' > sub/inner && head -c 70000 /dev/urandom > sub/deeper/mid && "
                 "touch -d '2003-04-05 06:07:08' small sub/inner && chmod 0600 sub/inner");
    if (special) {
        // Creating device nodes and giving files to another owner need root's privileges, so a
        // test that passes true has to run with them. One link resolves and one dangles, which
        // shows whether the copy takes the link itself or follows it. FAT has no place for these
        // kinds, so the FAT tests pass false.
        ShellChecked("cd '" + at +
                     "' && ln -s sub/inner link && ln -s /nowhere dangling && mkfifo fifo && "
                     "mknod chr c 1 7 && mknod blk b 7 200 && chown 1234:4321 small chr && "
                     "chmod 0751 sub");
    }
}

std::unique_ptr<posix_dir> Dir(const std::string& path) {
    return std::make_unique<posix_dir>(path);
}

TEST(EntryCopy, PosixTreeToPosixKeepsContentsMetadataAndLinks) {
    TestSupport::Sandbox box;
    MakeTree(box.File("src"), true);
    box.MakeDir("dst");
    // Taken ahead of the copy, so that the same command afterwards shows whether the copy altered
    // its source.
    const std::string before =
        ShellChecked("cd '" + box.File("src") + "' && find . -type f | sort | xargs md5sum");
    RecordingProgress progress;
    bool pending = false;
    auto source = Dir(box.File("src"));
    auto target = Dir(box.File("dst"));
    ASSERT_EQ(copy_directory(source.get(), target.get(), pending, &progress).GetCode(), 0u);
    EXPECT_FALSE(pending);
    // The kept entry carries no access time: a copied file's access time is its own (recent),
    // never 1970-01-01 (looked at before anything reads the copies).
    EXPECT_EQ(ShellChecked("cd '" + box.File("dst") +
                           "' && find . -type f -printf '%A@\\n' | awk '$1 < 946684800' | wc -l"),
              "0\n");
    EXPECT_EQ(TreeDiff(box.File("src"), box.File("dst")), "");
    EXPECT_EQ(StatTable(box.File("src")), StatTable(box.File("dst")));
    EXPECT_EQ(ShellChecked("cd '" + box.File("src") + "' && find . -type f | sort | xargs md5sum"),
              before)
        << "the source is unchanged";
    // Progress ends at the sum of the files' sizes; the current item names each entry.
    const uint64_t sum = std::stoull(ShellChecked(
        "find '" + box.File("src") + "' -type f -printf '%s\\n' | awk '{s+=$1} END {print s}'"));
    // This has to stop the test on an empty list, since back() below needs at least one figure.
    ASSERT_FALSE(progress.figures.empty());
    // The files of MakeTree add up to 5 + 0 + 3000000 + 5242884 + 6 + 70000 = 8312895. The hole in
    // sparse counts in full, because find's %s gives the length and not the blocks in use.
    EXPECT_EQ(progress.figures.back(), sum);
    EXPECT_FALSE(progress.items.empty());
}

TEST(EntryCopy, SingleModeCopiesTheSourceUnderTheTargetsName) {
    TestSupport::Sandbox box;
    MakeTree(box.File("src"), false);
    box.MakeDir("dst");
    // The name also occurs in the source with other contents, so the copy succeeds only if it
    // replaces existing entries and does not refuse them.
    box.WriteFile("dst/small", "to be replaced");
    bool pending = false;
    auto source = Dir(box.File("src"));
    auto target = Dir(box.File("dst"));
    ASSERT_EQ(copy_directory(source.get(), target.get(), pending, nullptr).GetCode(), 0u);
    EXPECT_EQ(TreeDiff(box.File("src"), box.File("dst")), "");
    // In this mode the entry is written into the folder that holds src and dst, so a leftover of
    // the replacement would show up here and not inside dst.
    EXPECT_EQ(ShellChecked("ls -A '" + box.path() + "'"), "dst\nsrc\n")
        << "nothing else appears beside the two";
}

TEST(EntryCopy, TreeIntoItsOwnSubtreeIsRefusedBeforeAnythingIsMade) {
    TestSupport::Sandbox box;
    MakeTree(box.File("src"), false);
    // A listing of names is enough here, because any file or folder made by a refused copy would
    // add a line.
    const std::string before = ShellChecked("cd '" + box.path() + "' && find . | sort");
    bool pending = false;
    // The source itself counts as inside, as do a direct child and a deeper one, so comparing the
    // two paths for equality or looking one level up would not pass.
    for (const char* inside : {"src", "src/sub", "src/sub/deeper"}) {
        auto source = Dir(box.File("src"));
        auto target = Dir(box.File(inside));
        EXPECT_EQ(copy_directory(source.get(), target.get(), pending, nullptr).GetCode(),
                  file_error::create)
            << inside;
    }
    EXPECT_EQ(ShellChecked("cd '" + box.path() + "' && find . | sort"), before);
}

// A restore that fails at once: the backup side's next hand-over finds the reader gone, and the
// copy reports the restore's error. A backup that fails before its first stream: the restore
// gets no input, and the copy reports the backup's error.
TEST(EntryCopy, FailureOrdersReportTheSideThatFailedFirst) {
    TestSupport::Sandbox box;
    box.MakeDir("src");
    box.MakeDir("dst");
    // The source file differs from the existing target in both length and contents, so the reads
    // of dst/f below tell a refused copy from a replaced one.
    box.WriteFile("src/f", std::string(300000, 'x'));
    box.WriteFile("dst/f", "existing");
    auto source = Dir(box.File("src"));
    auto target = Dir(box.File("dst"));
    // The iterator and the identifier it returns both belong to the caller, hence the two
    // unique_ptrs. The identifier is used again for the replacing copy at the end of the test.
    std::unique_ptr<i_dir::iterator> entry(source->find(u"f"));
    std::unique_ptr<file_identifier> id(entry->identifier());
    Common::Error error =
        copy_entry_keeping(source.get(), id.get(), target.get(), u"f", nullptr, 0);
    EXPECT_EQ(error.GetCode(), file_error::exists) << "the restore's refusal, not the pipe's";
    // A refusal must come before the old file is opened for writing, or its contents would be gone
    // by now.
    EXPECT_EQ(box.ReadFile("dst/f"), "existing");

    // No entry of src has this name, so the backup side has nothing to send. The target name g is
    // unused, which rules out an existing file as the cause of the error.
    the_identifier missing(u"missing");
    error = copy_entry_keeping(source.get(), &missing, target.get(), u"g", nullptr, 0);
    EXPECT_NE(error.GetCode(), 0u);
    EXPECT_NE(error.GetCode(), kPipeClosed);
    // Only the earlier f may be listed; a g, even an empty one, would mean that the restore side
    // created its file without having received a stream.
    EXPECT_EQ(ShellChecked("ls -A '" + box.File("dst") + "'"), "f\n");

    // Replacing copy over the existing file.
    bool pending = false;
    // The same source entry and target name as in the refused copy, so the replace flag is what
    // turns the exists error into success.
    ASSERT_EQ(
        copy_entry(source.get(), id.get(), target.get(), u"f", true, pending, nullptr, 0).GetCode(),
        0u);
    EXPECT_EQ(box.ReadFile("dst/f"), std::string(300000, 'x'));
    // One name in the listing also shows that the replacement left no second file behind.
    EXPECT_EQ(ShellChecked("ls -A '" + box.File("dst") + "'"), "f\n");
}

TEST(EntryCopy, CancellationStopsTheCopyAndLeavesNoPartialFile) {
    TestSupport::Sandbox box;
    MakeTree(box.File("src"), false);
    box.MakeDir("dst");
    RecordingProgress progress;
    // Set before any copy starts, so the first query already answers yes.
    progress.cancel = true;
    bool pending = false;
    auto source = Dir(box.File("src"));
    auto target = Dir(box.File("dst"));
    // The control run: without a callback there is nobody to ask, so the copy completes although
    // the recording object is set to cancel.
    EXPECT_EQ(copy_tree(source.get(), target.get(), pending, nullptr, false).GetCode(), 0u);
    auto again = Dir(box.File("dst2"));
    box.MakeDir("dst2");
    // The accumulator passes is_cancelled on to the recording object, so this also covers the way
    // a cancellation takes through the wrapper.
    BackupSizeAccumulator accumulator(progress);
    EXPECT_EQ(copy_tree(source.get(), again.get(), pending, &accumulator, false).GetCode(),
              file_error::cancelled);
    // The listing must be wholly empty: neither a file cut short nor a folder made ahead of its
    // contents may remain.
    EXPECT_EQ(ShellChecked("ls -A '" + box.File("dst2") + "'"), "");
}

// FAT volumes: filled by mcopy -s, copied to and from sandbox folders and to a second volume.
class FatCopyTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"mkfs.fat", "mcopy", "fsck.fat", "mattrib"}) {
            if (!TestSupport::HaveTool(tool)) {
                // A skip in SetUp keeps the test body from running, so the tests below can rely on
                // these tools.
                GTEST_SKIP() << tool << " is missing";
            }
        }
    }
    std::string Image(const std::string& name) {
        // 16 << 20 is 16777216 bytes, room enough for the roughly 8.3 million bytes of MakeTree in
        // one image.
        return MakeFatImage(box, name, 16 << 20, "-F 16 -n VOL");
    }
    TestSupport::Sandbox box;
};

TEST_F(FatCopyTest, FatToPosixToFatAndFatToFat) {
    MakeTree(box.File("tree"), false);
    // Blanks, lower case and more than eight characters before the dot do not fit a short FAT
    // name, so this file exercises long names.
    ShellChecked("cd '" + box.File("tree") + "' && printf x > 'Mixed Case Name.txt'");
    const std::string first = Image("first.img");
    ShellChecked("MTOOLS_SKIP_CHECK=1 mcopy -s -m -i '" + first + "' '" + box.File("tree") +
                 "'/* ::/ && MTOOLS_SKIP_CHECK=1 mattrib -i '" + first + "' +r +h ::/small");
    bool pending = false;
    // FAT to POSIX, against what mcopy gets out of the image.
    box.MakeDir("out");
    // The reference is mcopy's output and not the original tree, so whatever the FAT format itself
    // changes is the same on both sides.
    box.MakeDir("oracle");
    ShellChecked("MTOOLS_SKIP_CHECK=1 mcopy -s -m -i '" + first + "' '::/*' '" +
                 box.File("oracle") + "'");
    {
        // The block bounds the life of the mount and of the directories opened on it; these are
        // declared later and therefore go first.
        FatMount mount(box, "first.img");
        ASSERT_TRUE(mount.mounted());
        auto root = mount.Root();
        auto out = Dir(box.File("out"));
        ASSERT_EQ(copy_directory(root.get(), out.get(), pending, nullptr).GetCode(), 0u);
    }
    EXPECT_EQ(TreeDiff(box.File("oracle"), box.File("out")), "");
    EXPECT_EQ(ShellChecked("cd '" + box.File("out") + "' && stat -c '%n %Y' small sub/inner"),
              ShellChecked("cd '" + box.File("oracle") + "' && stat -c '%n %Y' small sub/inner"));

    // FAT to FAT: the same listing, attributes and a clean second volume.
    const std::string second = Image("second.img");
    {
        // Both mounts end with this block, before fsck.fat and the mtools commands open the image
        // files directly.
        FatMount from(box, "first.img");
        FatMount to(box, "second.img");
        ASSERT_TRUE(from.mounted() && to.mounted());
        auto a = from.Root();
        auto b = to.Root();
        ASSERT_EQ(copy_directory(a.get(), b.get(), pending, nullptr).GetCode(), 0u);
    }
    const FatTesting::FsckReport report = FatTesting::Fsck(second);
    EXPECT_TRUE(report.clean) << report.output;
    // Sorted, because the order of entries within a folder may differ between the volumes without
    // being an error.
    const auto attributes = [](const std::string& image) {
        return ShellChecked("MTOOLS_SKIP_CHECK=1 mattrib -/ -i '" + image + "' ::/ | sort");
    };
    EXPECT_EQ(attributes(second), attributes(first));
    const auto names = [](const std::string& image) {
        return ShellChecked("MTOOLS_SKIP_CHECK=1 mdir -/ -b -i '" + image + "' ::/ | sort");
    };
    EXPECT_EQ(names(second), names(first));
    box.MakeDir("first-out");
    box.MakeDir("second-out");
    // Both images are unpacked by the same tool, so a difference between the folders comes from
    // the volumes.
    for (const char* which : {"first", "second"}) {
        ShellChecked("MTOOLS_SKIP_CHECK=1 mcopy -s -m -i '" +
                     box.File(std::string(which) + ".img") + "' '::/*' '" +
                     box.File(std::string(which) + "-out") + "'");
    }
    EXPECT_EQ(TreeDiff(box.File("first-out"), box.File("second-out")), "");
    // diff -r compares contents but no times, so sizes and modification times get a check of their
    // own.
    const auto fileTimes = [&](const char* dir) {
        return ShellChecked("cd '" + box.File(dir) +
                            "' && find . -type f -exec stat -c '%n %s %Y' {} + | LC_ALL=C sort");
    };
    EXPECT_EQ(fileTimes("second-out"), fileTimes("first-out"));

    // POSIX to FAT: mcopy gets the same tree back out, fsck.fat finds the volume clean.
    const std::string third = Image("third.img");
    {
        FatMount to(box, "third.img");
        ASSERT_TRUE(to.mounted());
        auto root = to.Root();
        auto tree = Dir(box.File("tree"));
        ASSERT_EQ(copy_directory(tree.get(), root.get(), pending, nullptr).GetCode(), 0u);
    }
    const FatTesting::FsckReport third_report = FatTesting::Fsck(third);
    EXPECT_TRUE(third_report.clean) << third_report.output;
    box.MakeDir("back");
    ShellChecked("MTOOLS_SKIP_CHECK=1 mcopy -s -m -i '" + third + "' '::/*' '" + box.File("back") +
                 "'");
    EXPECT_EQ(TreeDiff(box.File("tree"), box.File("back")), "");
    // Here the original tree can serve as the reference: the 8 seconds set by MakeTree are even
    // and survive FAT's two-second steps unrounded.
    EXPECT_EQ(ShellChecked("cd '" + box.File("back") + "' && stat -c '%n %Y' small sub/inner"),
              ShellChecked("cd '" + box.File("tree") + "' && stat -c '%n %Y' small sub/inner"));
}

TEST(DriveFolderNames, LabelOrDriveWithTheLetter) {
    struct Case {
        const char* name;
        const char* display;
        const char* label;
        const char* folder;
    };
    // A display name that differs from the drive name wins, as "Local Disk" does over SYSTEM;
    // otherwise the label is used, and without one the word Drive. For "C:" with the label
    // "A/B:C", the slash and the colon are dropped, giving ABC, and the letter follows without its
    // colon: ABC(C). Names that are no drive letter, such as share or the empty one, get no
    // suffix.
    const Case cases[] = {
        {"C", "C", "SYSTEM", "SYSTEM(C)"},   {"C", nullptr, nullptr, "Drive(C)"},
        {"C", "C", nullptr, "Drive(C)"},     {"C", "Local Disk", "SYSTEM", "Local Disk(C)"},
        {"C:", "C:", "A/B:C", "ABC(C)"},     {"share", "share", nullptr, "share"},
        {"", "Network", nullptr, "Network"}, {"D", "D", "", "Drive(D)"},
    };
    for (const Case& c : cases) {
        // These strings are named locals because the call below receives bare pointers into them.
        const std::u16string name = U16(c.name);
        const std::u16string display = c.display != nullptr ? U16(c.display) : u"";
        const std::u16string label = c.label != nullptr ? U16(c.label) : u"";
        // An empty label is handed over as null, so the last row tests the same path as a drive
        // without a label. A null display name stays null and is not turned into an empty string.
        const UString folder = make_drive_folder_name(
            nullptr, name.c_str(), c.display != nullptr ? display.c_str() : nullptr,
            c.label != nullptr && c.label[0] != 0 ? label.c_str() : nullptr);
        EXPECT_EQ(U8(folder), c.folder) << c.name << " / " << (c.display ? c.display : "-");
    }
    // The \x01 escape takes in every hex digit after it, so it must be followed by a character
    // such as <; a b in that place would become part of the number. Taking out the control unit
    // and the nine forbidden characters leaves a, b, c and d.
    UString text = u"a\x01<b>:c\"*?|\\/d";
    strip_name_characters(text);
    EXPECT_EQ(U8(text), "abcd");
}

}  // namespace CORVALEN_UNIT
}  // namespace

namespace {
namespace CORVALEN_UNIT {

// A namespace root holding one drive entry ("C", a container) whose directory is a mounted FAT
// root, as the drive-letter namespace lists its drives.
class OneDriveRoot : public rio_dir {
public:
    // Only a reference is kept, so the drive's directory must outlive this object.
    explicit OneDriveRoot(rio_dir& drive) : drive_(drive) {}

    class Entry : public i_dir::iterator {
    public:
        explicit Entry(bool self) : self_(self) {}
        // The iterator stands on its single entry from the start, so the first step already
        // reports the end.
        void next() override { set_error(1, file_error::end_of_file); }
        file_identifier* identifier() override { return new the_identifier(name()); }
        const char16_t* name() override { return self_ ? u"" : u"C"; }
        int64_t size() override { return 0; }
        // Type and name are what tell the root's own entry from the drive in its list.
        uint32_t type() override { return self_ ? 0x88u : uint32_t{file_type_drive_root}; }

    private:
        bool self_;
    };

    iterator* list() override { return new Entry(false); }
    iterator* self_entry() override { return new Entry(true); }
    // The iterator is ignored because there is just one drive to open.
    rio_dir* open_dir_at(iterator*) override { return drive_.reopen(); }
    // Opening by name is refused, as are the other ways in below, so a copy can reach the drive
    // only through its listed entry.
    rio_dir* open_dir(const char16_t*) override { return Refuse<rio_dir>(); }
    const char16_t* path() override { return u"/"; }
    int relation(i_dir*) override { return 2; }
    int compare_ids(const file_identifier*, const file_identifier*) override { return 1; }
    ri_file* open_file(const char16_t*, bool) override { return Refuse<ri_file>(); }
    ri_file* open_file_at(iterator*, bool) override { return Refuse<ri_file>(); }
    ri_file* open_file_by_id(const file_identifier*, bool) override { return Refuse<ri_file>(); }
    rio_dir* open_dir_by_id(const file_identifier*) override { return Refuse<rio_dir>(); }
    rio_dir* open_path_dir(const char16_t**) override { return Refuse<rio_dir>(); }
    iterator* find(const char16_t*) override { return Refuse<iterator>(); }
    iterator* find_by_id(const file_identifier*) override { return Refuse<iterator>(); }
    ro_file* open_for_write(const char16_t*, bool) override { return Refuse<ro_file>(); }
    ro_file* open_for_write_at(iterator*, bool) override { return Refuse<ro_file>(); }
    ro_file* open_for_write_by_id(const file_identifier*, bool) override {
        return Refuse<ro_file>();
    }
    rio_file* open_read_write(const char16_t*, bool) override { return Refuse<rio_file>(); }
    rio_file* open_read_write_at(iterator*, bool) override { return Refuse<rio_file>(); }
    rio_file* open_read_write_by_id(const file_identifier*, bool) override {
        return Refuse<rio_file>();
    }
    rio_file* create_read_write(const char16_t*, uint32_t, const file_create_attributes*) override {
        return Refuse<rio_file>();
    }
    // With no result to return, the error set on the object is the only sign of the refusal.
    void remove_file(const char16_t*) override { set_error(1, file_error::not_supported); }
    void rename(const char16_t*, const char16_t*) override {
        set_error(1, file_error::not_supported);
    }
    void make_dir(const char16_t*, uint32_t) override { set_error(1, file_error::not_supported); }
    void remove_dir(const char16_t*) override { set_error(1, file_error::not_supported); }

private:
    // The type parameter lets one helper return a null pointer of whichever kind the refusing
    // method declares.
    template <class T>
    T* Refuse() {
        set_error(1, file_error::not_supported);
        return nullptr;
    }
    rio_dir& drive_;
};

TEST_F(FatCopyTest, DriveRootsIntoAPlainFolderAreNamedAfterTheCopiedDrive) {
    CORVALEN_REQUIRE_TOOL("fatlabel");
    struct Case {
        const char* label;  // null: no label
        const char* folder;
    };
    const Case cases[] = {{"SYSTEM", "SYSTEM(C)"}, {nullptr, "Drive(C)"}};
    int n = 0;
    for (const Case& c : cases) {
        // The counter moves on here, so the first round pairs drive0.img with the folder target1
        // and the second drive1.img with target2.
        const std::string name = "drive" + std::to_string(n++) + ".img";
        const std::string image = MakeFatImage(box, name, 16 << 20, "-F 16");
        if (c.label != nullptr) {
            ShellChecked("fatlabel '" + image + "' " + c.label);
        } else {
            // No label entry; fatlabel -r leaves "NO NAME" in the boot sector.
            ShellChecked("fatlabel -r '" + image + "'");
        }
        ShellChecked("printf data > '" + box.File("f.txt") + "' && MTOOLS_SKIP_CHECK=1 mcopy -i '" +
                     image + "' '" + box.File("f.txt") + "' ::/");
        const std::string target = box.File("target" + std::to_string(n));
        box.MakeDir("target" + std::to_string(n));
        FatMount mount(box, name);
        ASSERT_TRUE(mount.mounted());
        auto drive = mount.Root();
        // The drive and its mount are declared earlier and so are destroyed after the root that
        // refers to them.
        OneDriveRoot root(*drive);
        auto to = Dir(target);
        bool pending = false;
        ASSERT_EQ(copy_directory(&root, to.get(), pending, nullptr).GetCode(), 0u) << name;
        // The root offers only the name C, so the text SYSTEM can have come only from the volume
        // that was opened for the copy.
        EXPECT_EQ(ShellChecked("ls -A '" + target + "'"), std::string(c.folder) + "\n");
        EXPECT_EQ(TestSupport::ReadFile(target + "/" + c.folder + "/f.txt"), "data");
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
