#include "toolkit/app/fx_app.h"

FXIMPLEMENT(FXApp, FXObject, nullptr, 0)

FXApp::FXApp(const FXString& name, const FXString& vendor)
    : core_(new FXAppCore(this)), appName_(name), vendorName_(vendor) {}

FXApp::~FXApp() {
    delete core_;
}

int32_t FXApp::handleTimeouts() {
    return core_->handleTimeouts();
}

int32_t FXApp::handleChore() {
    return core_->handleChore();
}

int32_t FXApp::handleSignals() {
    return core_->handleSignals();
}

void FXApp::suspend() {
    core_->suspendQueues();
}

void FXApp::resume() {
    core_->resumeQueues();
}
