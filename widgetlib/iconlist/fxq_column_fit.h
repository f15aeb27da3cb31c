// Fitting the detail columns of an icon list to the viewport width. Stretchable columns share
// what is left over or missing in proportion to their widths: growing, none passes twice its
// width; shrinking, none goes below its content width. Then the last stretchable column that
// can take the remainder of the window width takes it, so that the columns fill the width.
// Hidden columns count as width 0 and take no part.
#pragma once

#include <cstdint>
#include <vector>

struct FXQFitColumn {
    int32_t width = 0;
    int32_t contentWidth = -1;  // -1: not measured, counts as 0
    bool stretch = false;
    bool hidden = false;
};

struct FXQFitResult {
    // The widths after sharing out (growing or shrinking), and after the last column took the
    // remainder.
    std::vector<int32_t> shared;
    std::vector<int32_t> widths;
    // Whether any stretchable column took part (otherwise nothing changed and the last fit
    // width stays).
    bool fitted = false;
};

// avail: the viewport width less the vertical bar's default width; lastFit: the avail of the
// previous fit (only the remainder step runs when it is unchanged); room: the window width less
// the vertical bar's default width, which the remainder step fills.
[[nodiscard]] FXQFitResult FXQFitColumnWidths(const std::vector<FXQFitColumn>& columns,
                                              int32_t avail, int32_t lastFit, int32_t room);
