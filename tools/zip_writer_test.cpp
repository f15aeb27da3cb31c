#include "tools/zip_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

std::string Shell(const std::string& command) {
    std::string output;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return output;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe.get())) > 0)
        output.append(buffer, got);
    return output;
}

class ZipWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ =
            std::filesystem::temp_directory_path() / ("corvalen_zip_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string Write(const std::string& name, const std::string& data) {
        auto path = dir_ / name;
        std::ofstream(path, std::ios::binary) << data;
        return path.string();
    }
    std::filesystem::path dir_;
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
    EXPECT_NE(Shell("unzip -tq '" + zip + "' 2>&1").find("No errors detected"), std::string::npos);
    std::string listing = Shell("unzip -Z1 '" + zip + "'");
    EXPECT_EQ(listing, "dravo.msg\nimages/noise.bin\nempty.txt\n");
    for (const auto& member : Sample()) {
        EXPECT_EQ(Shell("unzip -p '" + zip + "' '" + member.name + "'"), member.data)
            << member.name;
    }
    // Compressible data is deflated, noise is stored.
    std::string verbose = Shell("unzip -v '" + zip + "'");
    EXPECT_NE(verbose.find("Defl:N"), std::string::npos) << verbose;
    EXPECT_NE(verbose.find("Stored"), std::string::npos) << verbose;
}

TEST_F(ZipWriterTest, ArchiveAppendedToAProgramStillReads) {
    std::string program(100000, '\x7f');
    std::string path = Write("program", program + zip_writer::Build(Sample()));
    // unzip accepts leading data and reports it.
    std::string test = Shell("unzip -tq '" + path + "' 2>&1");
    EXPECT_NE(test.find("No errors detected"), std::string::npos) << test;
    EXPECT_EQ(Shell("unzip -p '" + path + "' dravo.msg 2>/dev/null"), Sample()[0].data);
}

TEST_F(ZipWriterTest, SameInputSameArchive) {
    EXPECT_EQ(zip_writer::Build(Sample()), zip_writer::Build(Sample()));
}

}  // namespace
