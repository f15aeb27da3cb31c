/*
 * Polls with a one-shot timer: a timeout drops the spent handle, runs the step and arms again
 * until the step answers true. Without a step it keeps polling, and destruction cancels the timer.
 */
#include "app/testing/gui_poller.h"

namespace AppTesting {

namespace {
const FXMapEntry GuiPollerMap[] = {
    FXMAPFUNC(SEL_TIMEOUT, 0, GuiPoller::onTimeout),
};
}  // namespace

FXIMPLEMENT(GuiPoller, FXObject, GuiPollerMap, ARRAYNUMBER(GuiPollerMap))

GuiPoller::~GuiPoller() {
    if (FXAppCore* core = FXAppCore::instance(); core != nullptr) {
        (void)core->removeTimeout(timer_);
    }
}

void GuiPoller::Arm() {
    timer_ = FXAppCore::instance()->addTimeout(kPollMs, this, 0);
}

int32_t GuiPoller::onTimeout(FXObject*, FXSelector, void*) {
    timer_ = FXTimer{};
    if (!step_ || !step_()) {
        Arm();
    }
    return 1;
}

}  // namespace AppTesting
