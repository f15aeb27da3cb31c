// The disk lock dialog of a commit: a partition copy whose source volume has a file open through
// the program's own drive namespace (the layer's local computer over loop devices, the mount
// manager as its volume mounter). The layer cannot take the volume, asks the lock question, and
// the application shows the lock dialog, pressed here as the user presses it: Retry once the
// file was closed lets the copy run (fsck.fat passes on the copy, its label is the source's);
// Choose another disk fails the commit with its code and text, the image unchanged. With the
// task wizards' callback or the application's commit alone. A source volume that the system has
// mounted (in a mount namespace of the test's own) is offered Dismount, which unmounts it and
// lets the copy run. A disk that another process keeps open asks first who uses it (another
// program by name, another copy of this program, or a user without a name), and Retry once that
// user let go goes on to the lock question.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/commit/fxq_da_callback.h"
#include "app/dialogs/fxq_da_lock_dialog.h"
#include "app/fxq_da_app.h"
#include "app/testing/commit_screen.h"
#include "app/testing/gui_poller.h"
#include "app/testing/resizer_content.h"
#include "common/catalog/message_catalog.h"
#include "common/file/dir.h"
#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/testing/mbr_oracles.h"
#include "disk_admin/types/da_ids.h"
#include "file/mount/testing/fat_drives.h"
#include "file/mount/testing/local_drives.h"
#include "file/mount/testing/private_mounts.h"
#include "platform/power.h"
#include "processor/diskadm_batch/native_batch.h"
#include "processor/testing/trace_recorder.h"
#include "tests/support/tools.h"
#include "toolkit/layout/fx_button.h"
#include "widgetlib/app/fxq_format_arg.h"
#include "widgetlib/app/fxq_message_box.h"

namespace {
namespace CORVALEN_UNIT {

using WidgetlibTesting::Narrow;

// Watches for the lock dialog while the commit runs (its modal loop runs the poller) and
// presses one of its buttons as a click does: the button's command to its target. Every lock
// dialog that comes up is answered the same way.
class LockPresser {
public:
    // `before` runs once the dialog is up, before the press (the user closing a file).
    LockPresser(FXWindow* root, uint32_t press, std::function<void()> before)
        : root_(root),
          press_(press),
          before_(std::move(before)),
          poller_([this] { return Step(); }) {
        poller_.Arm();
    }

