// The resource pipeline end to end: what the packer writes the program's zip reader reads, the
// compiled catalog arrives through the archive beside this test program before main, and a
// program without a usable catalog stops.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "common/catalog/load_resource.h"
#include "common/catalog/message_catalog.h"
#include "common/catalog/resource_xml.h"
#include "common/file/posix_file.h"
#include "common/zip/resource_archive.h"
#include "common/zip/zip_file.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/text.h"
#include "tools/zip_writer.h"

namespace {
namespace CORVALEN_UNIT {

using TestSupport::ReadFile;
using TestSupport::Shell;

namespace fs = std::filesystem;

std::string BinaryDir() {
    const char* dir = std::getenv("CORVALEN_BINARY_DIR");
    return dir ? dir : ".";
}

std::string SourceDir() {
    const char* dir = std::getenv("CORVALEN_SOURCE_DIR");
    return dir ? dir : ".";
}

std::string ReadMember(zip_file& archive, const std::string& name) {
    std::unique_ptr<file_in_zip> member(archive.open_file(TestSupport::U16(name).c_str()));
    if (!member)
        return "<cannot open>";
    std::string data;
    char buffer[1000];
    for (;;) {
        uint32_t got = 0;
        member->read(buffer, sizeof buffer, got);
        if (got == 0)
            break;
        data.append(buffer, got);
    }
    return member->ok() ? data : "<read failed>";
}

class ResourcePipeline : public ::testing::Test {
protected:
    TestSupport::Sandbox box_;
};

TEST_F(ResourcePipeline, ZipReaderReadsWhatThePackerWrites) {
    std::string text;
    for (int i = 0; i < 5000; ++i)
        text += "message " + std::to_string(i) + "\n";
    std::string noise;
    uint32_t x = 7;
    for (int i = 0; i < 40000; ++i)
        noise.push_back(static_cast<char>((x = x * 69069 + 1) >> 24));
    std::vector<zip_writer::Member> members = {
        {"dravo.msg", text}, {"images/Noise.bin", noise}, {"empty", ""}};
    const std::string prefix(12345, '\x90');  // stands for the program the archive is appended to
    box_.WriteFile("program", prefix + zip_writer::Build(members));

    posix_file file(::open(box_.File("program").c_str(), O_RDONLY | O_CLOEXEC));
    zip_file archive(&file);
    ASSERT_TRUE(archive.ok());
    EXPECT_EQ(archive.base_offset(), static_cast<int64_t>(prefix.size()));
    EXPECT_EQ(archive.entry_count(), 3u);
    for (const auto& member : members)
        EXPECT_EQ(ReadMember(archive, member.name), member.data);
    EXPECT_EQ(ReadMember(archive, "IMAGES\\noise.bin"), noise);  // the reader's name matching

    std::unique_ptr<i_dir::iterator> it(archive.list());
    std::vector<std::string> names;
    for (; it && it->ok(); it->next()) {
        names.push_back(TestSupport::U8(it->name()));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"dravo.msg", "images/Noise.bin", "empty"}));
}

