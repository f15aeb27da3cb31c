// FXTooltip: the small window that shows a hint near the pointer. On every GUI update pass it
// asks the window under the pointer for a tip (update id 30; the window answers by sending the
// tip text with command id 22), waits the application's tip pause, shows the text below the
// pointer and hides it after the tip time, or after a time that grows with the text length.
// A new text offered while shown moves the tip to the pointer at once; the same text offered
// again changes nothing; an empty text never shows.
#pragma once

#include <cstdint>

#include "toolkit/app/fx_app_core.h"
#include "toolkit/paint/fx_resource_ref.h"
#include "toolkit/text/fx_string.h"
#include "toolkit/window/fx_shell.h"

class FXFont;

// A shown tip stays up (no hide timer).
inline constexpr uint32_t TOOLTIP_PERMANENT = 0x20000;
// The display time grows with the text length.
inline constexpr uint32_t TOOLTIP_VARIABLE = 0x40000;

// Timer ids of the tooltip.
inline constexpr uint32_t ID_TIP_SHOW = 63;
inline constexpr uint32_t ID_TIP_HIDE = 64;

class FXTooltip : public FXShell {
    FXDECLARE(FXTooltip)
public:
    FXTooltip(FXApp* app, uint32_t options = 0, int32_t x = 0, int32_t y = 0, int32_t w = 0,
              int32_t h = 0);
    ~FXTooltip() override;

    virtual void setText(const FXString& text);
    virtual FXString getText() const { return text_; }
    virtual void setFont(FXFont* font);
    virtual FXFont* getFont() const { return font_; }
    virtual FXColor getTextColor() const { return textColor_.color(); }
    virtual void setTextColor(FXColor color);
    // Whether the tooltip has reacted to the tip now offered.
    bool popped() const { return popped_; }
    bool timerPending() const { return static_cast<bool>(timer_); }

    bool doesOverrideRedirect() const override;
    bool doesSaveUnder() const override;
    void create() override;
    void detach() override;
    void show() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = -1) override;
    void drawDefault(FXDC* dc, const FXRectangle& rectangle) override;
    void save(FXStream& store) const override;
    void load(FXStream& store) override;

    int32_t onUpdate(FXObject* sender, FXSelector selector, void* argument);
    int32_t onTipShow(FXObject* sender, FXSelector selector, void* argument);
    int32_t onTipHide(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdSetStringValue(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdGetStringValue(FXObject* sender, FXSelector selector, void* argument);

protected:
    FXTooltip();

private:
    void placeAtCursor();
    void stopTimer();
    int32_t lineCount() const;

    FXString text_;
    FXFont* font_ = nullptr;
    FXResourceRef textColor_;
    FXTimer timer_;
    bool popped_ = false;
};
