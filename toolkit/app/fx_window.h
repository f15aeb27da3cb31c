// FXWindow: the base of every visible element of the toolkit: the root window, shells, popups
// and all widgets. It holds the window tree (parent, owner, children in creation order), the
// flag and option words, the geometry with its layout marks, the focus chain, the default and
// initial windows of a shell, the grab and the cursors, hot keys, the GUI update step, the
// window's settings and its stream form.
//
// A window usually owns a surface, a graphics-layer window made by `create` and kept in the
// inherited handle; a windowless window (flag bit 23) has none and is drawn on its parent's.
// Every window has a core (FXWindowCore) through which paint devices reach its surface.
#pragma once

#include <cstdint>
#include <span>

#include "toolkit/app/fx_id.h"
#include "toolkit/paint/fx_region.h"
#include "toolkit/paint/fx_resource_ref.h"
#include "toolkit/settings/fx_window_settings.h"
#include "toolkit/text/fx_string.h"

class FXAccelTable;
class FXCursor;
class FXDC;
class FXFont;
class FXImage;
struct FXRectangle;
struct GrWindow;

// Flag bits.
inline constexpr uint32_t FLAG_SHOWN = 0x1;
inline constexpr uint32_t FLAG_ENABLED = 0x2;
inline constexpr uint32_t FLAG_UPDATE = 0x4;
inline constexpr uint32_t FLAG_DROPTARGET = 0x8;
inline constexpr uint32_t FLAG_FOCUSED = 0x10;
inline constexpr uint32_t FLAG_DIRTY = 0x20;
inline constexpr uint32_t FLAG_RECALC = 0x40;
inline constexpr uint32_t FLAG_TIP = 0x80;
inline constexpr uint32_t FLAG_HELP = 0x100;
inline constexpr uint32_t FLAG_DEFAULT = 0x200;
inline constexpr uint32_t FLAG_INITIAL = 0x400;
inline constexpr uint32_t FLAG_SHELL = 0x800;
inline constexpr uint32_t FLAG_ACTIVE = 0x1000;
inline constexpr uint32_t FLAG_KEEPS_RETURN = 0x100000;
inline constexpr uint32_t FLAG_WINDOWLESS = 0x800000;
inline constexpr uint32_t FLAG_BUFFERED = 0x1000000;
inline constexpr uint32_t FLAG_WINDOWLESS_CHILDREN = 0x2000000;
inline constexpr uint32_t FLAG_HAS_WINDOWLESS = 0x4000000;
inline constexpr uint32_t FLAG_OWNER_HIDDEN = 0x8000000;
inline constexpr uint32_t FLAG_PARENT_HIDDEN = 0x10000000;
inline constexpr uint32_t FLAG_SELF_UPDATE = 0x20000000;
inline constexpr uint32_t FLAG_CREATED = 0x40000000;

// The layout hints: option bits 0-11 except bit 6.
inline constexpr uint32_t LAYOUT_MASK = 0xFBF;

// Default-window modes of setDefault.
inline constexpr uint8_t DEFAULT_ON = 1;
inline constexpr uint8_t DEFAULT_REPAINT = 2;
inline constexpr uint8_t DEFAULT_OFF = 0;

// Ids of the window's own messages.
inline constexpr uint32_t ID_HIDE = 1;
inline constexpr uint32_t ID_SHOW = 2;
inline constexpr uint32_t ID_TOGGLESHOWN = 3;
inline constexpr uint32_t ID_LOWER = 4;
inline constexpr uint32_t ID_RAISE = 5;
inline constexpr uint32_t ID_DELETE = 6;
inline constexpr uint32_t ID_DISABLE = 7;
inline constexpr uint32_t ID_ENABLE = 8;
// Sets a window's text (a label's, a top window's title).
inline constexpr uint32_t ID_SETSTRINGVALUE = 22;
// The tip query (a window without a help topic is asked it too).
inline constexpr uint32_t ID_QUERY_TIP = 30;
inline constexpr uint32_t ID_HOTKEY = 37;

