// A column chooser that plays the user from a script: during execute it hides and shows the
// named columns and moves the named ones to the front in the order given, through the header's
// own operations, as the real dialog edits the header in place. It records how it was made and
// run. Installed into the application's makers for a scope.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "widgetlib/app/fxq_dialogs.h"

namespace IconListTesting {

struct ChooserScript {
    // Column names (as in the settings).
    std::vector<std::string> hide;
    std::vector<std::string> show;
    std::vector<std::string> order;
    uint32_t answer = 1;

    // How the choosers were made and run.
    struct Made {
        FXWindow* owner = nullptr;
        FXQHeader* header = nullptr;
        std::vector<uint32_t> placements;
    };
    std::vector<Made> made;
    int deleted = 0;
};

class ScopedScriptedChooser {
public:
    explicit ScopedScriptedChooser(ChooserScript& script);
    ~ScopedScriptedChooser();
    ScopedScriptedChooser(const ScopedScriptedChooser&) = delete;
    ScopedScriptedChooser& operator=(const ScopedScriptedChooser&) = delete;

private:
    FXQDialogMakers saved_;
};

}  // namespace IconListTesting
