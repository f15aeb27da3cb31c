// The media drives of the Linux namespace over image files of a sandbox: floppies with scripted
// floppy-driver requests, removable sticks listed by the device table, CD-ROM drives with
// scripted capabilities and INQUIRY answers. mtools and fsck.fat are the oracles.
#include <gtest/gtest.h>
#include <linux/cdrom.h>
#include <linux/fd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "common/file/dir.h"
#include "common/file/file_type.h"
#include "disk_admin/device/device_table.h"
#include "file/filesys/fat/testing/fat_volume.h"
#include "file/mount/linux_mount_manager.h"
#include "file/mount/media_handlers.h"
#include "file/mount/testing/fat_drives.h"
#include "platform/mounts.h"
#include "platform/testing/scripted_devices.h"
#include "tests/support/loop_device.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace {
namespace CORVALEN_UNIT {

using MountTesting::FatPlace;
using MountTesting::Run;
// The result is the text the command printed, final newline included, which is why later
// expectations compare with strings such as "udf\n".
std::string Sh(const std::string& command) {
    return MountTesting::Run(command);
}

// A drive of the manager's table that only holds its letter.
class PlaceHolder : public MountManager::DriveHandler {
public:
    // Gives no directory, as the slot is there just to take up its letter. Letters() prints the
    // kind below as 131, so an occupied letter can be told from a scanned floppy (129), removable
    // (130) or CD-ROM drive (133).
    rio_dir* open_directory(const UString&) override { return nullptr; }
    uint32_t kind() override { return file_type_posix_dir; }
};

// One sandboxed machine per test case. The member order matters: box_ comes first because root_ is
// built from its path, devices_ precedes the seam that refers to it, and manager_ is last so that
// it is destroyed while the root and the scripted devices are still in place. With the root set, a
// node named "/dev/sdx" is the sandbox's "dev/sdx".
class MediaMachine {
public:
    MediaMachine() : root_(box_.path()) {
        box_.MakeDir("dev");
        box_.MakeDir("mnt");
        // The device table is shared by the whole process, so it is emptied here and again in the
        // destructor; otherwise a record of one case would get a letter in the next.
        the_device_table().disks().clear();
    }
    ~MediaMachine() {
        // Release the letters before any member goes, while the handlers can still reach their
        // nodes, mounts and scripted answers.
        manager_.release_letters();
        the_device_table().disks().clear();
    }

    // A removable disk record of the device table for the node.
    void AddRemovable(uint32_t id, const std::string& node) {
        device_record record;
        record.path = node;
        record.set(device_record::kRemovable, true);
        // The id is the record's key: tests pass the same number to device_table_erase to make the
        // stick disappear, and adding it again brings the stick back.
        device_table_store(the_device_table(), device_table::kDiskMode, id, record);
    }
    void Occupy(char letter) {
        // Slots are changed under the exclusive lock, since other threads may be looking up
        // drives. The new handler is handed to the slot; the fixture keeps no pointer to it.
        Common::ExclusiveLock hold(manager_.table_lock());
        manager_.set_slot(MountManager::slot_of(letter), new PlaceHolder());
    }
    // "A:" "floppy" and so on: every occupied letter and its drive kind.
    std::string Letters() {
        // Slot 0 is A. With kind 130 in slot 0 and kind 133 in slot 2 the result is "A:130 C:133
        // ", with a space after the last entry too. The shared lock is held over the whole loop so
        // that no handler is replaced between reading its slot and asking its kind.
        std::string out;
        Common::SharedLock hold(manager_.table_lock());
        for (uint32_t i = 0; i < MountManager::kLetters; ++i) {
            MountManager::DriveHandler* drive = manager_.slot(i);
            if (drive == nullptr)
                continue;
            out += std::string(1, static_cast<char>('A' + i)) + ":" +
                   std::to_string(drive->kind()) + " ";
        }
        return out;
    }
    // Opens the drive through the namespace root by a path such as "A:\", as a client would,
    // instead of taking the handler from its slot. The caller owns the result, which can be null.
    std::unique_ptr<rio_dir> Drive(char letter) {
        const std::u16string path{static_cast<char16_t>(letter), u':', u'\\'};
        return std::unique_ptr<rio_dir>(manager_.root_directory()->open_dir(path.c_str()));
    }

