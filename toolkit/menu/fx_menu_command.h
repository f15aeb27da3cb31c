// FXMenuCommand: the menu entry that sends a command to its target when chosen (a click, Return,
// its '&' letter or its accelerator), shown with an optional accelerator text right of the
// caption and a check or radio mark in the icon column. The marks are shared by all commands
// while any command is created.
#pragma once

#include <cstdint>

#include "toolkit/menu/fx_menu_caption.h"

class FXAccelTable;
class FXImage;

class FXMenuCommand : public FXMenuCaption {
    FXDECLARE(FXMenuCommand)
public:
    FXMenuCommand();
    FXMenuCommand(FXWindow* parent, const FXString& text, FXIcon* icon = nullptr,
                  FXObject* target = nullptr, uint32_t message = 0, uint32_t options = 0);
    ~FXMenuCommand() override;

    void setAccelText(const FXString& text);
    bool isChecked() const { return (labelState_ & ENTRY_CHECKED) != 0; }
    bool isRadioChecked() const { return (labelState_ & ENTRY_RADIO_CHECKED) != 0; }
    void check() { changeState(ENTRY_CHECKED, true); }
    void uncheck() { changeState(ENTRY_CHECKED, false); }
    void checkRadio() { changeState(ENTRY_RADIO_CHECKED, true); }
    void uncheckRadio() { changeState(ENTRY_RADIO_CHECKED, false); }
    // Where the accelerator text is drawn.
    int32_t accelX() const { return ax_; }
    int32_t accelY() const { return ay_; }
    int32_t accelWidth() const { return aw_; }
    int32_t accelHeight() const { return ah_; }

    // The shared marks and the count of created commands.
    static FXImage* checkMark();
    static FXImage* radioMark();
    static int32_t createdCount();

    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    void create() override;
    void destroy() override;
    void layout() override;
    int32_t getDefaultWidth() override;
    void setFocus() override;
    void killFocus() override;
    void drawDefault(FXDC* dc, const FXRectangle& rectangle) override;
    void enable() override;
    void disable() override;
    int32_t getTextAreaWidth(int32_t width) override;
    int32_t getIconWidth() override;

    int32_t onEnter(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLeave(FXObject* sender, FXSelector selector, void* argument);
    int32_t onActivate(FXObject* sender, FXSelector selector, void* argument);
    int32_t onDeactivate(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLeftBtnPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLeftBtnRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onKeyPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onKeyRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onHotKeyPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onHotKeyRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdUncheck(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdCheck(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdRadioUncheck(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdRadioCheck(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdSetValue(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdSetIntValue(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdGetIntValue(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdAccel(FXObject* sender, FXSelector selector, void* argument);

private:
    void changeState(uint32_t bit, bool on);
    // Unposts the menu chain, then sends the command with the user data.
    void fire();
    bool enabledAndShown() const;

    int16_t ax_ = 0;
    int16_t ay_ = 0;
    int16_t aw_ = 0;
    int16_t ah_ = 0;
};

// Ids of menu commands' own messages.
inline constexpr uint32_t ID_RADIO_UNCHECK = 11;
inline constexpr uint32_t ID_RADIO_CHECK = 12;
inline constexpr uint32_t ID_ACCEL = 38;
