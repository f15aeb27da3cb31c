#include "common/zip/resource_archive.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/catalog/message_catalog.h"
#include "common/file/testing/memory_file.h"
#include "common/zip/zip_file.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/text.h"

namespace {
namespace CORVALEN_UNIT {

using file_testing::read_to_end;
using TestSupport::ReadFile;
using TestSupport::Sandbox;
using TestSupport::Shell;
using TestSupport::WriteFile;

// Runs only in a copy of this test program that the tests below start with its own executable
// path and working directory (disabled by name, so that normal runs leave it out). The message
// catalog has been loaded through the opener before main, so it made the opener's first call.
// Steps are separated by "|": "+name=text" creates a file in the working directory,
// "name=text" expects the opener to deliver the text, "!name" expects no file, "#number=text"
// expects the catalog's text of that message.
TEST(ResourceArchiveChild, DISABLED_Steps) {
    const char* steps = std::getenv("CORVALEN_RESOURCE_STEPS");
    ASSERT_NE(steps, nullptr) << "runs only inside a copied test program";
    std::istringstream list(steps);
    std::string step;
    while (std::getline(list, step, '|')) {
        SCOPED_TRACE(step);
        if (step[0] == '#') {
            const size_t eq = step.find('=');
            EXPECT_EQ(TestSupport::U8(catalog_message(std::stoul(step.substr(1, eq - 1)))),
                      step.substr(eq + 1));
        } else if (step[0] == '+') {
            const size_t eq = step.find('=');
            WriteFile(step.substr(1, eq - 1), step.substr(eq + 1));
        } else if (step[0] == '!') {
            std::unique_ptr<si_file> file(resource_file_opener(step.substr(1).c_str()));
            EXPECT_EQ(file, nullptr);
        } else {
            const size_t eq = step.find('=');
            std::unique_ptr<si_file> file(resource_file_opener(step.substr(0, eq).c_str()));
            ASSERT_NE(file, nullptr);
            EXPECT_EQ(file->size(), static_cast<int64_t>(step.size() - eq - 1));
            EXPECT_EQ(read_to_end(*file), step.substr(eq + 1));
            EXPECT_TRUE(file->ok());
        }
    }
}

class ResourceArchive : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(Shell("mkdir -p '" + temp.File("bin") + "' '" + temp.File("work") + "' '" +
                        temp.File("z") + "'"),
                  0);
        char self[4096] = {};
        ASSERT_GT(::readlink("/proc/self/exe", self, sizeof(self) - 1), 0);
        program = temp.File("bin/prog");
        ASSERT_EQ(Shell(std::string("cp '") + self + "' '" + program + "'"), 0);
        // The compiled catalog this test program loaded, taken from the archive beside it: the
        // copy needs it too, found in whichever place each test prepares.
        catalog = temp.File("z/dravo.msg");
        ASSERT_EQ(Shell(std::string("unzip -p '") + self + ".dat' dravo.msg > '" + catalog + "'"),
                  0);
        ASSERT_FALSE(ReadFile(catalog).empty());
    }

    // A zip of the given members (name, text) made by the zip tool; with the catalog as
    // "dravo.msg" when asked.
    std::string make_zip(const std::string& name,
                         std::initializer_list<std::pair<const char*, const char*>> members,
                         const char* level = "-9", bool withCatalog = false) {
        const std::string dir = temp.File("z/" + name + ".d");
        EXPECT_EQ(Shell("mkdir -p '" + dir + "'"), 0);
        std::string names;
        if (withCatalog) {
            EXPECT_EQ(Shell("cp '" + catalog + "' '" + dir + "/dravo.msg'"), 0);
            names += " dravo.msg";
        }
        for (const auto& [member, text] : members) {
            WriteFile(dir + "/" + member, text);
            names += std::string(" ") + member;
        }
        const std::string zip = temp.File("z/" + name + ".zip");
        EXPECT_EQ(Shell("cd '" + dir + "' && zip -q " + level + " '" + zip + "'" + names), 0);
        return zip;
    }