TEST_F(ResourcePipeline, BuiltArchiveHoldsTheCatalogAndTheResources) {
    const std::string zip = BinaryDir() + "/resources/corvalen-resources.zip";
    std::string listing;
    ASSERT_EQ(Shell("unzip -Z1 '" + zip + "'", &listing), 0) << listing;
    EXPECT_NE(listing.find("dravo.msg\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("dravo.xml\n"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("messages.txt"), std::string::npos) << listing;

    posix_file file(::open(zip.c_str(), O_RDONLY | O_CLOEXEC));
    zip_file archive(&file);
    ASSERT_TRUE(archive.ok());
    EXPECT_EQ(ReadMember(archive, "dravo.msg"), ReadFile(BinaryDir() + "/resources/dravo.msg"));
    EXPECT_EQ(ReadMember(archive, "dravo.xml"), ReadFile(SourceDir() + "/resources/dravo.xml"));
}

TEST(MessageCatalogStartup, LoadedBeforeMain) {
    EXPECT_EQ(std::u16string(catalog_message(1822)), u"Error reading the file.");
    EXPECT_EQ(std::u16string(catalog_message(13)), u"Disk Clone");
    EXPECT_STREQ(catalog_message_bytes(447), "windows-850");
    EXPECT_EQ(std::atoi(catalog_message_bytes(1242)), 1);
    EXPECT_EQ(std::u16string(catalog_message(2300)), u"");  // not in the table
    EXPECT_EQ(std::u16string(catalog_message(2400)), u"");  // beyond the catalog
}

// This test program, copied into a folder of its own, started with a given catalog (or none).
class CatalogStartupCopy : public ResourcePipeline {
protected:
    int RunCopy(std::string* output) {
        char self[4096] = {};
        EXPECT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
        fs::copy_file(self, box_.File("copy"), fs::copy_options::overwrite_existing);
        return Shell(
            "cd '" + box_.path() + "' && ./copy --gtest_filter=MessageCatalogStartup.* 2>&1",
            output);
    }
};

TEST_F(CatalogStartupCopy, StopsWithoutCatalog) {
    std::string output;
    EXPECT_NE(RunCopy(&output), 0);
    EXPECT_NE(output.find("The message catalog dravo.msg cannot be loaded: the file cannot be "
                          "opened."),
              std::string::npos)
        << output;
}

TEST_F(CatalogStartupCopy, StopsOnDamagedCatalog) {
    std::string good = ReadFile(BinaryDir() + "/resources/dravo.msg");
    struct Case {
        std::string bytes;
        const char* reason;
    } cases[] = {
        {good.substr(0, good.size() - 10), "the string area is cut short"},
        {good.substr(0, 6), "the file is shorter than its header"},
        {[&] {
             std::string b = good;
             b[0] = 0x5F;  // 2399 messages
             return b;
         }(),
         "the file holds another number of messages"},
        {[&] {
             std::string b = good;
             b[8 + 4 * 7 + 3] = 0x7F;  // an offset far beyond the string area
             return b;
         }(),
         "a message offset lies outside the string area"},
    };
    for (const Case& c : cases) {
        box_.WriteFile("dravo.msg", c.bytes);
        std::string output;
        EXPECT_NE(RunCopy(&output), 0) << c.reason;
        EXPECT_NE(output.find(c.reason), std::string::npos) << output;
    }
}

TEST_F(CatalogStartupCopy, RunsWithCatalogBesideIt) {
    fs::copy_file(BinaryDir() + "/resources/dravo.msg", box_.File("dravo.msg"));
    std::string output;
    EXPECT_EQ(RunCopy(&output), 0) << output;
}

TEST(ResourceXml, NamedStrings) {
    ASSERT_NE(get_resource_xml(), nullptr);
    EXPECT_EQ(get_resource_xml()->name, "resource");
    ASSERT_NE(get_resource_string("product_name"), nullptr);
    EXPECT_EQ(std::u16string(get_resource_string("product_name")), u"Quelmar Corvalen");
    ASSERT_NE(get_resource_string("storage_dir_name"), nullptr);
    EXPECT_EQ(std::u16string(get_resource_string("storage_dir_name")), u"");
    EXPECT_EQ(get_resource_string("no_such_name"), nullptr);
    EXPECT_EQ(get_resource_attribute("version"), nullptr);
}

TEST(LoadResource, ReadsWholeFiles) {
    size_t size = 0;
    auto data = load_resource("dravo.xml", &size);
    ASSERT_TRUE(data);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data.get()), size),
              ReadFile(SourceDir() + "/resources/dravo.xml"));
    EXPECT_FALSE(load_resource("no_such_file.png", &size));
    EXPECT_EQ(size, 0u);
}

// A file that claims more bytes than it delivers.
class ShortFile : public si_file {
public:
    void read(void* buffer, uint32_t length, uint32_t& bytesRead) override {
        bytesRead = length < 10 ? length : 10;
        std::memset(buffer, 'x', bytesRead);
        if (delivered_)
            bytesRead = 0;
        delivered_ = true;
    }
    void rewind() override {}
    int64_t size() override { return 100; }

private:
    bool delivered_ = false;
};

TEST(LoadResource, ShortReadGivesNothing) {
    resource_opener saved = resource_file_opener;
    resource_file_opener = [](const char*) -> si_file* { return new ShortFile; };
    size_t size = 7;
    auto data = load_resource("image.png", &size);
    resource_file_opener = saved;
    EXPECT_FALSE(data);
    EXPECT_EQ(size, 0u);
}

}  // namespace CORVALEN_UNIT
}  // namespace
