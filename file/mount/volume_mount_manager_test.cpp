// The drive-letter namespace over FAT volumes of image files, compared with mtools and fsck.fat.
#include "file/mount/volume_mount_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "common/file/name_encoding.h"
#include "disk_admin/callbacks/da_callbacks.h"
#include "file/filesys/fat/testing/fat_volume.h"
#include "file/mount/testing/fat_drives.h"
#include "tests/support/sandbox.h"
#include "tests/support/text.h"
#include "tests/support/tools.h"

namespace {
namespace CORVALEN_UNIT {

using MountTesting::FatDisk;
using MountTesting::FatPlace;

using MountTesting::Narrow;

// Runs the command and hands back what it printed, so a test can compare the image as an outside
// program reads it with what the namespace wrote.
std::string Tool(const std::string& command) {
    return MountTesting::Run(command);
}

// The bare number of the object's last error, 0 when there was none, which lets a failed
// expectation print it.
uint32_t Code(const file_object& object) {
    return object.last_error().GetCode();
}

// Formats three FAT volumes on two image files and binds them as C:, D: and E:. The manager is a
// member, so it is already the current volume mounter when SetUp binds the disks, and those binds
// get their handlers from it. Members go in reverse order, so the sandbox with the images outlives
// everything that uses them.
class VolumeNamespaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The results are judged by outside programs, so a missing one skips the test on a
        // developer's machine but fails it in CI, where a silent skip would hide the lost
        // coverage.
        for (const char* tool : {"mkfs.fat", "fsck.fat", "mcopy", "mdir", "mtype", "fatlabel"}) {
            if (!TestSupport::HaveTool(tool)) {
                if (TestSupport::InCi())
                    FAIL() << tool;
                GTEST_SKIP() << tool << " missing";
            }
        }
        small = box.MakeImage("small.img", 64u << 20);
        big = box.MakeImage("big.img", 80u << 20);
        // The numbers are sector size, first sector and sector count. C: ends at 2048 + 32768 =
        // 34816, exactly where D: begins, so a transfer running past the end of C: would land in
        // D:. HandlerEdgeCases depends on the two being neighbours.
        c = {small, 512, 2048, 32768, 'C'};
        d = {small, 512, 34816, 81920, 'D'};
        // E: counts in 4096-byte sectors: it starts at byte 256 * 4096 = 1 MiB and takes 64 MiB of
        // the 80 MiB image.
        e = {big, 4096, 256, 16384, 'E'};
        MountTesting::MakeFatVolume(box, c, "-F 16", "SIXTEEN");
        // With one sector per cluster D: has well over the 65525 clusters that FAT32 needs; E:
        // below has at most 16384, which stays in the FAT16 range.
        MountTesting::MakeFatVolume(box, d, "-F 32 -s 1", "THIRTYTWO");
        MountTesting::MakeFatVolume(box, e, "-F 16 -s 1", "BIGSECTOR");
        // The disks are opened after formatting, since mkfs.fat writes the image file directly,
        // past any handler that is already bound.
        smallDisk = std::make_unique<FatDisk>(box, "small.img", 512);
        bigDisk = std::make_unique<FatDisk>(box, "big.img", 4096);
        hc = smallDisk->Bind(c);
        hd = smallDisk->Bind(d);
        he = bigDisk->Bind(e);
        ASSERT_NE(hc, nullptr);
        ASSERT_NE(hd, nullptr);
        ASSERT_NE(he, nullptr);
        // Borrowed from the manager: no test deletes it, unlike the directories that Open returns.
        root = manager.root_directory();
    }
    void TearDown() override {
        // The disks go while the manager still lives, as it is destroyed only after TearDown.
        smallDisk.reset();
        bigDisk.reset();
    }
    // The namespace directory of a path.
    std::unique_ptr<rio_dir> Open(const char16_t* path) {
        // The caller owns the directory. A null result means the path did not open, and the reason
        // is then in root's last error.
        return std::unique_ptr<rio_dir>(root->open_dir(path));
    }

