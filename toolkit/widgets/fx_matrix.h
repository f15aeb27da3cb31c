// FXMatrix: a packer that arranges its children in a grid. One count fixes the number of rows
// (children fill the grid column by column) or, with MATRIX_BY_COLUMNS, the number of columns
// (children fill it row by row). A child's cell follows from its index among all children, shown
// or hidden, so a hidden child leaves its cell empty. Each column is as wide as its widest child
// and each row as tall as its tallest; spare space goes to the columns and rows whose children
// allow them to stretch, in proportion to their sizes. The arrow keys move the focus between
// neighbouring cells.
//
// The grid holds at most 512 rows and 512 columns; children whose cell lies beyond that are
// neither measured nor placed.
#pragma once

#include <cstdint>

#include "toolkit/layout/fx_packer.h"

inline constexpr uint32_t MATRIX_BY_ROWS = 0;
inline constexpr uint32_t MATRIX_BY_COLUMNS = 0x20000;

// Child layout hints of the matrix (the side bits): the child's column, or row, may stretch.
inline constexpr uint32_t LAYOUT_FILL_COLUMN = 0x1;
inline constexpr uint32_t LAYOUT_FILL_ROW = 0x2;

class FXMatrix : public FXPacker {
    FXDECLARE(FXMatrix)
public:
    static constexpr int32_t kMaxCells = 512;

    FXMatrix(FXWindow* parent, int32_t count = 1, uint32_t options = MATRIX_BY_ROWS, int32_t x = 0,
             int32_t y = 0, int32_t w = 0, int32_t h = 0, int32_t padleft = 0, int32_t padright = 0,
             int32_t padtop = 0, int32_t padbottom = 0, int32_t hspacing = 0, int32_t vspacing = 0);

    void setMatrixStyle(uint32_t style);
    uint32_t getMatrixStyle() const { return getOptions() & MATRIX_BY_COLUMNS; }
    // 1 to 511; stored only when the matrix counts that dimension. No recalc.
    void setNumRows(int32_t rows);
    void setNumColumns(int32_t columns);
    int32_t getNumRows() const;
    int32_t getNumColumns() const;
    FXWindow* childAtRowCol(int32_t row, int32_t column) const;
    int32_t rowOfChild(const FXWindow* child) const;
    int32_t colOfChild(const FXWindow* child) const;

    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = -1) override;

    int32_t onFocusUp(FXObject* sender, FXSelector selector, void* argument);
    int32_t onFocusDown(FXObject* sender, FXSelector selector, void* argument);
    int32_t onFocusLeft(FXObject* sender, FXSelector selector, void* argument);
    int32_t onFocusRight(FXObject* sender, FXSelector selector, void* argument);

protected:
    FXMatrix() = default;

private:
    bool byColumns() const { return (getOptions() & MATRIX_BY_COLUMNS) != 0; }
    // The cell of the child with index n; false when it lies beyond the grid.
    bool cellOf(int32_t n, int32_t& row, int32_t& column) const;
    int32_t shownChildren() const;
    // `step(child, row, column)` for each shown child inside the grid, in order.
    template <class Step>
    void forEachCell(Step step) const;
    // Steps from the focus child by (drow, dcolumn), or walks the children from the first
    // (forward) or the last, until one takes the focus.
    int32_t moveFocus(FXSelector selector, void* argument, int32_t drow, int32_t dcolumn,
                      bool forward);

    int32_t num_ = 1;
};
