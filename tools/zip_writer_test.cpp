#include "tools/zip_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/support/sandbox.h"
#include "tests/support/shell.h"

namespace {
namespace CORVALEN_UNIT {

// The standard output of a command line of unzip.
std::string Unzip(const std::string& arguments) {
    std::string output;
    (void)TestSupport::Shell("unzip " + arguments, &output);
    return output;
}

class ZipWriterTest : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const std::string& data) {
        box_.WriteFile(name, data);
        return box_.File(name);
    }
    TestSupport::Sandbox box_;
};

std::vector<zip_writer::Member> Sample() {
    std::string repeated;
    for (int i = 0; i < 2000; ++i)
        repeated += "line " + std::to_string(i % 7) + "\n";
    std::string noise;
    uint32_t x = 12345;
    for (int i = 0; i < 3000; ++i)
        noise.push_back(static_cast<char>((x = x * 1103515245 + 12345) >> 24));
    return {{"dravo.msg", repeated}, {"images/noise.bin", noise}, {"empty.txt", ""}};
}

TEST_F(ZipWriterTest, UnzipReadsEveryMember) {
    std::string zip = Write("a.zip", zip_writer::Build(Sample()));
    EXPECT_NE(Unzip("-tq '" + zip + "' 2>&1").find("No errors detected"), std::string::npos);
    std::string listing = Unzip("-Z1 '" + zip + "'");
    EXPECT_EQ(listing, "dravo.msg\nimages/noise.bin\nempty.txt\n");
    for (const auto& member : Sample()) {
        EXPECT_EQ(Unzip("-p '" + zip + "' '" + member.name + "'"), member.data) << member.name;
    }
    // Compressible data is deflated, noise is stored.
    std::string verbose = Unzip("-v '" + zip + "'");
    EXPECT_NE(verbose.find("Defl:N"), std::string::npos) << verbose;
    EXPECT_NE(verbose.find("Stored"), std::string::npos) << verbose;
}

TEST_F(ZipWriterTest, ArchiveAppendedToAProgramStillReads) {
    std::string program(100000, '\x7f');
    std::string path = Write("program", program + zip_writer::Build(Sample()));
    // unzip accepts leading data and reports it.
    std::string test = Unzip("-tq '" + path + "' 2>&1");
    EXPECT_NE(test.find("No errors detected"), std::string::npos) << test;
    EXPECT_EQ(Unzip("-p '" + path + "' dravo.msg 2>/dev/null"), Sample()[0].data);
}

TEST_F(ZipWriterTest, SameInputSameArchive) {
    EXPECT_EQ(zip_writer::Build(Sample()), zip_writer::Build(Sample()));
}

}  // namespace CORVALEN_UNIT
}  // namespace
