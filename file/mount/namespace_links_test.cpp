// Links on a drive of the namespace resolve to the namespace's own directory of their target's
// folder, so a browser that follows a link stays inside the drives.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "common/file/dir.h"
#include "common/file/file_type.h"
#include "common/file/posix_dir.h"
#include "file/mount/linux_mount_manager.h"
#include "tests/support/sandbox.h"
#include "tests/support/text.h"

namespace {
namespace CORVALEN_UNIT {

// A drive over a folder of the machine, as a kernel-mounted volume is served.
class FolderDrive : public MountManager::DriveHandler {
public:
    explicit FolderDrive(std::string top) : top_(std::move(top)) {}
    rio_dir* open_directory(const UString& path) override {
        return new posix_dir(top_ + TestSupport::U8(path.c_str()));
    }
    uint32_t kind() override { return file_type_posix_dir; }

private:
    std::string top_;
};

TEST(NamespaceLinks, ALinkResolvesToTheDriveFolderOfItsTarget) {
    TestSupport::Sandbox box;
    box.WriteFile("volume/Data/Sub/report.txt", "on the drive");
    box.WriteFile("volume/top.txt", "at the top");
    box.WriteFile("elsewhere/outside.txt", "not on the drive");
    box.MakeDir("volume/Links");
    const std::string links = box.path() + "/volume/Links/";
    ASSERT_EQ(::symlink("../Data/Sub/report.txt", (links + "deep").c_str()), 0);
    ASSERT_EQ(::symlink((box.path() + "/volume/top.txt").c_str(), (links + "top").c_str()), 0);
    ASSERT_EQ(::symlink((box.path() + "/elsewhere/outside.txt").c_str(), (links + "out").c_str()),
              0);
    ASSERT_EQ(::symlink("missing.txt", (links + "dangling").c_str()), 0);

    LinuxMountManager manager;
    {
        Common::ExclusiveLock hold(manager.table_lock());
        manager.set_slot(MountManager::slot_of(u'D'), new FolderDrive(box.path() + "/volume"));
    }
    const std::unique_ptr<rio_dir> folder(manager.root_directory()->open_dir(u"D:\\Links\\"));
    ASSERT_NE(folder, nullptr);

    struct Case {
        const char16_t* link;
        const char* folder;  // the namespace path of the target's folder, null: none
        const char* text;
    };
    const Case cases[] = {
        {u"deep", "D:\\Data\\Sub\\", "on the drive"},
        {u"top", "D:\\", "at the top"},
        {u"out", nullptr, nullptr},
        {u"dangling", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(TestSupport::U8(c.link));
        const std::unique_ptr<i_dir::iterator> entry(folder->find(c.link));
        ASSERT_NE(entry, nullptr);
        const std::unique_ptr<file_identifier> id(entry->identifier());
        const i_dir::entry_ref_result found = folder->resolve_link(id.get(), false);
        const std::unique_ptr<i_dir> holder(found.dir);
        const std::unique_ptr<file_identifier> target(found.id);
        if (c.folder == nullptr) {
            EXPECT_EQ(holder, nullptr);
            EXPECT_EQ(target, nullptr);
            EXPECT_NE(folder->last_error().GetCode(), 0u);
            continue;
        }
        ASSERT_NE(holder, nullptr);
        ASSERT_NE(target, nullptr);
        EXPECT_NE(dynamic_cast<MountManager::Directory*>(holder.get()), nullptr);
        EXPECT_EQ(TestSupport::U8(holder->path()), c.folder);
        const std::unique_ptr<i_file> file(holder->open_file_by_id(target.get()));
        ASSERT_NE(file, nullptr);
        std::string text(std::string(c.text).size(), '\0');
        ASSERT_TRUE(i_file::read_all(*file, text.data(), static_cast<uint32_t>(text.size())));
        EXPECT_EQ(text, c.text);
    }
    manager.release_letters();
}

}  // namespace CORVALEN_UNIT
}  // namespace
