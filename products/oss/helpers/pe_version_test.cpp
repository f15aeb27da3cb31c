/*
 * Builds small Windows executables with known versions and checks that the version reader returns
 * the numbers python3-pefile finds in the same files. The suite setup links the images in a
 * sandbox and fills a table of expected values, which the tests of the fixture then share. Some
 * tests read through a directory on disk or in memory, others pass raw bytes. The tests for
 * damaged input start from a good image and change one thing in a copy, so a refusal can be put
 * down to that change. One test goes further and maps the version of a kernel file to its system
 * kind.
 */
#include "products/oss/helpers/pe_version.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/file/posix_dir.h"
#include "products/oss/helpers/loader_codes.h"
#include "products/oss/helpers/os_kinds.h"
#include "products/oss/helpers/oss_text.h"
#include "products/oss/testing/memory_dir.h"
#include "tests/support/sandbox.h"
#include "tests/support/tools.h"

namespace {
namespace CORVALEN_UNIT {

using TestSupport::Shell;
using TestSupport::ShellChecked;

struct Build {
    const char* prefix;  // the mingw-w64 tool prefix
    int major;
    int minor;
};

// Tests pick entries by index, so the order matters: 3 and 7 are version 5.1 in 64 and 32 bits, 4
// is 5.2, and 8 is the 32-bit 6.0. Append new builds at the end, and keep each pair of prefix and
// version unique, since it becomes the file name and the key of the expected values.
const std::vector<Build> kBuilds = {
    {"x86_64-w64-mingw32", 3, 51}, {"x86_64-w64-mingw32", 4, 0}, {"x86_64-w64-mingw32", 5, 0},
    {"x86_64-w64-mingw32", 5, 1},  {"x86_64-w64-mingw32", 5, 2}, {"x86_64-w64-mingw32", 6, 0},
    {"i686-w64-mingw32", 3, 51},   {"i686-w64-mingw32", 5, 1},   {"i686-w64-mingw32", 6, 0},
};

std::string exe_name(const Build& b) {
    return std::string(b.prefix) + "-" + std::to_string(b.major) + "." + std::to_string(b.minor) +
           ".exe";
}

// Executables with a version resource, linked once for the suite by the mingw-w64 tools, and
// the versions python3-pefile reads from them.
class PeVersion : public ::testing::Test {
protected:
    // Each early return leaves ready_ false, and SetUp turns that into a skip or a failure for the
    // tests of the suite.
    static void SetUpTestSuite() {
        if (!TestSupport::HaveTool("x86_64-w64-mingw32-gcc") ||
            !TestSupport::HaveTool("i686-w64-mingw32-gcc") ||
            Shell("/usr/bin/python3 -c 'import pefile' 2>/dev/null") != 0)
            return;
        box_ = new TestSupport::Sandbox();
        box_->WriteFile("main.c", "int main(void) { return 0; }\n");
        // With set -e the script stops at the first tool that fails, so a zero exit status means
        // that all the images were linked.
        std::string script = "set -e\ncd '" + box_->path() + "'\n";
        for (const Build& b : kBuilds) {
            std::string v = std::to_string(b.major) + "," + std::to_string(b.minor);
            std::string rc = exe_name(b) + ".rc";
            box_->WriteFile(rc, "1 VERSIONINFO\nFILEVERSION " + v + ",1234,5\nPRODUCTVERSION " + v +
                                    ",0,0\nFILEOS 0x40004\nFILETYPE 1\nBEGIN\n"
                                    "  BLOCK \"StringFileInfo\"\n  BEGIN\n"
                                    "    BLOCK \"040904b0\"\n    BEGIN\n"
                                    "      VALUE \"FileDescription\", \"kernel stand-in\"\n"
                                    "    END\n  END\nEND\n");
            script += std::string(b.prefix) + "-windres " + rc + " -O coff -o " + rc + ".o\n" +
                      b.prefix + "-gcc -s -o " + exe_name(b) + " main.c " + rc + ".o\n";
        }
        box_->WriteFile("make.sh", script);
        if (Shell("sh '" + box_->File("make.sh") + "' 2>&1") != 0)
            return;
        // The high 16 bits of FileVersionMS are the major number and the low 16 the minor: 3.51 is
        // stored as 0x00030033 and printed as 3 and 51.
        std::string py =
            "import pefile, sys\n"
            "for n in sys.argv[1:]:\n"
            "    pe = pefile.PE(n)\n"
            "    f = pe.VS_FIXEDFILEINFO[0]\n"
            "    print(n, f.FileVersionMS >> 16, f.FileVersionMS & 0xFFFF, "
            "pe.OPTIONAL_HEADER.Magic)\n";
        box_->WriteFile("read.py", py);
        // Running inside the sandbox lets the script print bare file names, the same strings
        // exe_name gives, so they serve as keys of oracle_.
        std::string cmd = "cd '" + box_->path() + "' && /usr/bin/python3 read.py";
        for (const Build& b : kBuilds)
            cmd += " " + exe_name(b);
        std::string out;
        if (Shell(cmd, &out) != 0)
            return;
        std::istringstream lines(out);
        std::string name;
        uint32_t major;
        uint32_t minor;
        uint32_t magic;
        while (lines >> name >> major >> minor >> magic)
            oracle_[name] = {major, minor, magic};
        // A partly filled table counts as not ready, so the tests can call oracle_.at for any
        // build.
        ready_ = oracle_.size() == kBuilds.size();
    }
    static void TearDownTestSuite() {
        delete box_;
        box_ = nullptr;
    }
    // On a CI machine missing tools are a failure, so the suite can't drop out unnoticed there;
    // elsewhere the tests are skipped. Either way the test body does not run, which keeps it from
    // using a null box_.
    void SetUp() override {
        if (!ready_) {
            if (TestSupport::InCi())
                FAIL() << "mingw-w64 or python3-pefile is missing";
            GTEST_SKIP() << "mingw-w64 or python3-pefile is missing";
        }
    }

