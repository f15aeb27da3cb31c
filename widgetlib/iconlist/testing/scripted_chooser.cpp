#include "widgetlib/iconlist/testing/scripted_chooser.h"

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_window.h"
#include "widgetlib/iconlist/fxq_header.h"

namespace IconListTesting {

namespace {

ChooserScript* active = nullptr;

int32_t Find(FXQHeader* header, const std::string& name) {
    return header->findColumnByName(FXString(name.c_str(), nullptr));
}

class ScriptedChooser : public FXQChooseDetailsDialog {
public:
    ScriptedChooser(FXApp* app, FXWindow* owner, FXQHeader* header)
        : header_(header),
          window_(app, app->core()->getRootWindow(), owner, FLAG_SHELL | FLAG_ENABLED) {}
    ~ScriptedChooser() override { ++active->deleted; }

    FXWindow* window() override { return &window_; }
    uint32_t execute(uint32_t placement) override {
        active->made.back().placements.push_back(placement);
        window_.create();
        window_.show();
        for (const std::string& name : active->hide) {
            const int32_t index = Find(header_, name);
            if (index >= 0) {
                header_->hideColumn(index, true);
            }
        }
        for (const std::string& name : active->show) {
            const int32_t index = Find(header_, name);
            if (index >= 0) {
                header_->showColumn(index, true);
            }
        }
        int32_t place = 0;
        for (const std::string& name : active->order) {
            int32_t at = Find(header_, name);
            if (at < 0) {
                continue;
            }
            for (; at > place; --at) {
                header_->swapItems(at - 1, at);
            }
            ++place;
        }
        window_.hide();
        return active->answer;
    }

private:
    FXQHeader* header_;
    FXWindow window_;
};

}  // namespace

ScopedScriptedChooser::ScopedScriptedChooser(ChooserScript& script) : saved_(fxqdialogmakers()) {
    active = &script;
    fxqdialogmakers().chooseDetailsDialog = [](FXApp* app, FXWindow* owner,
                                               FXQHeader* header) -> FXQChooseDetailsDialog* {
        ChooserScript::Made made;
        made.owner = owner;
        made.header = header;
        active->made.push_back(made);
        return new ScriptedChooser(app, owner, header);
    };
}

ScopedScriptedChooser::~ScopedScriptedChooser() {
    fxqdialogmakers() = saved_;
    active = nullptr;
}

}  // namespace IconListTesting
