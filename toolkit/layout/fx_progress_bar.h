// FXProgressBar: how far an operation has come, as a horizontal bar filling from the left, a
// vertical bar filling from the bottom or a round dial filling clockwise from the top, each
// optionally with the percentage as text. The installed theme is offered the painting and the
// progress updates first; with the percentage shown the bar always paints itself.
//
// Progress and total are 32-bit (their stream form); the bar's fill length and percentage are
// exact truncations of length x progress / total, and a total of 0 counts as complete.
#pragma once

#include <cstdint>

#include "toolkit/layout/fx_frame.h"
#include "toolkit/paint/fx_resource_ref.h"

class FXFont;

inline constexpr uint32_t PROGRESSBAR_VERTICAL = 0x8000;
inline constexpr uint32_t PROGRESSBAR_PERCENTAGE = 0x10000;
inline constexpr uint32_t PROGRESSBAR_DIAL = 0x20000;
inline constexpr uint32_t PROGRESSBAR_MASK = 0x38000;

class FXProgressBar : public FXFrame {
    FXDECLARE(FXProgressBar)
public:
    FXProgressBar(FXWindow* parent, FXObject* target = nullptr, uint32_t message = 0,
                  uint32_t options = 0, int32_t x = 0, int32_t y = 0, int32_t w = 0, int32_t h = 0,
                  int32_t padleft = 0, int32_t padright = 0, int32_t padtop = 0,
                  int32_t padbottom = 0);
    ~FXProgressBar() override;

    void setProgress(uint32_t value);
    uint32_t getProgress() const { return progress_; }
    void setTotal(uint32_t total);
    uint32_t getTotal() const { return total_; }
    // Adds n to the progress, at most up to the total (the sum is taken in 64 bits, so a large
    // step never wraps below the total).
    void increment(uint32_t n);
    // Records the amount without repainting (the theme's update does the repainting).
    void recordProgress(uint32_t value) { progress_ = value; }
    int32_t getRangeLow() const { return range_[0]; }
    int32_t getRangeHigh() const { return range_[1]; }

    void setBarStyle(uint32_t style);
    uint32_t getBarStyle() const { return getOptions() & PROGRESSBAR_MASK; }
    void showNumber();
    void hideNumber();
    void setBarSize(int32_t size);
    int32_t getBarSize() const { return barsize_; }
    void setFont(FXFont* font);
    FXFont* getFont() const { return font_; }
    void setBarColor(FXColor color);
    FXColor getBarColor() const { return barColor_.color(); }
    void setBarBGColor(FXColor color);
    FXColor getBarBGColor() const { return barBGColor_.color(); }
    void setTextColor(FXColor color);
    FXColor getTextColor() const { return textNumColor_.color(); }
    void setTextAltColor(FXColor color);
    FXColor getTextAltColor() const { return textAltColor_.color(); }

    // The percentage shown (progress x 100 / total, truncated; 100 for a total of 0) and the
    // filled part of a bar `length` pixels long.
    uint32_t percentage() const;
    int32_t filledLength(int32_t length) const;

    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    void create() override;
    void detach() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = -1) override;
    void drawDefault(FXDC* dc, const FXRectangle& rectangle) override;
    void draw(FXDC* dc, const FXRectangle& rectangle) override;

    int32_t onCmdSetValue(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdSetIntValue(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdGetIntValue(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdSetIntRange(FXObject* sender, FXSelector selector, void* argument);

protected:
    FXProgressBar();

private:
    // Offers the change to the theme; when it does not take it, the inside is repainted (the
    // whole bar when `whole`). The progress becomes `value` either way.
    void changeProgress(uint32_t value, bool whole);
    void repaintInside();
    void drawBar(FXDC* dc, bool vertical);
    void drawDial(FXDC* dc);

    uint32_t progress_ = 0;
    int32_t range_[2] = {0, 100};
    uint32_t total_ = 100;
    int32_t barsize_ = 5;
    FXFont* font_ = nullptr;
    FXResourceRef barBGColor_;
    FXResourceRef barColor_;
    FXResourceRef textNumColor_;
    FXResourceRef textAltColor_;
};