    TestSupport::Sandbox box;
    VolumeMountManager manager;
    std::string small, big;
    FatPlace c, d, e;
    std::unique_ptr<FatDisk> smallDisk, bigDisk;
    VolumeMountManager::VolHandler* hc = nullptr;
    VolumeMountManager::VolHandler* hd = nullptr;
    VolumeMountManager::VolHandler* he = nullptr;
    rio_dir* root = nullptr;
};

TEST_F(VolumeNamespaceTest, RootListsTheBoundLettersAndDrivesMatchMtools) {
    std::unique_ptr<i_dir::iterator> it(root->list());
    std::vector<std::string> letters;
    for (; it->ok(); it->next()) {
        letters.push_back(Narrow(it->name()));
        EXPECT_EQ(it->type(), 131u);
        EXPECT_EQ(it->query_u32(), 2u);
    }
    EXPECT_EQ(letters, (std::vector<std::string>{"C:", "D:", "E:"}));
    // Bit 0 stands for A:, so C:, D: and E: are bits 2, 3 and 4, together 0x1C; the other 23 of
    // the 26 letters must still be free.
    EXPECT_EQ(manager.free_letters(), ((1u << 26) - 1) & ~0x1Cu);

    for (const FatPlace* place : {&c, &d, &e}) {
        const std::u16string path{static_cast<char16_t>(place->letter), u':', u'\\'};
        std::unique_ptr<rio_dir> drive = Open(path.c_str());
        ASSERT_NE(drive, nullptr);
        EXPECT_EQ(drive->dir_type(), 131u);
        MountTesting::ExpectSameAsMtools(*drive, *place);
        uint64_t total = 0, free = 0, available = 0;
        drive->space(total, free, available);
        EXPECT_GT(total, free);
        EXPECT_GT(free, 0u);
        char16_t label[32];
        drive->volume_label(label, 32);
        const std::string want = MountTesting::FatLabel(box, *place);
        EXPECT_EQ(Narrow(label), want);
        // Without this, two empty labels would compare equal above and the check would prove
        // nothing.
        EXPECT_FALSE(want.empty());
    }
}

