/*
 * Holds a root MDI client for a scope; the destructor unregisters it before deleting it, so the
 * core is not left with a deleted client.
 */
#include "toolkit/layout/testing/root_mdi_client.h"

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/layout/fx_mdi_client.h"

namespace MdiTesting {

ScopedRootMdiClient::ScopedRootMdiClient(FXWindow* root, int32_t w, int32_t h)
    : client_(new FXMDIClient(root, 0x78000, 0, 0, w, h)) {
    client_->create();
    client_->show();
    client_->getApp()->core()->setRootMDIClient(client_);
}

ScopedRootMdiClient::~ScopedRootMdiClient() {
    FXApp* app = client_->getApp();
    // The menu goes while its target, the client, still exists.
    delete app->core()->getWindowMenu();
    app->core()->setRootMDIClient(nullptr);
    delete client_;
}

}  // namespace MdiTesting
