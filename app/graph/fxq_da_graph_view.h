// FXQDaGraphView: the disks of a computer as horizontal bars, one line per disk: the disk's label
// block at the left and one block per partition, free space or unknown space, as wide as its
// share of the disk. A browser view over an FXQDaBrowser; the wizard pages embed it. A legend
// change (colour refresh mask 0x100) recolours the blocks in place; a change of the layer
// rebuilds the lines.
#pragma once

#include <cstdint>

#include "app/graph/fxq_da_base_graph_view.h"
#include "widgetlib/browserview/fxq_browser_view.h"

class FXFont;
class FXQDaBrowser;

// Views with this option mark ticked blocks with a red cross instead of a green tick.
inline constexpr uint32_t DAGRAPH_CROSS_MARK = 0x80000000;

class FXQDaGraphView : public FXQBrowserView, public FXQDaBaseGraphView {
    FXDECLARE(FXQDaGraphView)
public:
    // Colour refresh bit of the browser's notifications.
    static constexpr uint32_t REFRESH_COLORS = 0x100;
    // The line step of the horizontal scroll bar.
    static constexpr int32_t SCROLL_STEP = 24;

    FXQDaGraphView(FXComposite* parent, const Processor::ObjectRef<FXQBrowser>& browser,
                   uint32_t options);
    ~FXQDaGraphView() override;

    void create() override;
    void destroy() override;
    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = -1) override;
    void sendUpdate(uint32_t mask) override;
    int32_t getContentWidth() override;
    int32_t getContentHeight() override;
    bool isRecursive() override;
    int32_t groupIdOf(const FXQBrowserItem* item) override;
    FXQBrowserViewGroup* createGroup(int32_t groupId, const FXQBrowserItem* item) override;
    FXQBrowserViewItem* createItem(FXQBrowserViewGroup* group, FXQBrowserItem* item) override;
    bool acceptItem(const FXQBrowserItem* item) override;

    // Places the lines one under the other, each as wide as the content.
    virtual void layoutLines();
    virtual FXFont* getFont() const { return font; }

    // 2 x font height + 28.
    int32_t lineHeight() const;
    FXQDaBrowser* daBrowser() const;

    int32_t onMotion(FXObject* sender, FXSelector selector, void* argument);
    int32_t onKeyPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onKeyRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onQueryTip(FXObject* sender, FXSelector selector, void* argument);
    int32_t onDisplayChanged(FXObject* sender, FXSelector selector, void* argument);

protected:
    FXQDaGraphView() = default;

private:
    // Moves the focus to the next enabled block in the direction.
    void moveFocus(int32_t direction, uint32_t code, uint32_t state);
    // Scrolls by a page of a scroll bar, toward the end or the start.
    void scrollPage(bool vertical, bool forward);

    FXFont* font = nullptr;
};