// Changes go in two ways, through the root with full drive paths and through an open directory
// with relative ones. Each volume is then flushed and read back from its image by mtools, and at
// last its driver is dropped for fsck.fat.
TEST_F(VolumeNamespaceTest, WritesThroughTheNamespaceLeaveTheVolumeClean) {
    root->make_dir(u"C:\\New", 0755);
    ASSERT_TRUE(root->ok()) << std::hex << Code(*root);
    ASSERT_TRUE(FatTesting::WriteWhole(*root, u"C:\\New\\made.txt", "made through C:\n"));
    std::unique_ptr<rio_dir> data = Open(u"D:\\Data\\");
    ASSERT_NE(data, nullptr);
    // 9000 bytes need 18 of the 512-byte clusters of D: (17 are only 8704), so the file tests a
    // cluster chain and a partly filled last cluster.
    ASSERT_TRUE(FatTesting::WriteWhole(*data, u"written.bin", FatTesting::Pattern(9000, 3)));
    // Both names are relative to D:\Data, the directory that is asked, so the file ends up as
    // D:\Data\Sub\moved.txt.
    data->rename(u"readme.txt", u"Sub\\moved.txt");
    EXPECT_TRUE(data->ok()) << std::hex << Code(*data);
    root->remove_file(u"C:\\top.txt");
    EXPECT_TRUE(root->ok()) << std::hex << Code(*root);
    root->make_dir(u"C:\\Gone", 0755);
    root->remove_dir(u"C:\\Gone");
    EXPECT_TRUE(root->ok()) << std::hex << Code(*root);
    root->set_entry_value(u"D:\\top.txt", 0x01);  // read-only
    EXPECT_TRUE(root->ok()) << std::hex << Code(*root);
    // An open directory keeps its volume from being taken, so this one has to go before
    // lock_volume below.
    data.reset();
    for (auto* handler : {hc, hd}) {
        uint32_t request[2] = {0x544E4D44u /* "DMNT" */, 0};
        std::unique_ptr<rio_dir> drive = Open(handler == hc ? u"C:\\" : u"D:\\");
        // Flushes the volume without taking it. The mtools commands below read the image file, not
        // the driver's cache, so they would miss whatever had not been flushed.
        drive->control(request);
        EXPECT_TRUE(drive->ok());
    }
    EXPECT_EQ(Tool("mtype -i " + c.mtools() + " ::/New/made.txt"), "made through C:\n");
    EXPECT_NE(MountTesting::Status("mtype -i " + c.mtools() + " ::/top.txt"), 0);
    EXPECT_NE(MountTesting::Status("mdir -i " + c.mtools() + " ::/Gone"), 0);
    EXPECT_EQ(Tool("mtype -i " + d.mtools() + " ::/Data/written.bin"),
              FatTesting::Pattern(9000, 3));
    EXPECT_EQ(Tool("mtype -i " + d.mtools() + " ::/Data/Sub/moved.txt"), "read me\n");
    EXPECT_NE(MountTesting::Status("mtype -i " + d.mtools() + " ::/Data/readme.txt"), 0);
    EXPECT_NE(Tool("mattrib -i " + d.mtools() + " ::/top.txt").find("R"), std::string::npos);
    // The FAT32 free count is stored when the driver goes: take the volumes and close their file
    // systems, as an operation does, before fsck.fat looks.
    for (auto* handler : {hc, hd}) {
        // The order matters: close_file_system refuses a volume that is not taken. The drive
        // directories of the loop above are already gone, so nothing holds the volume.
        ASSERT_TRUE(handler->lock_volume());
        ASSERT_TRUE(handler->close_file_system());
    }
    for (const FatPlace* place : {&c, &d}) {
        std::string said;
        EXPECT_TRUE(MountTesting::FsckClean(box, *place, &said)) << said;
    }
}

