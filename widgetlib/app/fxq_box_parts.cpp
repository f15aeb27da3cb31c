#include "widgetlib/app/fxq_box_parts.h"

#include <algorithm>

#include "toolkit/window/fx_dialog_box.h"
#include "widgetlib/app/fxq_app.h"

int32_t fxqExecuteBox(FXDialogBox* box, int32_t placement) {
    auto* app = dynamic_cast<FXQuelmarApp*>(box->getApp());
    if (app == nullptr || app->isGuiThread()) {
        return box->execute(placement);
    }
    struct Foreign {
        explicit Foreign(FXQuelmarApp* app) : app(app) { app->enterForeignLoop(); }
        ~Foreign() { app->leaveForeignLoop(); }
        Foreign(const Foreign&) = delete;
        Foreign& operator=(const Foreign&) = delete;
        FXQuelmarApp* app;
    } foreign(app);
    return box->execute(placement);
}

void fxqEqualizeButtons(FXWindow* bar, int32_t minWidth) {
    if (bar == nullptr) {
        return;
    }
    int32_t width = minWidth;
    for (FXWindow* child = bar->getFirst(); child != nullptr; child = child->getNext()) {
        width = std::max(width, child->getDefaultWidth());
    }
    for (FXWindow* child = bar->getFirst(); child != nullptr; child = child->getNext()) {
        child->setWidth(width);
    }
}

int32_t fxqCappedWidth(int32_t width, int32_t maxWidth, FXWindow* bar, int32_t paddings) {
    if (width <= maxWidth) {
        return width;
    }
    return std::max(maxWidth, bar != nullptr ? bar->getDefaultWidth() + paddings : 0);
}
