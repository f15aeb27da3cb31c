#include "processor/storage/file_identifier.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <string>

#include "common/file/posix_dir.h"
#include "processor/testing/trace_recorder.h"
#include "tests/support/sandbox.h"
#include "tests/support/text.h"

namespace {
namespace CORVALEN_UNIT {

using Processor::FileIdentifier;
using Processor::String;
using Processor::Testing::TraceRecorder;
using TestSupport::Sandbox;
using TestSupport::U8;

std::string ReadAll(i_file* raw) {
    std::unique_ptr<i_file> file(raw);
    if (file == nullptr) {
        return "<null>";
    }
    std::string out;
    char buffer[64];
    for (;;) {
        uint32_t got = 0;
        file->read(buffer, sizeof(buffer), got);
        if (got == 0 || file->failed()) {
            break;
        }
        out.append(buffer, got);
    }
    return out;
}

// An iterator over one entry that gives no identifier, as some directory kinds do.
class NamedOnlyIterator : public i_dir::iterator {
public:
    void next() override {}
    file_identifier* identifier() override { return nullptr; }
    const char16_t* name() override { return u"boot.ini"; }
    int64_t size() override { return 0; }
    uint32_t type() override { return 0; }
};

TEST(FileIdentifier, ByNameOpensReadsWritesAndCreates) {
    Sandbox box;
    box.WriteFile("boot.ini", "[boot loader]");
    posix_dir dir(box.path());
    FileIdentifier id(static_cast<rio_dir&>(dir), String(u"boot.ini"));
    EXPECT_EQ(U8(id.name()), "boot.ini");
    EXPECT_EQ(ReadAll(id.open_read()), "[boot loader]");
    ASSERT_NE(id.rw_directory(), nullptr);
    EXPECT_NE(id.rw_directory(), &dir) << "the handle holds its own directory object";

    FileIdentifier created(static_cast<rio_dir&>(dir), String(u"new.txt"));
    std::unique_ptr<o_file> out(created.create());
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(o_file::write_all(*out, "fresh", 5));
    out.reset();
    EXPECT_EQ(ReadAll(created.open_read()), "fresh");

    FileIdentifier readOnly(static_cast<ri_dir&>(dir), String(u"boot.ini"));
    EXPECT_EQ(readOnly.rw_directory(), nullptr);
    EXPECT_EQ(readOnly.open_write(), nullptr);
    EXPECT_EQ(readOnly.create(), nullptr);
    EXPECT_EQ(ReadAll(readOnly.open_read()), "[boot loader]");
}

TEST(FileIdentifier, FromIteratorWithoutIdentifierUsesTheName) {
    Sandbox box;
    box.WriteFile("boot.ini", "by name");
    posix_dir dir(box.path());
    NamedOnlyIterator at;
    FileIdentifier id(static_cast<rio_dir&>(dir), at);
    EXPECT_EQ(U8(id.name()), "boot.ini");
    EXPECT_EQ(ReadAll(id.open_read()), "by name");
}

TEST(FileIdentifier, ByIdentifierNamesThroughTheDirectoryAndCannotCreate) {
    Sandbox box;
    box.WriteFile("ntldr", "loader");
    posix_dir dir(box.path());
    std::unique_ptr<i_dir::iterator> at(dir.find(u"ntldr"));
    ASSERT_NE(at, nullptr);
    std::unique_ptr<file_identifier> entry(at->identifier());
    ASSERT_NE(entry, nullptr);
    FileIdentifier id(static_cast<rio_dir&>(dir), *entry);
    EXPECT_EQ(U8(id.name()), "ntldr");
    EXPECT_EQ(ReadAll(id.open_read()), "loader");
    EXPECT_EQ(id.create(), nullptr);
    std::unique_ptr<i_dir::iterator> found(id.find());
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(std::u16string(found->name()), u"ntldr");

    FileIdentifier fromIterator(static_cast<rio_dir&>(dir), *at);
    EXPECT_EQ(U8(fromIterator.name()), "ntldr");
}

TEST(FileIdentifier, CopyOutlivesTheOriginal) {
    Sandbox box;
    box.WriteFile("a.txt", "kept");
    auto dir = std::make_unique<posix_dir>(box.path());
    auto first = std::make_unique<FileIdentifier>(static_cast<rio_dir&>(*dir), String(u"a.txt"));
    FileIdentifier copy = *first;
    EXPECT_NE(copy.directory(), first->directory());
    first.reset();
    dir.reset();
    EXPECT_EQ(ReadAll(copy.open_read()), "kept");
    FileIdentifier empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.open_read(), nullptr);
    EXPECT_EQ(U8(empty.name()), "");
}

TEST(MakeDirTraced, ExistingFolderIsFineAndFailuresAreTraced) {
    Sandbox box;
    box.MakeDir("present");
    posix_dir dir(box.path());
    TraceRecorder recorder(1);
    EXPECT_TRUE(Processor::make_dir_traced(dir, u"present", 0755));
    EXPECT_TRUE(recorder.messages().empty());
    EXPECT_TRUE(Processor::make_dir_traced(dir, u"made", 0755));
    EXPECT_TRUE(box.IsDir("made"));
    EXPECT_TRUE(recorder.messages().empty());

    EXPECT_FALSE(Processor::make_dir_traced(dir, u"missing/child", 0755));
    ASSERT_EQ(recorder.messages().size(), 1u);
    const auto& m = recorder.messages()[0];
    EXPECT_EQ(m.level, 3);
    EXPECT_EQ(m.category, 1u);
    EXPECT_EQ(m.code, 103u);
    const std::string text = U8(m.text);
    EXPECT_EQ(
        text.rfind("Failed to create directory \"missing/child\" in \"" + box.path() + "/\"", 0),
        0u)
        << text;
}

}  // namespace CORVALEN_UNIT
}  // namespace