class FXWindow : public FXDrawable, public FXSettingsWindow {
    FXDECLARE(FXWindow)
public:
    // For loading: every link the invalid pointer except focus.
    FXWindow();
    // The root window over the whole screen.
    FXWindow(FXApp* app, FXVisual* visual);
    // A shell: a child of the application's root window, owned by `owner`.
    FXWindow(FXApp* app, FXWindow* owner, uint32_t options, int32_t x, int32_t y, int32_t w,
             int32_t h);
    // A child window, the parent's last child.
    FXWindow(FXWindow* parent, uint32_t options, int32_t x = 0, int32_t y = 0, int32_t w = 0,
             int32_t h = 0);
    // The test rigs' window: a child of `parent` (or with none a root of its own) with the given
    // flag word; a shell when the flags say so.
    FXWindow(FXApp* app, FXWindow* parent, FXWindow* owner, uint32_t flags);
    ~FXWindow() override;
    FXWindow(const FXWindow&) = delete;
    FXWindow& operator=(const FXWindow&) = delete;

    // Tree.
    FXWindow* getParent() const { return parent_; }
    FXWindow* getOwner() const { return owner_; }
    FXWindow* getFirst() const { return first_; }
    FXWindow* getLast() const { return last_; }
    FXWindow* getNext() const { return next_; }
    FXWindow* getPrev() const { return prev_; }
    FXWindow* getFocusChild() const { return focus_; }
    int32_t getSequence() const { return sequence_; }
    FXWindow* getRoot() const;
    // The window itself or the nearest window along the owner chain with the shell flag.
    FXWindow* getShell() const;
    int32_t numChildren() const;
    int32_t indexOfChild(const FXWindow* child) const;
    FXWindow* childAtIndex(int32_t index) const;
    // The window is this one or lies inside it.
    bool isAncestorOf(const FXWindow* window) const;
    // The other window is a proper ancestor of this one.
    bool isChildOf(const FXWindow* ancestor) const;
    static FXWindow* commonAncestor(FXWindow* a, FXWindow* b);
    // Null: to the end (before) or to the front (after).
    void linkBefore(FXWindow* sibling);
    void linkAfter(FXWindow* sibling);
    FXWindow* getChildAt(int32_t x, int32_t y) const;
    FXWindow* findActiveChild() const;

    GrWindow* surface() const { return static_cast<GrWindow*>(xid_); }
    FXObject* getTarget() const { return target_; }
    void setTarget(FXObject* target) { target_ = target; }
    uint32_t getSelector() const { return message_; }
    void setSelector(uint32_t message) { message_ = message; }
    FXAccelTable* getAccelTable() const { return accel_; }
    void setAccelTable(FXAccelTable* table) { accel_ = table; }
    FXCursor* getDefaultCursor() const { return defaultCursor_; }
    FXCursor* getDragCursor() const { return dragCursor_; }
    FXColor getBackColor() const { return back_.color(); }
    const FXResourceRef& backColorRef() const { return back_; }
    uint32_t getPendingRefresh() const { return pending_; }
    void addPendingRefresh(uint32_t mask) { pending_ |= mask; }
    void clearPendingRefresh(uint32_t mask) { pending_ &= ~mask; }
    // The back buffer of a buffered window (or a composite's temporary image while it paints),
    // owned by the window, and the part of it whose pixels are current.
    FXImage* backBuffer() const { return backBuffer_; }
    void setBackBuffer(FXImage* image) { backBuffer_ = image; }
    FXRegion& validRegion() { return valid_; }
    const FXString& getSettingsKey() const { return key_; }
    void setSettingsKey(const FXString& key) { key_ = key; }