// Covers refused operations and their error codes, letter lookup, relations between directories,
// the volume link and the entries that directories give for themselves.
TEST_F(VolumeNamespaceTest, EdgeCasesOfTheNamespace) {
    // A free letter still opens; what it is asked fails with the open code or its substitute.
    std::unique_ptr<rio_dir> q = Open(u"Q:\\");
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->dir_type(), 137u);
    EXPECT_EQ(std::unique_ptr<i_dir::iterator>(q->list()), nullptr);
    EXPECT_EQ(Code(*q), file_error::open);
    // An operation and the code it must leave on root. Operations that work on another directory
    // copy that directory's error to root, so one comparison serves all cases.
    struct Case {
        const char* what;
        std::function<void(rio_dir&)> op;
        uint32_t code;
    };
    const std::vector<Case> cases = {
        {"remove file", [](rio_dir& r) { r.remove_file(u"Q:\\a"); }, file_error::remove},
        {"remove dir", [](rio_dir& r) { r.remove_dir(u"Q:\\a"); }, file_error::remove},
        {"make dir", [](rio_dir& r) { r.make_dir(u"Q:\\a", 0755); }, file_error::create},
        {"create file", [](rio_dir& r) { delete r.create_read_write(u"Q:\\a", 0, nullptr); },
         file_error::create},
        {"open file", [](rio_dir& r) { delete r.open_file(u"Q:\\a"); }, file_error::open},
        {"attributes", [](rio_dir& r) { r.set_entry_value(u"Q:\\a", 1); }, file_error::open},
        {"rename across drives", [](rio_dir& r) { r.rename(u"C:\\top.txt", u"D:\\b"); },
         file_error::rename},
        {"rename on a free letter", [](rio_dir& r) { r.rename(u"Q:\\a", u"Q:\\b"); },
         file_error::rename},
        {"label below a drive root",
         [](rio_dir& r) {
             std::unique_ptr<rio_dir> sub(r.open_dir(u"C:\\Data\\"));
             char16_t label[16] = {u'x'};
             // The buffer starts with a letter so that the check after the call shows the failing
             // call itself emptied the text.
             sub->volume_label(label, 16);
             EXPECT_EQ(label[0], 0);
             r.set_error(sub->last_error());
         },
         file_error::not_supported},
        {"label of the root",
         [](rio_dir& r) {
             char16_t label[16] = {u'x'};
             r.volume_label(label, 16);
             EXPECT_EQ(label[0], 0);
         },
         file_error::not_supported},
        {"GSYP on a free letter",
         [](rio_dir& r) {
             std::unique_ptr<rio_dir> free(r.open_dir(u"Q:\\"));
             uint32_t request[2] = {0x50595347u, 0};
             free->control(request);
             r.set_error(free->last_error());
         },
         file_error::not_supported},
        {"DMNT on a free letter",
         [](rio_dir& r) {
             // Flushing a letter with nothing behind it counts as success, unlike GSYP above,
             // which has no link to answer with.
             std::unique_ptr<rio_dir> free(r.open_dir(u"Q:\\"));
             uint32_t request[2] = {0x544E4D44u, 0};
             free->control(request);
             r.set_error(free->last_error());
         },
         0},
    };
    // A hash of the whole image, which holds both C: and D:. It must be the same after the cases,
    // which proves that no refused operation wrote anything, not even half of the rename across
    // drives.
    const std::string before = Tool("md5sum '" + small + "' | cut -c1-32");
    for (const Case& test : cases) {
        // Drops the code of the case before, which could otherwise pass for this one's, or spoil
        // the last case, which expects 0.
        root->clear_error();
        test.op(*root);
        EXPECT_EQ(Code(*root), test.code) << test.what;
    }
    EXPECT_EQ(Tool("md5sum '" + small + "' | cut -c1-32"), before);
    EXPECT_EQ(MountTesting::Status("mtype -i " + c.mtools() + " ::/top.txt"), 0);

    // Letter names at the root: c: finds C:, C:\ and C are no letter names.
    std::unique_ptr<i_dir::iterator> found(root->find(u"c:"));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(Narrow(found->name()), "C:");
    EXPECT_EQ(std::unique_ptr<i_dir::iterator>(root->find(u"C:\\")), nullptr);
    EXPECT_EQ(std::unique_ptr<i_dir::iterator>(root->find(u"C")), nullptr);
    EXPECT_EQ(std::unique_ptr<i_dir::iterator>(root->find(u"Q:")), nullptr);

    // Relations.
    std::unique_ptr<rio_dir> cRoot = Open(u"C:\\");
    std::unique_ptr<rio_dir> cData = Open(u"c:\\data\\");
    std::unique_ptr<rio_dir> cData2 = Open(u"C:\\Data\\");
    // The answer is 1 when the argument lies below the directory asked, 0 when both are the same
    // place and 2 for a directory above it or for null. The data directory is opened in two
    // spellings, so the 0 also shows that case does not count.
    EXPECT_EQ(cRoot->relation(cData.get()), 1);
    EXPECT_EQ(cData2->relation(cRoot.get()), 2);
    EXPECT_EQ(root->relation(cData.get()), 1);
    EXPECT_EQ(cData->relation(cData2.get()), 0);
    EXPECT_EQ(cRoot->relation(nullptr), 2);

    // GSYP answers the volume's link.
    hd->set_volume_link(0x1234);
    std::unique_ptr<rio_dir> dRoot = Open(u"D:\\Data\\");
    uint32_t request[2] = {0x50595347u, 0};
    dRoot->control(request);
    EXPECT_TRUE(dRoot->ok());
    EXPECT_EQ(request[1], 0x1234u);

    // The drive root's own entry is its letter; the root's is the single empty entry.
    std::unique_ptr<i_dir::iterator> self(cRoot->self_entry());
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(Narrow(self->name()), "C:");
    std::unique_ptr<i_dir::iterator> rootSelf(root->self_entry());
    EXPECT_EQ(rootSelf->type(), 138u);
    // A letter entry of the root opens as its drive root.
    std::unique_ptr<i_dir::iterator> first(root->list());
    std::unique_ptr<rio_dir> byEntry(root->open_dir_at(first.get()));
    ASSERT_NE(byEntry, nullptr);
    EXPECT_EQ(Narrow(byEntry->path()), "C:\\");
    EXPECT_NE(std::unique_ptr<i_dir::iterator>(byEntry->find(u"top.txt")), nullptr);
    // Opening anything but a drive path or the root from the root fails.
    EXPECT_EQ(std::unique_ptr<rio_dir>(root->open_dir(u"\\\\server\\share")), nullptr);
    EXPECT_EQ(Code(*root), file_error::open);
}

