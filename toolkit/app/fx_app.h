// FXApp: the program's one application object, a thin face over its core (FXAppCore), which it
// makes in its constructor and deletes in its destructor. The program's own application class
// derives from it; the toolkit calls the virtual steps below, so the program's overrides run.
#pragma once

#include <cstdint>

#include "toolkit/app/fx_app_core.h"
#include "toolkit/core/fx_object.h"
#include "toolkit/text/fx_string.h"

class FXApp : public FXObject {
    FXDECLARE(FXApp)
public:
    explicit FXApp(const FXString& name = FXString(), const FXString& vendor = FXString());
    ~FXApp() override;
    FXApp(const FXApp&) = delete;
    FXApp& operator=(const FXApp&) = delete;

    FXAppCore* core() const { return core_; }
    const FXString& getAppName() const { return appName_; }
    const FXString& getVendorName() const { return vendorName_; }

    virtual int32_t handleTimeouts();
    virtual int32_t handleChore();
    virtual int32_t handleSignals();
    virtual void suspend();
    virtual void resume();

    FXTimer addTimeout(uint32_t milliseconds, FXObject* target, uint32_t id) {
        return core_->addTimeout(milliseconds, target, id);
    }
    FXTimer removeTimeout(FXTimer timer) { return core_->removeTimeout(timer); }
    FXChore addChore(FXObject* target, uint32_t id) { return core_->addChore(target, id); }
    FXChore removeChore(FXChore chore) { return core_->removeChore(chore); }
    void addSignal(int32_t sig, FXObject* target, uint32_t id, bool immediate = false,
                   int32_t flags = 0) {
        core_->addSignal(sig, target, id, immediate, flags);
    }
    void removeSignal(int32_t sig) { core_->removeSignal(sig); }
    bool isSuspended() const { return core_->isSuspended(); }
    // Call the virtual suspend only when not suspended, resume only when suspended.
    void suspendApp() {
        if (!isSuspended()) {
            suspend();
        }
    }
    void resumeApp() {
        if (isSuspended()) {
            resume();
        }
    }

private:
    FXAppCore* core_;
    FXString appName_;
    FXString vendorName_;
};
