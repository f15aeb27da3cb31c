// Iterator references: listings, their end, the queries of an entry and their requests.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/file/file_object.h"
#include "common/file/file_type.h"
#include "file/driver_requests.h"
#include "file/testing/mounted_test_volume.h"
#include "tests/support/sandbox.h"
#include "tests/support/text.h"

namespace {
namespace CORVALEN_UNIT {

using FileTesting::MountedTestVolume;
using TestSupport::U8;

class IteratorReferenceTest : public ::testing::Test {
protected:
    TestSupport::Sandbox box;
    MountedTestVolume mount{box};
    std::unique_ptr<rio_dir> root = mount.Root();
};

TEST_F(IteratorReferenceTest, AnEmptyListingEndsBeforeTheFirstStep) {
    std::unique_ptr<i_dir::iterator> entries(root->list());
    ASSERT_NE(entries, nullptr);
    EXPECT_TRUE(root->ok());
    EXPECT_EQ(entries->last_error().GetCode(), file_error::end_of_file);
    EXPECT_EQ(entries->name(), nullptr);
    entries->next();
    EXPECT_EQ(entries->last_error().GetCode(), file_error::end_of_file);
}

TEST_F(IteratorReferenceTest, AListingWalksEveryEntryAndEnds) {
    root->make_dir(u"dir", 0755);
    std::unique_ptr<o_file> file(root->create_file(u"file", 0, nullptr));
    ASSERT_TRUE(o_file::write_all(*file, "12345", 5));
    file.reset();
    root->make_symlink(u"link", u"file");
    ASSERT_TRUE(root->ok());

    std::unique_ptr<i_dir::iterator> entries(root->list());
    std::vector<std::string> seen;
    for (; entries->ok(); entries->next()) {
        const std::string name = U8(entries->name());
        seen.push_back(name);
        if (name == "file") {
            EXPECT_EQ(entries->type(), file_type_regular);
            EXPECT_EQ(entries->size(), 5);
            EXPECT_EQ(entries->allocated_size(), 4096);
            EXPECT_EQ(entries->link_count(), 1u);
            EXPECT_NE(entries->query_u64(), 0u) << "the entry's number";
        } else if (name == "dir") {
            EXPECT_EQ(entries->type(), file_type_directory);
        } else {
            EXPECT_EQ(entries->type(), file_type_symlink);
            EXPECT_EQ(U8(entries->link_target()), "file");
        }
        // Queries the driver leaves at their defaults.
        EXPECT_EQ(entries->alt_name(), nullptr);
        EXPECT_EQ(entries->owner(), 0xFFFFFFFFu);
        EXPECT_EQ(entries->change_time(), 0);
    }
    EXPECT_EQ(entries->last_error().GetCode(), file_error::end_of_file);
    EXPECT_EQ((std::vector<std::string>{"dir", "file", "link"}), seen);
    // Once ended, queries answer nothing.
    EXPECT_EQ(entries->size(), 0);
    EXPECT_EQ(entries->identifier(), nullptr);
}

TEST_F(IteratorReferenceTest, IdentifiersFindTheEntryAgainAndOpenIt) {
    std::unique_ptr<o_file> made(root->create_file(u"data", 0, nullptr));
    ASSERT_TRUE(o_file::write_all(*made, "abc", 3));
    made.reset();
    std::unique_ptr<i_dir::iterator> entry(root->find(u"data"));
    ASSERT_NE(entry, nullptr);
    std::unique_ptr<file_identifier> id(entry->identifier());
    ASSERT_NE(id, nullptr);
    std::unique_ptr<i_dir::iterator> again(root->find_by_id(id.get()));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(U8(again->name()), "data");
    EXPECT_EQ(
        root->compare_ids(id.get(), std::unique_ptr<file_identifier>(again->identifier()).get()),
        0);
    for (i_file* opened : {static_cast<i_file*>(root->open_file_at(entry.get())),
                           static_cast<i_file*>(root->open_file_by_id(id.get()))}) {
        std::unique_ptr<i_file> file(opened);
        ASSERT_NE(file, nullptr);
        char buffer[3];
        ASSERT_TRUE(i_file::read_all(*file, buffer, 3));
        EXPECT_EQ(std::string(buffer, 3), "abc");
    }
}

TEST_F(IteratorReferenceTest, OpeningAtAnIteratorOfAnotherDriverIsRefused) {
    TestSupport::Sandbox other;
    MountedTestVolume second(other);
    auto secondRoot = second.Root();
    std::unique_ptr<o_file> made(secondRoot->create_file(u"x", 0, nullptr));
    made.reset();
    std::unique_ptr<i_dir::iterator> entry(secondRoot->find(u"x"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(root->open_file_at(entry.get()), nullptr);
    EXPECT_EQ(root->last_error().GetCode(), file_error::open);
    EXPECT_EQ(root->open_file_at(nullptr), nullptr);
    EXPECT_EQ(root->last_error().GetCode(), file_error::open);
}

TEST_F(IteratorReferenceTest, GrsqGetsTheDriversAnswerAndOtherRequestsAreRefused) {
    root->make_dir(u"d", 0);
    std::unique_ptr<i_dir::iterator> entry(root->find(u"d"));
    grsq_request query;
    query.data = 7;
    query.length = 9;
    entry->control(&query);
    EXPECT_TRUE(entry->ok());
    EXPECT_EQ(query.data, 0u);
    EXPECT_EQ(query.length, 0u);
    dmnt_request other;
    entry->control(&other);
    EXPECT_EQ(entry->last_error().GetCode(), file_error::not_supported);
}

TEST_F(IteratorReferenceTest, FindAcceptsASingleNameOnly) {
    root->make_dir(u"d", 0);
    root->make_dir(u"d/e", 0);
    std::unique_ptr<rio_dir> d(root->open_dir(u"d"));
    for (const char16_t* bad : {u"e/", u"../d", u"..", u".", u"", u"/d"}) {
        EXPECT_EQ(std::unique_ptr<i_dir::iterator>(d->find(bad)), nullptr) << U8(bad);
        EXPECT_EQ(d->last_error().GetCode(), file_error::open) << U8(bad);
    }
    EXPECT_NE(std::unique_ptr<i_dir::iterator>(d->find(u"e")), nullptr);
    EXPECT_TRUE(d->ok());
    EXPECT_EQ(std::unique_ptr<i_dir::iterator>(d->find(u"missing")), nullptr);
    EXPECT_EQ(d->last_error().GetCode(), file_error::not_found);
}

}  // namespace CORVALEN_UNIT
}  // namespace
