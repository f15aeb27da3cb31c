// FXQShellLayout: a page design of the shell window. The window does not make its child widgets
// itself; it asks its current layout for each part: the top packer with the menu bar and the tool
// bars, the left frame with the task bar, the main frame with the category view, the bottom frame
// with the status bar, and the preview panel of the task bar. FXQShellLayoutBase makes the stock
// widgets; the application derives its own layouts from it and replaces single factories.
//
// A layout is a plain object (no message map, not counted), owned by the shell window. Its
// factories make their widget as a child of the window they are given and return it without
// creating it: the shell window creates what it built once it is created itself. A factory may
// answer null; the window then goes without that part.
#pragma once

#include <cstdint>

class FXComposite;
class FXQBrowser;
class FXQShellWindow;
class FXWindow;

class FXQShellLayout {
public:
    FXQShellLayout() = default;
    virtual ~FXQShellLayout() = default;
    FXQShellLayout(const FXQShellLayout&) = delete;
    FXQShellLayout& operator=(const FXQShellLayout&) = delete;

    // The layout became the window's current one.
    virtual void activate() = 0;
    // Another layout becomes current instead of this one (called before its activate).
    virtual void deactivate() = 0;
    // A hook for layouts that show content of their own (a page); nothing here.
    virtual void refresh() {}

    // The packer across the top that holds the menu bar and the tool-bar panel.
    virtual FXWindow* createTopPacker(FXComposite* parent) = 0;
    // The window that holds the left and main frames; the shell window itself by default.
    virtual FXWindow* clientContainer(FXWindow* window) = 0;
    // The frame across the bottom that holds the status bar.
    virtual FXWindow* createBottomFrame(FXComposite* parent) = 0;
    // The frame on the left that holds the task bar.
    virtual FXWindow* createLeftFrame(FXComposite* parent) = 0;
    // The frame that fills the rest and holds the category view.
    virtual FXWindow* createMainFrame(FXComposite* parent) = 0;
    virtual FXWindow* createMenubar(FXComposite* topPacker) = 0;
    virtual FXWindow* createToolbarPanel(FXComposite* topPacker) = 0;
    virtual FXWindow* createToolbar(FXComposite* toolbarPanel, FXQBrowser* browser) = 0;
    // The task bar.
    virtual FXWindow* createExplorerBar(FXComposite* leftFrame) = 0;
    virtual FXWindow* createCategoryView(FXComposite* mainFrame) = 0;
    virtual FXWindow* createStatusBar(FXComposite* bottomFrame) = 0;
    // The preview panel in the task-bar group, over the browser.
    virtual FXWindow* createPreviewPanel(FXComposite* group, FXQBrowser* browser) = 0;
    // The option word of the category view.
    virtual uint32_t categoryViewOptions() = 0;
};

class FXQShellLayoutBase : public FXQShellLayout {
public:
    // Makes no widget; the options are kept for derived layouts.
    FXQShellLayoutBase(FXQShellWindow* shell, uint32_t options);

    void activate() override {}
    void deactivate() override {}

    // An explorer packer filling the width.
    FXWindow* createTopPacker(FXComposite* parent) override;
    FXWindow* clientContainer(FXWindow* window) override { return window; }
    // A horizontal frame filling the width.
    FXWindow* createBottomFrame(FXComposite* parent) override;
    // A vertical frame filling the height.
    FXWindow* createLeftFrame(FXComposite* parent) override;
    // A vertical frame filling both ways.
    FXWindow* createMainFrame(FXComposite* parent) override;
    // A tool-bar tab first in the packer, then a frame with the menu bar and, when the link icon
    // is among the resources, a link button at the right.
    FXWindow* createMenubar(FXComposite* topPacker) override;
    // In an explorer packer a tool-bar tab first; then an explorer tool-bar panel.
    FXWindow* createToolbarPanel(FXComposite* topPacker) override;
    // An explorer tool bar in an explorer tool-bar panel, a plain tool bar anywhere else.
    FXWindow* createToolbar(FXComposite* toolbarPanel, FXQBrowser* browser) override;
    FXWindow* createExplorerBar(FXComposite* leftFrame) override;
    // A category view of the shell window with the background picture and the tile style.
    FXWindow* createCategoryView(FXComposite* mainFrame) override;
    // A status bar, with the drag corner when the window can be resized by the user.
    FXWindow* createStatusBar(FXComposite* bottomFrame) override;
    FXWindow* createPreviewPanel(FXComposite* group, FXQBrowser* browser) override;
    uint32_t categoryViewOptions() override { return 0x10000C00; }

    FXQShellWindow* getShell() const { return shell; }
    uint32_t getLayoutOptions() const { return layoutOptions; }

protected:
    FXQShellWindow* shell;
    uint32_t layoutOptions;
};
