/*
 * Keeps one preview window in step with the browser's current item. sendUpdate does the main work:
 * it copies the item, asks getFactoryFor for a factory, keeps or replaces the window, then hands
 * over the item or starts a timer that ends in onDelayedRefresh. create and destroy tell the
 * browser when the panel comes and goes, and create also runs a refresh that is still marked.
 */
#include "widgetlib/preview/fxq_preview_panel.h"

#include "toolkit/app/fx_app.h"
#include "toolkit/core/fx_selector.h"
#include "widgetlib/preview/fxq_simple_preview.h"

namespace {

const FXMapEntry FXQPreviewPanelMap[] = {
    FXMAPFUNC(SEL_TIMEOUT, FXQPreviewPanel::ID_DELAYED_REFRESH, FXQPreviewPanel::onDelayedRefresh),
    FXMAPFUNC(SEL_COMMAND, ID_PARENT_SHOWN, FXQPreviewPanel::onCmdParentShown),
};

// Shown, drawn on the parent's surface with its children, and refreshed from the flags its
// SEL_CHANGED notifications gather.
constexpr uint32_t kPanelFlags =
    FLAG_SELF_UPDATE | FLAG_WINDOWLESS_CHILDREN | FLAG_WINDOWLESS | FLAG_SHOWN;

}  // namespace

FXIMPLEMENT(FXQPreviewPanel, FXComposite, FXQPreviewPanelMap, ARRAYNUMBER(FXQPreviewPanelMap))

FXQPreviewPanel::FXQPreviewPanel(FXComposite* parent, FXQBrowser* browser, uint32_t options,
                                 int32_t x, int32_t y, int32_t w, int32_t h)
    : FXComposite(parent, options, x, y, w, h), browser(browser) {
    setFlags(kPanelFlags);
    setBackColor(parent->getBackColor());
    if (followsParent()) {
        parent->hide();
    }
}

// The timer has this panel as its target, so it must not outlive it. The browser is not owned and
// may be gone already, hence the isLive check before it is messaged.
FXQPreviewPanel::~FXQPreviewPanel() {
    dropTimer();
    // A panel deleted while created leaves the browser's views as well.
    if (isCreated() && browser != nullptr && FXObject::isLive(browser)) {
        (void)browser->handle(this, FXSEL(SEL_DESTROY, 0), nullptr);
    }
}

void FXQPreviewPanel::dropTimer() {
    if (timer) {
        timer = getApp()->removeTimeout(timer);
    }
}

void FXQPreviewPanel::dropPreview() {
    if (preview == nullptr) {
        return;
    }
    preview->destroy();
    delete preview;
    // Cleared before recalc, so that a size query gets 0 instead of reaching the deleted window.
    preview = nullptr;
    recalc();
}

void FXQPreviewPanel::create() {
    // sendUpdate calls create again for each new preview; the isCreated check keeps the browser
    // from being told of the same panel twice.
    if (!isCreated() && browser != nullptr) {
        (void)browser->handle(this, FXSEL(SEL_CREATE, 0), nullptr);
    }
    FXComposite::create();
    if ((flags() & FLAG_RECALC) != 0) {
        // The refresh creates the panel again when it makes a preview; the mark goes first so
        // that it runs once.
        clearFlags(FLAG_RECALC);
        // All bits set includes REFRESH_NOW, so this refresh shows its item without the delay.
        sendUpdate(0xFFFFFFFFu);
    }
}

void FXQPreviewPanel::destroy() {
    dropTimer();
    if (isCreated() && browser != nullptr) {
        (void)browser->handle(this, FXSEL(SEL_DESTROY, 0), nullptr);
    }
    FXComposite::destroy();
}

void FXQPreviewPanel::layout() {
    if (preview != nullptr) {
        preview->position(0, 0, getWidth(), getHeight());
    }
    clearFlags(FLAG_DIRTY);
}

