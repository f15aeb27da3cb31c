// The programs' start-up installs the file access layer's namespace and union directories and
// the content layer, without which the disk layer can mount no volume and size, format and copy
// no partition.
#include "app/wizards/program_components.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include <unistd.h>

#include "common/services/root_directory.h"
#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/computer/volume_mounter_hook.h"
#include "fdisk/ver2/content_service.h"
#include "file/mount/linux_mount_manager.h"
#include "file/union/list_union_dir.h"
#include "platform/hook_slot.h"
#include "processor/storage/storage_dirs.h"
#include "resizer/testing/service_scope.h"
#include "tests/support/sandbox.h"
#include "tests/support/text.h"

namespace {
namespace CORVALEN_UNIT {

TEST(ProgramComponents, InstallTheContentLayer) {
    resizer::Testing::ServiceScope restore;
    Fdisk::SetContentService(Fdisk::ContentService());
    // Without the content layer the processors' registration is not supported.
    EXPECT_NE(da_register_fs_processors().GetCode(), 0);

    CorvalenInstallComponents();
    const Fdisk::ContentService service = Platform::SlotOf<Fdisk::ContentService>().Get();
    EXPECT_TRUE(service.parameters && service.format && service.job && service.detect);
    EXPECT_EQ(da_register_fs_processors().GetCode(), 0);
    EXPECT_EQ(da_register_more_fs_processors().GetCode(), 0);
}

// The mount manager is the disk layer's volume mounter and the runtime's root, and the storage
// folders below "/etc" and the home directory come back joined as one union directory.
TEST(ProgramComponents, InstallTheMountManagerAndUnionDirectories) {
    resizer::Testing::ServiceScope restore;
    ASSERT_EQ(current_volume_mounter(), nullptr);
    ASSERT_EQ(Common::get_root_directory(), nullptr);

    TestSupport::Sandbox box;
    box.MakeDir("root/etc");
    box.MakeDir("base");
    box.WriteFile("home/CORVALEN/task/proc/earlier.log", "from an earlier run");
    box.WriteFile("kept/run.log", "kept elsewhere");
    ASSERT_EQ(::symlink((box.path() + "/kept/run.log").c_str(),
                        (box.path() + "/home/CORVALEN/task/proc/latest.log").c_str()),
              0);
    TestSupport::ScopedRoot root(box.path() + "/root");
    ::setenv("HOME", (box.path() + "/home").c_str(), 1);

    CorvalenInstallComponents();

    LinuxMountManager& manager = program_linux_mount_manager();
    EXPECT_EQ(current_volume_mounter(), static_cast<volume_mounter_hook*>(&manager));
    const std::unique_ptr<rio_dir> top(Common::get_root_directory());
    ASSERT_NE(top, nullptr);

    const Processor::String base(box.File("base").c_str());
    const std::unique_ptr<rio_dir> storage(
        Processor::storage_dir(&base, Processor::String(u"CORVALEN"), Processor::String(u"task"),
                               Processor::String(u"proc"), 0700));
    ASSERT_NE(storage, nullptr);
    ASSERT_NE(dynamic_cast<list_union_dir*>(storage.get()), nullptr);
    EXPECT_EQ(TestSupport::U8(storage->path()), box.path() + "/root/etc/CORVALEN/task/proc/");
    const std::unique_ptr<ri_file> earlier(storage->open_file(u"earlier.log"));
    ASSERT_NE(earlier, nullptr);
    EXPECT_EQ(earlier->size(), 19);

    // A link in the second member resolves through the union to the folder of its target.
    const std::unique_ptr<i_dir::iterator> link(storage->find(u"latest.log"));
    ASSERT_NE(link, nullptr);
    const std::unique_ptr<file_identifier> id(link->identifier());
    const i_dir::entry_ref_result target = storage->resolve_link(id.get(), false);
    const std::unique_ptr<i_dir> holder(target.dir);
    const std::unique_ptr<file_identifier> targetId(target.id);
    ASSERT_NE(holder, nullptr) << storage->last_error().GetCode();
    EXPECT_EQ(TestSupport::U8(holder->path()), box.path() + "/kept/");
    const std::unique_ptr<i_file> kept(holder->open_file_by_id(targetId.get()));
    ASSERT_NE(kept, nullptr);
    std::string text(14, '\0');
    ASSERT_TRUE(i_file::read_all(*kept, text.data(), 14));
    EXPECT_EQ(text, "kept elsewhere");
}

}  // namespace CORVALEN_UNIT
}  // namespace
