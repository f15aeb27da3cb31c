#include "app/wizards/program_components.h"

#include "app/wizards/fxq_add_disk_wizard.h"
#include "app/wizards/fxq_clone_wizard.h"
#include "file/mount/linux_mount_manager.h"
#include "file/union/union_directory_factory.h"
#include "resizer/entries.h"

void CorvalenInstallComponents() {
    // The mount manager first: the disk layer's first scan asks the current volume mounter for
    // the volumes' handlers and letters, and the runtime's storage folders are found below its
    // root directory, which it reaches as union directories.
    (void)program_linux_mount_manager();
    install_union_directory_factory();
    // Before the application object: its constructor registers the file-system processors,
    // which the content layer provides, and the layer's first scan reads every partition's
    // file system through it.
    resizer::InstallContentService();
    FXQInstallAddDiskWizard();
    FXQInstallCloneWizard();
}
