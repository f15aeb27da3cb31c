// The programs' start-up installs the content layer, without which the disk layer can size,
// format and copy no partition.
#include "app/wizards/program_components.h"

#include <gtest/gtest.h>

#include "disk_admin/api/da_life_cycle.h"
#include "fdisk/ver2/content_service.h"
#include "platform/hook_slot.h"
#include "resizer/testing/service_scope.h"

namespace {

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

}  // namespace
