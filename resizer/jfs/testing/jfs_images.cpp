/*
 * Builds JFS images with the system tools, unpacks stored ones, and turns the output of those
 * tools into maps that tests can compare with the processor's own results. Image makers put a file
 * into the sandbox through shell commands and return its path. That path then goes to the fsck and
 * jfs_debugfs readers, which parse text, or to OpenedJfs, which places a processor over the file
 * and reads the superblock. CheckFailure expects such an opened processor.
 */
#include "resizer/jfs/testing/jfs_images.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "resizer/base/testing/error_text.h"
#include "resizer/testing/image_tools.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace resizer::Testing {

using TestSupport::Shell;
using TestSupport::ShellChecked;
using TestSupport::ToolCommand;

std::string MakeJfs(const TestSupport::Sandbox& box, const std::string& name, uint64_t bytes,
                    const std::string& arguments) {
    const std::string image = box.File(name);
    // On a new file truncate leaves one large hole, so the image reads as zeros and takes hardly
    // any disk space even for big sizes.
    ShellChecked("truncate -s " + std::to_string(bytes) + " " + Quote(image));
    ShellChecked(ToolCommand("mkfs.jfs -q " + arguments + " " + Quote(image) + " 2>&1"));
    return image;
}

JfsFsck RunJfsFsck(const std::string& image) {
    JfsFsck result;
    result.status = Shell(ToolCommand("fsck.jfs -n -v " + Quote(image) + " 2>&1"), &result.output);
    std::istringstream lines(result.output);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos) {
            continue;
        }
        const std::string label = line.substr(0, colon);
        const std::string value = line.substr(colon + 1);
        char* end = nullptr;
        // strtoull skips the blanks after the colon and leaves end at the start when it finds no
        // digit. So "File count: 12" stores 12 under "File count", while a line with plain text
        // after its colon stores nothing.
        const unsigned long long number = std::strtoull(value.c_str(), &end, 10);
        if (end != value.c_str()) {
            result.counts[label] = number;
        }
    }
    return result;
}

std::map<std::string, std::string> DebugfsSuperblock(const std::string& image, bool secondary) {
    std::string output;
    const std::string which = secondary ? "s" : "p";
    // The doubled backslashes reach the shell's printf as \n, which makes three input lines for
    // jfs_debugfs: the superblock command with p or s, then x, then quit. The status checked is
    // that of jfs_debugfs, the last command of the pipe.
    EXPECT_EQ(Shell(ToolCommand("printf 'su " + which + "\\nx\\nquit\\n' | jfs_debugfs " +
                                Quote(image) + " 2>&1"),
                    &output),
              0)
        << output;
    // Lines hold up to two "[n] name:<tabs>value" fields.
    std::map<std::string, std::string> fields;
    std::istringstream words(output);
    std::string word;
    std::string name;
    while (words >> word) {
        // A word such as "s_size:" opens a field and the next word closes it. Index words like
        // "[2]" are passed over because no name is pending when they come.
        if (word.size() > 1 && word.back() == ':' && word.rfind("s_", 0) == 0) {
            name = word.substr(0, word.size() - 1);
            continue;
        }
        if (!name.empty()) {
            // A quoted value may hold spaces.
            std::string more;
            // Words are joined until one ends in a quote, with one space between them whatever
            // stood there before. The size test keeps a lone opening quote from counting as its
            // own end.
            while (word.front() == '\'' && (word.size() < 2 || word.back() != '\'') &&
                   words >> more) {
                word += " " + more;
            }
            if (word.size() >= 2 && word.front() == '\'' && word.back() == '\'') {
                word = word.substr(1, word.size() - 2);
            }
            fields[name] = word;
            name.clear();
        }
    }
    return fields;
}

namespace {

std::string FixtureDir(const std::string& fixture) {
    const char* source = std::getenv("CORVALEN_SOURCE_DIR");
    return std::string(source != nullptr ? source : ".") + "/tests/fixtures/" + fixture;
}

// The fixture's one compressed image.
std::string FixtureImage(const std::string& fixture) {
    // "jfs-content" keeps content.img.gz, "jfs-dirty" dirty.img.gz, ...
    return fixture.substr(4) + ".img.gz";
}

}  // namespace

std::string UnpackJfsContent(const TestSupport::Sandbox& box, const std::string& name) {
    return UnpackJfsFixture(box, "jfs-content", name);
}

std::map<std::string, uint64_t> JfsContentCounts() {
    return JfsFixtureCounts("jfs-content");
}

std::string UnpackJfsFixture(const TestSupport::Sandbox& box, const std::string& fixture,
                             const std::string& name) {
    const std::string image = box.File(name);
    ShellChecked("gzip -dc " + Quote(FixtureDir(fixture) + "/" + FixtureImage(fixture)) + " > " +
                 Quote(image));
    return image;
}

std::map<std::string, uint64_t> JfsFixtureCounts(const std::string& fixture) {
    // A file that cannot be opened gives an empty map, and reading stops at the first pair that
    // does not parse as a name and a number.
    std::ifstream file(FixtureDir(fixture) + "/counts.txt");
    std::map<std::string, uint64_t> counts;
    std::string name;
    uint64_t value = 0;
    while (file >> name >> value) {
        counts[name] = value;
    }
    return counts;
}

OpenedJfs::OpenedJfs(const std::string& image) : disk(image) {
    // The last sector is an index, so one more gives the count: an image of 64 sectors ends at
    // sector 63.
    processor.SetPlacement(disk.disk.get(), 512, 0, disk.disk->GetLastSector() + 1, nullptr,
                           nullptr, nullptr);
    processor.ReadSuperblock();
}

// Turns a thrown Common::Error into its text so that a test can compare strings; any other
// exception passes through to the test.
std::string CheckFailure(JFSProcessor& processor) {
    try {
        processor.FullCheck();
        return "";
    } catch (const Common::Error& error) {
        return TextOf(error);
    }
}

}  // namespace resizer::Testing