    TestSupport::Sandbox& box() { return box_; }
    LinuxMountManager& manager() { return manager_; }
    Platform::ScriptedDevices& devices() { return devices_; }

private:
    TestSupport::Sandbox box_;
    TestSupport::ScopedRoot root_;
    Platform::ScriptedDevices devices_;
    Platform::ScopedDeviceSeam seam_{devices_};
    LinuxMountManager manager_;
};

// Builds the source files once per sandbox; a second call finds the directory and returns. The
// 30000-byte file spans many 512-byte sectors, so reading it back follows more than one sector,
// and it sits in a subdirectory so that walks have to descend.
void FillTree(TestSupport::Sandbox& box) {
    if (box.IsDir("tree"))
        return;
    box.MakeDir("tree");
    box.MakeDir("tree/Data");
    box.WriteFile("tree/top.txt", "top of the medium\n");
    box.WriteFile("tree/Data/b.bin", FatTesting::Pattern(30000, 3));
}

// The size field counts sectors, not bytes: 18 sectors, 2 heads and 80 tracks give 2880, a 1440
// KiB disk. The remaining fields stay zero.
floppy_struct Format(unsigned sectors, unsigned heads, unsigned tracks) {
    floppy_struct format{};
    format.sect = sectors;
    format.head = heads;
    format.track = tracks;
    format.size = sectors * heads * tracks;
    return format;
}

// The driver starts out with the 18-sector format, and a new one may be set only when the boot
// sector gives a different and plausible geometry. The 21-sector disk needs a request; 18 sectors
// already match, and the patched values 64 and 3 must be passed over, with the files still listed
// correctly.
TEST(MediaDrives, FloppiesListAsMtoolsAndGetTheirFormat) {
    const struct {
        const char* name;
        // Heads, then sectors per track: "2/21" over 80 tracks is 3360 sectors, which is the 1680
        // KiB of that row.
        const char* geometry;  // mkfs.fat -g, or empty
        uint32_t kib;
        int patchSectors;  // written over the boot sector's sectors per track, 0: none
        int patchHeads;
        bool formatSet;
        unsigned sectors;
    } cases[] = {
        {"1440 KiB", "", 1440, 0, 0, false, 18},
        {"21 sectors", "2/21", 1680, 0, 0, true, 21},
        {"64 sectors", "", 1440, 64, 0, false, 18},
        {"3 heads", "", 1440, 0, 3, false, 18},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MediaMachine machine;
        FillTree(machine.box());
        const std::string image = machine.box().File("dev/fd0");
        Sh(std::string("mkfs.fat -C ") + (c.geometry[0] ? std::string("-g ") + c.geometry : "") +
           " '" + image + "' " + std::to_string(c.kib) + " >/dev/null");
        Sh("mcopy -s -i '" + image + "' '" + machine.box().File("tree") + "'/* ::");
        // Sectors per track is a 16-bit little-endian field at byte 24 of a FAT boot sector, and
        // its low byte is replaced. The two hex digits are made by hand: 64 / 16 is 4 and 64 % 16
        // is 0, giving \x40. This works while both digits are below 10. Without conv=notrunc, dd
        // would cut the image off after the patched byte.
        if (c.patchSectors != 0)
            Sh("printf '\\x" + std::to_string(c.patchSectors / 16) +
               std::to_string(c.patchSectors % 16) + "' | dd of='" + image +
               "' bs=1 seek=24 conv=notrunc status=none");
        // The number of heads is the 16-bit field at byte 26. The value is written as a single
        // digit after a zero, so it has to stay below 10.
        if (c.patchHeads != 0)
            Sh("printf '\\x0" + std::to_string(c.patchHeads) + "' | dd of='" + image +
               "' bs=1 seek=26 conv=notrunc status=none");
        std::mutex mutex;
        std::vector<floppy_struct> set;
        // The script plays the floppy driver: it reports 18 sectors, 2 heads and 80 tracks as the
        // current format, and keeps a copy of each format it is asked to set, as the argument
        // belongs to the caller.
        machine.devices()
            .Script("/dev/fd0")
            .Answer(FDGETPRM, Format(18, 2, 80))
            .Answer(FDPOLLDRVSTAT, floppy_drive_struct{})
            .Handle(FDSETPRM, [&](void* argument) {
                std::lock_guard lock(mutex);
                set.push_back(*static_cast<floppy_struct*>(argument));
                return 0;
            });
        machine.manager().scan_removable();
        EXPECT_EQ(machine.Letters(), "A:129 ");
        std::unique_ptr<rio_dir> drive = machine.Drive('A');
        ASSERT_NE(drive, nullptr);
        // The volume's length is given in 512-byte sectors, two to a KiB: 1440 KiB makes 2880.
        MountTesting::ExpectSameAsMtools(*drive, FatPlace{image, 512, 0, c.kib * 2, 'A'});
        // Checked after the whole tree was listed and read, so a request repeated on later
        // accesses would show up as a second entry.
        ASSERT_EQ(set.size(), c.formatSet ? 1u : 0u);
        if (c.formatSet) {
            EXPECT_EQ(set[0].sect, c.sectors);
            EXPECT_EQ(set[0].head, 2u);
            EXPECT_EQ(set[0].track, 80u);
            EXPECT_EQ(set[0].size, 21u * 2 * 80);
        }
    }
}

TEST(MediaDrives, RemovableSticksOpenTheirWholeDeviceOrFirstPartition) {
    const struct {
        const char* name;
        // Lines are start, size and type in sectors; printf turns the doubled backslash sequences
        // into line breaks. In the last row an extended partition (type 5) begins at 2048 and the
        // logical volume inside it at 4096.
        const char* table;  // sfdisk script, empty for a whole-device volume
        uint64_t volume;    // first sector of the volume
    } cases[] = {
        {"whole device", "", 0},
        {"primary", "label: dos\\n2048,30720,6\\n", 2048},
        {"logical", "label: dos\\n2048,,5\\n4096,28672,6\\n", 4096},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MediaMachine machine;
        FillTree(machine.box());
        const std::string image = machine.box().MakeImage("dev/sdx", 16ull << 20);
        if (c.table[0] != 0)
            Sh(std::string("printf '") + c.table + "' | sfdisk -q '" + image + "'");
        // The image has 16 MiB / 512 = 32768 sectors, and the volumes reach its end: 2048 + 30720
        // and 4096 + 28672 both make 32768.
        const uint64_t sectors = c.volume == 0 ? 32768 : (c.volume == 2048 ? 30720 : 28672);
        const FatPlace place{image, 512, c.volume, sectors, 'A'};
        MountTesting::MakeFatVolume(machine.box(), place, "-F 16", "STICK");
        machine.AddRemovable(7, "/dev/sdx");
        machine.manager().scan_removable();
        EXPECT_EQ(machine.Letters(), "A:130 ");
        // The map leads from the node to the index of its slot, 0 for A.
        EXPECT_EQ(machine.manager().removable_map().at("/dev/sdx"), 0u);
        {
            // The block closes the drive's directory before the image is read from outside.
            std::unique_ptr<rio_dir> drive = machine.Drive('A');
            ASSERT_NE(drive, nullptr);
            MountTesting::ExpectSameAsMtools(*drive, place);
            EXPECT_TRUE(FatTesting::WriteWhole(*drive, u"new.txt", "written on the stick\n"));
        }
        std::unique_ptr<rio_dir> root(machine.manager().root_directory()->open_dir(u"A:\\"));
        // The request goes to a freshly opened drive root and must precede the mtools and fsck
        // checks: those read the image file directly and see just what has reached it. The cast is
        // there because control takes a non-const pointer.
        root->control(const_cast<char*>("DMNT"));
        EXPECT_EQ(Sh("mtype -i " + place.mtools() + " ::new.txt"), "written on the stick\n");
        std::string fsck;
        EXPECT_TRUE(MountTesting::FsckClean(machine.box(), place, &fsck)) << fsck;
    }
}

TEST(MediaDrives, AMediumChangeListsTheNewMedium) {
    MediaMachine machine;
    FillTree(machine.box());
    const std::string image = machine.box().MakeImage("dev/sdx", 16ull << 20);
    MountTesting::MakeFatVolume(machine.box(), FatPlace{image, 512, 0, 32768, 'A'}, "-F 16",
                                "FIRST");
    // The second medium has the same size as the first, so the copy below replaces the contents of
    // the node completely and leaves its length alone.
    const std::string other = machine.box().MakeImage("other.img", 16ull << 20);
    const FatPlace otherPlace{other, 512, 0, 32768, 'A'};
    Sh("mkfs.fat -F 16 -n SECOND '" + other + "' >/dev/null && echo swapped | mcopy -i '" + other +
       "' - ::swapped.txt");
    bool changed = false;
    // Answers 1 once after a swap and then 0 again, so the change is reported a single time. Were
    // it to stay 1, each query would look like another new medium.
    machine.devices().Script("/dev/sdx").Handle(CDROM_MEDIA_CHANGED, [&](void*) {
        const bool was = changed;
        changed = false;
        return was ? 1 : 0;
    });
    machine.AddRemovable(3, "/dev/sdx");
    machine.manager().scan_removable();
    {
        // Opening a file makes the drive read the first medium, so that there is earlier state to
        // be replaced. Both objects are closed before the swap.
        std::unique_ptr<rio_dir> drive = machine.Drive('A');
        std::unique_ptr<ri_file> top(drive->open_file(u"top.txt"));
        EXPECT_NE(top, nullptr);
    }
    Sh("cp '" + other + "' '" + image + "'");
    // Set after the copy is complete; a query in between would report the change while the old
    // contents were still partly there.
    changed = true;
    // The same letter must now show the files of the second image, with no new scan in between.
    std::unique_ptr<rio_dir> drive = machine.Drive('A');
    MountTesting::ExpectSameAsMtools(*drive, otherPlace);
}

// In the second row the floppy takes A and the first stick B; C, D and E are occupied, so the
// second stick moves on to F and the CD-ROM drives get G and H. In the third row the sticks take B
// and C, D is occupied, and the CD-ROM drives follow at E and F.
TEST(MediaDrives, LettersFollowFloppiesRemovablesThenCdRoms) {
    const struct {
        const char* name;
        bool floppy;
        std::vector<char> occupied;
        const char* letters;
    } cases[] = {
        {"no floppies", false, {'C', 'D', 'E'}, "A:130 B:130 C:131 D:131 E:131 F:133 G:133 "},
        {"one floppy", true, {'C', 'D', 'E'}, "A:129 B:130 C:131 D:131 E:131 F:130 G:133 H:133 "},
        {"free letters", true, {'D'}, "A:129 B:130 C:130 D:131 E:133 F:133 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MediaMachine machine;
        if (c.floppy)
            machine.box().WriteFile("dev/fd0", std::string(512, '\0'));
        // Empty files are enough for the sticks and CD-ROM drives, because the test checks letters
        // and kinds and opens no drive.
        machine.box().MakeDir("dev/cdroms");
        machine.box().WriteFile("dev/cdroms/cdrom0", "");
        machine.box().WriteFile("dev/cdroms/cdrom1", "");
        machine.box().WriteFile("dev/sdx", "");
        machine.box().WriteFile("dev/sdy", "");
        machine.AddRemovable(1, "/dev/sdx");
        machine.AddRemovable(2, "/dev/sdy");
        // The letters have to be taken before the scan, which hands out what is left.
        for (const char letter : c.occupied)
            machine.Occupy(letter);
        machine.manager().scan_removable();
        EXPECT_EQ(machine.Letters(), c.letters);
        // A second scan without a release changes nothing.
        machine.manager().scan_removable();
        EXPECT_EQ(machine.Letters(), c.letters);
    }
}

TEST(MediaDrives, RefreshDropsGoneSticksAndAddsNewOnes) {
    MediaMachine machine;
    machine.box().WriteFile("dev/sdx", "");
    machine.box().WriteFile("dev/sdy", "");
    machine.AddRemovable(1, "/dev/sdx");
    machine.manager().scan_removable();
    EXPECT_EQ(machine.Letters(), "A:130 ");
    // Only the table's record goes; the node's file stays in the sandbox. The drive must therefore
    // be dropped because of the table, not because its path is missing.
    device_table_erase(the_device_table(), device_table::kDiskMode, 1);
    machine.AddRemovable(2, "/dev/sdy");
    machine.manager().refresh_removable();
    EXPECT_EQ(machine.Letters(), "A:130 ");
    // The letters read the same before and after, since the new stick takes over the freed A. The
    // map tells the two apart: it must hold the new node and no longer the old one.
    const auto map = machine.manager().removable_map();
    EXPECT_EQ(map.size(), 1u);
    EXPECT_EQ(map.count("/dev/sdy"), 1u);
}

// Stands in for the kernel's mount calls: it notes each attempt and refuses it, so a test can see
// which file systems are tried and in what order.
class RecordingMounts : public Platform::MountSeam {
public:
    struct Call {
        std::string type;
        unsigned long flags;
        std::string data;
    };
    int Mount(const char*, const char*, const char* type, unsigned long flags,
              const char* data) override {
        // A null data pointer is stored as an empty string, since a std::string cannot be made
        // from null. The type gets no such check and must not be null.
        calls.push_back({type, flags, data != nullptr ? data : ""});
        // ENODEV is what the kernel reports for a file system type it does not have, so the caller
        // sees an ordinary failed mount.
        errno = ENODEV;
        return -1;
    }
    int Unmount(const char*, int) override { return 0; }
    std::vector<Call> calls;
};

// Builds a 36-byte standard INQUIRY answer: the vendor takes bytes 8 to 15 and the product bytes
// 16 to 31, which together are the 24 bytes filled with spaces. The vendor may have at most 8
// characters and the product 16; a longer vendor would be partly overwritten by the product. A
// 12-character product keeps four spaces at its end.
std::vector<uint8_t> Inquiry(const char* vendor, const char* product) {
    std::vector<uint8_t> data(36, 0);
    data[0] = 5;                     // CD-ROM
    std::memset(&data[8], ' ', 24);  // the texts are padded with spaces
    std::memcpy(&data[8], vendor, std::strlen(vendor));
    std::memcpy(&data[16], product, std::strlen(product));
    return data;
}

TEST(MediaDrives, ACdThatNeitherUdfNorIso9660MountsGivesNoDirectory) {
    MediaMachine machine;
    machine.box().MakeDir("dev/cdroms");
    machine.box().WriteFile("dev/cdroms/cdrom0", "");
    // The node is a plain file in the sandbox, so the script reports it as a block device, and it
    // says that the medium has not changed.
    machine.devices()
        .Script("/dev/cdroms/cdrom0")
        .ReportAs(S_IFBLK)
        .Handle(CDROM_MEDIA_CHANGED, [](void*) { return 0; });
    RecordingMounts mounts;
    Platform::ScopedMountSeam seam(mounts);
    machine.manager().scan_removable();
    // With no floppy and no stick the CD-ROM drive still begins at C, leaving A and B free.
    EXPECT_EQ(machine.Letters(), "C:133 ");
    std::unique_ptr<rio_dir> drive = machine.Drive('C');
    // The drive opens although nothing can be mounted; the failure shows as a null listing.
    // Exactly two attempts are expected over the opening and the listing together, UDF before ISO
    // 9660.
    std::unique_ptr<i_dir::iterator> listing(drive->list());
    EXPECT_EQ(listing, nullptr);
    ASSERT_EQ(mounts.calls.size(), 2u);
    EXPECT_EQ(mounts.calls[0].type, "udf");
    EXPECT_EQ(mounts.calls[1].type, "iso9660");
    for (const auto& call : mounts.calls) {
        // The medium is mounted read-only, and set-user-ID bits and device nodes on it have no
        // effect.
        EXPECT_EQ(call.flags, static_cast<unsigned long>(MS_RDONLY | MS_NOSUID | MS_NODEV));
        EXPECT_EQ(call.data, "utf8");
    }
}

TEST(MediaDrives, CdWritersAreListedWithTheirDeviceArgument) {
    MediaMachine machine;
    TestSupport::Sandbox& box = machine.box();
    box.MakeDir("dev/cdroms");
    box.MakeDir("dev/scsi/host0/lun0");
    box.WriteFile("dev/scsi/host0/lun0/cd", "");
    box.WriteFile("dev/scsi/host0/lun0/generic", "");
    // The link is relative to dev/cdroms, so it leads to /dev/scsi/host0/lun0/cd. The expected
    // device argument names the "generic" node beside that target, whereas the second drive, a
    // plain node without a link, is expected under its own path.
    Sh("ln -s ../scsi/host0/lun0/cd '" + box.File("dev/cdroms/cdrom0") + "'");
    box.WriteFile("dev/cdroms/cdrom1", "");
    // A link that climbs above /dev: the drive is left out.
    Sh("ln -s ../../../../cd '" + box.File("dev/cdroms/cdrom2") + "'");
    // The capabilities decide the kind: with CDC_CD_RW the first drive is expected as 134, while
    // the second, with CDC_DVD alone, stays 133.
    machine.devices()
        .Script("/dev/cdroms/cdrom0")
        .ReportAs(S_IFBLK)
        .Handle(CDROM_GET_CAPABILITY, [](void*) { return CDC_CD_RW | CDC_DVD; })
        .Inquiry(Inquiry("PLEXTOR", "DVDR PX-716A"));
    machine.devices()
        .Script("/dev/cdroms/cdrom1")
        .ReportAs(S_IFBLK)
        .Handle(CDROM_GET_CAPABILITY, [](void*) { return CDC_DVD; })
        .Inquiry(Inquiry("HL-DT-ST", "DVD-ROM GDR8164B"));
    machine.manager().scan_removable();
    std::vector<LinuxMountManager::CdWriterRecord> records;
    machine.manager().list_cd_writers(records);
    // Three nodes exist, but the one whose link climbs too far yields no record.
    ASSERT_EQ(records.size(), 2u);
    // Pins the record's layout: adding or widening a field changes the size and fails here.
    EXPECT_EQ(sizeof(LinuxMountManager::CdWriterRecord), 200u);
    const struct {
        uint32_t kind;
        const char* device;
        char16_t letter;
        const char* vendor;
        const char* product;
    } expected[] = {
        {134, "-dev=/dev/scsi/host0/lun0/generic", u'C', "PLEXTOR ", "DVDR PX-716A    "},
        {133, "-dev=/dev/cdroms/cdrom1", u'D', "HL-DT-ST", "DVD-ROM GDR8164B"},
    };
    for (size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(records[i].kind, expected[i].kind);
        EXPECT_STREQ(records[i].device, expected[i].device);
        EXPECT_EQ(std::u16string(records[i].drive),
                  (std::u16string{expected[i].letter, u':', u'\\'}));
        EXPECT_EQ(records[i].one, 1);
        // The texts keep their padding: a 7-character vendor comes back with one space, and a
        // 12-character product with four.
        EXPECT_STREQ(records[i].vendor, expected[i].vendor);
        EXPECT_STREQ(records[i].product, expected[i].product);
    }
}

TEST(MediaDrives, ACdWriterWhosePathDoesNotFitIsLeftOut) {
    MediaMachine machine;
    TestSupport::Sandbox& box = machine.box();
    // The argument would be "-dev=" (5 characters), "/dev/cdroms/" (12) and the 60-character name,
    // 77 in all before the terminator. The drive still gets its letter below; it is the writer
    // list that must skip it instead of giving a shortened path.
    const std::string deep = "dev/cdroms/" + std::string(60, 'x');
    box.MakeDir("dev/cdroms");
    box.WriteFile(deep, "");
    machine.manager().scan_removable();
    EXPECT_EQ(machine.Letters(), "C:133 ");
    std::vector<LinuxMountManager::CdWriterRecord> records;
    machine.manager().list_cd_writers(records);
    EXPECT_TRUE(records.empty());
}

TEST(MediaDrives, AStickThatGoesWhileInUseFailsCleanly) {
    MediaMachine machine;
    FillTree(machine.box());
    const std::string image = machine.box().MakeImage("dev/sdx", 16ull << 20);
    MountTesting::MakeFatVolume(machine.box(), FatPlace{image, 512, 0, 32768, 'A'}, "-F 16",
                                "STICK");
    machine.AddRemovable(5, "/dev/sdx");
    machine.manager().scan_removable();
    // A file of the stick stays open while the stick disappears and its handler is deleted.
    std::unique_ptr<rio_dir> drive = machine.Drive('A');
    ASSERT_NE(drive, nullptr);
    // This file is opened before the first removal and kept to the end, so it outlasts the handler
    // it was opened through.
    std::unique_ptr<ri_file> open(drive->open_file(u"Data\\b.bin"));
    ASSERT_NE(open, nullptr);
    // Walkers list the drive and read a file while the stick goes and comes back.
    std::atomic<bool> stop{false};
    // The walker checks no contents, because each step may meet the stick present or gone: a null
    // root or file is a normal outcome here. It is there to overlap opens and reads with the
    // deletion of handlers.
    std::thread walker([&] {
        while (!stop) {
            std::unique_ptr<rio_dir> root(machine.manager().root_directory()->open_dir(u"A:\\"));
            if (root == nullptr)
                continue;
            std::unique_ptr<ri_file> file(root->open_file(u"top.txt"));
            char buffer[64];
            uint32_t done = 0;
            if (file != nullptr)
                file->read(buffer, sizeof(buffer), done);
        }
    });
    // Each round removes the stick and adds it again under the same id and node, ending with the
    // drive present, so A is occupied once the loop is done.
    for (int round = 0; round < 20; ++round) {
        device_table_erase(the_device_table(), device_table::kDiskMode, 5);
        machine.manager().refresh_removable();
        machine.AddRemovable(5, "/dev/sdx");
        machine.manager().refresh_removable();
    }
    // The walker uses the machine and the flag by reference, so it has to be joined before they go
    // out of scope.
    stop = true;
    walker.join();
    // The open file's driver lost its device: its reads fail, nothing reads a deleted handler.
    std::vector<char> bytes(70000);
    uint32_t done = 0;
    // Asks for more than the 30000 bytes of the file, so the read covers its whole content.
    open->read(bytes.data(), static_cast<uint32_t>(bytes.size()), done);
    // The same node is back by now, yet the old file must not pick it up: it belongs to the stick
    // that was removed.
    EXPECT_TRUE(open->failed()) << done;
    EXPECT_EQ(machine.Letters(), "A:130 ");
    // A new opening goes to the handler made by the last refresh and reads normally.
    std::unique_ptr<rio_dir> again = machine.Drive('A');
    EXPECT_EQ(FatTesting::ReadWhole(*again, u"top.txt"), "top of the medium\n");
}

// The entries of a list file, one a line ("/Data/", "/Data/readme.txt").
std::set<std::string> ListedEntries(const std::string& file) {
    // A set makes the comparison independent of the order in which the tools list entries. A list
    // file that cannot be opened gives an empty set, which then differs from the entries of a
    // drive with files.
    std::set<std::string> out;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            out.insert(line);
    return out;
}

// Every entry below the drive's root, as the namespace walks it.
std::set<std::string> WalkedEntries(rio_dir& drive, std::map<std::string, std::string>* bytes) {
    // Walk collects paths with their contents. The paths are copied out first, because the map is
    // then moved into the caller's; pass null when the contents are not wanted.
    std::map<std::string, std::string> seen;
    MountTesting::Walk(drive, "/", seen);
    std::set<std::string> out;
    for (const auto& [path, content] : seen)
        out.insert(path);
    if (bytes != nullptr)
        *bytes = std::move(seen);
    return out;
}

// A block node of the sandbox for a device of the machine (a loop device of the guest).
void NodeFor(TestSupport::Sandbox& box, const std::string& node, const std::string& device) {
    // The device number (st_rdev) is what ties the new node to the given device. An earlier node
    // is unlinked first, as mknod fails on an existing path; on the first call there is none, so
    // that result is ignored. A failed assertion returns from this helper only, and the calling
    // test goes on.
    struct stat status {};
    ASSERT_EQ(::stat(device.c_str(), &status), 0) << device;
    (void)::unlink(box.File(node).c_str());
    ASSERT_EQ(::mknod(box.File(node).c_str(), S_IFBLK | 0600, status.st_rdev), 0) << node;
}

// The file-system type of the kernel mount at `point`, from /proc/self/mountinfo.
std::string MountedType(const std::string& point) {
    // In mountinfo the fifth field is the mount point, and from the seventh on come a varying
    // number of optional fields, closed by "-"; the type is the field after it. With no optional
    // fields, "-" is field 7 and field 8 is printed. A point that is not mounted gives an empty
    // string.
    return Sh("awk -v p='" + point +
              "' '$5 == p { for (i = 7; $i != \"-\"; i++); print $(i + 1) }' "
              "/proc/self/mountinfo");
}

// Run inside the Linux guest by scripts/guest-linux-volumes-check, whose kernel mounts iso9660
// and udf: CORVALEN_GUEST_ISO and CORVALEN_GUEST_UDF name loop devices over an ISO 9660 image
// (xorriso -as mkisofs -R -J) and a UDF one (mkudffs, filled by the guest), CORVALEN_GUEST_LISTS
// a directory with "iso.list" (what `xorriso -indev IMG -find` shows) and "udf.list" (the guest's
// own read-only mount), "/"-rooted, directories with a trailing "/". The drive's node is the ISO's
// device; a scripted medium change over the UDF's device remounts the drive with the new medium.
TEST(MediaGuest, DISABLED_CdRomsListAsTheirImagesShowAndASwapRemounts) {
    const char* iso = std::getenv("CORVALEN_GUEST_ISO");
    const char* udf = std::getenv("CORVALEN_GUEST_UDF");
    const char* lists = std::getenv("CORVALEN_GUEST_LISTS");
    // Checked before use, because the lists path is made into a std::string, which cannot take
    // null.
    ASSERT_NE(iso, nullptr);
    ASSERT_NE(udf, nullptr);
    ASSERT_NE(lists, nullptr);
    MediaMachine machine;
    TestSupport::Sandbox& box = machine.box();
    box.MakeDir("dev/cdroms");
    NodeFor(box, "dev/cdroms/cdrom0", iso);
    bool changed = false;
    machine.devices()
        .Script("/dev/cdroms/cdrom0")
        .Handle(CDROM_MEDIA_CHANGED,
                [&](void*) {
                    const bool was = changed;
                    changed = false;
                    return was ? 1 : 0;
                })
        .Handle(CDROM_GET_CAPABILITY, [](void*) { return CDC_DVD; })
        .Inquiry(Inquiry("HL-DT-ST", "DVD-ROM GDR8164B"));
    machine.manager().scan_removable();
    ASSERT_EQ(machine.Letters(), "C:133 ");
    std::string point;
    {
        std::unique_ptr<rio_dir> drive = machine.Drive('C');
        ASSERT_NE(drive, nullptr);
        std::map<std::string, std::string> bytes;
        EXPECT_EQ(WalkedEntries(*drive, &bytes), ListedEntries(std::string(lists) + "/iso.list"));
        EXPECT_EQ(bytes["/top.txt"], "top of the medium\n");
        // The handler belongs to the table, so the lock is held while it is used, and the mount
        // point is copied into a string that outlives the block. Slot 2 is C.
        Common::SharedLock hold(machine.manager().table_lock());
        auto* cd = dynamic_cast<MediaDrives::CDROMHandler*>(machine.manager().slot(2));
        ASSERT_NE(cd, nullptr);
        point = cd->mount_point();
        // The handler names its point below the path root; the kernel, from the machine's root.
        if (point.rfind(box.path(), 0) != 0)
            point = box.path() + point;
    }
    EXPECT_EQ(MountedType(point), "iso9660\n");
    // The UDF disc goes in: the drive unmounts the ISO and mounts the new medium.
    NodeFor(box, "dev/cdroms/cdrom0", udf);
    // Set once the node already leads to the UDF device, so that the remount caused by the
    // reported change opens the new medium.
    changed = true;
    {
        std::unique_ptr<rio_dir> drive = machine.Drive('C');
        ASSERT_NE(drive, nullptr);
        std::map<std::string, std::string> bytes;
        EXPECT_EQ(WalkedEntries(*drive, &bytes), ListedEntries(std::string(lists) + "/udf.list"));
        EXPECT_EQ(bytes["/swapped.txt"], "the other disc\n");
    }
    // Looks at the point remembered from the first disc: the new medium has to be mounted in the
    // same place.
    EXPECT_EQ(MountedType(point), "udf\n");
    // Counts over the whole machine, so it also finds an ISO mount left at another point. grep -c
    // prints 0 but exits with a failure when nothing matches, hence "|| true".
    EXPECT_EQ(Sh("grep -c ' iso9660 ' /proc/self/mountinfo || true"), "0\n");
    // Called here, ahead of the destructor, so that the unmounting can be checked.
    machine.manager().release_letters();
    EXPECT_EQ(MountedType(point), "");
}

// A stick that is a real block device (a loop device over the image) with an MBR primary: the
// drive lists as mtools shows the image, and a write through it leaves the volume fsck-clean.
TEST(MediaDrives, ARemovableLoopStickListsAndWritesItsPrimary) {
    MediaMachine machine;
    TestSupport::Sandbox& box = machine.box();
    FillTree(box);
    const std::string image = box.MakeImage("stick.img", 16ull << 20);
    Sh("printf 'label: dos\\n2048,30720,6\\n' | sfdisk -q '" + image + "'");
    const FatPlace place{image, 512, 2048, 30720, 'A'};
    // The volume is made in the image file before the loop device is attached, so the device
    // starts out with the finished contents.
    MountTesting::MakeFatVolume(box, place, "-F 16", "LOOPSTICK");
    TestSupport::AttachedLoop loop(image);
    // Attaching a loop device depends on the machine and its privileges; without one the test is
    // skipped, not failed.
    if (loop.device().empty())
        GTEST_SKIP() << "no loop device here: " << loop.error();
    struct stat status {};
    ASSERT_EQ(::stat(loop.device().c_str(), &status), 0);
    // The sandbox's stick is a node with the loop device's number, so the drive reads and writes
    // through the kernel's block layer, not through the image file.
    ASSERT_EQ(::mknod(box.File("dev/sdx").c_str(), S_IFBLK | 0600, status.st_rdev), 0);
    machine.AddRemovable(7, "/dev/sdx");
    machine.manager().scan_removable();
    EXPECT_EQ(machine.Letters(), "A:130 ");
    {
        std::unique_ptr<rio_dir> drive = machine.Drive('A');
        ASSERT_NE(drive, nullptr);
        MountTesting::ExpectSameAsMtools(*drive, place);
        EXPECT_TRUE(FatTesting::WriteWhole(*drive, u"new.txt", "written on the loop stick\n"));
    }
    std::unique_ptr<rio_dir> root(machine.manager().root_directory()->open_dir(u"A:\\"));
    // From here the order matters: the control request, the release of the letters and the flush
    // of the loop device must come before mtools and fsck read the image, or they could see it
    // without the last writes.
    root->control(const_cast<char*>("DMNT"));
    machine.manager().release_letters();
    // Writes to the loop device may still be in the kernel's caches. A failure of blockdev is
    // tolerated; the content check that follows decides.
    Sh("sync; blockdev --flushbufs '" + loop.device() + "' 2>/dev/null || true");
    EXPECT_EQ(Sh("mtype -i " + place.mtools() + " ::new.txt"), "written on the loop stick\n");
    std::string fsck;
    EXPECT_TRUE(MountTesting::FsckClean(box, place, &fsck)) << fsck;
}
}  // namespace CORVALEN_UNIT
}  // namespace
