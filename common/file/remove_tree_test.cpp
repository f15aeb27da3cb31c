/*
 * Runs remove_tree on real directories under a Sandbox and checks both what disappears and what
 * must survive. make_tree builds a tree whose links lead to a sibling directory, outside, and the
 * tests compare a listing of that sibling before and after the removal. following_dir disguises
 * links as directories, to show that the walk relies on the link target and not on the type alone.
 */
#include "common/file/remove_tree.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "common/file/posix_dir.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"

namespace {
namespace CORVALEN_UNIT {

using TestSupport::Sandbox;
using TestSupport::Shell;

bool exists(const std::string& path) {
    // lstat looks at the entry itself, so a dangling link left behind still counts as existing.
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

// What `find` lists below a directory, sorted, relative to it.
std::string listing(const std::string& dir) {
    std::string out;
    EXPECT_EQ(Shell("cd '" + dir + "' && find . | LC_ALL=C sort", &out), 0);
    return out;
}

// A tree with files, nested directories, an empty directory, a FIFO and links that lead out of
// the tree: to a directory with content, to a file, and nowhere.
void make_tree(const Sandbox& temp) {
    // A relative link resolves from the directory that holds it: dirlink needs one "..", filelink,
    // one level deeper, needs two. abslink covers the absolute case, with $PWD expanded after the
    // cd.
    ASSERT_EQ(Shell("cd '" + temp.path() +
                    "' && mkdir -p outside/keep tree/a/b/c tree/empty && "
                    "echo precious > outside/keep/file && echo precious > outside/single && "
                    "echo 1 > tree/top && echo 2 > tree/a/mid && echo 3 > tree/a/b/c/deep && "
                    "mkfifo tree/a/fifo && ln -s ../outside tree/dirlink && "
                    "ln -s \"$PWD/outside/keep\" tree/a/b/abslink && "
                    "ln -s ../../outside/single tree/a/filelink && ln -s missing tree/dangling"),
              0);
}

TEST(RemoveTreeTest, RemovesTheTreeButNothingALinkPointsAt) {
    Sandbox temp;
    make_tree(temp);
    const std::string before = listing(temp.File("outside"));
    {
        posix_dir tree(temp.File("tree"));
        EXPECT_TRUE(remove_tree(tree));
    }
    EXPECT_FALSE(exists(temp.File("tree")));
    EXPECT_EQ(listing(temp.File("outside")), before);
    // The listing shows names only, so the contents are compared separately; echo supplies the
    // newline.
    EXPECT_EQ(TestSupport::ReadFile(temp.File("outside/keep/file")), "precious\n");
    EXPECT_EQ(TestSupport::ReadFile(temp.File("outside/single")), "precious\n");
}

TEST(RemoveTreeTest, RemovesAnEmptyDirectoryAndKeepsTheCallersObject) {
    Sandbox temp;
    ASSERT_EQ(::mkdir(temp.File("empty").c_str(), 0755), 0);
    posix_dir dir(temp.File("empty"));
    EXPECT_TRUE(remove_tree(dir));
    EXPECT_FALSE(exists(temp.File("empty")));
    // The caller's object must outlive the call: remove_tree puts it in its work list as a
    // borrowed pointer with no owner.
    EXPECT_EQ(dir.narrow_path(), temp.File("empty"));
}

TEST(RemoveTreeTest, MissingDirectoryFails) {
    Sandbox temp;
    posix_dir dir(temp.File("absent"));
    // With nothing to list or remove, the failure has to show in the return value.
    EXPECT_FALSE(remove_tree(dir));
}

// A directory whose listing reports a link to a directory as a directory with a link target, as
// an iterator that reads status through links does. The tree walk must still not enter it.
class following_dir : public posix_dir {
public:
    using posix_dir::posix_dir;

    // Wraps and owns another iterator, forwarding its values but reporting each symbolic link as a
    // directory. link_target is passed on unchanged, and that is what remove_tree needs to
    // recognise the disguised link.
    class following_iterator : public i_dir::iterator {
    public:
        // The first sync matters when the inner iterator is already at its end or failed on
        // creation, as can happen before any call to next.
        explicit following_iterator(i_dir::iterator* inner) : inner_(inner) { sync(); }
        void next() override {
            inner_->next();
            sync();
        }
        file_identifier* identifier() override { return inner_->identifier(); }
        const char16_t* name() override { return inner_->name(); }
        int64_t size() override { return inner_->size(); }
        uint32_t type() override {
            const uint32_t type = inner_->type();
            return type == file_type_symlink ? file_type_directory : type;
        }
        const char16_t* link_target() override { return inner_->link_target(); }

    private:
        // The error state belongs to each iterator object, so the inner one's is copied after each
        // step. Without this, the loop in remove_tree would not see the listing end, nor find
        // end_of_file as the reason.
        void sync() {
            if (inner_->ok()) {
                clear_error();
            } else {
                set_error(inner_->last_error());
            }
        }
        std::unique_ptr<i_dir::iterator> inner_;
    };

    i_dir::iterator* list() override {
        i_dir::iterator* inner = posix_dir::list();
        return inner != nullptr ? new following_iterator(inner) : nullptr;
    }
    posix_dir* open_dir_at(i_dir::iterator* at) override {
        ++opened;
        // Goes through open_dir below, so sub-directories are following_dir objects too and links
        // deeper in the tree, such as a/b/abslink, are disguised as well.
        return open_dir(at->name());
    }
    posix_dir* open_dir(const char16_t* name) override {
        std::string path;
        if (!join(name, path)) {
            return nullptr;
        }
        return new following_dir(path);
    }
    // Shared by all instances, because nested directories are separate objects; the test resets it
    // before use.
    static inline int opened = 0;
};

TEST(RemoveTreeTest, LinkReportedAsDirectoryIsNotEntered) {
    Sandbox temp;
    make_tree(temp);
    const std::string before = listing(temp.File("outside"));
    following_dir::opened = 0;
    {
        following_dir tree(temp.File("tree"));
        EXPECT_TRUE(remove_tree(tree));
    }
    EXPECT_FALSE(exists(temp.File("tree")));
    EXPECT_EQ(listing(temp.File("outside")), before);
    // The root is passed in, not opened through open_dir_at, so it is not counted. Entering
    // dirlink as well would give at least 5.
    EXPECT_EQ(following_dir::opened, 4);  // a, a/b, a/b/c and empty; no link
}

TEST(RemoveTreeTest, WideTreeOfManyEntries) {
    Sandbox temp;
    // 20 directories of 30 empty files each, 620 entries below big. Listing big appends 20 items
    // to the work list while the item for big is being processed, so the list grows during the
    // walk.
    ASSERT_EQ(Shell("cd '" + temp.path() +
                    "' && mkdir big && cd big && for d in $(seq 1 20); do mkdir d$d; "
                    "for f in $(seq 1 30); do : > d$d/f$f; done; done"),
              0);
    posix_dir dir(temp.File("big"));
    EXPECT_TRUE(remove_tree(dir));
    EXPECT_FALSE(exists(temp.File("big")));
}

}  // namespace CORVALEN_UNIT
}  // namespace
