// The packing rules: how a container places its shown children one after another against the
// four sides of the space left, what default size that gives, and how the focus moves to the
// nearest child in a direction. The packer and the top window both lay out by them; they differ
// in their insets (a packer counts its border, a top window has none) and in the order in which
// a child on the left or right side is sized.
#pragma once

#include <cstdint>

#include "toolkit/core/fx_selector.h"

class FXComposite;
class FXWindow;

// The container's insets from each edge (border and padding) and the gaps between children.
struct FXPackInsets {
    int32_t left = 0;
    int32_t right = 0;
    int32_t top = 0;
    int32_t bottom = 0;
    int32_t hspacing = 0;
    int32_t vspacing = 0;
};

// How a child against the left or right side is sized. The packer asks its width first (its
// default width, then its default height for that width); a top window asks its height first
// (its default height for no width, then its width hint), so a side bar keeps its natural width
// whatever the window's height.
enum class FXSideSizing { kWidthFirst, kHeightFirst };

// Places the shown children, first to last, and clears the container's dirty flag. Uniform
// widths and heights come from the container's packing hints.
void FXPackLayout(FXComposite* container, const FXPackInsets& insets, FXSideSizing sizing);

// The width a child takes in the container's default width: its fixed width, the uniform width
// mw, 0 when it asks to be ignored, else its default width (or its width for the height).
int32_t FXPackChildWidth(FXComposite* container, FXWindow* child, int32_t mw, bool forHeight,
                         int32_t height);

// The height a child takes in the container's default height: its fixed height, the uniform
// height mh, else its default height for the width (or its height for the width).
int32_t FXPackChildHeight(FXComposite* container, FXWindow* child, int32_t mh, bool forWidth,
                          int32_t width);

// The default sizes: children from the last to the first, side by side along their sides, one
// spacing per child that has a next sibling (shown or not). With `forHeight` (`forWidth`) the
// children are asked their width for the height (height for the width) instead of their
// default sizes; children for which `byDefault` answers true give their default width even then.
int32_t FXPackDefaultWidth(FXComposite* container, const FXPackInsets& insets, bool forHeight,
                           int32_t height, bool (*byDefault)(const FXWindow*) = nullptr);
int32_t FXPackDefaultHeight(FXComposite* container, const FXPackInsets& insets, bool forWidth,
                            int32_t width);

// Moves the focus to the nearest shown child beyond the focus child along x (horizontal) or y,
// forward or backward; a composite on the way may take the walk inside. 1 when a child took it.
int32_t FXPackFocusToward(FXComposite* container, FXSelector selector, void* argument,
                          bool horizontal, bool forward);
