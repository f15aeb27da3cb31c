// The drive-letter namespace over the disk-administration layer's local computer: loop devices
// in a sandbox root, scanned by the layer with a VolumeMountManager as its volume mounter, so
// that the layer itself makes, binds and names the volume handlers.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/types/da_ids.h"
#include "file/mount/testing/local_drives.h"

namespace {
namespace CORVALEN_UNIT {

using MountTesting::LocalDrives;
using MountTesting::Narrow;

// The letters the root lists.
std::set<std::string> RootLetters(rio_dir& root) {
    std::set<std::string> letters;
    std::unique_ptr<i_dir::iterator> it(root.list());
    for (; it != nullptr && it->ok(); it->next())
        letters.insert(Narrow(it->name()));
    return letters;
}

TEST(LocalNamespaceTest, TheRootListsTheLettersTheLayerAssignedAndDrivesMatchMtools) {
    LocalDrives drives;
    ASSERT_TRUE(drives.Ready());
    std::set<std::string> assigned;
    for (int i = 0; i < LocalDrives::kVolumes; ++i) {
        da_manager().select_holder(drives.Holder(i));
        const uint64_t letter = da_get_value(da::DAV_PART_LETTER);
        EXPECT_GE(letter, uint64_t{'C'}) << i;
        EXPECT_LE(letter, uint64_t{'Z'}) << i;
        EXPECT_EQ(letter, drives.Handler(i)->letter()) << i;
        assigned.insert(std::string{static_cast<char>(letter), ':'});
    }
    EXPECT_EQ(assigned.size(), 3u);
    rio_dir* root = drives.manager().root_directory();
    EXPECT_EQ(RootLetters(*root), assigned);
    for (int i = 0; i < LocalDrives::kVolumes; ++i) {
        const MountTesting::FatPlace& place = drives.Place(i);
        const std::u16string path{static_cast<char16_t>(place.letter), u':', u'\\'};
        std::unique_ptr<rio_dir> drive(root->open_dir(path.c_str()));
        ASSERT_NE(drive, nullptr) << place.letter;
        MountTesting::ExpectSameAsMtools(*drive, place);
        char16_t label[32];
        drive->volume_label(label, 32);
        EXPECT_EQ(Narrow(label), MountTesting::FatLabel(drives.box(), place));
    }
}

// A walker lists the root and reads a file of every drive, keeping what it opened across the
// layer's changes: rescans, shutdowns (which release every letter and delete every handler)
// each followed by a start that binds new handlers to the letters, and a last shutdown.
TEST(LocalNamespaceTest, AWalkerSurvivesRescansRestartsAndTheShutdown) {
    LocalDrives drives;
    ASSERT_TRUE(drives.Ready());
    rio_dir* root = drives.manager().root_directory();
    // A directory object serves one thread: the walker copies the root, this thread has its own.
    std::unique_ptr<rio_dir> ours(reopen_dir(root));
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::thread walker([&] {
        while (!stop.load())
            reads += MountTesting::ReadEveryDrive(root, 4);
    });
    while (reads.load() < 3)
        std::this_thread::yield();
    const std::set<std::string> letters = RootLetters(*ours);
    EXPECT_EQ(letters.size(), 3u);
    for (int round = 0; round < 3; ++round) {
        da_rescan();
        const int before = reads.load();
        while (reads.load() < before + 3)
            std::this_thread::yield();
        drives.Start();
        ASSERT_TRUE(drives.Ready());
        EXPECT_EQ(RootLetters(*ours), letters) << round;
    }
    drives.Shutdown();
    // The shutdown released every letter: the walker finds no drive any more.
    EXPECT_TRUE(RootLetters(*ours).empty());
    stop = true;
    walker.join();
}

}  // namespace CORVALEN_UNIT
}  // namespace