    // Flags.
    uint32_t flags() const { return flags_; }
    void setFlags(uint32_t set) { flags_ |= set; }
    void clearFlags(uint32_t clear) { flags_ &= ~clear; }
    uint32_t getOptions() const { return options_; }
    bool shown() const { return (flags_ & FLAG_SHOWN) != 0; }
    bool isEnabled() const {
        return (flags_ & (FLAG_ENABLED | FLAG_SHOWN)) == (FLAG_ENABLED | FLAG_SHOWN);
    }
    bool isShell() const { return (flags_ & FLAG_SHELL) != 0; }
    bool hasFocus() const { return (flags_ & FLAG_FOCUSED) != 0; }
    bool isDefault() const { return (flags_ & FLAG_DEFAULT) != 0; }
    bool isInitial() const { return (flags_ & FLAG_INITIAL) != 0; }
    bool isActive() const { return (flags_ & FLAG_ACTIVE) != 0; }
    bool isWindowless() const { return (flags_ & FLAG_WINDOWLESS) != 0; }
    bool isCreated() const { return (flags_ & FLAG_CREATED) != 0; }
    void enableDrop() { flags_ |= FLAG_DROPTARGET; }
    void disableDrop() { flags_ &= ~FLAG_DROPTARGET; }
    bool acceptsDrops() const { return (flags_ & FLAG_DROPTARGET) != 0; }
    void enableSelfUpdate() { flags_ |= FLAG_SELF_UPDATE; }

    // Geometry.
    int32_t getX() const { return x_; }
    int32_t getY() const { return y_; }
    void setX(int32_t x);
    void setY(int32_t y);
    void setWidth(int32_t w);
    void setHeight(int32_t h);
    uint32_t getLayoutHints() const { return options_ & LAYOUT_MASK; }
    void setLayoutHints(uint32_t hints);
    int16_t layoutX = 0;
    int16_t layoutWidth = 0;

    // Coordinates; a null ancestor means the parent.
    void mapToAncestor(int16_t& x, int16_t& y, const FXWindow* ancestor = nullptr) const;
    void mapFromAncestor(int16_t& x, int16_t& y, const FXWindow* ancestor = nullptr) const;
    void mapToRoot(int16_t& x, int16_t& y) const;
    void mapFromRoot(int16_t& x, int16_t& y) const;
    // The point given in the other window's coordinates, in this window's.
    void translateCoordinatesFrom(int32_t& toX, int32_t& toY, const FXWindow* from, int32_t fromX,
                                  int32_t fromY) const;

    // Cursors and grabs.
    void setDefaultCursor(FXCursor* cursor);
    void setDragCursor(FXCursor* cursor);
    void grab();
    void ungrab();
    bool grabbed() const;
    void grabKeyboard();
    void ungrabKeyboard();
    bool grabbedKeyboard() const;
    bool underCursor() const;
    bool getCursorPosition(int32_t& x, int32_t& y, uint32_t& buttons) const;

    void setInitial(bool initial = true);
    FXWindow* findDefault();
    FXWindow* findInitial();

    // Bound in the accelerator table of the nearest window up the tree that has one.
    void addHotKey(uint32_t code);
    void removeHotKey(uint32_t code);

    void refreshSubtree();
    void releaseBackBuffers();
    // Destroys the surfaces of the window and its descendants, which are drawn on their parents'
    // from then on.
    void makeWindowless();
    // Marks the rectangle for repaint (the graphics layer's damage); a windowless window passes
    // it to its parent.
    void update(int32_t x, int32_t y, int32_t w, int32_t h);
    void update();
    // Marks the rectangle for repaint when the contents are to move by (dx, dy).
    void scroll(int32_t x, int32_t y, int32_t w, int32_t h, int32_t dx, int32_t dy);

