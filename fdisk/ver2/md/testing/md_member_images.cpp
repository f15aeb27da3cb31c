/*
 * Unpacks the member fixtures for tests and turns mdadm's report into a map they can compare with.
 * A name from FixtureMembers leads MemberImage to the packed file, and MemberPartition cuts the
 * partition out of that image. RunExamine supplies the text that ParseExamine splits.
 */
#include "fdisk/ver2/md/testing/md_member_images.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "fdisk/ver2/dm/testing/md_fixtures.h"
#include "fdisk/ver2/testing/model_fixture.h"
#include "fdisk/ver2/testing/oracle_tools.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"

namespace Fdisk::MD::Testing {

std::string SuperblockFixtureDir() {
    return DM::Testing::MdFixtureDir("md-superblocks");
}

std::vector<FixtureMember> FixtureMembers() {
    std::vector<FixtureMember> members;
    std::ifstream in(SuperblockFixtureDir() + "/layout.txt");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string kind, array, image;
        fields >> kind >> array >> image;
        // Dropping four characters turns "v12-raid5-replaced-0.img" into the name to which
        // MemberImage adds its own suffix.
        if (kind == "member")
            members.push_back({array, image.substr(0, image.size() - 4)});
    }
    EXPECT_FALSE(members.empty()) << "no layout.txt in " << SuperblockFixtureDir();
    return members;
}

std::vector<uint8_t> MemberImage(const std::string& name) {
    TestSupport::Sandbox dir;
    const std::string path = dir.File(name + ".img");
    DM::Testing::Gunzip(SuperblockFixtureDir() + "/" + name + ".img.gz", path);
    return Fdisk::Testing::ReadFile(path);
}

std::unique_ptr<Fdisk::Testing::MemoryDisk> MemberPartition(const std::string& name) {
    const std::vector<uint8_t> image = MemberImage(name);
    // The image must be whole sectors and longer than 2048 of them, as the subtraction is
    // unsigned. With 10240 sectors the disk has 8192, and its sector 8 is sector 2056 of the
    // image.
    const uint64_t sectors = image.size() / 512 - kPartitionStart;
    auto disk = std::make_unique<Fdisk::Testing::MemoryDisk>(sectors);
    std::copy(image.begin() + kPartitionStart * 512, image.end(), disk->Bytes().begin());
    return disk;
}

Examine ParseExamine(const std::string& text) {
    Examine fields;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("this ", 0) == 0) {
            fields["this"] = line.substr(5);
            continue;
        }
        // The rows of a 0.90 record's descriptor table: "   N   number major minor slot state".
        unsigned row, number;
        // The second number is read only to recognise a row; the whole line is stored, padding
        // included.
        if (line.find(" : ") == std::string::npos &&
            std::sscanf(line.c_str(), " %u %u", &row, &number) == 2) {
            fields["row " + std::to_string(row)] = line;
            continue;
        }
        // The first separator splits the line, so later ones stay in the value: "  Raid Level :
        // raid5" gives "Raid Level" and "raid5". A repeated key keeps its last value.
        const size_t colon = line.find(" : ");
        if (colon == std::string::npos)
            continue;
        std::string key = line.substr(0, colon);
        key.erase(0, key.find_first_not_of(' '));
        fields[key] = line.substr(colon + 3);
    }
    return fields;
}

std::string RunExamine(const std::string& path) {
    std::string out;
    // Error output is merged in, so a successful run's text may also hold warnings.
    if (TestSupport::Shell(Fdisk::Testing::ToolCommand("mdadm --examine '" + path + "' 2>&1"),
                           &out) != 0)
        return "";
    return out;
}

void WriteBytes(const std::string& path, const uint8_t* bytes, size_t count) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(count));
    // A failed assertion ends only this function; the calling test goes on unless it checks for
    // the failure.
    ASSERT_TRUE(out.good()) << path;
}

}  // namespace Fdisk::MD::Testing
