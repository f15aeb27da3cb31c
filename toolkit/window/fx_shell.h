// FXShell: the window that is a child of the root window: top windows, dialogs, the main window,
// popups and tooltips. It takes its default size when created at 1 x 1 or less, gives the first
// focus, wraps the keyboard focus walk around its children, sends Return to its default window,
// keeps the help topics of its windows, hides, shows, raises and destroys the shells it owns,
// and clamps rectangles to the screen.
#pragma once

#include <cstdint>
#include <map>

#include "toolkit/text/fx_string.h"
#include "toolkit/window/fx_composite.h"

// Flag bits: the window is a popup; a popup of this top window is up.
inline constexpr uint32_t FLAG_POPUP = 0x200000;
inline constexpr uint32_t FLAG_POPUP_ACTIVE = 0x400000;

// Ids of the shell's commands.
inline constexpr uint32_t ID_GET_SHELL_TOPIC = 32;
inline constexpr uint32_t ID_CONTEXT_HELP = 36;
inline constexpr uint32_t ID_OWNED_SHELLS = 59;
inline constexpr uint32_t ID_REFRESH_CHANGE = 60;
inline constexpr uint32_t ID_SHELL_HELP = 62;

// Codes of the owned-shells command: what happens to every shell this one owns.
enum FXOwnedShells : uintptr_t {
    OWNED_HIDE = 0,  // hidden and marked hidden by the owner
    OWNED_SHOW = 1,  // those marked are shown again
    OWNED_DESTROY = 2,
    OWNED_RAISE = 3,
    OWNED_SELECT = 4,    // told that the owner became active
    OWNED_DESELECT = 5,  // told that it stopped being active
};

class FXAccelTable;

// Offers a key that nothing took to the accelerator table as the mnemonic it may stand for: a
// plain letter (no Control; on a press only when it types a visible character) becomes
// Alt plus the letter, changed in the event record itself, which the rest of the event's
// dispatch sees. Answers 1 when the table took it; 0 without a table or when it did not.
int32_t fxoffermnemonic(FXObject* sender, FXAccelTable* table, FXSelector selector, void* argument,
                        bool press);

class FXShell : public FXComposite {
    FXDECLARE(FXShell)
public:
    FXShell() = default;
    FXShell(FXApp* app, uint32_t options, int32_t x, int32_t y, int32_t w, int32_t h);
    FXShell(FXWindow* owner, uint32_t options, int32_t x, int32_t y, int32_t w, int32_t h);
    ~FXShell() override;

    void create() override;
    void setFocus() override;
    void killFocus() override;
    void raise() override;
    // The GUI update pass starts again at this shell; the windows above are not marked.
    void recalc() override;
    // The innermost window along the focus children, when it has the focus.
    FXWindow* getFocus() override;
    uint32_t getHelpTopic(FXWindow* window) override;

    // Nothing here: top windows hand their decorations to their frames.
    virtual void applyDecorations();
    // Cuts the size to the root's and moves the rectangle inside it.
    virtual void clampToRoot(int32_t& x, int32_t& y, int32_t& w, int32_t& h);
    virtual void setHelpTopic(int32_t topic);
    virtual void addHelpTopic(int32_t key, FXWindow* window, int32_t topic);
    virtual void changeHelpTopic(int32_t key, int32_t topic);
    // The help texts of the same table: a window and its text under a key; replacing the text
    // of a key; the text registered for a window (empty when none is).
    virtual void addHelpEntry(int32_t key, FXWindow* window, const FXString& text);
    virtual void setHelpEntry(int32_t key, const FXString& text);
    virtual FXString getHelpText(FXWindow* window);
    int32_t getShellHelpTopic() const { return topic_; }

    int32_t onConfigure(FXObject* sender, FXSelector selector, void* argument);
    int32_t onKeyPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onKeyRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onFocusNext(FXObject* sender, FXSelector selector, void* argument);
    int32_t onFocusPrev(FXObject* sender, FXSelector selector, void* argument);
    int32_t onChgRefresh(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdOwnedShells(FXObject* sender, FXSelector selector, void* argument);
    int32_t onModalState(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdShellHelp(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdContextHelp(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdGetShellTopic(FXObject* sender, FXSelector selector, void* argument);

private:
    int32_t routeKey(FXObject* sender, FXSelector selector, void* argument);
    int32_t wrapFocus(FXObject* sender, FXSelector selector, void* argument, bool forward);

    struct HelpEntry {
        FXWindow* window = nullptr;
        int32_t topic = 0;
        FXString text;
    };
    HelpEntry& helpEntry(int32_t key);

    int32_t topic_ = 0;
    // Key -> window, topic and text; made on first use.
    std::map<int32_t, HelpEntry>* topics_ = nullptr;
};