TEST_F(VolumeNamespaceTest, AnEmptyTableListsNothing) {
    // Releasing the letters unbinds no volume: the table does not own the handlers, so hc and hd
    // may still be used below.
    manager.release_all_letters();
    std::unique_ptr<i_dir::iterator> it(root->list());
    ASSERT_NE(it, nullptr);
    EXPECT_FALSE(it->ok());
    EXPECT_EQ(Code(*it), file_error::end_of_file);
    EXPECT_EQ(it->name(), nullptr);
    // The handlers stay the disk-administration layer's and only lost their letters.
    EXPECT_EQ(hc->letter(), 0);
    EXPECT_EQ(hd->letter_text(), nullptr);
    EXPECT_EQ(manager.free_letters(), (1u << 26) - 1);
}

// Walks one volume through its states: held by a directory, held by a file, taken, closed and
// released. An open object of either kind makes lock_volume fail and leaves the volume in use.
TEST_F(VolumeNamespaceTest, LockVolumeWaitsForOpenObjectsAndFlushes) {
    // Not taken: nothing to close.
    std::unique_ptr<rio_dir> dir(hc->open_directory(u"/Data"));
    ASSERT_NE(dir, nullptr);
    EXPECT_FALSE(hc->close_file_system());
    EXPECT_TRUE(hc->driver_open());
    EXPECT_FALSE(hc->lock_volume());
    std::unique_ptr<rio_file> file(dir->create_read_write(u"late.txt", 0, nullptr));
    ASSERT_NE(file, nullptr);
    // From here the file alone holds the volume, so the next failed lock is due to the file and
    // not to the directory.
    dir.reset();
    ASSERT_TRUE(o_file::write_all(*file, "written late\n", 13));
    EXPECT_FALSE(hc->lock_volume());
    file.reset();
    EXPECT_TRUE(hc->lock_volume());
    EXPECT_TRUE(hc->taken());
    // Nothing but lock_volume has asked for a volume flush, so finding the text in the image shows
    // that taking the volume writes out the cache.
    EXPECT_EQ(Tool("mtype -i " + c.mtools() + " ::/Data/late.txt"), "written late\n");
    // Taken: the namespace opens nothing on it.
    EXPECT_EQ(hc->open_directory(u"/"), nullptr);
    // The drive path itself still opens, as it does for a free letter; only listing it reaches the
    // handler and gets nothing.
    EXPECT_EQ(Open(u"C:\\")->list(), nullptr);
    EXPECT_TRUE(hc->close_file_system());
    EXPECT_FALSE(hc->driver_open());
    (void)hc->unlock_volume(0);
    EXPECT_FALSE(hc->taken());
    std::unique_ptr<rio_dir> again(hc->open_directory(u"/"));
    EXPECT_NE(again, nullptr);
    std::string said;
    again.reset();
    // Here the driver stays open and fsck.fat must still be satisfied. C: is FAT16, which has no
    // stored free count that would wait for the driver to go.
    ASSERT_TRUE(hc->lock_volume());
    EXPECT_TRUE(MountTesting::FsckClean(box, c, &said)) << said;
}

