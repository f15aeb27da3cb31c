/*
 * Runs FAT tests against real tools: shell commands make, check and list volume images, while the
 * driver under test is mounted on the same image files. An image is made first, then mounted with
 * FatMount, used through directory objects, and unmounted before fsck.fat or mdir looks at what
 * the driver wrote. Tool output is parsed into small structs by fixed text marks and columns.
 * ReadBytes and Patch go around the driver, straight to the image file.
 */
#include "file/filesys/fat/testing/fat_volume.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <random>
#include <sstream>

#include "tests/support/shell.h"
#include "tests/support/text.h"
#include "tests/support/tools.h"

namespace FatTesting {

std::string Sh(const std::string& command, int expected) {
    std::string output;
    const int status = TestSupport::Shell(TestSupport::ToolCommand(command) + " 2>&1", &output);
    EXPECT_EQ(status, expected) << command << "\n" << output;
    return output;
}

std::string MakeFatImage(const TestSupport::Sandbox& box, const std::string& name, uint64_t bytes,
                         const std::string& options) {
    const std::string path = box.MakeImage(name, bytes);
    Sh("mkfs.fat " + options + " '" + path + "' >/dev/null");
    return path;
}

FsckReport Fsck(const std::string& image) {
    FsckReport report;
    std::string output;
    // Calls Shell rather than Sh because a nonzero status is a result here, reported as clean ==
    // false, and must not fail the test by itself.
    const int status = TestSupport::Shell(
        TestSupport::ToolCommand("fsck.fat -n -v '" + image + "'") + " 2>&1", &output);
    report.output = output;
    report.clean = status == 0;
    // The summary is the last match, so file names printed earlier cannot be taken for it. From
    // "12 files, 34/5678 clusters", skipping the 8 characters of the mark leaves "34/5678": used
    // is 34, clusters 5678. Without a summary both stay 0.
    const size_t files = output.rfind(" files, ");
    if (files != std::string::npos) {
        std::istringstream in(output.substr(files + 8));
        char slash = 0;
        in >> report.used >> slash >> report.clusters;
    }
    return report;
}

std::vector<MdirEntry> Mdir(const std::string& image, const std::string& path) {
    std::vector<MdirEntry> entries;
    std::istringstream in(Sh("MTOOLS_SKIP_CHECK=1 mdir -a -i '" + image + "' '::" + path + "'"));
    std::string bytes;
    bool listing = false;
    while (std::getline(in, bytes)) {
        // Columns count characters (mdir prints UTF-8).
        const std::u16string line = TestSupport::U16(bytes);
        if (bytes.rfind("Directory for", 0) == 0) {
            listing = true;
            continue;
        }
        // Skips what precedes the first directory heading, and the indented summary lines. The
        // length test also keeps the substr calls below from throwing, as they start at columns up
        // to 12.
        if (!listing || line.size() < 12 || line[0] == u' ') {
            continue;
        }
        const auto trim = [](std::u16string text) {
            while (!text.empty() && text.back() == u' ') {
                text.pop_back();
            }
            return TestSupport::U8(text);
        };
        MdirEntry entry;
        // The name fills columns 0 to 7 and the extension 9 to 11, both padded with blanks:
        // "README   TXT" becomes "README.TXT".
        entry.shortName = trim(line.substr(0, 8));
        const std::string extension = trim(line.substr(9, 3));
        if (entry.shortName == "." || entry.shortName == "..") {
            continue;
        }
        if (!extension.empty()) {
            entry.shortName += "." + extension;
        }
        const std::string sizeField = TestSupport::U8(line.substr(12, 10));
        entry.directory = sizeField.find("<DIR>") != std::string::npos;
        if (!entry.directory) {
            entry.size = std::strtoull(sizeField.c_str(), nullptr, 10);
        }
        // A long name starts at column 42; a shorter line has none and leaves the field empty.
        if (line.size() > 42) {
            entry.longName = TestSupport::U8(line.substr(42));
        }
        entries.push_back(entry);
    }
    return entries;
}

FatMount::FatMount(const TestSupport::Sandbox& box, const std::string& name, uint32_t sectorSize,
                   uint64_t firstSector, uint64_t sectorCount) {
    {
        // The changed root covers only the opening of the image and ends with this block, before
        // the driver is mounted.
        TestSupport::ScopedRoot root(box.path());
        Fdisk::Error error;
        image_ = Fdisk::ImageFileDisk::Open("/" + name, error, sectorSize);
    }
    EXPECT_NE(image_, nullptr) << name;
    // EXPECT_NE does not stop the constructor, so it returns here with mounted() false and no
    // counting device; device() must not be called then.
    if (image_ == nullptr) {
        return;
    }
    counting_ = std::make_unique<FileTesting::CountingDisk>(*image_);
    // Zero means up to the end of the image: with last sector 99 and firstSector 10, the count is
    // 90.
    if (sectorCount == 0) {
        sectorCount = image_->GetLastSector() + 1 - firstSector;
    }
    FATDriver* driver = FATDriver::TryOpen(counting_.get(), firstSector, sectorCount, nullptr);
    // A volume the driver refuses is not a test failure here; the caller sees it through
    // mounted().
    if (driver != nullptr) {
        hold_ = std::make_unique<DriverHold>(*driver);
    }
}

FatMount::~FatMount() {
    Unmount();
}

void FatMount::Unmount() {
    // The driver works on counting_, so it must go first. The device stays alive and its counts
    // can still be read; a second call does nothing.
    hold_.reset();
}

std::string ReadWhole(rio_dir& dir, const char16_t* name) {
    std::unique_ptr<ri_file> file(dir.open_file(name));
    EXPECT_NE(file, nullptr) << TestSupport::U8(name) << ": " << std::hex
                             << dir.last_error().GetCode();
    if (file == nullptr) {
        return {};
    }
    std::string data;
    // 7000 is not a multiple of 512, so after a full first read the next one starts 344 bytes into
    // a 512-byte sector.
    char buffer[7000];
    for (;;) {
        uint32_t got = 0;
        file->read(buffer, sizeof buffer, got);
        if (got == 0) {
            break;
        }
        data.append(buffer, got);
    }
    return data;
}

bool WriteWhole(rio_dir& dir, const char16_t* name, const std::string& data) {
    std::unique_ptr<rio_file> file(dir.create_read_write(name, 0, nullptr));
    if (file == nullptr) {
        return false;
    }
    if (!data.empty() &&
        !o_file::write_all(*file, data.data(), static_cast<uint32_t>(data.size()))) {
        return false;
    }
    // Flushing comes before ok() so that an error in writing out buffered data is part of the
    // result.
    file->flush();
    return file->ok();
}

std::string Pattern(size_t size, uint32_t seed) {
    std::mt19937 generator(seed);
    std::string data(size, '\0');
    for (char& c : data) {
        // Keeps the low 8 bits of one draw per byte, so a shorter pattern is a prefix of a longer
        // one with the same seed.
        c = static_cast<char>(generator());
    }
    return data;
}

std::string ReadBytes(const std::string& image, uint64_t offset, size_t length) {
    std::ifstream file(image, std::ios::binary);
    file.seekg(static_cast<std::streamoff>(offset));
    // The result has the asked length even when the range runs past the end of the image; the
    // missing bytes stay zero.
    std::string bytes(length, '\0');
    file.read(bytes.data(), static_cast<std::streamsize>(length));
    return bytes;
}

void Patch(const std::string& image, uint64_t offset, const std::string& bytes) {
    // Opening with in as well as out keeps the existing contents; out alone would truncate the
    // image.
    std::fstream file(image, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(offset));
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

ScopedTimeZone::ScopedTimeZone(const char* zone) {
    const char* old = std::getenv("TZ");
    // An unset TZ and an empty one are different settings, so the flag is kept apart from the
    // text. The value is copied before setenv, which may invalidate the pointer from getenv.
    had_ = old != nullptr;
    if (had_) {
        previous_ = old;
    }
    setenv("TZ", zone, 1);
    tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
    if (had_) {
        setenv("TZ", previous_.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    // TZ belongs to the whole process, so nested scopes must end in reverse order; tzset makes the
    // C library take up the restored value.
    tzset();
}

}  // namespace FatTesting
