// corvalen_kbdc: writes the keyboard layouts "keyboard.kbd".
//   corvalen_kbdc <keysymdef.h> <xkb keycodes/evdev> <xkb symbols/us> <keyboard.kbd> [<Compose>]
// With a Compose file the layout also carries dead-key tables (for tests and fuzzing only).
#include <cstdio>
#include <string>

#include "tools/keyboard_layout.h"
#include "tools/tool_io.h"

int main(int argc, char** argv) {
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr,
                     "usage: %s <keysymdef.h> <keycodes/evdev> <symbols/us> <keyboard.kbd> "
                     "[<Compose>]\n",
                     argv[0]);
        return 2;
    }
    keyboard_layout::Sources sources;
    const char* inputs[] = {argv[1], argv[2], argv[3], argc == 6 ? argv[5] : nullptr};
    std::string* targets[] = {&sources.keysymdef, &sources.keycodes, &sources.symbols,
                              &sources.compose};
    for (int i = 0; i < 4; ++i) {
        if (inputs[i] != nullptr && !tool_io::ReadFile(inputs[i], *targets[i])) {
            std::fprintf(stderr, "%s: cannot read it\n", inputs[i]);
            return 1;
        }
    }
    std::string file;
    std::string error;
    if (!keyboard_layout::Build(sources, file, error)) {
        std::fprintf(stderr, "corvalen_kbdc: %s\n", error.c_str());
        return 1;
    }
    if (!tool_io::ReplaceFile(argv[4], file)) {
        std::fprintf(stderr, "%s: cannot write it\n", argv[4]);
        return 1;
    }
    return 0;
}
