/*
 * Makes FAT volumes inside image files with command-line tools, binds volume handlers to them and
 * checks what the namespace reads against what mtools reads from the same bytes. A place gives the
 * image, sector size and first sector, and both sides work from it: the tools through an offset or
 * a dd copy, the handlers through a stack of disks over the image. The volume has to be formatted
 * and filled before a handler reads it. Commands that must succeed go through one helper that
 * fails the test on a non-zero status.
 */
#include "file/mount/testing/fat_drives.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <thread>

#include "file/filesys/fat/testing/fat_volume.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace MountTesting {

// The offset is in bytes: first sector 2048 of 512 bytes gives "@@1048576". The single quotes are
// for the shell, so the image path must not contain one.
std::string FatPlace::mtools() const {
    return "'" + image + "@@" + std::to_string(firstSector * sectorSize) + "'";
}

FatDisk::FatDisk(const TestSupport::Sandbox& box, const std::string& name, uint32_t sectorSize) {
    Fdisk::Error error;
    {
        // The sandbox is the root just while the image is opened, which is why the name is given
        // as "/name".
        TestSupport::ScopedRoot root(box.path());
        image_ = Fdisk::ImageFileDisk::Open("/" + name, error, sectorSize);
    }
    EXPECT_NE(image_, nullptr) << name;
    if (!image_)
        return;
    // Each layer refers to the one below it. The members are declared bottom first, so they are
    // destroyed from the top down.
    counting_ = std::make_unique<FileTesting::CountingDisk>(*image_);
    disk_ = std::make_unique<FileTesting::ReportingDisk>(*counting_, record_);
}

// The body runs before the members are destroyed, so the handlers are released while the disk they
// were attached to still exists.
FatDisk::~FatDisk() {
    for (vol_handler* handler : handlers_)
        handler->release();
}

VolumeMountManager::VolHandler* FatDisk::Bind(const FatPlace& place) {
    VolumeMountManager* manager = VolumeMountManager::current();
    if (manager == nullptr || !disk_)
        return nullptr;
    // The cast holds because this manager's create_vol_handler makes VolHandler objects.
    auto* handler = static_cast<VolumeMountManager::VolHandler*>(manager->create_vol_handler());
    // Stored before attaching, so that a handler whose attach fails is released by the destructor
    // too.
    handlers_.push_back(handler);
    if (!handler->attach_range(*disk_, place.firstSector, place.sectors))
        return nullptr;
    // Has to follow the attach: set_letter does nothing on a handler without a disk.
    handler->set_letter(static_cast<uint8_t>(place.letter));
    return handler;
}

// Keeps the low byte of each unit, so the text is right for ASCII names only; U+0141 would come
// out as "A". Null gives an empty string.
std::string Narrow(const char16_t* text) {
    std::string out;
    for (; text != nullptr && *text != 0; ++text)
        out.push_back(static_cast<char>(*text));
    return out;
}

void Walk(rio_dir& dir, const std::string& prefix, std::map<std::string, std::string>& out) {
    std::unique_ptr<i_dir::iterator> it(dir.list());
    ASSERT_NE(it, nullptr);
    for (; it->ok(); it->next()) {
        const std::string name = Narrow(it->name());
        // Following these entries would send the recursion round in circles.
        if (name == "." || name == "..")
            continue;
        const std::u16string wide(it->name());
        // Types from 0x80 up are taken as directories; they get an entry with no bytes and are
        // walked in turn.
        if (it->type() >= 0x80) {
            out[prefix + name + "/"] = "";
            std::unique_ptr<rio_dir> sub(dir.open_dir(wide.c_str()));
            ASSERT_NE(sub, nullptr) << name;
            Walk(*sub, prefix + name + "/", out);
        } else {
            out[prefix + name] = FatTesting::ReadWhole(dir, wide.c_str());
            EXPECT_EQ(static_cast<size_t>(it->size()), out[prefix + name].size()) << name;
        }
    }
    // The loop also stops on a read error; the end-of-file code shows that the listing was
    // complete.
    EXPECT_EQ(it->last_error().GetCode(), file_error::end_of_file);
}

void ExpectSameAsMtools(rio_dir& drive, const FatPlace& place) {
    std::map<std::string, std::string> seen;
    Walk(drive, "/", seen);
    // mdir -/ -b names every entry with its full path, directories with a trailing '/'.
    std::set<std::string> expected;
    std::istringstream listing(Run("mdir -/ -a -b -i " + place.mtools()));
    for (std::string line; std::getline(listing, line);) {
        // Entry lines start with "::", so "::/Data/readme.txt" becomes "/Data/readme.txt", the
        // form Walk uses. Other lines are passed over.
        if (line.rfind("::", 0) == 0)
            expected.insert(line.substr(2));
    }
    std::set<std::string> names;
    for (const auto& [name, bytes] : seen) {
        names.insert(name);
        if (name.back() != '/') {
            EXPECT_EQ(bytes, Run("mtype -i " + place.mtools() + " '::" + name + "'")) << name;
        }
    }
    // Comparing whole sets catches names that are missing as well as names that are too many.
    EXPECT_EQ(names, expected) << place.letter;
}

