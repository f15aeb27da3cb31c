// Backups of selected entries ("BKUP" through the selection) against the backup of the same
// entries on their own directories, restored into an empty directory; and a tree rebound onto a
// copy of its source.
#include <gtest/gtest.h>

#include <set>

#include "archive/sel_dir/selection_dir.h"
#include "archive/sel_dir/testing/selection_walk.h"
#include "file/backup/entry_backup.h"
#include "file/backup/testing/memory_streams.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"

namespace {
namespace CORVALEN_UNIT {

using SelTesting::Narrow;
using SelTesting::Wide;
using Strings = std::vector<std::string>;

void MakeTree(const TestSupport::Sandbox& box, const std::string& root, const std::string& tag) {
    box.MakeDir(root);
    box.WriteFile(root + "/top.txt", tag + "top of the tree\n");
    box.MakeDir(root + "/a");
    box.WriteFile(root + "/a/x.txt", tag + "x\n");
    box.WriteFile(root + "/a/big.bin", tag + std::string(70000, 'b'));
    box.WriteFile(root + "/a/empty.txt", "");
    box.MakeDir(root + "/a/b");
    box.WriteFile(root + "/a/b/deep.txt", tag + "deep\n");
    box.MakeDir(root + "/a/b/c");
    box.WriteFile(root + "/a/b/c/z.txt", tag + "zed\n");
    box.MakeDir(root + "/d");
    box.WriteFile(root + "/d/w.txt", tag + "w\n");
}

BackupTesting::Streams Backup(ri_dir& dir, const file_identifier* id) {
    BackupTesting::RecordingSink sink;
    backup_sink record;
    record.factory = &sink;
    const Common::Error error = write_entry_backup(&dir, id, record);
    EXPECT_FALSE(error) << std::hex << error.GetCode();
    return sink.streams;
}

// Walks a selection directory at `rel` below the base: every entry backed up through the
// selection and on its own directory, the two compared, and restored below `restore`.
void BackupWalk(i_dir& dir, const std::string& base, const std::string& restore,
                const std::string& rel, int& entries) {
    std::unique_ptr<i_dir::iterator> it(dir.list());
    ASSERT_NE(it, nullptr);
    for (; it->ok(); it->next()) {
        const std::string name = Narrow(it->name());
        const std::string path = rel.empty() ? name : rel + "/" + name;
        const bool isDir = it->type() >= 0x80;
        std::unique_ptr<file_identifier> id(it->identifier());
        const BackupTesting::Streams streams = Backup(static_cast<ri_dir&>(dir), id.get());
        BackupTesting::Streams direct;
        if (isDir) {
            posix_dir own(base + "/" + path);
            direct = Backup(own, nullptr);
        } else {
            posix_dir parent(rel.empty() ? base : base + "/" + rel);
            std::unique_ptr<i_dir::iterator> entry(parent.find(Wide(name).c_str()));
            ASSERT_NE(entry, nullptr);
            std::unique_ptr<file_identifier> own(entry->identifier());
            direct = Backup(parent, own.get());
        }
        EXPECT_EQ(streams, direct) << path;
        EXPECT_FALSE(streams.empty()) << path;
        ++entries;
        posix_dir target(rel.empty() ? restore : restore + "/" + rel);
        BackupTesting::ReplaySource source(streams);
        backup_source record;
        record.provider = &source;
        const Common::Error error = read_entry_backup(&target, Wide(name).c_str(), record);
        EXPECT_FALSE(error) << path << " " << std::hex << error.GetCode();
        if (isDir) {
            std::unique_ptr<i_dir> sub(dir.open_dir_at(it.get()));
            ASSERT_NE(sub, nullptr);
            BackupWalk(*sub, base, restore, path, entries);
        }
    }
    EXPECT_EQ(it->last_error().GetCode(), file_error::end_of_file);
}

TEST(SelBackupTest, SelectedEntriesBackUpAsOnTheirOwnDirectoriesAndRestoreToFindsSet) {
    TestSupport::Sandbox box;
    MakeTree(box, "base", "");
    box.MakeDir("restore");
    posix_dir base(box.File("base"));
    const Strings includes = {"a", "top.txt", "d/w.txt"};
    const Strings excludes = {"a/b/c", "a/x.txt"};
    std::unique_ptr<ri_dir> selection(
        select_paths(&base, SelTesting::WideList(includes), SelTesting::WideList(excludes)));
    ASSERT_NE(selection, nullptr);
    std::unique_ptr<i_dir> top = SelTesting::OpenAt(*selection, box.File("base"));
    ASSERT_NE(top, nullptr);
    int entries = 0;
    BackupWalk(*top, box.File("base"), box.File("restore"), "", entries);
    const auto want = SelTesting::FindSet(box.File("base"), includes, excludes);
    EXPECT_EQ(static_cast<size_t>(entries), want.size());
    const auto restored = SelTesting::FindSet(box.File("restore"), {}, {});
    std::set<std::string> wantNames, gotNames;
    for (const auto& [path, what] : want)
        wantNames.insert(path);
    for (const auto& [path, what] : restored)
        gotNames.insert(path);
    EXPECT_EQ(gotNames, wantNames);
    for (const auto& [path, what] : want) {
        if (what.first == 'f') {
            EXPECT_EQ(TestSupport::Shell("cmp -s '" + box.File("base/" + path) + "' '" +
                                         box.File("restore/" + path) + "'"),
                      0)
                << path;
        }
    }
}

// Records what the walk asks the callback, with the values it passes.
class RecordingCallback : public SelectionCallback {
public:
    bool accept_dir(int32_t value, rio_dir*, i_dir::iterator*, const UString& path,
                    const UString& name) override {
        seen.emplace_back(Narrow(name.c_str()), value);
        return true;
    }
    bool accept_file(int32_t value, rio_dir* parent, const file_identifier*, i_dir::iterator* entry,
                     const UString&) override {
        seen.emplace_back(Narrow(parent->path()) + Narrow(entry != nullptr ? entry->name() : u""),
                          value);
        return true;
    }
    bool match_mask(rio_dir*, const char16_t*, const UString&) override { return false; }
    std::vector<std::pair<std::string, int32_t>> seen;
};

// Maps the directories below `from` onto the same places below `to`, giving them value 7.
class CopyRebinder : public SelectionRebinder {
public:
    CopyRebinder(std::string from, std::string to) : from_(from + "/"), to_(to + "/") {}
    rio_dir* map_file_dir(rio_dir* old_dir, int32_t* value, int flag) override {
        ++fileCalls;
        return Map(old_dir, value);
    }
    rio_dir* map_dir(rio_dir* old_dir, rio_dir* new_parent, int32_t* value, const UString& name,
                     int flag) override {
        ++dirCalls;
        return Map(old_dir, value);
    }
    int fileCalls = 0, dirCalls = 0;

private:
    rio_dir* Map(rio_dir* old_dir, int32_t* value) {
        const std::string path = Narrow(old_dir->path());
        if (path.compare(0, from_.size(), from_) != 0) {
            return nullptr;
        }
        *value = 7;
        return new posix_dir(to_ + path.substr(from_.size()));
    }
    std::string from_, to_;
};

// Every file below a selection directory with its bytes read through the selection.
void ReadAll(i_dir& dir, const std::string& rel, std::map<std::string, std::string>& out) {
    std::unique_ptr<i_dir::iterator> it(dir.list());
    for (; it->ok(); it->next()) {
        const std::string name = Narrow(it->name());
        const std::string path = rel.empty() ? name : rel + "/" + name;
        if (it->type() >= 0x80) {
            std::unique_ptr<i_dir> sub(dir.open_dir_at(it.get()));
            ASSERT_NE(sub, nullptr);
            out[path + "/"] = "";
            ReadAll(*sub, path, out);
            continue;
        }
        std::unique_ptr<i_file> file(dir.open_file_at(it.get()));
        ASSERT_NE(file, nullptr) << path;
        std::string bytes;
        char buffer[8192];
        for (uint32_t count = 1; count != 0;) {
            file->read(buffer, sizeof buffer, count);
            bytes.append(buffer, count);
        }
        out[path] = bytes;
    }
}

TEST(SelBackupTest, ARecordingRebinderMovesTheTreeOntoACopy) {
    TestSupport::Sandbox box;
    MakeTree(box, "base", "");
    ASSERT_EQ(TestSupport::Shell("cp -a '" + box.File("base") + "' '" + box.File("copy") + "'"), 0);
    // The copy holds other bytes under the same names, so reads show where they come from.
    MakeTree(box, "copy", "copy: ");
    posix_dir base(box.File("base"));
    SelLocationList locations;
    for (const char16_t* name : {u"a", u"top.txt"}) {
        std::unique_ptr<i_dir::iterator> entry(base.find(name));
        ASSERT_NE(entry, nullptr);
        SelLocation location;
        location.dir.reset(base.reopen());
        location.id.reset(entry->identifier());
        locations.push_back(std::move(location));
    }
    RecordingCallback callback;
    CopyRebinder rebinder(box.File("base"), box.File("copy"));
    Common::Error error;
    std::unique_ptr<ri_dir> selection(select_locations(locations, &callback, &rebinder, &error));
    ASSERT_NE(selection, nullptr);
    EXPECT_FALSE(error);
    EXPECT_GT(rebinder.dirCalls, 0);
    std::unique_ptr<i_dir> top = SelTesting::OpenAt(*selection, box.File("base"));
    ASSERT_NE(top, nullptr);
    std::map<std::string, std::string> files;
    callback.seen.clear();
    ReadAll(*top, "", files);
    std::map<std::string, std::string> want;
    posix_dir copy(box.File("copy"));
    const auto found = SelTesting::FindSet(box.File("copy"), {"a", "top.txt"}, {});
    for (const auto& [path, what] : found) {
        want[what.first == 'd' ? path + "/" : path] =
            what.first == 'd' ? "" : TestSupport::ReadFile(box.File("copy/" + path));
    }
    EXPECT_EQ(files, want);
    // Below the rebound directory the walk asks the callback with the rebinder's value, about
    // entries of the copy.
    ASSERT_FALSE(callback.seen.empty());
    for (const auto& [what, value] : callback.seen) {
        EXPECT_EQ(value, 7) << what;
        if (what.find('/') != std::string::npos) {
            EXPECT_EQ(what.rfind(box.File("copy") + "/", 0), 0u) << what;
        }
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