int32_t FXQPreviewPanel::getDefaultWidth() {
    return preview != nullptr ? preview->getDefaultWidth() : 0;
}

int32_t FXQPreviewPanel::getDefaultHeight(int32_t width) {
    return preview != nullptr ? preview->getDefaultHeight(width) : 0;
}

// sendUpdate calls this only with an item; when there is none, its own last step hides the parent.
FXQPreviewFactory FXQPreviewPanel::getFactoryFor(const FXQBrowserItem* item) {
    if (followsParent()) {
        if (item == nullptr) {
            getParent()->hide();
            return nullptr;
        }
        getParent()->show();
    }
    return browser != nullptr ? browser->getPreviewFactory(item) : nullptr;
}

void FXQPreviewPanel::sendUpdate(uint32_t flags) {
    // Restarts the wait: with a delay of 500, changes at 0, 100 and 200 show only the last item,
    // at 700.
    dropTimer();
    FXQBrowser* owner = nullptr;
    // The copy is freed when this method returns, so a preview must not keep the pointer that
    // setItem gives it.
    std::unique_ptr<FXQBrowserItem> copy(browser != nullptr ? browser->getCurrentItemCopy(&owner)
                                                            : nullptr);
    if (copy == nullptr) {
        dropPreview();
    } else {
        const FXQPreviewFactory made = getFactoryFor(copy.get());
        // dropPreview leaves factory set, so the null test is needed to make a window again when
        // the same factory returns after an empty selection.
        if (made != nullptr && (made != factory || preview == nullptr)) {
            factory = made;
            dropPreview();
            preview = made(this, browser);
            if (preview != nullptr) {
                flags |= FXQBrowser::REFRESH_CURRENT;
                if (getTarget() != nullptr) {
                    preview->setTarget(getTarget());
                    preview->setSelector(getSelector());
                }
                create();
                preview->show();
                recalc();
            }
        }
        if (preview != nullptr) {
            if ((flags &
                 (REFRESH_NOW | FXQBrowser::REFRESH_CURRENT | FXQBrowser::REFRESH_TOUCHED)) != 0) {
                if (delay == 0 || (flags & REFRESH_NOW) != 0) {
                    if ((flags & FXQBrowser::REFRESH_TOUCHED) != 0) {
                        preview->setItem(nullptr);
                    }
                    preview->setItem(copy.get());
                } else {
                    timer = getApp()->addTimeout(delay, this, ID_DELAYED_REFRESH);
                }
            }
            show();
            preview->create();
        }
    }
    // Also covers a factory that gave no window, after getFactoryFor has already shown the parent.
    if (followsParent() && preview == nullptr) {
        getParent()->hide();
    }
    clearFlags(FLAG_RECALC);
}

int32_t FXQPreviewPanel::onDelayedRefresh(FXObject*, FXSelector, void*) {
    // The timeout has fired, so the handle is only cleared; kept, it would make hasPendingRefresh
    // stay true.
    timer = FXTimer{};
    if (preview == nullptr || browser == nullptr) {
        return 0;
    }
    FXQBrowser* owner = nullptr;
    // Asks for the current item now instead of using one stored when the timer started. If there
    // is none, the preview is left as it is.
    const std::unique_ptr<FXQBrowserItem> copy(browser->getCurrentItemCopy(&owner));
    if (copy == nullptr) {
        return 0;
    }
    getApp()->beginWaitCursor();
    preview->setItem(copy.get());
    preview->create();
    preview->show();
    (void)getApp()->endWaitCursor();
    return 0;
}

// A parent that follows the panel is hidden by the panel itself. Passing that notice on would mark
// the panel as hidden by its parent, and it must keep refreshing to show the parent again.
int32_t FXQPreviewPanel::onCmdParentShown(FXObject* sender, FXSelector selector, void* argument) {
    if (followsParent()) {
        return 0;
    }
    return FXComposite::onCmdParentShown(sender, selector, argument);
}
