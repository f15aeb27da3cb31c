#include "common/zip/resource_archive.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "common/file/testing/test_support.h"
#include "common/zip/zip_file.h"

namespace {

using file_testing::read_to_end;
using file_testing::run;
using file_testing::TempDir;
using file_testing::write_whole;

// Runs in a copy of this test program started by the tests below, with its own executable
// path and working directory. Steps are separated by "|": "+name=text" creates a file in the
// working directory, "name=text" expects the opener to deliver the text, "!name" expects no
// file.
TEST(ResourceArchiveChild, Steps) {
    const char* steps = std::getenv("CORVALEN_RESOURCE_STEPS");
    if (steps == nullptr) {
        GTEST_SKIP() << "runs only inside a copied test program";
    }
    std::istringstream list(steps);
    std::string step;
    while (std::getline(list, step, '|')) {
        SCOPED_TRACE(step);
        if (step[0] == '+') {
            const size_t eq = step.find('=');
            write_whole(step.substr(1, eq - 1), step.substr(eq + 1));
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
        ASSERT_EQ(run("mkdir -p '" + temp.file("bin") + "' '" + temp.file("work") + "' '" +
                      temp.file("z") + "'"),
                  0);
        char self[4096] = {};
        ASSERT_GT(::readlink("/proc/self/exe", self, sizeof(self) - 1), 0);
        program = temp.file("bin/prog");
        ASSERT_EQ(run(std::string("cp '") + self + "' '" + program + "'"), 0);
    }

    // A zip of the given members (name, text) made by the zip tool.
    std::string make_zip(const std::string& name,
                         std::initializer_list<std::pair<const char*, const char*>> members,
                         const char* level = "-9") {
        const std::string dir = temp.file("z/" + name + ".d");
        EXPECT_EQ(run("mkdir -p '" + dir + "'"), 0);
        std::string names;
        for (const auto& [member, text] : members) {
            write_whole(dir + "/" + member, text);
            names += std::string(" ") + member;
        }
        const std::string zip = temp.file("z/" + name + ".zip");
        EXPECT_EQ(run("cd '" + dir + "' && zip -q " + level + " '" + zip + "'" + names), 0);
        return zip;
    }

    void run_child(const std::string& steps) {
        std::string output;
        const int status =
            run("cd '" + temp.file("work") + "' && CORVALEN_RESOURCE_STEPS='" + steps + "' '" +
                    program + "' --gtest_filter=ResourceArchiveChild.Steps 2>&1",
                &output);
        EXPECT_EQ(status, 0) << output;
        EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    }

    TempDir temp;
    std::string program;
};

TEST_F(ResourceArchive, ArchiveAppendedToTheExecutable) {
    const std::string zip =
        make_zip("appended", {{"hello.txt", "from archive"}, {"also.txt", "archive also"}}, "-0");
    ASSERT_EQ(run("cat '" + zip + "' >> '" + program + "'"), 0);
    // The first file is found only in the archive, so later calls ask only the archive.
    run_child("hello.txt=from archive|+also.txt=from file|also.txt=archive also|!missing.txt");
}

TEST_F(ResourceArchive, DatFileTakesThePlaceOfTheAppendedArchive) {
    const std::string appended = make_zip("appended", {{"hello.txt", "appended"}});
    ASSERT_EQ(run("cat '" + appended + "' >> '" + program + "'"), 0);
    const std::string dat =
        make_zip("dat", {{"hello.txt", "from dat"}, {"local.txt", "archive copy"}});
    ASSERT_EQ(run("cp '" + dat + "' '" + program + ".dat'"), 0);
    write_whole(temp.file("work/local.txt"), "local file");
    // Files of the working directory come first once the first call found one.
    run_child("local.txt=local file|hello.txt=from dat|HELLO.TXT=from dat");
}

TEST_F(ResourceArchive, FilesBesideTheExecutable) {
    write_whole(temp.file("bin/beside.txt"), "beside exe");
    // The program has no archive: its opens fail, files are still found.
    run_child("beside.txt=beside exe|!nothing.txt|+made.txt=made here|made.txt=made here");
}

}  // namespace
