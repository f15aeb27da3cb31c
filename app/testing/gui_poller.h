// Test support: a step run by whichever thread runs the application's event loop (the GUI
// thread, or the modal loop of a question a commit's worker asks), every few milliseconds until
// it answers true: for tests that act in the user interface while a commit runs on its worker.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "toolkit/app/fx_app_core.h"
#include "toolkit/core/fx_object.h"

namespace AppTesting {

class GuiPoller : public FXObject {
    FXDECLARE(GuiPoller)
public:
    GuiPoller() = default;
    explicit GuiPoller(std::function<bool()> step) : step_(std::move(step)) {}
    ~GuiPoller() override;
    GuiPoller(const GuiPoller&) = delete;
    GuiPoller& operator=(const GuiPoller&) = delete;

    // Runs the step at the next poll, and again at each one after until it answers true.
    void Arm();
    int32_t onTimeout(FXObject*, FXSelector, void*);

private:
    static constexpr uint32_t kPollMs = 10;
    std::function<bool()> step_;
    FXTimer timer_{};
};

}  // namespace AppTesting