    // The GUI update step (selector type 32, id 0).
    int32_t onUpdate(FXObject* sender, FXSelector selector, void* argument);
    // Passed to the children; the back buffer is dropped and the layout recalculated. A theme
    // change (a change record of kind 3) re-applies the surface's shape.
    int32_t onDisplayChanged(FXObject* sender, FXSelector selector, void* argument);
    int32_t onResourcesChanged(FXObject* sender, FXSelector selector, void* argument);
    // Selection and clipboard ownership. Acquiring sends the present owner (this window too)
    // its lost message first, then this window its gained message; 0 without a surface.
    bool hasSelection() const;
    bool hasClipboard() const;
    int32_t acquireSelection(const uint32_t* types, uint32_t count);
    int32_t acquireClipboard(const uint32_t* types, uint32_t count);
    int32_t releaseSelection();
    int32_t releaseClipboard();
    // Data exchange by origin (0 the selection, 1 the clipboard, 2 drag and drop). getDNDData
    // answers whether data arrived (the caller frees it with delete[]); setDNDData takes the
    // buffer, made with new[]. The string forms send the text with its terminator and drop one
    // trailing terminator on receipt, so a string arrives as it was sent.
    bool getDNDData(uint32_t origin, uint32_t type, uint8_t*& data, uint32_t& size) const;
    bool setDNDData(uint32_t origin, uint32_t type, uint8_t* data, uint32_t size) const;
    bool getDNDString(uint32_t origin, uint32_t type, FXString& string) const;
    // The types offered at the origin (the caller frees the list with delete[]), and whether
    // one type is among them.
    bool inquireDNDTypes(uint32_t origin, uint32_t*& types, uint32_t& count) const;
    bool offeredDNDType(uint32_t origin, uint32_t type) const;
    bool setDNDString(uint32_t origin, uint32_t type, const FXString& string) const;
    // Drag source: beginDrag offers the types; handleDrag (screen point, action 2 to 5) tells
    // the window under the pointer of entering, leaving and moving (no motion while the pointer
    // stays in the target's drag rectangle); endDrag drops when the target accepted, else
    // leaves; it answers 0.
    bool beginDrag(const uint32_t* types, uint32_t count);
    bool handleDrag(int32_t x, int32_t y, uint32_t action);
    int32_t endDrag(bool drop);
    bool isDragging() const;
    // Drop target: 0 refuses, 1 takes the suggested action, others are taken as they are.
    void acceptDrop(uint32_t action);
    // The rectangle (in the parent's coordinates) within which the source sends no motion.
    void setDragRectangle(int32_t x, int32_t y, int32_t w, int32_t h) const;
    void clearDragRectangle() const;
    uint32_t didAccept() const;
    uint32_t inquireDNDAction() const;
    // Whether the window is the application's recorded drop-target window; nothing records
    // one, so no window is.
    bool isDropTarget() const { return false; }
    // Lost and gained messages are passed to the target and answered 1.
    int32_t onForwardAnswered(FXObject* sender, FXSelector selector, void* argument);
    // Sends the same selector type with the window's message id to the target: 1 when it
    // answered non-zero, 0 without a target.
    int32_t forward(FXSelector selector, void* argument);
    int32_t onForward(FXObject* sender, FXSelector selector, void* argument);
    // Keys and the wheel are forwarded only while the window is enabled.
    int32_t onForwardEnabled(FXObject* sender, FXSelector selector, void* argument);
    // A press asks for the focus first; only an enabled window grabs the mouse and forwards.
    int32_t onButtonPress(FXObject* sender, FXSelector selector, void* argument);
    // A release lets the grab go and forwards, while enabled.
    int32_t onButtonRelease(FXObject* sender, FXSelector selector, void* argument);
    // Takes the focus when enabled and able to.
    int32_t onFocusSelf(FXObject* sender, FXSelector selector, void* argument);
    // Pointer motion is not forwarded: widgets that want it handle it themselves.
    int32_t onMotion(FXObject* sender, FXSelector selector, void* argument);
    // Crossings: the window under the pointer, the tip and help flags; forwarded while enabled.
    int32_t onEnter(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLeave(FXObject* sender, FXSelector selector, void* argument);
    // The surface is gone: the grab, the posted popup and the focused flag go with it.
    int32_t onDestroy(FXObject* sender, FXSelector selector, void* argument);
    // The focus passes down to the focus child, else the shell's default window loses its
    // default look; then the target hears of it.
    int32_t onFocusIn(FXObject* sender, FXSelector selector, void* argument);
    int32_t onFocusOut(FXObject* sender, FXSelector selector, void* argument);
    // Help topics: a window asks up its parents; FXWindow has no shell topic and no menu.
    int32_t onCmdGetShellTopic(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdGetHelpTopic(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdContextMenu(FXObject* sender, FXSelector selector, void* argument);
    // Shows the help of the window's topic, or passes the request up when it has none.
    int32_t onCmdContextHelp(FXObject* sender, FXSelector selector, void* argument);
    // Collects the refresh bits another window asks for.
    int32_t onChgRefresh(FXObject* sender, FXSelector selector, void* argument);
    // Update queries of a control bound to the window's show commands.
    int32_t onUpdToggleShown(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUpdShowEnable(FXObject* sender, FXSelector selector, void* argument);
    // A lost grab is forwarded; widgets that hold the pointer chain to it.
    int32_t onUngrabbed(FXObject* sender, FXSelector selector, void* argument);
    // Passed to every child.
    int32_t onKeymap(FXObject* sender, FXSelector selector, void* argument);
    // The standard commands.
    int32_t onCmdHide(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdShow(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdToggleShown(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdLower(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdRaise(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdDelete(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdDisable(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdEnable(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdRepaint(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdParentShown(FXObject* sender, FXSelector selector, void* argument);

    // FXSettingsWindow.
    const FXSettingsWindow* settingsParent() const override { return parent_; }
    FXString settingsKey() const override { return key_; }
    bool isTopWindow() const override { return false; }
    FXSettings* applicationRegistry() const override;

    // FXObject, FXId, FXDrawable.
    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    void create() override;
    void detach() override;
    void destroy() override;
    void resize(int32_t w, int32_t h) override;

    virtual bool doesOverrideRedirect() const;
    virtual void layout();
    // The expose of the display back end; drawing is the painting model's.
    virtual void paintRegion(const FXRectangle& rectangle, FXDC* device = nullptr);
    virtual void releaseBackBuffer();
    virtual int32_t getDefaultWidth();
    virtual int32_t getDefaultHeight(int32_t width = -1);
    virtual int32_t getWidthForHeight(int32_t height);
    virtual int32_t getHeightForWidth(int32_t width);
    virtual int32_t getWidthHint();
    virtual bool canFocus() const;
    virtual void setFocus();
    virtual void killFocus();
    virtual void setDefault(uint8_t mode = DEFAULT_ON);
    // Sets the device's foreground to the back colour and fills the rectangle.
    virtual void drawDefault(FXDC* dc, const FXRectangle& rectangle);
    virtual void draw(FXDC* dc, const FXRectangle& rectangle);
    virtual void enable();
    virtual void disable();
    virtual void raise();
    virtual void lower();
    virtual void move(int32_t x, int32_t y);
    virtual void position(int32_t x, int32_t y, int32_t w, int32_t h);
    virtual void recalc();
    virtual void sendUpdate(uint32_t mask);
    virtual void reparent(FXWindow* parent);
    virtual void repaintRect(int32_t x, int32_t y, int32_t w, int32_t h);
    virtual void repaint();
    virtual void show();
    virtual void hide();
    virtual bool isComposite() const;
    // (x, y) in the parent's coordinates lies inside the window.
    virtual bool contains(int32_t parentX, int32_t parentY) const;
    virtual void setBackColor(FXColor color);
    // Popups and tooltips answer true: their input passes the modal state.
    virtual bool doesSaveUnder() const;
    virtual void getShapeRegion(FXRegion& region);
    virtual FXWindow* getFocus();
    virtual void setPopupActive(bool active);
    virtual void saveSettings();
    virtual bool loadSettings();
    // The windowless child under the point of the window's own coordinates, or the window.
    virtual FXWindow* findWindowAt(int32_t x, int32_t y);
    virtual uint32_t getHelpTopic(FXWindow* window);
    virtual void paint(FXDC* dc);
    virtual void paintWithRegion(FXDC* dc, const FXRectangle& rectangle);

    // Drag-type names every window class shares.
    static const FXString& deleteType();
    static const FXString& textType();
    static const FXString& colorType();
    static const FXString& urilistType();

protected:
    // For the option setters of derived windows (frame styles, packing hints...).
    void setOptions(uint32_t options) { options_ = options; }
    // For the style setters: the bits of `mask` take their values from `value`, the others
    // stay; answers whether the options changed.
    bool changeOptions(uint32_t mask, uint32_t value);
    // A style setter's whole step: changeOptions, and on a change a new layout where `relayout`,
    // then a repaint.
    void restyle(uint32_t mask, uint32_t value, bool relayout) {
        if (changeOptions(mask, value)) {
            if (relayout) {
                recalc();
            }
            update();
        }
    }
    // For shells, whose position comes from the screen or their frame: stores it as it is,
    // with no layout mark and no move of the surface.
    void storePosition(int32_t x, int32_t y) {
        x_ = x;
        y_ = y;
    }
    // For windows that stand for another (a top window's frame): the owner link alone, the
    // place in the tree unchanged.
    void setOwnerLink(FXWindow* owner) { owner_ = owner; }
    // For the font setters: a null font is fatal (named after the window's class); answers
    // whether it differs from the one in `field`, which it then replaces.
    bool storeFont(FXFont*& field, FXFont* font);
    // The same, and a replaced font lays the window out again and repaints it.
    void replaceFont(FXFont*& field, FXFont* font);
    // For the padding and spacing setters: a changed value lays the window out again and
    // repaints it.
    void change(int32_t& field, int32_t value);

private:
    friend class FXAppCore;

    void appendTo(FXWindow* parent);
    void unlink();
    // Relinks this window beside the sibling among its parent's children, on the sibling's near
    // side (its prev_ for before); a null sibling puts it at the far end. near and far name the
    // two links, nearEnd and farEnd the parent's child at each end on the same sides.
    using SiblingLink = FXWindow* FXWindow::*;
    void linkBeside(FXWindow* sibling, SiblingLink near, SiblingLink far, SiblingLink nearEnd,
                    SiblingLink farEnd);
    // Whether the links of the windows one load made agree with each other: every child chain
    // from first by next ends at last with its prev links mirrored and holds exactly the windows
    // that name its window as parent, no window is in two chains, tree links stay among these
    // windows, focus is a child or null, and parent and owner chains end.
    static bool linksAgree(std::span<FXWindow* const> windows);
    // Drops every tree and owner link, so that the window stands alone and deleting it touches
    // no other window.
    void dropLinks();
    void screenOrigin(int32_t& x, int32_t& y) const;
    // Cuts the rectangle to the window; false when nothing of it is left.
    bool clipToSize(int32_t& x, int32_t& y, int32_t& w, int32_t& h) const;
    void setSurfaceShape();
    // Stores the cursor in its slot (created when the window has a surface, shown at once when
    // asked and the wait cursor is not up); null is fatal.
    void storeCursor(FXCursor*& slot, FXCursor* cursor, const char* operation, bool showNow);
    uint32_t& coreState();

    FXWindow* parent_ = nullptr;
    FXWindow* owner_ = nullptr;
    FXWindow* first_ = nullptr;
    FXWindow* last_ = nullptr;
    FXWindow* next_ = nullptr;
    FXWindow* prev_ = nullptr;
    FXWindow* focus_ = nullptr;
    int32_t sequence_ = 0;
    FXCursor* defaultCursor_ = nullptr;
    FXCursor* dragCursor_ = nullptr;
    FXAccelTable* accel_ = nullptr;
    FXObject* target_ = nullptr;
    uint32_t message_ = 0;
    int32_t x_ = 0;
    int32_t y_ = 0;
    FXResourceRef back_;
    uint32_t flags_ = 0;
    uint32_t options_ = 0;
    FXString key_;
    FXImage* backBuffer_ = nullptr;
    FXRegion valid_;
    uint32_t pending_ = 0xFFFFFFFFu;
    // A surface left in the graphics layer's tree by detach, without an owner; it leaves the
    // tree when the window goes.
    GrWindow* detached_ = nullptr;
};

// For windows whose look shows whether they are enabled: the enable or disable of `Base` runs
// when the state changes, and the window is repainted.
template <class Base>
void fxrepaintenabled(Base* window, bool enabled) {
    if (((window->flags() & FLAG_ENABLED) != 0) == enabled) {
        return;
    }
    if (enabled) {
        window->Base::enable();
    } else {
        window->Base::disable();
    }
    window->update();
}
