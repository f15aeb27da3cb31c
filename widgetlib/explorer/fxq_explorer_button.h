// FXQExplorerButton and FXQExplorerComboButton: the buttons of explorer tool bars. Each keeps an
// icon for each of the three icon sizes and its whole text (caption, tip and help, separated by
// tabs), and follows the view mode of the panel its tool bar sits in: the icon of the panel's
// size, the caption only with text labels on, paddings to match. A right click goes to the tool
// bar and from there to the panel's context menu.
#pragma once

#include <cstdint>

#include "toolkit/layout/fx_button.h"
#include "widgetlib/widgets/fxq_combo_button.h"

class FXIcon;

// Text-style bits of explorer buttons: self-update off; the caption always shown, left of the
// icon's right and left-justified; the paddings left as they are.
inline constexpr uint32_t EXPLORERBUTTON_NO_UPDATE = 0x20;
inline constexpr uint32_t EXPLORERBUTTON_ALWAYS_TEXT = 0x40;
inline constexpr uint32_t EXPLORERBUTTON_KEEP_PADDING = 0x80;

// The widest caption of a button whose text style has TEXT_PATH_ELLIPSIS.
inline constexpr int32_t kExplorerButtonMaxText = 100;

// What both explorer buttons keep: an icon per icon size and the whole text.
class FXQExplorerButtonLook {
public:
    FXQExplorerButtonLook(FXIcon* small, FXIcon* medium, FXIcon* large, const FXString& text)
        : smallIcon(small), mediumIcon(medium), largeIcon(large), fullText(text) {}

    FXIcon* getSmallIcon() const { return smallIcon; }
    FXIcon* getMediumIcon() const { return mediumIcon; }
    FXIcon* getLargeIcon() const { return largeIcon; }
    const FXString& getFullText() const { return fullText; }

protected:
    FXQExplorerButtonLook() = default;
    // The view mode of the panel the button's tool bar sits in (large icons without labels when
    // the button is elsewhere), and the icon of its size, created.
    static uint32_t panelViewMode(const FXWindow* button);
    FXIcon* iconFor(uint32_t mode) const;

    FXIcon* smallIcon = nullptr;
    FXIcon* mediumIcon = nullptr;
    FXIcon* largeIcon = nullptr;
    FXString fullText;
};

class FXQExplorerButton : public FXButton, public FXQExplorerButtonLook {
    FXDECLARE(FXQExplorerButton)
public:
    FXQExplorerButton(FXWindow* parent, const FXString& text, FXIcon* smallIcon, FXIcon* mediumIcon,
                      FXIcon* largeIcon, FXObject* target = nullptr, uint32_t message = 0,
                      uint32_t options = 0, int32_t x = 0, int32_t y = 0, int32_t w = 0,
                      int32_t h = 0, int32_t padleft = 0, int32_t padright = 0, int32_t padtop = 0,
                      int32_t padbottom = 0);
    // One icon for all three sizes and a text style of its own.
    FXQExplorerButton(FXWindow* parent, const FXString& text, FXIcon* icon, FXObject* target,
                      uint32_t message, uint32_t options, int32_t padleft, int32_t padright,
                      int32_t padtop, int32_t padbottom, uint32_t textStyle);

    void setTextStyle(uint32_t style) override;
    int32_t getMaxTextWidth() override;
    // Asks the target; with UPDATE_VIEWMODE follows the panel's view mode.
    void sendUpdate(uint32_t mask) override;

    int32_t onRightBtnPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdSetStringValue(FXObject* sender, FXSelector selector, void* argument);

protected:
    FXQExplorerButton() = default;
};

class FXQExplorerComboButton : public FXQComboButton, public FXQExplorerButtonLook {
    FXDECLARE(FXQExplorerComboButton)
public:
    FXQExplorerComboButton(FXWindow* parent, const FXString& text, FXIcon* smallIcon,
                           FXIcon* mediumIcon, FXIcon* largeIcon, FXPopup* popup = nullptr,
                           FXObject* target = nullptr, uint32_t message = 0);

    int32_t getMaxTextWidth() override;
    void sendUpdate(uint32_t mask) override;

    int32_t onRightBtnPress(FXObject* sender, FXSelector selector, void* argument);

protected:
    FXQExplorerComboButton() = default;
};
