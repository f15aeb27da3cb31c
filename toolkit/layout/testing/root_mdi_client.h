// The root window's MDI client, which frames the top windows, for the tests that show top
// windows: a client filling the screen, created, shown and made the root MDI client for a scope.
// The top windows go before it does (delete them first); the window menu of the frames goes with
// it.
//
//     MdiTesting::ScopedRootMdiClient desktop(screen.root, 320, 200);
#pragma once

#include <cstdint>

class FXMDIClient;
class FXWindow;

namespace MdiTesting {

class ScopedRootMdiClient {
public:
    ScopedRootMdiClient(FXWindow* root, int32_t w, int32_t h);
    ~ScopedRootMdiClient();
    ScopedRootMdiClient(const ScopedRootMdiClient&) = delete;
    ScopedRootMdiClient& operator=(const ScopedRootMdiClient&) = delete;

    FXMDIClient* client() const { return client_; }

private:
    FXMDIClient* client_;
};

}  // namespace MdiTesting
