// FXQThreadManager: a thread-safe handle on a window for the worker threads that work for it.
// The workers post their results to the window through it; the window detaches it when it goes,
// after which posts are dropped (their parameters deleted). It is counted: the window and every
// worker hold a reference, and the last one frees it.
#pragma once

#include <cstdint>

#include "processor/thread/object_proxy.h"
#include "processor/thread/protected_object.h"
#include "processor/thread/thread_safe.h"
#include "widgetlib/app/fxq_app.h"

class FXWindow;

class FXQThreadManager : public Processor::ObjectProxyBase<FXWindow>,
                         public Processor::ThreadSafe,
                         public Processor::ProtectedObject {
public:
    explicit FXQThreadManager(FXWindow* window) : Processor::ObjectProxyBase<FXWindow>(window) {}

    // Posts a chore to the window while it is attached and active; otherwise the parameter is
    // deleted. Callable from any thread.
    void post(uint32_t id, FXQuelmarApp::choreParam* param, void* data, bool replace);
    // The window goes: no post reaches it afterwards. Waits for a post in progress.
    void detach();
    bool isActive() const;

protected:
    ~FXQThreadManager() override = default;

private:
    // Written and read under the proxy's mutex, the same one post holds while it posts.
    bool active_ = true;
};