// The lock question of a take while a file is open: the recording answer closes the file and
// asks for a retry.
std::vector<std::pair<uint32_t, uint32_t>> lockQuestions;
// The file the answer below is to close. It points at a local of the test, which sets it back to
// null before that local goes; while it is null the answer is to fail.
std::unique_ptr<rio_file>* fileToClose = nullptr;
da_lock_answer CloseAndRetry(uint32_t holder_id, uint32_t word, const char16_t*) {
    lockQuestions.emplace_back(holder_id, word);
    // The question is recorded before this check, so three retries are granted and the fourth
    // question fails. A take that never succeeds therefore ends instead of looping.
    if (fileToClose == nullptr || lockQuestions.size() > 3)
        return da_lock_answer::kFail;
    fileToClose->reset();
    return da_lock_answer::kRetry;
}

TEST_F(VolumeNamespaceTest, TakeVolumeAsksWhileAFileIsOpenAndSucceedsOnceItIsClosed) {
    std::unique_ptr<rio_file> file(root->create_read_write(u"C:\\taken.txt", 0, nullptr));
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(o_file::write_all(*file, "before the take\n", 16));
    lockQuestions.clear();
    fileToClose = &file;
    {
        // The hook lasts for this block only, so the recording answer does not stay installed for
        // later tests.
        Platform::ScopedHook<da_lock_question_callback> hook(da_lock_question_callback_slot(),
                                                             &CloseAndRetry);
        EXPECT_TRUE(hc->take_volume(vol_handler::kTaken, 42, true));
    }
    fileToClose = nullptr;
    // Exactly one question: 42 is the holder id passed to take_volume, and 4 is the handler class
    // alone, without the dismountable bit, because a file of the program and no system mount holds
    // the volume. The retry then succeeds.
    EXPECT_EQ(lockQuestions, (std::vector<std::pair<uint32_t, uint32_t>>{{42, 4}}));
    EXPECT_EQ(file, nullptr);
    EXPECT_TRUE(hc->taken());
    EXPECT_EQ(Tool("mtype -i " + c.mtools() + " ::/taken.txt"), "before the take\n");
    (void)hc->release_volume(vol_handler::kTaken);
    EXPECT_FALSE(hc->taken());
    // Without an open file the take asks nothing.
    lockQuestions.clear();
    EXPECT_TRUE(hd->take_volume(vol_handler::kTaken, 43, true));
    EXPECT_TRUE(lockQuestions.empty());
    (void)hd->release_volume(vol_handler::kTaken);
}

// A flush that fails must lose nothing: the volume stays in use, the error is reported by both
// DMNT and lock_volume, and the same data reaches the disk once writes work again.
TEST_F(VolumeNamespaceTest, AFailedFlushLeavesTheVolumeUntakenAndIsDismountsError) {
    ASSERT_TRUE(FatTesting::WriteWhole(*root, u"C:\\pending.txt", "not yet on the disk\n"));
    // A file's flush writes it; a new directory stays in the cache until the volume's flush.
    root->make_dir(u"C:\\pending", 0);
    ASSERT_TRUE(root->ok());
    // Every write of the C: volume fails from now on.
    smallDisk->counting().FailRange(Fdisk::SimpleDisk::kWrite, c.firstSector, c.sectors);
    std::unique_ptr<rio_dir> drive = Open(u"C:\\");
    uint32_t request[2] = {0x544E4D44u /* "DMNT" */, 0};
    drive->control(request);
    EXPECT_NE(Code(*drive), 0u);
    EXPECT_FALSE(hc->lock_volume());
    EXPECT_FALSE(hc->taken());
    EXPECT_NE(hc->last_flush_error().GetCode(), 0u);
    smallDisk->counting().ClearFailures();
    // The same request on the same directory now succeeds, so the earlier failure neither sticks
    // to the object nor discards the unwritten data.
    drive->control(request);
    EXPECT_TRUE(drive->ok()) << std::hex << Code(*drive);
    EXPECT_TRUE(hc->lock_volume());
    EXPECT_EQ(hc->last_flush_error().GetCode(), 0u);
    EXPECT_EQ(Tool("mtype -i " + c.mtools() + " ::/pending.txt"), "not yet on the disk\n");
    EXPECT_NE(Tool("mdir -b -i " + c.mtools() + " ::/").find("::/pending/"), std::string::npos);
}

