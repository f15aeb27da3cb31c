#include "common/file/file_object.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "common/file/dir.h"
#include "common/file/file_errors.h"
#include "common/file/file_identifier.h"
#include "common/file/posix_dir.h"
#include "common/file/testing/memory_file.h"
#include "tests/support/sandbox.h"
#include "tests/support/text.h"

namespace {
namespace CORVALEN_UNIT {

using file_testing::memory_file;

// An input that delivers at most `limit` bytes per call, and an output that accepts at most
// `limit` bytes in all; neither records errors of its own.
class capped_io : public i_file, public o_file {
public:
    explicit capped_io(uint32_t limit) : limit_(limit) {}
    void read(void* buffer, uint32_t length, uint32_t& n) override {
        n = std::min(length, limit_);
        std::memset(buffer, 'x', n);
    }
    void write(const void*, uint32_t length, uint32_t& n) override {
        n = std::min(length, limit_);
        limit_ -= n;
    }

private:
    uint32_t limit_;
};

TEST(FileObject, ReadAllShortReadRecordsEndOfFile) {
    capped_io file(3);
    char buffer[8];
    EXPECT_FALSE(i_file::read_all(file, buffer, sizeof(buffer)));
    EXPECT_EQ(file.last_error().GetCode(), file_error::end_of_file);

    capped_io enough(8);
    EXPECT_TRUE(i_file::read_all(enough, buffer, sizeof(buffer)));
    EXPECT_TRUE(enough.ok());
}

TEST(FileObject, ReadAllKeepsAnEarlierError) {
    capped_io file(3);
    file.set_error(7, file_error::seek);
    char buffer[8];
    EXPECT_FALSE(i_file::read_all(file, buffer, sizeof(buffer)));
    EXPECT_EQ(file.last_error().GetCode(), file_error::seek);
    EXPECT_EQ(file.last_error().GetTag(), 7u);
}

TEST(FileObject, WriteAllShortWriteRecordsDiskFull) {
    capped_io file(5);
    const char data[8] = {};
    EXPECT_FALSE(o_file::write_all(file, data, sizeof(data)));
    EXPECT_EQ(file.last_error().GetCode(), file_error::disk_full);
}

TEST(FileObject, TakeErrorLeavesTheObjectWithoutError) {
    capped_io file(1);
    file.set_error(1, file_error::read);
    EXPECT_TRUE(file.failed());
    const Common::Error taken = file.take_error();
    EXPECT_EQ(taken.GetCode(), file_error::read);
    EXPECT_TRUE(file.ok());
}

TEST(FileObject, ControlWithUnknownTagIsNotSupportedUnlessAlreadyFailed) {
    capped_io file(1);
    uint32_t request[4] = {control_tag("ZZZZ"), 0, 0, 0};
    file.control(request);
    EXPECT_EQ(file.last_error().GetCode(), file_error::not_supported);

    capped_io failed(1);
    failed.set_error(1, file_error::write);
    failed.control(request);
    EXPECT_EQ(failed.last_error().GetCode(), file_error::write);
}

TEST(FileObject, ControlTagIsLittleEndianLetters) {
    EXPECT_EQ(control_tag("UIOC"), 0x434F4955u);
}

TEST(FileObject, RandomAccessDefaults) {
    memory_file file("0123456789");
    EXPECT_EQ(file.seek(4), 4);
    EXPECT_EQ(file.size(), 10);
    // size() leaves the position where it was.
    char c = 0;
    uint32_t n = 0;
    file.read(&c, 1, n);
    EXPECT_EQ(c, '4');
    // Locks are not supported by default; the first error stays.
    file.lock_shared(0, 1, false);
    EXPECT_EQ(file.last_error().GetCode(), file_error::not_supported);
    file.set_error(3, file_error::read);
    file.unlock_range(0, 1);
    EXPECT_EQ(file.last_error().GetCode(), file_error::read);
    file.clear_error();
    file.rewind();
    file.read(&c, 1, n);
    EXPECT_EQ(c, '0');
}

TEST(FileErrors, MessageNumbersAndTexts) {
    EXPECT_EQ(file_error_message_number(file_error::read), 1822u);
    EXPECT_EQ(file_error_message_number(file_error::end_of_file), 1810u);
    EXPECT_EQ(file_error_message_number(file_error::access_denied), 1802u);
    EXPECT_EQ(file_error_message_number(file_error::restore_failed), 1825u);
    EXPECT_EQ(file_error_message_number(0x40018), 0u);
    EXPECT_EQ(file_error_message_number(0), 0u);
    // An error without a text of its own and a code outside the table has no text.
    EXPECT_TRUE(file_error_text(Common::Error(1, 0x12345)).empty());
    EXPECT_EQ(file_error_text(Common::Error(1, file_error::read, u"own text")), u"own text");
}

// The text of message `number` as the source table of the catalog gives it; these entries are
// plain ASCII in double quotes, without escapes.
std::string table_text(uint32_t number) {
    const char* source = std::getenv("CORVALEN_SOURCE_DIR");
    std::ifstream table(std::string(source != nullptr ? source : ".") + "/resources/messages.txt");
    const std::string prefix = std::to_string(number) + "\t\"";
    for (std::string line; std::getline(table, line);) {
        if (line.rfind(prefix, 0) == 0 && line.size() > prefix.size() && line.back() == '"') {
            const std::string text = line.substr(prefix.size(), line.size() - prefix.size() - 1);
            EXPECT_EQ(text.find('\\'), std::string::npos) << line;
            return text;
        }
    }
    ADD_FAILURE() << "message " << number << " is not in the table";
    return {};
}

TEST(FileErrors, CodesWithoutTextOfTheirOwnShowTheCatalogText) {
    const struct {
        uint32_t code;
        uint32_t message;
    } cases[] = {
        {file_error::read, 1822},          {file_error::end_of_file, 1810},
        {file_error::out_of_memory, 1820}, {file_error::not_supported, 1827},
        {file_error::access_denied, 1802}, {file_error::restore_failed, 1825},
        {file_error::write, 1828},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const std::string expected = table_text(c.message);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(file_error_text(Common::Error(7, c.code)), TestSupport::U16(expected));
        // A text of the error's own replaces the catalog's.
        EXPECT_EQ(file_error_text(Common::Error(7, c.code, u"Cable pulled")), u"Cable pulled");
    }
    // No error and a code between the table's entries have no text.
    EXPECT_TRUE(file_error_text(Common::Error()).empty());
    EXPECT_TRUE(file_error_text(Common::Error(7, 0x40018)).empty());
}

TEST(TheIdentifier, EmptyNamesShareTheStaticBlock) {
    the_identifier fromNull(nullptr);
    the_identifier fromEmpty(u"");
    EXPECT_TRUE(fromNull.shares_block_with(fromEmpty));
    EXPECT_EQ(fromNull.name()[0], 0);
    EXPECT_EQ(fromNull.extra(), nullptr);
}

TEST(TheIdentifier, HoldsNameAndExtraBytesAndClonesShare) {
    const char extra[] = "narrow";
    the_identifier id(u"wide", extra, sizeof(extra));
    EXPECT_EQ(UString(id.name()), u"wide");
    ASSERT_NE(id.extra(), nullptr);
    EXPECT_STREQ(static_cast<const char*>(id.extra()), "narrow");
    EXPECT_EQ(id.extra_length(), sizeof(extra));
    std::unique_ptr<file_identifier> clone(id.clone());
    auto* copy = dynamic_cast<the_identifier*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->shares_block_with(id));
    the_identifier assigned(u"other");
    assigned = id;
    EXPECT_TRUE(assigned.shares_block_with(id));
}

TEST(DirDefaults, ReopenOfNullIsNull) {
    EXPECT_EQ(reopen_dir(nullptr), nullptr);
}

// A read-side directory that implements only what it must; everything else keeps the defaults.
class bare_dir : public ri_dir {
public:
    i_file* open_file(const char16_t*, bool) override { return nullptr; }
    i_file* open_file_at(iterator*, bool) override { return nullptr; }
    i_file* open_file_by_id(const file_identifier*, bool) override { return nullptr; }
    i_dir* open_dir(const char16_t*) override { return nullptr; }
    i_dir* open_dir_at(iterator*) override { return nullptr; }
    i_dir* open_dir_by_id(const file_identifier*) override { return nullptr; }
    i_dir* open_path_dir(const char16_t**) override { return nullptr; }
    iterator* list() override { return nullptr; }
    iterator* find(const char16_t*) override { return nullptr; }
    iterator* find_by_id(const file_identifier*) override { return nullptr; }
    iterator* self_entry() override { return nullptr; }
    int relation(i_dir*) override { return 2; }
    int compare_ids(const file_identifier*, const file_identifier*) override { return 1; }
};

TEST(DirDefaults, NotSupportedDefaultsReplaceAnEarlierError) {
    bare_dir dir;
    const struct {
        const char* what;
        std::function<void()> call;
    } cases[] = {
        {"open_special_dir", [&] { EXPECT_EQ(dir.open_special_dir(0x95), nullptr); }},
        {"space",
         [&] {
             uint64_t total = 1, free = 2, available = 3;
             dir.space(total, free, available);
             EXPECT_EQ(total + free + available, 0u);
         }},
        {"volume_label",
         [&] {
             char16_t label[4] = {u'x', u'y', 0, 0};
             dir.volume_label(label, 4);
             EXPECT_EQ(label[0], 0);
         }},
        {"control",
         [&] {
             uint32_t tag = control_tag("GSYP");
             dir.control(&tag);
         }},
        {"set_notification", [&] { dir.set_notification(nullptr); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dir.set_error(1, file_error::read);
        c.call();
        EXPECT_EQ(dir.last_error().GetCode(), file_error::not_supported);
    }
    dir.set_error(1, file_error::read);
    dir.clear_notification();
    EXPECT_EQ(dir.last_error().GetCode(), file_error::read);
    EXPECT_EQ(dir.reopen(), nullptr);
    EXPECT_EQ(dir.path(), nullptr);
    EXPECT_EQ(dir.dir_type(), 0x89u);
    EXPECT_TRUE(dir.is_separator(u'/') && dir.is_separator(u'\\'));
    EXPECT_FALSE(dir.is_separator(u':'));
    EXPECT_EQ(dir.separator(), u'\\');
    EXPECT_FALSE(dir.case_sensitive());
}

// An identifier whose clone fails, as when memory is short.
class unclonable_id : public file_identifier {
public:
    file_identifier* clone() const override { return nullptr; }
};

TEST(DirDefaults, EntryRefOpensTheDirectoryAgainAndClonesTheIdentifier) {
    TestSupport::Sandbox temp;
    posix_dir dir(temp.path());
    the_identifier id(u"name", "name", 5);

    i_dir::entry_ref_result ref = dir.entry_ref(&id);
    std::unique_ptr<i_dir> again(ref.dir);
    std::unique_ptr<file_identifier> clone(ref.id);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(dir.relation(again.get()), 0);
    auto* held = dynamic_cast<the_identifier*>(clone.get());
    ASSERT_NE(held, nullptr);
    EXPECT_TRUE(held->shares_block_with(id));

    ref = dir.entry_ref(nullptr);
    std::unique_ptr<i_dir> withoutId(ref.dir);
    EXPECT_NE(withoutId, nullptr);
    EXPECT_EQ(ref.id, nullptr);

    unclonable_id bad;
    ref = dir.entry_ref(&bad);
    EXPECT_EQ(ref.dir, nullptr);
    EXPECT_EQ(ref.id, nullptr);
    EXPECT_EQ(dir.last_error().GetCode(), file_error::out_of_memory);
}

}  // namespace CORVALEN_UNIT
}  // namespace