    int dialogs = 0;
    // The buttons' ids of the last dialog, top to bottom.
    std::vector<uint32_t> ids;

private:
    bool Step() {
        FXQDaLockDialog* dialog = Shown();
        if (dialog == nullptr) {
            return false;
        }
        ++dialogs;
        std::vector<FXButton*> buttons;
        Collect(dialog, buttons);
        ids.clear();
        FXButton* pressed = nullptr;
        for (FXButton* button : buttons) {
            ids.push_back(button->getSelector());
            if (button->getSelector() == press_) {
                pressed = button;
            }
        }
        if (pressed == nullptr || dialogs > kMostDialogs) {
            // Not offered (or asked again and again): the dialog's cancel, so that the commit
            // still ends.
            (void)dialog->handle(dialog, FXSEL(SEL_COMMAND, FXQDaLockDialog::ID_ANOTHER_DISK),
                                 nullptr);
        } else {
            if (before_) {
                before_();
            }
            (void)pressed->getTarget()->handle(pressed, FXSEL(SEL_COMMAND, pressed->getSelector()),
                                               nullptr);
        }
        return false;
    }
    static constexpr int kMostDialogs = 3;
    FXQDaLockDialog* Shown() const {
        for (FXWindow* w = root_->getFirst(); w != nullptr; w = w->getNext()) {
            if (auto* dialog = dynamic_cast<FXQDaLockDialog*>(w);
                dialog != nullptr && dialog->shown()) {
                return dialog;
            }
        }
        return nullptr;
    }
    static void Collect(FXWindow* window, std::vector<FXButton*>& out) {
        if (auto* button = dynamic_cast<FXButton*>(window)) {
            out.push_back(button);
        }
        for (FXWindow* c = window->getFirst(); c != nullptr; c = c->getNext()) {
            Collect(c, out);
        }
    }
    FXWindow* root_;
    uint32_t press_;
    std::function<void()> before_;
    AppTesting::GuiPoller poller_;
};

// Disk 1 large enough for a copy of its first (FAT16) volume behind its two partitions.
constexpr uint64_t kFirstDiskBytes = 96ull << 20;

struct LockFixture
    : AppTesting::CommitScreen<FXQDaApp, AppTesting::ResizerContent, MountTesting::LocalDrives> {
    LockFixture() : CommitScreen(std::in_place, kFirstDiskBytes) {}

    holder* Source() const { return images.Holder(0); }
    stddisk* Disk() const { return Source()->disk(); }
    // The copy of the first volume into disk 1's free space, journaled as the wizards plan it;
    // a raw copy is made without file-system processing.
    void Plan(bool raw = false) {
        (void)da_set_value(da::DA_NO_JOURNAL, 0);
        (void)da_set_value(da::DA_CURRENT_PARTITION_ID, Source()->id());
        (void)da_set_value(da::DA_OP_BEGIN_COPY, 0);
        (void)da_set_value(da::DA_OP_TARGET_DISK, da_disk_serial(Disk()));
        (void)da_set_value(da::DA_OP_PRIMARY, 1);
        (void)da_set_value(da::DA_OP_SIZE, static_cast<uint32_t>(Source()->size()));
        if (raw) {
            (void)da_set_value(da::DA_OP_FS_TYPE, 0);
        }
        ASSERT_EQ(da_get_value(da::DA_OP_VALID), 1u) << "copy edit not valid";
        (void)da_set_value(da::DA_OP_END, 0);
        ASSERT_EQ(da_get_value(da::DA_LAST_ERROR), 0u);
        const uint64_t second = images.Holder(1)->start();
        for (holder* h = Disk()->holders().first(); h != nullptr; h = h->next_holder) {
            if (h->is_volume() && !h->is_table() && h->start() > second) {
                copyStart = h->start();
            }
        }
        ASSERT_NE(copyStart, 0u) << "no copy planned";
    }
    // The copy where sfdisk finds it.
    MountTesting::FatPlace Copy() const {
        MountTesting::FatPlace place = images.Place(0);
        for (const DaTesting::OracleEntry& entry : DaTesting::SfdiskEntries(place.image)) {
            if (entry.start == copyStart) {
                place.firstSector = entry.start;
                place.sectors = entry.size;
                return place;
            }
        }
        place.sectors = 0;
        return place;
    }
    uint64_t copyStart = 0;
};

TEST(CommitLockDialog, AFileOpenOnTheSourceIsRetriedOnceClosedOrTheCommitFails) {
    for (const char* tool : {"cmp", "cp", "fsck.fat", "sfdisk"}) {
        CORVALEN_REQUIRE_TOOL(tool);
    }
    struct Case {
        const char* name;
        uint32_t press;
        bool callback;  // the wizard's callback registered
    };
    const Case cases[] = {
        {"retry", FXQDaLockDialog::ID_RETRY, false},
        {"retry, callback", FXQDaLockDialog::ID_RETRY, true},
        {"another disk", FXQDaLockDialog::ID_ANOTHER_DISK, false},
        {"another disk, callback", FXQDaLockDialog::ID_ANOTHER_DISK, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LockFixture f;
        ASSERT_TRUE(f.images.Ready());
        f.Plan();
        // A file held open through the drive namespace on the source volume.
        const MountTesting::FatPlace& place = f.images.Place(0);
        const std::u16string path =
            std::u16string{static_cast<char16_t>(place.letter)} + u":\\top.txt";
        std::unique_ptr<i_file> held(f.images.manager().root_directory()->open_file(path.c_str()));
        ASSERT_NE(held, nullptr);
        const std::string before = f.images.box().File("before.img");
        DaTesting::Run("cp " + place.image + " " + before);

        Processor::ObjectRef<FXQDravoCallback> callback;
        if (c.callback) {
            callback = Processor::MakeObject<FXQDravoCallback>(&f.app);
            callback->handleDeviceErrors = true;
            callback->sourceDisk = da_disk_serial(f.Disk());
            callback->destinationDisk = da_disk_serial(f.Disk());
            callback->Register();
        }
        // Retry once the user closed the file; Choose another disk with the file still open.
        LockPresser presser(f.root, c.press, [&] {
            if (c.press == FXQDaLockDialog::ID_RETRY) {
                held.reset();
            }
        });
        // A volume that could not be taken is no device error: nothing powers off.
        Platform::PowerRecorder recorder;
        Platform::ScopedPowerSeam powerSeam(recorder);
        int32_t code = 0;
        // The wizard's wait cursor is up while it commits; the question takes it down.
        (void)f.app.beginWaitCursor();
        try {
            code = f.app.commitOperations();
        } catch (const Platform::PowerRecorder::ProcessEnded& ended) {
            ADD_FAILURE() << "the program ended with " << ended.status;
        }
        (void)f.app.endWaitCursor();
        EXPECT_TRUE(recorder.Actions().empty());
        if (callback) {
            callback->Unregister();
        }
        const std::string text = Narrow(f.app.getErrorText(Common::Error()));
        held.reset();

        // The dialog came up for the source volume, with Retry first and Choose another disk
        // last; no Dismount, since the mount manager cannot close a file system that files
        // still hold.
        ASSERT_GE(presser.dialogs, 1)
            << code << " " << text << " " << testing::PrintToString(f.Questions());
        ASSERT_GE(presser.ids.size(), 2u);
        EXPECT_EQ(presser.ids.front(), FXQDaLockDialog::ID_RETRY);
        EXPECT_EQ(presser.ids.back(), FXQDaLockDialog::ID_ANOTHER_DISK);
        EXPECT_EQ(std::count(presser.ids.begin(), presser.ids.end(),
                             uint32_t{FXQDaLockDialog::ID_DISMOUNT}),
                  0);
        EXPECT_FALSE(f.app.getLockPartitionName().empty());
        EXPECT_EQ(f.app.core()->getModalWindow(), nullptr);
        if (c.press == FXQDaLockDialog::ID_RETRY) {
            EXPECT_EQ(code, 0) << text;
            EXPECT_EQ(presser.dialogs, 1);
            const MountTesting::FatPlace copy = f.Copy();
            ASSERT_GE(copy.sectors, place.sectors) << DaTesting::Run("sfdisk -d " + place.image);
            std::string said;
            EXPECT_TRUE(MountTesting::FsckClean(f.images.box(), copy, &said)) << said;
            EXPECT_EQ(MountTesting::FatLabel(f.images.box(), copy), "SIXTEEN");
        } else {
            EXPECT_NE(code, 0);
            EXPECT_NE(code, FXQDaApp::kCancelledCode);
            EXPECT_NE(text, "");
            EXPECT_EQ(presser.dialogs, 1);
            EXPECT_EQ(MountTesting::Status("cmp -s " + place.image + " " + before), 0)
                << "the image changed";
        }
    }
}

// The host mount points of the kernel mounts of a device node.
std::string MountsOf(const std::string& node) {
    return MountTesting::Run("findmnt -n -o TARGET --source '" + node + "' || true");
}

// The loop device of an image, with the system's view of the kernel and its mounts reached
// through the sandbox's root; empty when the image has none.
std::string SystemDisk(const TestSupport::Sandbox& box, const std::string& image) {
    box.MakeDir("proc/self");
    box.MakeDir("sys/dev");
    MountTesting::Run("ln -s /proc/self/mountinfo '" + box.File("proc/self/mountinfo") +
                      "' && ln -s /sys/dev/block '" + box.File("sys/dev/block") + "'");
    const std::string loop = MountTesting::Run("losetup -n -O NAME -j '" + image + "'");
    return loop.substr(0, loop.find('\n'));
}

// The kernel here mounts no FAT: both volumes of the disk become ext2 volumes, which the desktop
// mounted at media/first and media/second.
bool MountBothVolumes(const TestSupport::Sandbox& box, const std::string& disk) {
    MountTesting::Run("partx -a '" + disk + "' 2>/dev/null || true");
    box.MakeDir("media/first");
    box.MakeDir("media/second");
    for (const char* part : {"p1", "p2"}) {
        if (MountTesting::Status("mkfs.ext2 -q -F -L MOUNTED '" + disk + part + "'") != 0) {
            return false;
        }
    }
    return MountTesting::Status("mount -t ext2 '" + disk + "p1' '" + box.File("media/first") +
                                "'") == 0 &&
           MountTesting::Status("mount -t ext2 '" + disk + "p2' '" + box.File("media/second") +
                                "'") == 0;
}

TEST(CommitLockDialog, ASystemMountOfTheSourceIsDismountedAndTheCopyRuns) {
    MountTesting::RunWithPrivateMounts(
        "CommitLockDialogChild.DISABLED_ASystemMountOfTheSourceIsDismountedAndTheCopyRuns");
}

TEST(CommitLockDialogChild, DISABLED_ASystemMountOfTheSourceIsDismountedAndTheCopyRuns) {
    MountTesting::PrivateMounts guard;
    ASSERT_TRUE(guard.ok());
    for (const char* tool : {"debugfs", "e2fsck", "findmnt", "mkfs.ext2", "partx", "sfdisk"}) {
        CORVALEN_REQUIRE_TOOL(tool);
    }
    struct Case {
        const char* name;
        uint32_t press;
    };
    const Case cases[] = {
        {"dismount", FXQDaLockDialog::ID_DISMOUNT},
        {"another disk", FXQDaLockDialog::ID_ANOTHER_DISK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LockFixture f;
        ASSERT_TRUE(f.images.Ready());
        f.Plan(true);
        const TestSupport::Sandbox& box = f.images.box();
        const MountTesting::FatPlace& place = f.images.Place(0);
        const std::string disk = SystemDisk(box, place.image);
        ASSERT_FALSE(disk.empty());
        const std::string first = box.File("media/first");
        const std::string second = box.File("media/second");
        ASSERT_TRUE(MountBothVolumes(box, disk));
        box.WriteFile("media/first/note.txt", "written while mounted\n");
        const std::string table = DaTesting::Run("sfdisk -d " + place.image);

        LockPresser presser(f.root, c.press, nullptr);
        (void)f.app.beginWaitCursor();
        const int32_t code = f.app.commitOperations();
        (void)f.app.endWaitCursor();
        const std::string text = Narrow(f.app.getErrorText(Common::Error()));
        const std::string firstMounts = MountsOf(disk + "p1");
        const std::string secondMounts = MountsOf(disk + "p2");
        (void)MountTesting::Status("umount '" + first + "' 2>/dev/null; umount '" + second +
                                   "' 2>/dev/null; partx -d '" + disk + "' 2>/dev/null");

        // Dismount is offered after Retry; Choose another disk comes last.
        ASSERT_GE(presser.dialogs, 1) << code << " " << text;
        ASSERT_GE(presser.ids.size(), 3u);
        EXPECT_EQ(presser.ids[0], FXQDaLockDialog::ID_RETRY);
        EXPECT_EQ(presser.ids[1], FXQDaLockDialog::ID_DISMOUNT);
        EXPECT_EQ(presser.ids.back(), FXQDaLockDialog::ID_ANOTHER_DISK);
        EXPECT_EQ(presser.dialogs, 1);
        // The other volume's mount stays whatever the answer.
        EXPECT_EQ(secondMounts, second + "\n");
        if (c.press == FXQDaLockDialog::ID_DISMOUNT) {
            EXPECT_EQ(code, 0) << text;
            EXPECT_EQ(firstMounts, "");
            const MountTesting::FatPlace copy = f.Copy();
            ASSERT_GE(copy.sectors, place.sectors) << DaTesting::Run("sfdisk -d " + place.image);
            // The copy holds what the unmount wrote back.
            const std::string image = box.File("copy.img");
            DaTesting::Run("dd if=" + place.image + " of=" + image +
                           " bs=512 skip=" + std::to_string(copy.firstSector) +
                           " count=" + std::to_string(place.sectors) + " status=none");
            EXPECT_EQ(MountTesting::Status("e2fsck -fn '" + image + "' >/dev/null 2>&1"), 0);
            EXPECT_EQ(DaTesting::Run("debugfs -R 'cat /note.txt' '" + image + "' 2>/dev/null"),
                      "written while mounted\n");
        } else {
            EXPECT_NE(code, 0);
            EXPECT_EQ(firstMounts, first + "\n");
            EXPECT_EQ(DaTesting::Run("sfdisk -d " + place.image), table);
        }
    }
}

// A process that keeps a disk node open until it is ended: `program` run with the node as its
// standard input, or (null) a copy of this test process; `exclusive` opens the node as the
// kernel's exclusive user.
class DiskHolder {
public:
    DiskHolder(const std::string& node, const char* program, bool exclusive) {
        int ready[2];
        if (pipe2(ready, O_CLOEXEC) != 0) {
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            const int fd = open(node.c_str(), O_RDONLY | (exclusive ? O_EXCL : 0));
            if (fd < 0) {
                _exit(1);
            }
            if (program != nullptr) {
                // The exec closes the pipe: the parent's read ends then.
                (void)dup2(fd, 0);
                execlp(program, program, "600", static_cast<char*>(nullptr));
                _exit(1);
            }
            (void)write(ready[1], "x", 1);
            for (;;) {
                pause();
            }
        }
        close(ready[1]);
        char c = 0;
        (void)read(ready[0], &c, 1);
        close(ready[0]);
    }
    ~DiskHolder() { End(); }
    DiskHolder(const DiskHolder&) = delete;
    DiskHolder& operator=(const DiskHolder&) = delete;
    [[nodiscard]] pid_t pid() const { return pid_; }
    void End() {
        if (pid_ > 0) {
            (void)kill(pid_, SIGKILL);
            (void)waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

private:
    pid_t pid_ = -1;
};

TEST(CommitLockDialog, ADiskThatAnotherProcessHoldsAsksWhoUsesItBeforeTheLock) {
    MountTesting::RunWithPrivateMounts(
        "CommitLockDialogChild.DISABLED_ADiskThatAnotherProcessHoldsAsksWhoUsesItBeforeTheLock");
}

TEST(CommitLockDialogChild, DISABLED_ADiskThatAnotherProcessHoldsAsksWhoUsesItBeforeTheLock) {
    MountTesting::PrivateMounts guard;
    ASSERT_TRUE(guard.ok());
    for (const char* tool : {"e2fsck", "findmnt", "mkfs.ext2", "partx", "sfdisk", "sleep"}) {
        CORVALEN_REQUIRE_TOOL(tool);
    }
    struct Case {
        const char* name;
        const char* program;  // the holder's program; null: a copy of this process
        bool exclusive;
        bool seen;     // the holder's process is in the process table the program reads
                       // (through the path root, which shows only the processes linked there)
        bool mounted;  // both volumes mounted by the system
        uint32_t message;
        bool retry;  // Retry once the holder ended; else Cancel with the holder still there
    };
    const Case cases[] = {
        {"another program, retry", "sleep", false, true, true, 1285, true},
        {"this program, cancel", nullptr, false, true, true, 1286, false},
        {"an exclusive user without a name, retry", nullptr, true, false, false, 1287, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LockFixture f;
        ASSERT_TRUE(f.images.Ready());
        f.Plan(true);
        const TestSupport::Sandbox& box = f.images.box();
        const MountTesting::FatPlace& place = f.images.Place(0);
        const std::string disk = SystemDisk(box, place.image);
        ASSERT_FALSE(disk.empty());
        const std::string first = box.File("media/first");
        const std::string second = box.File("media/second");
        if (c.mounted) {
            ASSERT_TRUE(MountBothVolumes(box, disk));
        }
        const std::string table = DaTesting::Run("sfdisk -d " + place.image);

        // The number the questions give the disk (the commit reads the disks anew).
        const uint32_t diskNumber = f.Disk()->chain_length();
        DiskHolder holder(disk, c.program, c.exclusive);
        ASSERT_GT(holder.pid(), 0);
        if (c.seen) {
            // The process table through the root shows the holder.
            const std::string pid = std::to_string(holder.pid());
            MountTesting::Run("ln -s /proc/" + pid + " '" + box.File("proc/" + pid) + "'");
        }
        f.dialogs.boxAnswer = c.retry ? FXQMessageBox::BUTTON_RETRY : FXQMessageBox::BUTTON_CANCEL;
        f.dialogs.beforeAnswer = [&] {
            if (c.retry) {
                holder.End();
            }
        };
        LockPresser presser(f.root, FXQDaLockDialog::ID_DISMOUNT, nullptr);
        (void)f.app.beginWaitCursor();
        const int32_t code = f.app.commitOperations();
        (void)f.app.endWaitCursor();
        holder.End();
        const std::string text = Narrow(f.app.getErrorText(Common::Error()));
        const std::string firstMounts = MountsOf(disk + "p1");
        const std::string secondMounts = MountsOf(disk + "p2");
        if (c.mounted) {
            (void)MountTesting::Status("umount '" + first + "' 2>/dev/null; umount '" + second +
                                       "' 2>/dev/null; partx -d '" + disk + "' 2>/dev/null");
        }

        // The question that names the user, with Cancel and Retry, comes once: Retry finds the
        // disk free, and Cancel gives the disk up for the whole commit, so none of the volumes
        // the commit still takes on it asks again.
        const std::vector<std::string> questions = f.Questions();
        ASSERT_GE(questions.size(), 1u);
        EXPECT_EQ(questions.size(), 1u) << testing::PrintToString(questions);
        const FXQFormatArg number(diskNumber);
        FXString quoted;
        quoted.append(char16_t{0xF800});
        quoted.append(FXString(u"sleep"));
        quoted.append(char16_t{0xF800});
        FXString expected;
        (void)formatMessage(expected, FXString(catalog_message(c.message)), number,
                            c.message == 1285 ? FXQFormatArg(quoted) : FXQFormatArg(0u));
        for (const std::string& question : questions) {
            EXPECT_EQ(question, Narrow(expected) + " [66]");
        }
        if (c.retry) {
            EXPECT_EQ(code, 0) << text;
            const MountTesting::FatPlace copy = f.Copy();
            EXPECT_GE(copy.sectors, place.sectors) << DaTesting::Run("sfdisk -d " + place.image);
            if (c.mounted) {
                // Then the lock question, whose Dismount unmounts the source alone.
                EXPECT_EQ(presser.dialogs, 1);
                EXPECT_EQ(firstMounts, "");
                EXPECT_EQ(secondMounts, second + "\n");
                const std::string image = box.File("copy.img");
                DaTesting::Run("dd if=" + place.image + " of=" + image +
                               " bs=512 skip=" + std::to_string(copy.firstSector) +
                               " count=" + std::to_string(place.sectors) + " status=none");
                EXPECT_EQ(MountTesting::Status("e2fsck -fn '" + image + "' >/dev/null 2>&1"), 0);
            }
        } else {
            // Cancel: the commit ends as cancelled, with no lock question, nothing unmounted
            // and nothing written.
            EXPECT_EQ(code, FXQDaApp::kCancelledCode) << text;
            EXPECT_EQ(presser.dialogs, 0);
            EXPECT_EQ(firstMounts, first + "\n");
            EXPECT_EQ(secondMounts, second + "\n");
            EXPECT_EQ(DaTesting::Run("sfdisk -d " + place.image), table);
        }
    }
}

// A plan kept as the native batch's text and applied again over the loop devices while another
// process holds the disk as its exclusive user: the disk's table cannot be taken, so the text is
// refused with result 11 and its message, and the disk keeps what it held.
TEST(CommitLockDialog, AppliedTextIsRefusedWhenItsVolumeCannotBeTaken) {
    MountTesting::RunWithPrivateMounts(
        "CommitLockDialogChild.DISABLED_AppliedTextIsRefusedWhenItsVolumeCannotBeTaken");
}

TEST(CommitLockDialogChild, DISABLED_AppliedTextIsRefusedWhenItsVolumeCannotBeTaken) {
    MountTesting::PrivateMounts guard;
    ASSERT_TRUE(guard.ok());
    for (const char* tool : {"cmp", "cp", "sfdisk"}) {
        CORVALEN_REQUIRE_TOOL(tool);
    }
    LockFixture f;
    ASSERT_TRUE(f.images.Ready());
    f.Plan(true);
    const TestSupport::Sandbox& box = f.images.box();
    const MountTesting::FatPlace& place = f.images.Place(0);
    const std::string disk = SystemDisk(box, place.image);
    ASSERT_FALSE(disk.empty());
    DaProcessor::DaNativeBatchImpl batch;
    ASSERT_TRUE(batch.Save());
    std::string text;
    ASSERT_TRUE(batch.GetText(text));
    // The disk's table is among what the text takes.
    ASSERT_NE(text.find("\nlock_mbr\n"), std::string::npos) << text;
    const std::string before = box.File("before.img");
    DaTesting::Run("cp " + place.image + " " + before);

    DiskHolder holder(disk, nullptr, true);
    ASSERT_GT(holder.pid(), 0);
    Processor::Testing::TraceRecorder trace(1);
    EXPECT_FALSE(batch.Apply());
    holder.End();
    ASSERT_EQ(trace.messages().size(), 1u);
    const std::u16string said = trace.messages()[0].text;
    EXPECT_NE(said.find(u"Error code: 11 \""), std::u16string::npos)
        << Narrow(FXString(said.c_str()));
    EXPECT_NE(said.find(catalog_message(538)), std::u16string::npos)
        << Narrow(FXString(said.c_str()));
    EXPECT_EQ(MountTesting::Status("cmp -s " + place.image + " " + before), 0)
        << "the image changed";
    // With the disk free the same text applies.
    EXPECT_TRUE(batch.Apply());
}

}  // namespace CORVALEN_UNIT
}  // namespace