TEST_F(VolumeNamespaceTest, HandlerEdgeCases) {
    // A new handler is taken and unbound.
    std::unique_ptr<vol_handler, void (*)(vol_handler*)> fresh(
        manager.create_vol_handler(), [](vol_handler* h) { h->release(); });
    auto* handler = static_cast<VolumeMountManager::VolHandler*>(fresh.get());
    EXPECT_TRUE(handler->taken());
    EXPECT_EQ(handler->open_directory(u"/"), nullptr);
    EXPECT_EQ(handler->device_handle(), 0u);
    uint8_t sector[512];
    EXPECT_NE(handler->device_io(Fdisk::SimpleDisk::kRead, 0, sector, 1).GetCode(), 0u);
    EXPECT_EQ(handler->handler_class(), 4u);
    EXPECT_TRUE(handler->is_mountable());

    // Bound without a letter: reachable by the handler, not through the namespace.
    ASSERT_TRUE(handler->attach_range(smallDisk->disk(), c.firstSector, c.sectors));
    EXPECT_EQ(handler->letter(), 0);
    EXPECT_FALSE(handler->taken());
    EXPECT_NE(std::unique_ptr<rio_dir>(handler->open_directory(u"/")), nullptr);
    // C:, D: and E: still belong to the fixture's handlers; binding without a letter must not
    // disturb them.
    EXPECT_EQ(manager.free_letters() & 0x1C, 0u);

    // A write counts once whatever its length; a transfer past the volume's end is refused.
    uint64_t before = 0;
    ASSERT_TRUE(handler->write_count(&before));
    std::vector<uint8_t> buffer(512 * 4);
    ASSERT_EQ(handler->device_io(Fdisk::SimpleDisk::kRead, 100, buffer.data(), 4).GetCode(), 0u);
    ASSERT_EQ(handler->device_io(Fdisk::SimpleDisk::kWrite, 100, buffer.data(), 4).GetCode(), 0u);
    uint64_t after = 0;
    ASSERT_TRUE(handler->write_count(&after));
    // The read adds nothing and the write of four sectors adds one: the count is of write
    // transfers, not of sectors.
    EXPECT_EQ(after, before + 1);
    // Sector 34816 is the first of D:, directly behind C:. Its hash before and after shows whether
    // a refused write leaked into the neighbour.
    const std::string next =
        Tool("dd if='" + small + "' bs=512 skip=34816 count=1 status=none | md5sum");
    // Sector c.sectors - 1 is the last of the volume, so the first half of this write would fit.
    // It is refused as a whole, not cut short. The read after it starts one past the end.
    EXPECT_NE(
        handler->device_io(Fdisk::SimpleDisk::kWrite, c.sectors - 1, buffer.data(), 2).GetCode(),
        0u);
    EXPECT_NE(handler->device_io(Fdisk::SimpleDisk::kRead, c.sectors, buffer.data(), 1).GetCode(),
              0u);
    EXPECT_EQ(Tool("dd if='" + small + "' bs=512 skip=34816 count=1 status=none | md5sum"), next);

    // The volume id.
    EXPECT_EQ(handler->get_volume_id(), nullptr);
    const uint8_t id[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    handler->set_volume_id(id);
    // Each call returns an array of its own that the caller frees, and null while no id is set.
    // Setting null clears the id again.
    ASSERT_NE(handler->get_volume_id(), nullptr);
    EXPECT_EQ(handler->get_volume_id()[15], 16);
    handler->set_volume_id(nullptr);
    EXPECT_EQ(handler->get_volume_id(), nullptr);

    // Detached: taken again, letter gone.
    handler->set_letter('G');
    // G: is bit 6, clear while the letter is bound and set again after detach.
    EXPECT_EQ(manager.free_letters() & (1u << 6), 0u);
    (void)handler->detach();
    EXPECT_TRUE(handler->taken());
    EXPECT_EQ(handler->letter(), 0);
    EXPECT_NE(manager.free_letters() & (1u << 6), 0u);
}

// The cases run in order on the same three handlers, so each starts from the letters the one
// before left. C to F is a plain move. F to D meets a bound letter, so the two drives swap: FDE
// becomes DFE. D to E swaps again to EFD, and F to 0 leaves the handler hd without a letter.
TEST_F(VolumeNamespaceTest, ChangeLetterMovesSwapsAndTakesAway) {
    struct Case {
        char16_t from, to;
        bool changed;
        const char* letters;  // C, D, E handler letters afterwards
    };
    const Case cases[] = {
        {u'C', u'C', false, "CDE"}, {u'Q', u'R', false, "CDE"}, {u'1', u'C', false, "CDE"},
        {u'C', u'F', true, "FDE"},  {u'F', u'D', true, "DFE"},  {u'D', u'E', true, "EFD"},
        {u'F', 0, true, "E\0D"},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(manager.change_letter(test.from, test.to), test.changed)
            << Narrow(std::u16string{test.from}.c_str());
        const std::string letters{static_cast<char>(hc->letter()), static_cast<char>(hd->letter()),
                                  static_cast<char>(he->letter())};
        // The length is given because the last expected text has a zero character in the middle,
        // where a plain conversion would stop after "E".
        EXPECT_EQ(letters, std::string(test.letters, 3));
    }
    // The table agrees with the handlers' letters.
    EXPECT_EQ(manager.free_letters() & 0x38, 0x20u);  // D and E bound, F free
    std::unique_ptr<rio_dir> e2 = Open(u"E:\\");
    uint32_t request[2] = {0x50595347u, 0};
    // After the swaps E: leads to hc, the volume that began as C:. The link is set after e2 was
    // opened and still shows up in the answer, so it is read at the time of the request.
    hc->set_volume_link(77);
    e2->control(request);
    EXPECT_EQ(request[1], 77u);
    EXPECT_EQ(manager.media_letters(), 0u);
}

// One thread keeps reading the drives while this one takes their letters away, unbinds C: and
// binds it again. Reads may fail meanwhile, but the walker must neither crash nor stop finding
// drives for good.
TEST_F(VolumeNamespaceTest, WalkersSurviveLettersReleasedAndBoundAgain) {
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::thread walker([&] {
        while (!stop.load())
            reads += MountTesting::ReadEveryDrive(root, 1);
    });
    for (int round = 0; round < 30; ++round) {
        manager.release_all_letters();
        // A rescan binds the volumes again.
        (void)hc->detach();
        ASSERT_TRUE(hc->attach_range(smallDisk->disk(), c.firstSector, c.sectors));
        // The letter comes last, when the volume is bound again, so C: never leads to an unbound
        // handler. D: and E: only lost their letters and need no new binding.
        hc->set_letter('C');
        hd->set_letter('D');
        he->set_letter('E');
    }
    // The rounds may end before the walker has got through a drive. All letters are bound by now,
    // so it can, and waiting here makes the final count dependable.
    while (reads.load() < 3)
        std::this_thread::yield();
    stop = true;
    // The walker uses root and the counters of this function, so it must have ended before they
    // go.
    walker.join();
    EXPECT_GE(reads.load(), 3);
}

TEST_F(VolumeNamespaceTest, TheProgramRootIsACopyPerCall) {
    // The earlier manager is kept and put back at the end; otherwise the program would go on using
    // the fixture's manager after its destruction.
    MountManager* previous = set_program_mount_manager(&manager);
    std::unique_ptr<rio_dir> first(get_root_directory());
    std::unique_ptr<rio_dir> second(get_root_directory());
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first.get(), second.get());
    EXPECT_NE(first.get(), root);
    // The copies are separate objects that the caller owns, yet they compare as the same place.
    EXPECT_EQ(first->relation(second.get()), 0);
    (void)set_program_mount_manager(previous);
}

}  // namespace CORVALEN_UNIT
}  // namespace
