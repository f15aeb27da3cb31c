/*
 * Checks posix_dir, its entry iterators and the posix_file objects it opens by running them
 * against the real file system, mostly inside a sandbox directory. A test prepares files with
 * WriteFile or plain system calls, acts through the directory object, and then compares the
 * outcome with a recorded error or with a direct stat, readlink or ioctl. Errors are state kept on
 * the object that was called: a directory, a file and an iterator each have their own last_error,
 * and a listing also reports its normal end that way. Open, find and list calls return raw
 * pointers that the caller must delete, which is why results go into unique_ptr or straight to
 * delete. The last tests cover process-wide helpers: the executable path, the current directory,
 * the clock and the share prompt.
 */
#include "common/file/posix_dir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "common/file/name_encoding.h"
#include "common/file/process_paths.h"
#include "common/file/testing/memory_file.h"
#include "tests/support/sandbox.h"
#include "tests/support/text.h"

namespace {
namespace CORVALEN_UNIT {

using TestSupport::ReadFile;
using TestSupport::Sandbox;
using TestSupport::U16;
using TestSupport::U8;
using TestSupport::WriteFile;

// The test framework builds a new fixture for each TEST_F, so tests can reuse names such as "f",
// "sub" and "file" without seeing each other's entries.
class PosixDirTest : public ::testing::Test {
protected:
    // Must stay declared before dir: members are initialised in declaration order, and dir takes
    // its path from temp.
    Sandbox temp;
    posix_dir dir{temp.path()};
};

// Returns the names of a listing in the file-name encoding. The loop stops as soon as the iterator
// is not ok, which happens at the normal end as well as on a failure, so the code is compared with
// end_of_file afterwards to tell the two apart. EXPECT is used with null checks because ASSERT
// cannot return from a function that has a result; a null listing gives an empty set and a
// reported failure.
std::set<std::string> listed_names(i_dir& dir) {
    std::set<std::string> names;
    std::unique_ptr<i_dir::iterator> it(dir.list());
    EXPECT_NE(it, nullptr);
    for (; it != nullptr && it->ok(); it->next()) {
        std::string name;
        UString w(it->name());
        EXPECT_TRUE(name_to_narrow(w, name));
        names.insert(name);
    }
    if (it != nullptr) {
        EXPECT_EQ(it->last_error().GetCode(), file_error::end_of_file);
    }
    return names;
}

// Joining works on the text of the path, so "/a" need not exist. From "/a", the first ".." of
// "../.." leaves "/" and the second has nothing left to remove. In "b//c/" the empty components
// vanish, which also drops the trailing slash and gives "/a/b/c". In "b/../c" the ".." cancels "b"
// whatever "b" may be on disk.
TEST(PosixDirJoin, Components) {
    posix_dir below("/a");
    EXPECT_EQ(below.join_narrow("../.."), "/");
    EXPECT_EQ(below.join_narrow("/x/./y/."), "/x/y");
    EXPECT_EQ(below.join_narrow("b//c/"), "/a/b/c");
    EXPECT_EQ(below.join_narrow(""), "/a");
    EXPECT_EQ(below.join_narrow("b/../c"), "/a/c");
    // The root is the one base path that already ends in a slash, so a plain base + "/" + name
    // would give "//x".
    posix_dir root("/");
    EXPECT_EQ(root.join_narrow("x"), "/x");
    EXPECT_EQ(root.join_narrow(".."), "/");
}

TEST_F(PosixDirTest, CreateWriteReadRenameRemove) {
    std::unique_ptr<posix_file> file(dir.create_read_write(u"a.bin", 0, nullptr));
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(dir.ok());
    const std::string data(100000, 'q');
    EXPECT_TRUE(o_file::write_all(*file, data.data(), static_cast<uint32_t>(data.size())));
    // The flush comes before the ok check so that an error which only appears when the data is
    // synchronised is caught here too.
    file->flush();
    EXPECT_TRUE(file->ok());
    EXPECT_EQ(file->size(), 100000);
    // Writing left the position at 100000; without the rewind the read below would start at the
    // end and get nothing.
    file->rewind();
    std::string back(data.size(), 0);
    EXPECT_TRUE(i_file::read_all(*file, back.data(), static_cast<uint32_t>(back.size())));
    EXPECT_EQ(back, data);
    // Reading on at the end is a short read.
    char extra[4];
    EXPECT_FALSE(i_file::read_all(*file, extra, sizeof(extra)));
    EXPECT_EQ(file->last_error().GetCode(), file_error::end_of_file);
    file.reset();

    struct stat st {};
    ASSERT_EQ(::stat(temp.File("a.bin").c_str(), &st), 0);
    // The mask drops the file-type bits: a regular file's st_mode of 0100644 becomes 0644. No
    // attributes were given, so this is the default mode.
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    dir.rename(u"a.bin", u"b.bin");
    EXPECT_TRUE(dir.ok());
    EXPECT_EQ(ReadFile(temp.File("b.bin")), data);
    // Comparing the whole set shows both halves of the rename: "b.bin" is there and "a.bin" is
    // gone.
    EXPECT_EQ(listed_names(dir), std::set<std::string>{"b.bin"});
    dir.remove_file(u"b.bin");
    EXPECT_TRUE(dir.ok());
    EXPECT_TRUE(listed_names(dir).empty());
}

TEST_F(PosixDirTest, CreateWithAttributesAndTruncate) {
    WriteFile(temp.File("old"), "previous content");
    file_create_attributes attributes;
    attributes.permissions = 0600;
    std::unique_ptr<posix_file> file(dir.create_read_write(u"old", 0, &attributes));
    ASSERT_NE(file, nullptr);
    // "old" held 16 bytes before the call, so a size of 0 proves that creating over an existing
    // file truncates it.
    EXPECT_EQ(file->size(), 0);
    // The mode is checked on a name that did not exist yet, because the system applies a creation
    // mode only when the open really creates the file; "old" would keep the mode it had.
    std::unique_ptr<posix_file> fresh(dir.create_read_write(u"fresh", 0, &attributes));
    ASSERT_NE(fresh, nullptr);
    struct stat st {};
    ASSERT_EQ(::stat(temp.File("fresh").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The write side's create_file is create_read_write.
    o_dir& writer = dir;
    std::unique_ptr<o_file> viaWriter(writer.create_file(u"third", 0, nullptr));
    EXPECT_NE(viaWriter, nullptr);
}

// Runs failing calls against one sandbox and compares the code each leaves on dir. A missing entry
// gives not_found and an occupied name gives exists; other system failures get the code of the
// operation, such as open, create, remove or rename. The cases are meant to fail without changing
// anything, so "file", "sub" and "sub/inner" serve them all; a new case that succeeds could
// disturb the ones after it.
TEST_F(PosixDirTest, FailuresRecordTheirCodes) {
    WriteFile(temp.File("file"), "x");
    ASSERT_EQ(::mkdir(temp.File("sub").c_str(), 0755), 0);
    WriteFile(temp.File("sub/inner"), "y");
    // One failing call with the code it must record; what is printed when the comparison fails.
    struct Case {
        const char* what;
        std::function<void()> call;
        uint32_t code;
    };
    // The lambdas delete what the opening calls return: on the expected failure that is a null
    // pointer, for which delete does nothing, and on an unexpected success the object is still
    // freed.
    const Case cases[] = {
        {"open missing", [&] { delete dir.open_file(u"missing"); }, file_error::not_found},
        {"open for write missing", [&] { delete dir.open_for_write(u"missing"); },
         file_error::not_found},
        {"open below a file", [&] { delete dir.open_file(u"file/x"); }, file_error::open},
        {"create in missing dir", [&] { delete dir.create_read_write(u"no/x", 0, nullptr); },
         file_error::not_found},
        {"create over a directory", [&] { delete dir.create_read_write(u"sub", 0, nullptr); },
         file_error::create},
        {"remove missing", [&] { dir.remove_file(u"missing"); }, file_error::not_found},
        {"remove a directory", [&] { dir.remove_file(u"sub"); }, file_error::remove},
        {"rename missing", [&] { dir.rename(u"missing", u"other"); }, file_error::not_found},
        {"rename into a file", [&] { dir.rename(u"sub", u"file"); }, file_error::rename},
        {"make existing dir", [&] { dir.make_dir(u"sub", 0755); }, file_error::exists},
        {"make dir in missing", [&] { dir.make_dir(u"no/sub", 0755); }, file_error::not_found},
        {"remove non-empty dir", [&] { dir.remove_dir(u"sub"); }, file_error::remove},
        {"remove missing dir", [&] { dir.remove_dir(u"none"); }, file_error::not_found},
        {"hard link exists", [&] { dir.make_hard_link(u"file", u"sub/inner"); },
         file_error::exists},
        {"symlink exists", [&] { dir.make_symlink(u"file", u"target"); }, file_error::exists},
        {"chmod missing", [&] { dir.set_mode(u"missing", 0600); }, file_error::not_found},
        {"chown missing", [&] { dir.set_owner(u"missing", 0, 0); }, file_error::not_found},
        {"node of unknown kind", [&] { dir.make_node(u"n", 9, 0644, 0, 0); }, file_error::create},
        {"node exists", [&] { dir.make_node(u"file", node_fifo, 0644, 0, 0); }, file_error::exists},
        {"find missing", [&] { delete dir.find(u"missing"); }, file_error::not_found},
        {"special kind", [&] { delete dir.open_special_dir(0x42); }, file_error::not_supported},
        {"open at null", [&] { delete dir.open_file_at(nullptr); }, file_error::open},
        {"open by null id", [&] { delete dir.open_file_by_id(nullptr); }, file_error::open},
        {"find by null id", [&] { delete dir.find_by_id(nullptr); }, file_error::open},
    };
    for (const Case& c : cases) {
        // Needed because neighbouring cases can expect the same code. The first two both expect
        // not_found, so without clearing, the second would pass on the error left by the first
        // even if it recorded nothing.
        dir.clear_error();
        c.call();
        EXPECT_EQ(dir.last_error().GetCode(), c.code) << c.what;
    }
    // Constructing a directory on a missing path succeeds, since the constructor does not look at
    // the disk; the failure appears at the first call that does.
    posix_dir missing(temp.File("nothing"));
    EXPECT_EQ(missing.list(), nullptr);
    EXPECT_EQ(missing.last_error().GetCode(), file_error::not_found);
    // Starting from 1 makes the zero sum below meaningful: it shows that space() overwrites all
    // three outputs even when it fails.
    uint64_t total = 1, free = 1, available = 1;
    missing.space(total, free, available);
    EXPECT_EQ(missing.last_error().GetCode(), file_error::not_found);
    EXPECT_EQ(total + free + available, 0u);
    // A recorded failure carries the system error number as its cause.
    delete dir.open_file(u"missing");
    EXPECT_EQ(dir.last_error().GetCause().GetNumberField("code"), static_cast<uint64_t>(ENOENT));
    // Success clears the directory's error.
    std::unique_ptr<posix_file> ok(dir.open_file(u"file"));
    EXPECT_TRUE(dir.ok());
}

// Each place that records a failure records its own tag, so that an error names the check that
// failed: one case per place, and no two cases may share a tag.
TEST_F(PosixDirTest, EachFailingCheckRecordsItsOwnTag) {
    WriteFile(temp.File("file"), "x");
    WriteFile(temp.File("gone"), "x");
    // A link to itself can never be resolved, so a path that leads through it fails with ELOOP
    // instead of ENOENT.
    ASSERT_EQ(::symlink("loop", temp.File("loop").c_str()), 0);
    // An entry and an identifier whose file is removed after they were taken.
    std::unique_ptr<i_dir::iterator> stale(dir.list());
    ASSERT_NE(stale, nullptr);
    // Directory order is not defined, so the entry has to be searched for. The loop also stops at
    // the end of the listing, hence the ok check after it.
    while (stale->ok() && U8(stale->name()) != "gone") {
        stale->next();
    }
    ASSERT_TRUE(stale->ok());
    // The unlink has to wait until the iterator stands on "gone". The iterator keeps its entry, so
    // later opens through it use a name that no longer exists.
    ASSERT_EQ(::unlink(temp.File("gone").c_str()), 0);
    // Built by hand with the name in both encodings, so the by-id cases do not depend on an
    // iterator.
    const the_identifier goneId(u"gone", "gone", 5);
    const the_identifier emptyId(u"", "", 1);
    // Every path joined in this directory is empty.
    posix_dir nowhere("");
    // "loop/x" lets control() meet a status failure other than a missing directory. A merely
    // missing path would send it on to look for an existing parent.
    posix_dir looping(temp.File("loop/x"));
    // Relative, three letters at least, without a slash, and missing: the search for an
    // existing parent runs out of path.
    posix_dir unrooted("corvalen-no-such-entry");
    posix_dir missing(temp.File("nothing"));
    uint64_t total = 0, free = 0, available = 0;
    // Only a first word, the place where gsyp_request keeps its tag, and it is not set to that
    // tag.
    uint32_t wrongRequest = 0;
    // Unlike the table of codes above, a case names the object it calls, because the error is
    // recorded on that object and several directories take part. There is no expected value; the
    // tags only have to differ from each other.
    struct Case {
        const char* what;
        file_object& object;
        std::function<void()> call;
    };
    // The same kind of failure is repeated for each way in, by name, by iterator and by
    // identifier, since each of them must leave a tag of its own. A new place that records an
    // error needs a case here to be covered by the uniqueness check.
    const Case cases[] = {
        {"open", dir, [&] { delete dir.open_file(u"missing"); }},
        {"open at", dir, [&] { delete dir.open_file_at(stale.get()); }},
        {"open by id", dir, [&] { delete dir.open_file_by_id(&goneId); }},
        {"open for write", dir, [&] { delete dir.open_for_write(u"missing"); }},
        {"open for write at", dir, [&] { delete dir.open_for_write_at(stale.get()); }},
        {"open for write by id", dir, [&] { delete dir.open_for_write_by_id(&goneId); }},
        {"open read-write", dir, [&] { delete dir.open_read_write(u"missing"); }},
        {"open read-write at", dir, [&] { delete dir.open_read_write_at(stale.get()); }},
        {"open read-write by id", dir, [&] { delete dir.open_read_write_by_id(&goneId); }},
        {"open at no entry", dir, [&] { delete dir.open_file_at(nullptr); }},
        {"open by no id", dir, [&] { delete dir.open_file_by_id(nullptr); }},
        {"open empty path", nowhere, [&] { delete nowhere.open_file(u""); }},
        {"create", dir, [&] { delete dir.create_read_write(u"no/x", 0, nullptr); }},
        {"create empty path", nowhere, [&] { delete nowhere.create_read_write(u"", 0, nullptr); }},
        {"special kind", dir, [&] { delete dir.open_special_dir(0x42); }},
        {"list", missing, [&] { delete missing.list(); }},
        {"find empty path", nowhere, [&] { delete nowhere.find(u""); }},
        {"find by no id", dir, [&] { delete dir.find_by_id(nullptr); }},
        {"find by id empty path", nowhere, [&] { delete nowhere.find_by_id(&emptyId); }},
        {"self entry empty path", nowhere, [&] { delete nowhere.self_entry(); }},
        {"space", missing, [&] { missing.space(total, free, available); }},
        {"control request", dir, [&] { dir.control(&wrongRequest); }},
        {"control status", looping,
         [&] {
             gsyp_request request;
             looping.control(&request);
         }},
        {"control no parent", unrooted,
         [&] {
             gsyp_request request;
             unrooted.control(&request);
         }},
        {"remove", dir, [&] { dir.remove_file(u"missing"); }},
        {"remove empty path", nowhere, [&] { nowhere.remove_file(u""); }},
        {"rename", dir, [&] { dir.rename(u"missing", u"other"); }},
        {"rename empty path", nowhere, [&] { nowhere.rename(u"", u""); }},
        {"hard link", dir, [&] { dir.make_hard_link(u"new", u"missing"); }},
        {"hard link empty path", nowhere, [&] { nowhere.make_hard_link(u"", u""); }},
        {"symlink", dir, [&] { dir.make_symlink(u"file", u"target"); }},
        {"symlink empty path", nowhere, [&] { nowhere.make_symlink(u"", u"target"); }},
        {"make dir", dir, [&] { dir.make_dir(u"file", 0755); }},
        {"make dir empty path", nowhere, [&] { nowhere.make_dir(u"", 0755); }},
        {"remove dir", dir, [&] { dir.remove_dir(u"missing"); }},
        {"remove dir empty path", nowhere, [&] { nowhere.remove_dir(u""); }},
        {"mode", dir, [&] { dir.set_mode(u"missing", 0600); }},
        {"mode empty path", nowhere, [&] { nowhere.set_mode(u"", 0600); }},
        {"owner", dir, [&] { dir.set_owner(u"missing", 0, 0); }},
        {"owner empty path", nowhere, [&] { nowhere.set_owner(u"", 0, 0); }},
        {"node", dir, [&] { dir.make_node(u"file", node_fifo, 0644, 0, 0); }},
        {"node kind", dir, [&] { dir.make_node(u"n", 9, 0644, 0, 0); }},
    };
    // Maps a tag to the first case that recorded it.
    std::map<uint64_t, const char*> seen;
    for (const Case& c : cases) {
        c.object.clear_error();
        c.call();
        // Without a recorded error there is no tag to compare, so the test stops here instead of
        // storing a meaningless one.
        ASSERT_TRUE(c.object.failed()) << c.what;
        // emplace leaves an existing entry alone, so on a clash the iterator points at the earlier
        // case and the message can name both.
        const auto [it, added] = seen.emplace(c.object.last_error().GetTag(), c.what);
        EXPECT_TRUE(added) << c.what << " records the tag of " << it->second;
    }
}

// A recorded error acts as a latch: read, write and truncate return without touching the file
// until it is cleared, and the first error stays in place. A caller can therefore run several
// operations and check once at the end.
TEST_F(PosixDirTest, FileOperationsAfterAnErrorDoNothing) {
    WriteFile(temp.File("f"), "abcdef");
    std::unique_ptr<posix_file> file(dir.open_read_write(u"f"));
    ASSERT_NE(file, nullptr);
    // The error is set by hand while the descriptor stays perfectly usable, so whatever does not
    // happen below is held back by the error state and not by the system.
    file->set_error(1, file_error::seek);
    char buffer[4];
    // A value no call here would return, so the 0 below shows that a skipped read still sets its
    // count.
    uint32_t n = 99;
    file->read(buffer, sizeof(buffer), n);
    EXPECT_EQ(n, 0u);
    file->write("zz", 2, n);
    EXPECT_EQ(n, 0u);
    // This would empty the file if it ran; the unchanged "abcdef" below shows that neither it nor
    // the write reached the disk.
    file->truncate(0);
    EXPECT_EQ(file->last_error().GetCode(), file_error::seek);
    EXPECT_EQ(ReadFile(temp.File("f")), "abcdef");
    // Seeks still run.
    EXPECT_EQ(file->seek(3), 3);
}

TEST_F(PosixDirTest, SystemFailuresOfFileOperations) {
    ASSERT_EQ(::mkdir(temp.File("sub").c_str(), 0755), 0);
    // A directory opens for reading, but reading it fails.
    std::unique_ptr<posix_file> dirFile(dir.open_file(u"sub"));
    ASSERT_NE(dirFile, nullptr);
    char buffer[16];
    // Starts non-zero so that the 0 afterwards proves the failed read reported its count.
    uint32_t n = 7;
    dirFile->read(buffer, sizeof(buffer), n);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(dirFile->last_error().GetCode(), file_error::read);
    // The error has two levels: the code gives the kind of failure, and the cause keeps the
    // system's errno, here EISDIR.
    EXPECT_EQ(dirFile->last_error().GetCause().GetNumberField("code"),
              static_cast<uint64_t>(EISDIR));

    WriteFile(temp.File("f"), "abc");
    std::unique_ptr<posix_file> file(dir.open_file(u"f"));
    ASSERT_NE(file, nullptr);
    // A refused seek answers 0, where lseek itself would return -1. Since 0 is also a valid
    // position, failure has to be read from last_error.
    EXPECT_EQ(file->seek(-5), 0);
    EXPECT_EQ(file->last_error().GetCode(), file_error::seek);

    // A device that is always full: a short write maps to disk full.
    posix_dir devices("/dev");
    std::unique_ptr<posix_file> full(devices.open_for_write(u"full"));
    // The device is specific to some systems. The skip ends the test here, but the checks above
    // have already run and still count.
    if (full == nullptr) {
        GTEST_SKIP() << "no /dev/full";
    }
    // The device answers a write with ENOSPC, which gets the code disk_full instead of the general
    // write code.
    EXPECT_FALSE(o_file::write_all(*full, "x", 1));
    EXPECT_EQ(full->last_error().GetCode(), file_error::disk_full);
}

// flush is where a writer learns whether its data arrived (closing reports nothing): a flush the
// system refuses is recorded as a write failure. A pipe's write end takes the write but cannot
// be synchronised.
TEST(PosixFileFlush, FailedFlushIsRecorded) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    // The reader is not used again but must stay alive: once the last read end of a pipe is
    // closed, writing to the other end raises SIGPIPE.
    posix_file reader(ends[0]);
    posix_file writer(ends[1]);
    // One byte fits in the pipe's buffer, so the write completes although nobody reads it. The
    // flush is then the first call that can fail.
    EXPECT_TRUE(o_file::write_all(writer, "x", 1));
    writer.flush();
    EXPECT_EQ(writer.last_error().GetCode(), file_error::write);
    // fsync answers EINVAL for a descriptor, such as a pipe, that does not support synchronising.
    EXPECT_EQ(writer.last_error().GetCause().GetNumberField("code"), static_cast<uint64_t>(EINVAL));
}

TEST_F(PosixDirTest, WriteOnReadOnlyFileAndLocks) {
    WriteFile(temp.File("f"), "abcdef");
    std::unique_ptr<posix_file> file(dir.open_file(u"f"));
    ASSERT_NE(file, nullptr);
    uint32_t n = 0;
    file->write("x", 1, n);
    EXPECT_EQ(file->last_error().GetCode(), file_error::write);

    // A second object on the same file, because the first now carries the write error and this
    // part needs one that starts without any.
    std::unique_ptr<posix_file> reader(dir.open_file(u"f"));
    reader->lock_shared(0, 3, false);
    EXPECT_TRUE(reader->ok());
    reader->unlock_range(0, 3);
    EXPECT_TRUE(reader->ok());
    // A write lock needs a descriptor open for writing.
    reader->lock_exclusive(0, 3, false);
    EXPECT_EQ(reader->last_error().GetCode(), file_error::lock_failed);

    // The shared lock on the same range was released above, so it cannot stand in the way of this
    // one.
    std::unique_ptr<posix_file> writer(dir.open_read_write(u"f"));
    writer->lock_exclusive(0, 3, true);
    EXPECT_TRUE(writer->ok());
    // Shrinks the file from 6 bytes to 2 while the range 0 to 3 is still locked by this same
    // object.
    writer->truncate(2);
    EXPECT_TRUE(writer->ok());
    EXPECT_EQ(writer->size(), 2);
}

// Covers the control requests of a file. The times are in milliseconds and are split for the
// system: 1000000000123 becomes 1000000000 seconds and 123 * 1000000 = 123000000 nanoseconds. The
// file is open for reading only, which is enough because changing times depends on owning the file
// and not on how it was opened.
TEST_F(PosixDirTest, ControlSetsTimesAndCallsIoctl) {
    WriteFile(temp.File("f"), "abc");
    std::unique_ptr<posix_file> file(dir.open_file(u"f"));
    ASSERT_NE(file, nullptr);
    sftm_request times;
    times.time_a = 1000000000123;  // modification
    times.time_c = 900000000456;   // access
    file->control(&times);
    EXPECT_TRUE(file->ok());
    struct stat st {};
    ASSERT_EQ(::stat(temp.File("f").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
    EXPECT_EQ(st.st_mtim.tv_nsec, 123000000);
    EXPECT_EQ(st.st_atim.tv_sec, 900000000);
    EXPECT_EQ(st.st_atim.tv_nsec, 456000000);

    // A time left 0 is not given: the restore of a kept entry sends its modification time
    // alone, and the access time must not become 1970-01-01.
    sftm_request modification_only;
    modification_only.time_a = 1100000000000;
    file->control(&modification_only);
    EXPECT_TRUE(file->ok());
    ASSERT_EQ(::stat(temp.File("f").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1100000000);
    // Still the access time of the first request, so the second one changed only the modification
    // time.
    EXPECT_EQ(st.st_atim.tv_sec, 900000000);
    EXPECT_EQ(st.st_atim.tv_nsec, 456000000);

    uioc_request call;
    call.request = 0x5401;  // TCGETS: a regular file is not a terminal
    file->control(&call);
    // A device call that fails is not an error of the file: the outcome travels in the request's
    // result and system_error. Callers must look there, because ok() stays true.
    EXPECT_TRUE(file->ok());
    EXPECT_NE(call.result, 0);
    EXPECT_EQ(call.system_error, ENOTTY);

    // The first word selects the request; a tag the file does not know is refused, and this time
    // the error is recorded on the file itself.
    uint32_t other[2] = {control_tag("GRSQ"), 0};
    file->control(other);
    EXPECT_EQ(file->last_error().GetCode(), file_error::not_supported);
}

// Device calls that take the address of their value: the terminal size of a pseudo-terminal of
// the test process's own (no device of the machine), set and read back through the file, and
// checked with a direct call on the descriptor.
TEST(PosixFileControl, DeviceCallsTakeAPointer) {
    // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test process.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0) << std::strerror(errno);
    posix_file pty(master);

    auto size = std::make_unique<winsize>();
    size->ws_row = 37;
    size->ws_col = 101;
    uioc_request set;
    set.request = TIOCSWINSZ;
    // The address travels as an integer and has to reach ioctl whole; cut to 32 bits it would
    // point somewhere else.
    set.argument = reinterpret_cast<uintptr_t>(size.get());
    pty.control(&set);
    ASSERT_EQ(set.result, 0) << std::strerror(set.system_error);

    // make_unique zeroes the structure, so 37 and 101 can only have come back from the device.
    auto back = std::make_unique<winsize>();
    uioc_request get;
    get.request = TIOCGWINSZ;
    get.argument = reinterpret_cast<uintptr_t>(back.get());
    pty.control(&get);
    ASSERT_EQ(get.result, 0) << std::strerror(get.system_error);
    EXPECT_EQ(back->ws_row, 37);
    EXPECT_EQ(back->ws_col, 101);
    EXPECT_TRUE(pty.ok());

    // Bypasses control() altogether. Had set and get made the same mistake, the two could agree
    // with each other; this call shows what the terminal really holds.
    winsize direct{};
    ASSERT_EQ(::ioctl(pty.descriptor(), TIOCGWINSZ, &direct), 0);
    EXPECT_EQ(direct.ws_row, 37);
    EXPECT_EQ(direct.ws_col, 101);
}

TEST_F(PosixDirTest, ListingTypesIdentifiersAndLinks) {
    // The five bytes are checked as the size below.
    WriteFile(temp.File("regular"), "12345");
    ASSERT_EQ(::mkdir(temp.File("sub").c_str(), 0755), 0);
    ASSERT_EQ(::symlink("regular", temp.File("link").c_str()), 0);
    ASSERT_EQ(::symlink("sub", temp.File("dirlink").c_str()), 0);
    ASSERT_EQ(::mkfifo(temp.File("fifo").c_str(), 0600), 0);
    WriteFile(temp.File(".hidden"), "");

    std::unique_ptr<i_dir::iterator> it(dir.list());
    ASSERT_NE(it, nullptr);
    // Two maps because the type has two sources: the directory entry alone, and the status once it
    // has been read.
    std::map<std::string, uint32_t> types;
    std::map<std::string, uint32_t> statusTypes;
    for (; it->ok(); it->next()) {
        const std::string name = TestSupport::U8(it->name());
        // Must come before any call that reads the status, or both maps would be filled from the
        // same source.
        types[name] = it->type();
        EXPECT_EQ(it->hidden(), name[0] == '.');
        (void)it->size();  // reads the status
        statusTypes[name] = it->type();
        if (name == "regular") {
            EXPECT_EQ(it->size(), 5);
            EXPECT_EQ(it->mode() & 0777, 0644u);
            EXPECT_EQ(it->link_count(), 1u);
            // An entry that is not a link has no target, reported as null.
            EXPECT_EQ(it->link_target(), nullptr);
            struct stat st {};
            ASSERT_EQ(::stat(temp.File("regular").c_str(), &st), 0);
            // Times are whole milliseconds with the rest cut off: 5 seconds and 1999999
            // nanoseconds give 5001.
            EXPECT_EQ(it->modification_time(),
                      st.st_mtim.tv_sec * 1000 + st.st_mtim.tv_nsec / 1000000);
            // The identifier opens and finds the same entry.
            std::unique_ptr<file_identifier> id(it->identifier());
            ASSERT_NE(id, nullptr);
            std::unique_ptr<posix_file> file(dir.open_file_by_id(id.get()));
            ASSERT_NE(file, nullptr);
            EXPECT_EQ(file->size(), 5);
            std::unique_ptr<i_dir::iterator> found(dir.find_by_id(id.get()));
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(TestSupport::U8(found->name()), "regular");
            std::unique_ptr<file_identifier> other(found->identifier());
            // The two identifiers are separate objects, one from the listing and one from
            // find_by_id; they compare as equal because they denote the same entry.
            EXPECT_EQ(dir.compare_ids(id.get(), other.get()), 0);
            // Opening through the iterator does not move it, so the loop can go on from the same
            // entry.
            std::unique_ptr<posix_file> at(dir.open_file_at(it.get()));
            EXPECT_NE(at, nullptr);
        }
        if (name == "link") {
            ASSERT_NE(it->link_target(), nullptr);
            // The target comes back as stored in the link, not joined to the directory.
            EXPECT_EQ(TestSupport::U8(it->link_target()), "regular");
        }
        if (name == "sub") {
            std::unique_ptr<posix_dir> sub(dir.open_dir_at(it.get()));
            ASSERT_NE(sub, nullptr);
            EXPECT_EQ(sub->narrow_path(), temp.File("sub"));
        }
    }
    EXPECT_EQ(it->last_error().GetCode(), file_error::end_of_file);
    // A hidden file is listed like any other, a link counts as a link whether it leads to a file
    // or a directory, and "." and ".." do not appear.
    const std::map<std::string, uint32_t> expected = {
        {".hidden", file_type_regular}, {"dirlink", file_type_symlink},
        {"fifo", file_type_fifo},       {"link", file_type_symlink},
        {"regular", file_type_regular}, {"sub", file_type_directory},
    };
    EXPECT_EQ(types, expected);
    // The directory-entry type and the status agree, links included.
    EXPECT_EQ(statusTypes, expected);
}

// link_target() changes what refresh_status() reads: before it the status is the link's own, after
// it the status is that of the target. The order of the two calls therefore decides the result. A
// relative target is looked up from the entry's parent, an absolute one from the root.
TEST_F(PosixDirTest, StatusAfterTheLinkTargetIsTheTargets) {
    ASSERT_EQ(::mkdir(temp.File("sub").c_str(), 0755), 0);
    // Nine bytes on purpose distinguishable: the relative link's own size is the length of its
    // text "sub/data", which is 8, so a size of 9 can only be the target's.
    WriteFile(temp.File("sub/data"), "123456789");
    ASSERT_EQ(::symlink("sub/data", temp.File("relative").c_str()), 0);
    ASSERT_EQ(::symlink(temp.File("sub/data").c_str(), temp.File("absolute").c_str()), 0);
    ASSERT_EQ(::symlink("missing", temp.File("dangling").c_str()), 0);
    for (const char* name : {"relative", "absolute"}) {
        SCOPED_TRACE(name);
        std::unique_ptr<i_dir::iterator> found(dir.find(U16(name).c_str()));
        ASSERT_NE(found, nullptr);
        // refresh_status is declared by stat_iterator and not by the general iterator, hence the
        // cast.
        auto* entry = dynamic_cast<posix_dir::stat_iterator*>(found.get());
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->type(), file_type_symlink);
        ASSERT_NE(entry->link_target(), nullptr);
        entry->refresh_status();
        EXPECT_TRUE(entry->ok());
        EXPECT_EQ(entry->type(), file_type_regular);
        EXPECT_EQ(entry->size(), 9);
    }
    std::unique_ptr<i_dir::iterator> found(dir.find(u"dangling"));
    ASSERT_NE(found, nullptr);
    auto* entry = dynamic_cast<posix_dir::stat_iterator*>(found.get());
    // Reading the link's text works although nothing exists behind it; the missing target only
    // shows when the status is read.
    ASSERT_NE(entry->link_target(), nullptr);
    entry->refresh_status();
    EXPECT_EQ(entry->last_error().GetCode(), file_error::not_found);

    // Moving on forgets the target: the next entry's status is its own.
    std::unique_ptr<i_dir::iterator> it(dir.list());
    ASSERT_NE(it, nullptr);
    auto* listed = dynamic_cast<posix_dir::stat_iterator*>(it.get());
    for (; it->ok(); it->next()) {
        const std::string name = TestSupport::U8(it->name());
        if (name == "relative" || name == "absolute") {
            ASSERT_NE(it->link_target(), nullptr);
            listed->refresh_status();
            EXPECT_EQ(it->type(), file_type_regular);
        } else {
            // link_target() was not called for these entries, so "dangling" keeps its own status
            // and stays a link, even right after an entry that had switched to its target.
            listed->refresh_status();
            EXPECT_EQ(it->type(), name == "sub" ? file_type_directory : file_type_symlink);
        }
    }
}

// The iterator moves to its first entry during construction, so in an empty directory it is at the
// end before next() is ever called. The listing itself is still a valid object, not null. With no
// entry to describe, name() is null and hidden() answers true.
TEST_F(PosixDirTest, EmptyListingAlreadyAtTheEnd) {
    std::unique_ptr<i_dir::iterator> it(dir.list());
    ASSERT_NE(it, nullptr);
    EXPECT_EQ(it->last_error().GetCode(), file_error::end_of_file);
    EXPECT_EQ(it->name(), nullptr);
    EXPECT_TRUE(it->hidden());
}

TEST_F(PosixDirTest, SelfEntryFindAndSpecialDirs) {
    posix_dir root("/");
    std::unique_ptr<i_dir::iterator> self(root.self_entry());
    ASSERT_NE(self, nullptr);
    // The root has no last component to take a name from, so its entry is called "/".
    EXPECT_EQ(UString(self->name()), u"/");
    EXPECT_EQ(self->type(), file_type_directory);
    // A self entry stands for one file and has nothing to move to, so next() reports not_supported
    // and not end_of_file.
    self->next();
    EXPECT_EQ(self->last_error().GetCode(), file_error::not_supported);
    // A path is given with a trailing slash, but the root must not get a second one.
    EXPECT_EQ(UString(root.path()), u"/");

    WriteFile(temp.File("f"), "x");
    std::unique_ptr<i_dir::iterator> found(dir.find(u"f"));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(UString(found->name()), u"f");
    EXPECT_EQ(dir.path(), U16(temp.path() + "/"));

    const char* oldHome = std::getenv("HOME");
    // Copied before setenv runs, because changing the variable may invalidate the string getenv
    // returned. Afterwards oldHome serves only to tell whether the variable was set.
    const std::string saved = oldHome != nullptr ? oldHome : "";
    // A home directory that is not an absolute path is refused: the result is null with the code
    // open.
    setenv("HOME", "relative/home", 1);
    EXPECT_EQ(dir.open_special_dir(0x90), nullptr);
    EXPECT_EQ(dir.last_error().GetCode(), file_error::open);
    setenv("HOME", temp.path().c_str(), 1);
    std::unique_ptr<posix_dir> home(dir.open_special_dir(0x91));
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->narrow_path(), temp.path());
    // The environment belongs to the whole process, so it is put back for later tests, including
    // the case where the variable did not exist at all.
    if (oldHome != nullptr) {
        setenv("HOME", saved.c_str(), 1);
    } else {
        unsetenv("HOME");
    }
    // Boot-medium directories go through the path root.
    std::unique_ptr<posix_dir> etc;
    std::unique_ptr<posix_dir> tmp;
    {
        // The other root applies only inside this block. The directories opened in it keep the
        // paths they got, which are checked after the root has been put back.
        TestSupport::ScopedRoot root(temp.path());
        etc.reset(dir.open_special_dir(0x8f));
        tmp.reset(dir.open_special_dir(0x95));
    }
    ASSERT_NE(etc, nullptr);
    ASSERT_NE(tmp, nullptr);
    EXPECT_EQ(etc->narrow_path(), temp.path() + "/etc");
    EXPECT_EQ(tmp->narrow_path(), temp.path() + "/tmp");
}

TEST_F(PosixDirTest, OpenPathDirAndRelation) {
    ASSERT_EQ(::mkdir(temp.File("a").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(temp.File("a/b").c_str(), 0755), 0);
    WriteFile(temp.File("a/b/c"), "deep");
    const UString path = u"a/b/c";
    const char16_t* rest = path.c_str();
    // Splits at the last separator: "a/b/c" yields the directory "a/b" and moves rest forward to
    // "c", the name to open in it. rest points into path, which has to outlive it.
    std::unique_ptr<posix_dir> part(dir.open_path_dir(&rest));
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->narrow_path(), temp.File("a/b"));
    EXPECT_EQ(UString(rest), u"c");
    std::unique_ptr<posix_file> file(part->open_file(rest));
    ASSERT_NE(file, nullptr);

    const char16_t* plain = u"name";
    const char16_t* before = plain;
    // Without a separator there is nothing to split off: the pointer stays where it was and the
    // result is a new object for the same directory, which the caller owns too.
    std::unique_ptr<posix_dir> same(dir.open_path_dir(&plain));
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(plain, before);
    EXPECT_EQ(same->narrow_path(), dir.narrow_path());

    // The answers are 0 for the same path, 1 when the other directory lies below this one, and 2
    // otherwise. A parent asked about from below therefore also gives 2, so the result depends on
    // which side is asked.
    EXPECT_EQ(dir.relation(&dir), 0);
    EXPECT_EQ(dir.relation(same.get()), 0);
    EXPECT_EQ(dir.relation(part.get()), 1);
    EXPECT_EQ(part->relation(&dir), 2);
    // Shares all of dir's text but not its last component, as "/t" and "/tx" do. A comparison of
    // bare prefixes would wrongly take it for a directory below.
    posix_dir sibling(temp.path() + "x");
    EXPECT_EQ(dir.relation(&sibling), 2);
    posix_dir root("/");
    // The root ends in a slash already, so a check that looks for another slash after the prefix
    // would miss what lies below it.
    EXPECT_EQ(root.relation(&dir), 1);

    std::unique_ptr<rio_dir> again(reopen_dir(&dir));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(dir.relation(again.get()), 0);
    // With no identifier given, the reference holds a directory and a null id. The directory is a
    // raw pointer that belongs to the caller, hence the delete.
    auto ref = dir.entry_ref(nullptr);
    EXPECT_NE(ref.dir, nullptr);
    EXPECT_EQ(ref.id, nullptr);
    delete ref.dir;
}

TEST_F(PosixDirTest, DeviceNodesUseTheSystemDeviceNumbers) {
    // The permissions carry the type bits of a character device, yet a fifo must result: the kind
    // alone decides the type, and only the permission bits are taken over.
    dir.make_node(u"fifo", node_fifo, S_IFCHR | 0600, 0, 0);
    ASSERT_TRUE(dir.ok());
    struct stat st {};
    ASSERT_EQ(::stat(temp.File("fifo").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    // 300 does not fit in 8 bits. Packed as major * 256 + minor in 16 bits it would come back as
    // 300 - 256 = 44, so this value shows that the system's own wider layout is used.
    dir.make_node(u"char", node_char_device, 0600, 300, 5);
    // Creating device nodes normally needs privileges, so a refusal skips the rest and does not
    // fail the test.
    if (dir.failed()) {
        GTEST_SKIP() << "device nodes cannot be made here";
    }
    ASSERT_EQ(::stat(temp.File("char").c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(major(st.st_rdev), 300u);
    EXPECT_EQ(minor(st.st_rdev), 5u);
    std::unique_ptr<i_dir::iterator> found(dir.find(u"char"));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->type(), file_type_char_device);
    EXPECT_EQ(found->device_major(), 300u);
    EXPECT_EQ(found->device_minor(), 5u);
}

TEST_F(PosixDirTest, FileSystemDeviceAndSpace) {
    struct stat st {};
    ASSERT_EQ(::stat(temp.path().c_str(), &st), 0);
    // A directory that does not exist yet is answered for its nearest existing parent.
    posix_dir notYet(temp.File("a/b/c"));
    gsyp_request request;
    // None of "a", "a/b" and "a/b/c" exists, so the search climbs to the sandbox directory, whose
    // device numbers st holds. The failed attempts on the way leave no error behind.
    notYet.control(&request);
    EXPECT_TRUE(notYet.ok());
    EXPECT_EQ(request.major, major(st.st_dev));
    EXPECT_EQ(request.minor, minor(st.st_dev));
    uint32_t other[2] = {control_tag("UIOC"), 0};
    dir.control(other);
    EXPECT_EQ(dir.last_error().GetCode(), file_error::not_supported);

    uint64_t total = 0, free = 0, available = 0;
    dir.space(total, free, available);
    EXPECT_TRUE(dir.ok());
    // Only bounds are checked, because other processes may change the free space at any moment.
    EXPECT_GT(total, 0u);
    EXPECT_LE(available, total);
}

TEST_F(PosixDirTest, HardAndSymbolicLinksAndModes) {
    WriteFile(temp.File("f"), "content");
    // The new name comes first and the existing one second, the reverse of link(2).
    dir.make_hard_link(u"hard", u"f");
    ASSERT_TRUE(dir.ok());
    EXPECT_EQ(ReadFile(temp.File("hard")), "content");
    dir.make_symlink(u"soft", u"../elsewhere/./x");
    ASSERT_TRUE(dir.ok());
    // readlink does not end its text with a zero byte; the zeroed buffer and the size less one
    // provide it.
    char target[64] = {};
    ASSERT_GT(::readlink(temp.File("soft").c_str(), target, sizeof(target) - 1), 0);
    EXPECT_STREQ(target, "../elsewhere/./x");  // stored unchanged, not joined
    dir.set_mode(u"f", 0600);
    ASSERT_TRUE(dir.ok());
    struct stat st {};
    ASSERT_EQ(::stat(temp.File("f").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Gives the file the owner and group it already has, which the system allows without
    // privileges.
    dir.set_owner(u"f", st.st_uid, st.st_gid);
    EXPECT_TRUE(dir.ok());
    dir.make_dir(u"newdir", 0700);
    ASSERT_TRUE(dir.ok());
    std::unique_ptr<posix_dir> sub(dir.open_dir(u"newdir"));
    // Joining drops the ".", so the directory removes itself by its full path. Handed to rmdir as
    // a trailing "." the request would be refused with EINVAL.
    sub->remove_dir(u".");
    EXPECT_TRUE(sub->ok());
    EXPECT_NE(::access(temp.File("newdir").c_str(), F_OK), 0);
}

// A name must come back byte for byte after the trip to UTF-16 and back, valid UTF-8 or not. A
// byte that cannot be decoded gets a character of its own, 0xFF becoming U+F8FF = 0xF800 + 0xFF.
// By that sum a lone 0xA9 would be U+F8A9, so the second name, which really contains U+F8A9, must
// still return to its own three bytes.
TEST_F(PosixDirTest, NamesWithBytesInvalidInTheEncodingSurvive) {
    // 0xFF and a lone 0xA9 are not UTF-8; EF A2 A9 is the UTF-8 form of U+F8A9.
    const std::string names[] = {"bad\xff\xa9name", "pua\xef\xa2\xa9", "ok\xc3\xa9"};
    for (const std::string& name : names) {
        // Each file contains its own name, so reading it back below proves that the wide name
        // opened the right file and not one with a similar name.
        WriteFile(temp.File(name), name);
    }
    std::unique_ptr<i_dir::iterator> it(dir.list());
    ASSERT_NE(it, nullptr);
    int seen = 0;
    for (; it->ok(); it->next()) {
        UString wideName(it->name());
        std::string back;
        ASSERT_TRUE(name_to_narrow(wideName, back));
        EXPECT_NE(std::find(std::begin(names), std::end(names), back), std::end(names));
        std::unique_ptr<posix_file> file(dir.open_file(wideName.c_str()));
        ASSERT_NE(file, nullptr) << back;
        EXPECT_EQ(file_testing::read_to_end(*file), back);
        ++seen;
    }
    // The loop only checks names it meets; the count shows that none was left out.
    EXPECT_EQ(seen, 3);
    UString decoded;
    ASSERT_TRUE(name_from_narrow(std::string("ok\xc3\xa9"), decoded));
    EXPECT_EQ(decoded, u"ok\u00e9");
    ASSERT_TRUE(name_from_narrow(std::string("\xff"), decoded));
    EXPECT_EQ(decoded, u"\uf8ff");
    std::string encoded;
    EXPECT_FALSE(name_to_narrow(u"\xd800x", 2, encoded));  // a lone surrogate
}

TEST(ProcessPaths, ExecutableAndCurrentDirectory) {
    char buffer[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1), 0);
    EXPECT_EQ(TestSupport::U8(executable_path()), buffer);
    // Repeated calls must give the same answer.
    EXPECT_EQ(executable_path(), executable_path());
    char cwd[4096] = {};
    ASSERT_NE(::getcwd(cwd, sizeof(cwd)), nullptr);
    ASSERT_NE(current_posix_dir(), nullptr);
    EXPECT_EQ(current_posix_dir()->narrow_path(), cwd);
    // The same object is returned each time, so it is shared and the caller must not delete it,
    // unlike the directories returned by the open calls.
    EXPECT_EQ(current_posix_dir(), current_posix_dir());
    const int64_t now = current_time_ms();
    // A lower bound that pins the unit: the same moment counted in seconds would be about a
    // thousand times smaller and fail.
    EXPECT_GT(now, 1600000000000);
}

// Two distinct prompts for the test below, which compares their addresses and does not call them.
bool prompt_yes(const char16_t*) {
    return true;
}
bool prompt_no(const char16_t*) {
    return false;
}

// The flag chooses the slot: true sets the value for the whole process, false the one for the
// calling thread. Each call returns the previous value of its own slot, so the first thread-level
// call gives null although prompt_yes is already set for the process.
TEST(ProcessPaths, SharePromptThreadValueOverridesProcessValue) {
    EXPECT_EQ(call_directory_hook(), nullptr);
    const share_prompt before = set_share_prompt(prompt_yes, true);
    EXPECT_EQ(get_share_prompt(), prompt_yes);
    EXPECT_EQ(set_share_prompt(prompt_no, false), nullptr);
    EXPECT_EQ(get_share_prompt(), prompt_no);
    // A new thread has no value of its own and falls back to the process value. It is joined at
    // once, so its check is over before the values change again.
    std::thread([] { EXPECT_EQ(get_share_prompt(), prompt_yes); }).join();
    // A thread value of null still overrides.
    EXPECT_EQ(set_share_prompt(nullptr, false), prompt_no);
    EXPECT_EQ(get_share_prompt(), nullptr);
    set_share_prompt(before, true);
}

}  // namespace CORVALEN_UNIT
}  // namespace