    void run_child(const std::string& steps) {
        std::string output;
        const int status = Shell("cd '" + temp.File("work") + "' && CORVALEN_RESOURCE_STEPS='" +
                                     steps + "' '" + program +
                                     "' --gtest_also_run_disabled_tests"
                                     " --gtest_filter=ResourceArchiveChild.DISABLED_Steps 2>&1",
                                 &output);
        EXPECT_EQ(status, 0) << output;
        EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    }

    Sandbox temp;
    std::string program;
    std::string catalog;
};

TEST_F(ResourceArchive, ArchiveAppendedToTheExecutable) {
    const std::string zip = make_zip(
        "appended", {{"hello.txt", "from archive"}, {"also.txt", "archive also"}}, "-0", true);
    ASSERT_EQ(Shell("cat '" + zip + "' >> '" + program + "'"), 0);
    // The first file asked for, the catalog, is found only in the archive, so later calls ask
    // only the archive.
    run_child(
        "#1822=Error reading the file.|hello.txt=from archive|+also.txt=from file|"
        "also.txt=archive also|!missing.txt");
}

TEST_F(ResourceArchive, DatFileTakesThePlaceOfTheAppendedArchive) {
    const std::string appended = make_zip("appended", {{"hello.txt", "appended"}}, "-9", true);
    ASSERT_EQ(Shell("cat '" + appended + "' >> '" + program + "'"), 0);
    const std::string dat =
        make_zip("dat", {{"hello.txt", "from dat"}, {"local.txt", "archive copy"}}, "-9", true);
    ASSERT_EQ(Shell("cp '" + dat + "' '" + program + ".dat'"), 0);
    ASSERT_EQ(Shell("cp '" + catalog + "' '" + temp.File("work/dravo.msg") + "'"), 0);
    WriteFile(temp.File("work/local.txt"), "local file");
    // Files of the working directory come first once the first call (the catalog) found one.
    run_child(
        "#1810=End of file was encountered.|local.txt=local file|hello.txt=from dat|"
        "HELLO.TXT=from dat");
}

TEST_F(ResourceArchive, FilesBesideTheExecutable) {
    WriteFile(temp.File("bin/beside.txt"), "beside exe");
    ASSERT_EQ(Shell("cp '" + catalog + "' '" + temp.File("bin/dravo.msg") + "'"), 0);
    // The program has no archive: its opens fail, files (the catalog among them) are still found.
    run_child(
        "#1827=Operation is not supported.|beside.txt=beside exe|!nothing.txt|"
        "+made.txt=made here|made.txt=made here");
}

// Fonts, keyboard layouts and the user interface load their resources from several threads at
// once: every open and every read of an archive member must work while others are under way.
TEST(ResourceOpener, FourThreadsOpenAndReadTheSameResources) {
    const char* binary = std::getenv("CORVALEN_BINARY_DIR");
    const char* source = std::getenv("CORVALEN_SOURCE_DIR");
    ASSERT_NE(binary, nullptr);
    ASSERT_NE(source, nullptr);
    const std::string names[2] = {"dravo.msg", "dravo.xml"};
    const std::string expected[2] = {ReadFile(std::string(binary) + "/resources/dravo.msg"),
                                     ReadFile(std::string(source) + "/resources/dravo.xml")};
    ASSERT_FALSE(expected[0].empty());
    ASSERT_FALSE(expected[1].empty());

    constexpr int kThreads = 4;
    constexpr int kRounds = 200;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                const int which = (round + t) % 2;
                std::unique_ptr<si_file> file(resource_file_opener(names[which].c_str()));
                // Small pieces, so that the threads' reads of the archive interleave.
                if (file == nullptr || read_to_end(*file, 700) != expected[which] || !file->ok()) {
                    wrong.fetch_add(1);
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace CORVALEN_UNIT
}  // namespace
