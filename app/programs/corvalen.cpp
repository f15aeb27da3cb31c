// The program's entry point.
#include "app/dravo_app.h"
#include "app/wizards/fxq_add_disk_wizard.h"
#include "app/wizards/fxq_clone_wizard.h"

int main(int argc, char** argv) {
    FXQInstallAddDiskWizard();
    FXQInstallCloneWizard();
    return CorvalenMain(argc, argv);
}