int ReadEveryDrive(rio_dir* root, int chunks) {
    int whole = 0;
    std::unique_ptr<rio_dir> mine(reopen_dir(root));
    std::unique_ptr<i_dir::iterator> it(mine->list());
    for (; it && it->ok(); it->next()) {
        const std::u16string drive = std::u16string(it->name()) + u"\\Data\\Sub\\";
        std::unique_ptr<rio_dir> sub(mine->open_dir(drive.c_str()));
        // A drive may go away after it was listed; a directory or file that does not open adds
        // nothing to the count.
        std::unique_ptr<ri_file> file(sub ? sub->open_file(u"b.bin") : nullptr);
        for (int chunk = 0; file && chunk < chunks; ++chunk) {
            char buffer[4096];
            uint32_t got = 0;
            file->read(buffer, sizeof buffer, got);
            // The 70000 bytes of b.bin hold 17 whole blocks (69632 bytes); the last 368 bytes are
            // read but not counted.
            if (got == sizeof buffer)
                ++whole;
            std::this_thread::yield();
        }
    }
    return whole;
}

std::string FatLabel(const TestSupport::Sandbox& box, const FatPlace& place) {
    const std::string copy = box.File("label.img");
    Run("dd if='" + place.image + "' of='" + copy + "' bs=" + std::to_string(place.sectorSize) +
        " skip=" + std::to_string(place.firstSector) + " count=" + std::to_string(place.sectors) +
        " status=none");
    std::string label = Run("fatlabel '" + copy + "'");
    // fatlabel ends its line with a newline, and blanks may pad the label.
    while (!label.empty() && (label.back() == '\n' || label.back() == ' '))
        label.pop_back();
    return label;
}

std::string Run(const std::string& command) {
    std::string output;
    // Standard error is joined to the output, so a tool's warnings are part of the returned text.
    const int status = TestSupport::Shell(TestSupport::ToolCommand(command) + " 2>&1", &output);
    EXPECT_EQ(status, 0) << command << "\n" << output;
    return output;
}

int Status(const std::string& command) {
    return TestSupport::Shell(TestSupport::ToolCommand(command) + " >/dev/null 2>&1");
}

void MakeFatVolume(const TestSupport::Sandbox& box, const FatPlace& place,
                   const std::string& options, const std::string& label) {
    const std::string tree = box.File("tree");
    // The tree is built by the first call in a sandbox and copied into each later volume.
    if (!box.IsDir("tree")) {
        box.MakeDir("tree");
        box.MakeDir("tree/Data");
        box.MakeDir("tree/Data/Sub");
        box.WriteFile("tree/top.txt", "top of the drive\n");
        box.WriteFile("tree/Data/readme.txt", "read me\n");
        box.WriteFile("tree/Data/Sub/b.bin", FatTesting::Pattern(70000, 7));
    }
    // The offset is given in sectors, the size in blocks of 1024 bytes: 32768 sectors of 512 bytes
    // are 16384 blocks. Options and label go unquoted, so the label must be one plain word.
    Run("mkfs.fat " + options + " -S " + std::to_string(place.sectorSize) + " -n " + label +
        " --offset " + std::to_string(place.firstSector) + " '" + place.image + "' " +
        std::to_string(place.sectors * place.sectorSize / 1024));
    // The star stands outside the quotes so that the shell expands it; the contents of the tree
    // are copied, not the directory itself.
    Run("mcopy -s -i " + place.mtools() + " '" + tree + "'/* ::");
}

bool FsckClean(const TestSupport::Sandbox& box, const FatPlace& place, std::string* output) {
    const std::string copy = box.File("fsck-copy.img");
    Run("dd if='" + place.image + "' of='" + copy + "' bs=" + std::to_string(place.sectorSize) +
        " skip=" + std::to_string(place.firstSector) + " count=" + std::to_string(place.sectors) +
        " status=none");
    std::string said;
    const int status =
        TestSupport::Shell(TestSupport::ToolCommand("fsck.fat -n '" + copy + "'") + " 2>&1", &said);
    if (output != nullptr)
        *output = said;
    return status == 0;
}

}  // namespace MountTesting