    static std::string bytes_of(const Build& b) { return box_->ReadFile(exe_name(b)); }

    struct Oracle {
        uint32_t major;
        uint32_t minor;
        uint32_t magic;
    };
    static inline TestSupport::Sandbox* box_ = nullptr;
    static inline std::map<std::string, Oracle> oracle_;
    static inline bool ready_ = false;
};

TEST_F(PeVersion, ReadsWhatPefileReadsFrom32And64BitImages) {
    posix_dir dir(box_->path());
    std::set<uint32_t> magics;
    for (const Build& b : kBuilds) {
        const Oracle& o = oracle_.at(exe_name(b));
        EXPECT_EQ(o.major, static_cast<uint32_t>(b.major));
        magics.insert(o.magic);
        // No build has 99 in its version, so a reader that returns true without setting the
        // outputs is caught.
        uint32_t major = 99;
        uint32_t minor = 99;
        ASSERT_TRUE(oss::pe_file_version(&dir, oss::to_wide(exe_name(b)).c_str(), major, minor))
            << exe_name(b);
        EXPECT_EQ(major, o.major) << exe_name(b);
        EXPECT_EQ(minor, o.minor) << exe_name(b);
    }
    // Both optional header formats must have occurred, 0x10B for 32-bit images and 0x20B for
    // 64-bit ones; otherwise the loop would have covered only one layout.
    EXPECT_EQ(magics, (std::set<uint32_t>{0x10B, 0x20B}));
}

TEST_F(PeVersion, PathThroughASubdirectoryAndMissingFiles) {
    box_->MakeDir("system32");
    ShellChecked("cp '" + box_->File(exe_name(kBuilds[3])) + "' '" +
                 box_->File("system32/ntoskrnl.exe") + "'");
    posix_dir dir(box_->path());
    uint32_t major = 0;
    uint32_t minor = 0;
    ASSERT_TRUE(oss::pe_file_version(&dir, u"system32/ntoskrnl.exe", major, minor));
    EXPECT_EQ(major, 5u);
    EXPECT_EQ(minor, 1u);
    EXPECT_FALSE(oss::pe_file_version(&dir, u"system32/missing.exe", major, minor));
    EXPECT_FALSE(oss::pe_file_version(&dir, u"nowhere/ntoskrnl.exe", major, minor));
    EXPECT_FALSE(oss::pe_file_version(nullptr, u"system32/ntoskrnl.exe", major, minor));
    // This file exists and can be read, but it is C source and not a PE image.
    EXPECT_FALSE(oss::pe_file_version(&dir, u"main.c", major, minor));
}

TEST_F(PeVersion, KernelOfASystemDirectoryGivesItsNtKind) {
    struct Case {
        const Build& build;
        int kind;
    };
    // The last row takes the 32-bit build of 6.0, so both image formats pass through the kernel
    // lookup.
    for (const Case& c : std::vector<Case>{{kBuilds[0], 17},
                                           {kBuilds[1], 18},
                                           {kBuilds[2], 19},
                                           {kBuilds[3], 20},
                                           {kBuilds[4], 21},
                                           {kBuilds[8], 22}}) {
        oss_testing::memory_dir volume;
        volume.put(u"WINDOWS\\system32\\ntoskrnl.exe", bytes_of(c.build));
        uint32_t major = 0;
        uint32_t minor = 0;
        ASSERT_TRUE(oss::ntoskrnl_version(&volume, u"WINDOWS", major, minor)) << exe_name(c.build);
        EXPECT_EQ(oss::nt_kind_from_version(major, minor), c.kind) << exe_name(c.build);
        // A path from the volume's root, also given to a subdirectory; relative to it, the
        // system directory is not found.
        ASSERT_TRUE(oss::ntoskrnl_version(&volume, u"\\WINDOWS", major, minor));
        std::unique_ptr<rio_dir> windows(volume.open_dir(u"WINDOWS"));
        ASSERT_NE(windows, nullptr);
        ASSERT_TRUE(oss::ntoskrnl_version(windows.get(), u"\\WINDOWS", major, minor));
        EXPECT_FALSE(oss::ntoskrnl_version(windows.get(), u"WINDOWS", major, minor));
        // The refused call just above must not have spoiled major and minor: they still have to
        // give the kind found before it.
        EXPECT_EQ(oss::nt_kind_from_version(major, minor), c.kind);
        EXPECT_FALSE(oss::ntoskrnl_version(&volume, u"WINNT", major, minor));
    }
}

// Copying with memcpy allows any offset, aligned or not. The value is taken in the byte order of
// the host, which matches the little-endian fields of the image on a little-endian machine.
uint32_t get32(const std::string& s, size_t at) {
    uint32_t v;
    std::memcpy(&v, s.data() + at, 4);
    return v;
}
void set32(std::string& s, size_t at, uint32_t v) {
    std::memcpy(s.data() + at, &v, 4);
}
void set16(std::string& s, size_t at, uint16_t v) {
    std::memcpy(s.data() + at, &v, 2);
}

bool version_of(const std::string& bytes, uint32_t& major, uint32_t& minor) {
    return oss::pe_bytes_version(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                 major, minor);
}

TEST_F(PeVersion, DamagedHeadersAreRefused) {
    for (const Build& b : {kBuilds[3], kBuilds[7]}) {
        const std::string good = bytes_of(b);
        uint32_t major = 0;
        uint32_t minor = 0;
        ASSERT_TRUE(version_of(good, major, minor));
        // The same bytes through a directory give the same answer.
        oss_testing::memory_dir mem;
        mem.put(u"k.exe", good);
        ASSERT_TRUE(oss::pe_file_version(&mem, u"k.exe", major, minor));
        EXPECT_EQ(major, 5u);

        // The field at 0x3C holds the position of the PE signature. From there the section count
        // is at p + 6, the optional header size at p + 20 and the optional header itself, starting
        // with its magic, at p + 24.
        const uint32_t p = get32(good, 0x3C);
        struct Patch {
            const char* what;
            std::function<void(std::string&)> apply;
        };
        const std::vector<Patch> patches = {
            {"not MZ", [](std::string& s) { s[0] = 'Z'; }},
            {"header position off the letters PE", [p](std::string& s) { set32(s, 0x3C, p + 4); }},
            {"header position past the end", [](std::string& s) { set32(s, 0x3C, 0xFFFFFFF0); }},
            {"no sections", [p](std::string& s) { set16(s, p + 6, 0); }},
            {"unknown optional magic", [p](std::string& s) { set16(s, p + 24, 0x107); }},
            {"optional header size past the end",
             [p](std::string& s) { set16(s, p + 20, 0xFFFF); }},
            {"no resource directory",
             [p, &good](std::string& s) {
                 uint16_t magic = static_cast<uint16_t>(get32(good, p + 24) & 0xFFFF);
                 // Zeroes the address of the resource entry, the third of the 8-byte data
                 // directories. These begin 112 bytes into a 64-bit optional header and 96 into a
                 // 32-bit one, so the entry is at 24 + 112 + 16 = 152 or 24 + 96 + 16 = 136.
                 set32(s, p + (magic == 0x20B ? 152 : 136), 0);
             }},
        };
        for (const Patch& patch : patches) {
            std::string bad = good;
            patch.apply(bad);
            EXPECT_FALSE(version_of(bad, major, minor)) << patch.what << " " << exe_name(b);
        }
        // Every truncation of the file is refused or read, never read past its end (the
        // sanitizers watch); those that cut the fixed block are refused.
        const size_t fixed = good.find("\xBD\x04\xEF\xFE");
        ASSERT_NE(fixed, std::string::npos);
        // The block is 52 bytes long, so the last cut leaves it one byte short.
        for (size_t cut : {size_t{0}, size_t{2}, size_t{0x40}, size_t{p} + 4, size_t{p} + 100,
                           fixed, fixed + 51}) {
            std::string shortFile = good.substr(0, std::min(cut, good.size()));
            // A string keeps a null byte after its text, which could hide a read one past the end;
            // the vector holds just the cut bytes.
            std::vector<uint8_t> exact(shortFile.begin(), shortFile.end());
            EXPECT_FALSE(oss::pe_bytes_version(exact.data(), exact.size(), major, minor))
                << "cut at " << cut;
        }
    }
}

TEST_F(PeVersion, FixedBlockMustStartWithinTheFirstFiftyWords) {
    const std::string good = bytes_of(kBuilds[4]);
    const size_t fixed = good.find("\xBD\x04\xEF\xFE");
    ASSERT_NE(fixed, std::string::npos);
    // The block's usual place: after the 6-byte header, "VS_VERSION_INFO" and its padding.
    const size_t data = fixed - 40;
    uint32_t major = 0;
    uint32_t minor = 0;
    // Word 49 starts at byte 196 and is the last position accepted; word 50, at byte 200, is
    // refused.
    for (const auto& [word, found] :
         std::vector<std::pair<size_t, bool>>{{49, true}, {50, false}}) {
        std::string moved = good;
        // Wipes the signature at its old place, so only the moved copy can be found.
        set32(moved, fixed, 0);
        // Past the end, replace would lengthen the image instead of overwriting bytes in it.
        ASSERT_LE(data + 4 * word + 52, moved.size());
        moved.replace(data + 4 * word, 52, good.substr(fixed, 52));
        EXPECT_EQ(version_of(moved, major, minor), found) << "word " << word;
        if (found) {
            EXPECT_EQ(major, 5u);
            EXPECT_EQ(minor, 2u);
        }
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
