// FXQPreviewPanel: the pane beside the item views that previews the current item of a browser.
// It is a view of the browser (it registers with the browser document when created) and rebuilds
// its preview window from the flags that the browser's SEL_CHANGED notifications gather: the
// browser's getPreviewFactory chooses the preview window per item; a window of the same factory
// is kept and only told the new item, another factory replaces it. A refresh that only moves the
// current item may show the item after a delay, so that a run of quick moves (keys held down in
// an item view) shows only the last item.
#pragma once

#include <cstdint>
#include <memory>

#include "toolkit/app/fx_app_core.h"
#include "toolkit/window/fx_composite.h"
#include "widgetlib/browser/fxq_browser.h"

class FXQPreview;

class FXQPreviewPanel : public FXComposite {
    FXDECLARE(FXQPreviewPanel)
public:
    // The message id of the delayed refresh's timer.
    enum { ID_DELAYED_REFRESH = 62 };
    // Option: the panel shows its parent while it has a preview and hides it while it has none;
    // the parent's own shown and hidden notifications are then ignored.
    static constexpr uint32_t PREVIEWPANEL_FOLLOW_PARENT = 0x10000;
    // The refresh flags the panel acts on: the browser's REFRESH_CURRENT (the current item
    // changed; a new preview window asks for it too) and REFRESH_TOUCHED (the same item again:
    // the preview is cleared before it shows it), which wait for the delay, and this one, which
    // shows the item at once (part of the browser's REFRESH_ROOT).
    static constexpr uint32_t REFRESH_NOW = 0x1;

    FXQPreviewPanel(FXComposite* parent, FXQBrowser* browser, uint32_t options = 0, int32_t x = 0,
                    int32_t y = 0, int32_t w = 0, int32_t h = 0);
    // Removes the pending timer; the children (the preview) go with the composite.
    ~FXQPreviewPanel() override;

    // Registers with the browser when first created, then creates the children; a panel still
    // marked for its first refresh runs it.
    void create() override;
    // Removes the pending timer and unregisters from the browser.
    void destroy() override;
    // The preview covers the panel.
    void layout() override;
    // The preview's default sizes; 0 without one.
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = -1) override;
    // The refresh, with the flags the browser's notifications gathered.
    void sendUpdate(uint32_t flags) override;
    // The factory of the item's preview window (the browser's choice); with
    // PREVIEWPANEL_FOLLOW_PARENT a null item hides the parent and gives none, another shows it.
    virtual FXQPreviewFactory getFactoryFor(const FXQBrowserItem* item);

    // Milliseconds between a refresh and the showing of its item; 0 shows it at once.
    void setDelay(uint32_t milliseconds) { delay = milliseconds; }
    uint32_t getDelay() const { return delay; }
    FXQPreview* getPreview() const { return preview; }
    FXQPreviewFactory getFactory() const { return factory; }
    FXQBrowser* getBrowser() const { return browser; }
    bool hasPendingRefresh() const { return static_cast<bool>(timer); }

    // The delayed refresh: the browser's current item goes to the preview.
    int32_t onDelayedRefresh(FXObject* sender, FXSelector selector, void* argument);
    // The parent was shown or hidden; ignored with PREVIEWPANEL_FOLLOW_PARENT.
    int32_t onCmdParentShown(FXObject* sender, FXSelector selector, void* argument);

protected:
    FXQPreviewPanel() = default;

private:
    bool followsParent() const { return (getOptions() & PREVIEWPANEL_FOLLOW_PARENT) != 0; }
    void dropTimer();
    void dropPreview();

    FXQPreview* preview = nullptr;  // owned (a child)
    FXTimer timer;
    FXQPreviewFactory factory = nullptr;
    FXQBrowser* browser = nullptr;  // not owned
    uint32_t delay = 0;
};
