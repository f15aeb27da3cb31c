// The program's entry point.
#include "app/dravo_app.h"
#include "app/wizards/program_components.h"

int main(int argc, char** argv) {
    CorvalenInstallComponents();
    return CorvalenMain(argc, argv);
}
