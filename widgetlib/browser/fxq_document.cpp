#include "widgetlib/browser/fxq_document.h"

#include <vector>

namespace {

const FXMapEntry FXQDocumentMap[] = {
    FXMAPFUNC(SEL_CREATE, 0, FXQDocument::onViewCreate),
    FXMAPFUNC(SEL_DESTROY, 0, FXQDocument::onViewDestroy),
};

}  // namespace

FXIMPLEMENT(FXQDocument, FXDocument, FXQDocumentMap, ARRAYNUMBER(FXQDocumentMap))

bool FXQDocument::hasView(const FXObject* view) const {
    return views_.count(const_cast<FXObject*>(view)) != 0;
}

void FXQDocument::notifyViews(uint32_t type, void* data) {
    // A handler may register a view or destroy one (which unregisters it): walk a copy and
    // skip the views that have left the set or are gone.
    // A view deleted without being destroyed never unregistered: its entry goes now.
    const std::vector<FXObject*> views(views_.begin(), views_.end());
    for (FXObject* view : views) {
        if (views_.count(view) == 0) {
            continue;
        }
        if (!FXObject::isLive(view)) {
            views_.erase(view);
            continue;
        }
        (void)view->handle(this, FXSEL(type, ID_REFRESH), data);
    }
}

int32_t FXQDocument::onViewCreate(FXObject* sender, FXSelector, void*) {
    if (sender != nullptr) {
        views_.insert(sender);
    }
    return 0;
}

int32_t FXQDocument::onViewDestroy(FXObject* sender, FXSelector, void*) {
    views_.erase(sender);
    return 0;
}
