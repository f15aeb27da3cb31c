// FXMDIClient: the scrolling area that holds MDI children. It keeps them in a list in creation
// order, knows the active child (a maximized state follows it), arranges the children (cascade
// and two tilings), keeps their extent for its scroll bars, passes the commands and updates it
// gets for the children on to the active one, and serves the "Window" menu's entries.
//
// FXRootMDIClient is the client the root window holds: it fills the screen, its children are the
// frames of the top windows, and the theme may paint its desktop.
#pragma once

#include <cstdint>

#include "toolkit/layout/fx_mdi_child.h"
#include "toolkit/layout/fx_scroll_area.h"

class FXMDIClient : public FXScrollArea {
    FXDECLARE(FXMDIClient)
public:
    FXMDIClient(FXWindow* parent, uint32_t options = 0, int32_t x = 0, int32_t y = 0, int32_t w = 0,
                int32_t h = 0);
    ~FXMDIClient() override;

    FXMDIChild* getMDIChildFirst() const { return mdifirst; }
    FXMDIChild* getMDIChildLast() const { return mdilast; }
    FXMDIChild* getActiveChild() const { return active; }
    // Answers 0 when the child is already the active one.
    virtual int32_t setActiveChild(FXMDIChild* child = nullptr, bool notify = true);
    int32_t getCascadeX() const { return cascadeX; }
    int32_t getCascadeY() const { return cascadeY; }
    void setCascadeX(int32_t step) { cascadeX = step; }
    void setCascadeY(int32_t step) { cascadeY = step; }
    // Sends the message to every child (a child may delete itself); whether any took it.
    int32_t forallWindows(FXObject* sender, FXSelector selector, void* argument);
    // The same for the children whose target is `document`.
    int32_t forallDocuments(FXObject* document, FXObject* sender, FXSelector selector,
                            void* argument);

    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    void layout() override;
    void recalc() override;
    int32_t getContentWidth() override;
    int32_t getContentHeight() override;
    void moveContents(int32_t x, int32_t y) override;
    int32_t onDefault(FXObject* sender, FXSelector selector, void* argument) override;

    int32_t onChanged(FXObject* sender, FXSelector selector, void* argument);
    int32_t onConfigure(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdActivateNext(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdActivatePrev(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUpdActivateNext(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUpdActivatePrev(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdTileHorizontal(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdTileVertical(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdCascade(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUpdArrange(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUpdActiveChild(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUpdActiveMenuButton(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdCloseDocument(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUpdCloseDocument(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdCloseAll(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUpdCloseAll(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUpdWindowSeparator(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUpdWindowEntry(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdWindowEntry(FXObject* sender, FXSelector selector, void* argument);

protected:
    FXMDIClient();

private:
    friend class FXMDIChild;

    // Widens the extent over the shown children when the recalc flag asks for it.
    void computeExtent();
    // Computes the extent; where the active child is maximized, the extent is the client's own
    // size and the answer true.
    bool extentForMaximized();
    // The shown child nearest after (or before) the active one that may take input.
    FXMDIChild* neighbour(bool forward) const;
    // The shown children that are not minimized, in list order.
    int32_t arrangeable() const;
    // Raises the active child when shown, and recalculates.
    void arranged();
    // Restores the shown children that are not minimized and lays them out in a grid.
    void tile(bool horizontally);

    int32_t cascadeX = 24;
    int32_t cascadeY = 24;
    int32_t xmin = 0;
    int32_t xmax = 0;
    int32_t ymin = 0;
    int32_t ymax = 0;
    FXMDIChild* mdifirst = nullptr;
    FXMDIChild* mdilast = nullptr;
    FXMDIChild* active = nullptr;
};

class FXRootMDIClient : public FXMDIClient {
    FXDECLARE(FXRootMDIClient)
public:
    FXRootMDIClient(FXWindow* parent, uint32_t options = 0, int32_t x = 0, int32_t y = 0,
                    int32_t w = 0, int32_t h = 0);
    ~FXRootMDIClient() override = default;

    // The theme's desktop, else the plain back colour.
    void draw(FXDC* dc, const FXRectangle& rectangle) override;

protected:
    FXRootMDIClient() = default;
};
