#include "app/wizards/program_components.h"

#include "app/wizards/fxq_add_disk_wizard.h"
#include "app/wizards/fxq_clone_wizard.h"
#include "resizer/entries.h"

void CorvalenInstallComponents() {
    // Before the application object: its constructor registers the file-system processors,
    // which the content layer provides, and the layer's first scan reads every partition's
    // file system through it.
    resizer::InstallContentService();
    FXQInstallAddDiskWizard();
    FXQInstallCloneWizard();
}
