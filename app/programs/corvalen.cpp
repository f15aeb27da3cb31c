// The program's entry point.
#include "app/dravo_app.h"

int main(int argc, char** argv) {
    return CorvalenMain(argc, argv);
}
