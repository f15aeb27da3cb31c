// FXProgressBar as far as the skinned theme reads it: the amount done and the total, the bar's
// orientation and the frame's colours. The rest of the widget (its own drawing, the percentage,
// the dial, the stream form) comes with the progress bar itself.
#pragma once

#include <cstdint>

#include "toolkit/layout/fx_frame.h"

inline constexpr uint32_t PROGRESSBAR_VERTICAL = 0x8000;
inline constexpr uint32_t PROGRESSBAR_PERCENTAGE = 0x10000;
inline constexpr uint32_t PROGRESSBAR_DIAL = 0x20000;

class FXProgressBar : public FXFrame {
public:
    FXProgressBar(FXWindow* parent, uint32_t options = 0, int32_t x = 0, int32_t y = 0,
                  int32_t w = 0, int32_t h = 0)
        : FXFrame(parent, options, x, y, w, h) {}

    uint32_t getProgress() const { return progress_; }
    uint32_t getTotal() const { return total_; }
    void setTotal(uint32_t total) { total_ = total; }
    // Records the amount without repainting (the theme's update does the repainting).
    void recordProgress(uint32_t value) { progress_ = value; }

private:
    uint32_t progress_ = 0;
    uint32_t total_ = 100;
};
