// Matrices: the cells by index among all children (shown or hidden) in both arrangements, the
// lookups and counts, the spare space (none to fixed columns, shared in proportion to stretchable
// ones), the fatal counts and the clamp; in random grids the columns and rows fill the inner size
// exactly when any of them stretches, shared as Python's exact fractions give; children beyond
// the 512-cell grid stay unplaced; and the focus moves between neighbouring cells.
#include "toolkit/widgets/fx_matrix.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/testing/fatal_catcher.h"
#include "toolkit/window/fx_shell.h"
#include "toolkit/window/testing/shell_scene.h"

namespace {
namespace CORVALEN_UNIT {

// A child of fixed default size that may take the focus.
class Cell : public FXWindow {
    FXDECLARE(Cell)
public:
    Cell() = default;
    Cell(FXWindow* parent, uint32_t hints, int32_t w, int32_t h, bool focusable = true)
        : FXWindow(parent, hints), dw(w), dh(h), focusable(focusable) {
        setFlags(FLAG_SHOWN | FLAG_ENABLED);
    }
    int32_t getDefaultWidth() override { return dw; }
    int32_t getDefaultHeight(int32_t) override { return dh; }
    bool canFocus() const override { return focusable; }
    int32_t dw = 0;
    int32_t dh = 0;
    bool focusable = true;
};
FXIMPLEMENT(Cell, FXWindow, nullptr, 0)

class Matrices : public ::testing::Test, public ToolkitTesting::ShellScene {};

struct Place {
    int32_t x, y, w, h;
    bool operator==(const Place&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Place& p) {
    return out << "(" << p.x << "," << p.y << "," << p.w << "," << p.h << ")";
}
Place Of(const FXWindow* w) {
    return {w->getX(), w->getY(), w->getWidth(), w->getHeight()};
}

TEST_F(Matrices, CellsFollowTheIndexAmongAllChildren) {
    const struct {
        uint32_t options;
        int32_t num, children;
        int32_t rows, columns;
        int32_t lastRow, lastColumn;
    } kCases[] = {
        {MATRIX_BY_ROWS, 2, 5, 2, 3, 0, 2},
        {MATRIX_BY_COLUMNS, 2, 5, 3, 2, 2, 0},
        {MATRIX_BY_ROWS, 1, 3, 1, 3, 0, 2},
        {MATRIX_BY_COLUMNS, 4, 3, 1, 4, 0, 2},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.options << " " << c.num << " " << c.children);
        FXMatrix matrix(shell, c.num, c.options);
        std::vector<Cell*> cells;
        for (int32_t i = 0; i < c.children; ++i) {
            cells.push_back(new Cell(&matrix, 0, 10, 10));
        }
        EXPECT_EQ(matrix.getNumRows(), c.rows);
        EXPECT_EQ(matrix.getNumColumns(), c.columns);
        EXPECT_EQ(matrix.rowOfChild(cells.back()), c.lastRow);
        EXPECT_EQ(matrix.colOfChild(cells.back()), c.lastColumn);
        EXPECT_EQ(matrix.childAtRowCol(c.lastRow, c.lastColumn), cells.back());
        for (int32_t i = 0; i < c.children; ++i) {
            EXPECT_EQ(
                matrix.childAtRowCol(matrix.rowOfChild(cells[i]), matrix.colOfChild(cells[i])),
                cells[i]);
        }
        // Outside the counted dimension, negative, or past the last child: none.
        EXPECT_EQ(matrix.childAtRowCol(-1, 0), nullptr);
        EXPECT_EQ(matrix.childAtRowCol(0, -1), nullptr);
        EXPECT_EQ(matrix.childAtRowCol(c.options == MATRIX_BY_ROWS ? c.num : 0,
                                       c.options == MATRIX_BY_ROWS ? 0 : c.num),
                  nullptr);
        EXPECT_EQ(matrix.childAtRowCol(c.rows, c.columns), nullptr);
        // Hidden children count for the cells, not for the row or column counts.
        cells.front()->hide();
        EXPECT_EQ(matrix.rowOfChild(cells.back()), c.lastRow);
        EXPECT_EQ(c.options == MATRIX_BY_ROWS ? matrix.getNumColumns() : matrix.getNumRows(),
                  (c.children - 1 + c.num - 1) / c.num);
    }
    // The fifth child of a two-row matrix is in row 0 of column 2; row 1 of column 2 stays empty.
    FXMatrix matrix(shell, 2, MATRIX_BY_ROWS);
    for (int32_t i = 0; i < 5; ++i) {
        (void)new Cell(&matrix, 0, 10, 10);
    }
    EXPECT_NE(matrix.childAtRowCol(0, 2), nullptr);
    EXPECT_EQ(matrix.childAtRowCol(1, 2), nullptr);
}

TEST_F(Matrices, HiddenChildLeavesItsCellEmpty) {
    FXMatrix matrix(shell, 2, MATRIX_BY_COLUMNS, 0, 0, 0, 0, 0, 0, 0, 0, 4, 3);
    Cell* a = new Cell(&matrix, 0, 20, 10);
    Cell* b = new Cell(&matrix, 0, 30, 12);
    Cell* c = new Cell(&matrix, 0, 25, 8);
    Cell* d = new Cell(&matrix, 0, 15, 9);
    b->hide();
    EXPECT_EQ(matrix.getDefaultWidth(), 25 + 4 + 15);
    EXPECT_EQ(matrix.getDefaultHeight(), 10 + 3 + 9);
    matrix.position(0, 0, 100, 50);
    matrix.layout();
    EXPECT_EQ(Of(a), (Place{0, 0, 20, 10}));
    EXPECT_EQ(Of(c), (Place{0, 13, 25, 8}));
    EXPECT_EQ(Of(d), (Place{29, 13, 15, 9}));
}

TEST_F(Matrices, SpareSpaceGoesOnlyToStretchableTracks) {
    const struct {
        uint32_t hintsA, hintsB;
        int32_t width;
        Place a, b;
    } kCases[] = {
        // No stretchable column: the spare width stays at the right.
        {0, 0, 80, {0, 0, 10, 5}, {10, 0, 30, 5}},
        // Both stretch: 40 spare pixels go 10 and 30.
        {LAYOUT_FILL_COLUMN | LAYOUT_FILL_X,
         LAYOUT_FILL_COLUMN | LAYOUT_FILL_X,
         80,
         {0, 0, 20, 5},
         {20, 0, 60, 5}},
        // One stretches: it takes all the spare width; the other keeps its own.
        {0, LAYOUT_FILL_COLUMN | LAYOUT_FILL_X, 80, {0, 0, 10, 5}, {10, 0, 70, 5}},
        // Stretchable but not filling: the cell grows, the child keeps its width at the left,
        // right or centre of it.
        {LAYOUT_FILL_COLUMN | LAYOUT_RIGHT,
         LAYOUT_FILL_COLUMN | LAYOUT_CENTER_X,
         80,
         {10, 0, 10, 5},
         {35, 0, 30, 5}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.hintsA << " " << c.hintsB);
        FXMatrix matrix(shell, 1, MATRIX_BY_ROWS);
        Cell* a = new Cell(&matrix, c.hintsA, 10, 5);
        Cell* b = new Cell(&matrix, c.hintsB, 30, 5);
        matrix.position(0, 0, c.width, 5);
        matrix.layout();
        EXPECT_EQ(Of(a), c.a);
        EXPECT_EQ(Of(b), c.b);
    }
    // Rows the same way, with vertical spacing and a bottom-aligned child.
    FXMatrix matrix(shell, 2, MATRIX_BY_ROWS, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2);
    Cell* top = new Cell(&matrix, LAYOUT_FILL_ROW | LAYOUT_FILL_Y, 10, 10);
    Cell* bottom = new Cell(&matrix, LAYOUT_FILL_ROW | LAYOUT_BOTTOM, 10, 20);
    matrix.position(0, 0, 10, 62);
    matrix.layout();
    EXPECT_EQ(Of(top), (Place{0, 0, 10, 20}));
    EXPECT_EQ(Of(bottom), (Place{0, 22 + 40 - 20, 10, 20}));
}

TEST_F(Matrices, CountsOutOfRangeAreFatalAndTheConstructorClamps) {
    ToolkitTesting::ScopedFatalCatcher catcher;
    FXMatrix rows(shell, 600, MATRIX_BY_ROWS);
    EXPECT_EQ(rows.getNumRows(), 512);
    FXMatrix none(shell, 0, MATRIX_BY_COLUMNS);
    EXPECT_EQ(none.getNumColumns(), 1);
    EXPECT_EQ(ToolkitTesting::FatalMessage([&] { rows.setNumRows(512); }),
              "FXMatrix::setNumRows: bad number of rows specified.\n");
    EXPECT_EQ(ToolkitTesting::FatalMessage([&] { rows.setNumRows(0); }),
              "FXMatrix::setNumRows: bad number of rows specified.\n");
    EXPECT_EQ(ToolkitTesting::FatalMessage([&] { none.setNumColumns(512); }),
              "FXMatrix::setNumColumns: bad number of columns specified.\n");
    rows.setNumRows(511);
    EXPECT_EQ(rows.getNumRows(), 511);
    // Only the counted dimension is stored.
    rows.setNumColumns(7);
    EXPECT_EQ(rows.getNumRows(), 511);
    none.setNumColumns(3);
    EXPECT_EQ(none.getNumColumns(), 3);
    none.setMatrixStyle(MATRIX_BY_ROWS);
    EXPECT_EQ(none.getMatrixStyle(), MATRIX_BY_ROWS);
    EXPECT_EQ(none.getNumRows(), 3);
}

// One child in a row of its own and 513 columns: the children from column 512 on lie beyond the
// grid and keep their place; nothing is written past the grid.
TEST_F(Matrices, ChildrenBeyondTheGridStayUnplaced) {
    FXMatrix matrix(shell, 1, MATRIX_BY_ROWS);
    std::vector<Cell*> cells;
    for (int32_t i = 0; i < 514; ++i) {
        cells.push_back(new Cell(&matrix, 0, 1, 1));
    }
    cells[512]->position(-7, -7, 3, 3);
    cells[513]->position(-9, -9, 3, 3);
    EXPECT_EQ(matrix.getDefaultWidth(), 512);
    matrix.position(0, 0, 600, 5);
    matrix.layout();
    EXPECT_EQ(Of(cells[511]), (Place{511, 0, 1, 1}));
    EXPECT_EQ(Of(cells[512]), (Place{-7, -7, 3, 3}));
    EXPECT_EQ(Of(cells[513]), (Place{-9, -9, 3, 3}));
}

// Random grids: every child fills its cell, so the cells show the columns and rows. Python
// shares the spare space with exact fractions (the running remainder rule is the floor of the
// running exact share) and checks that stretching tracks fill the inner size exactly.
TEST_F(Matrices, RandomGridsShareTheSpareSpaceExactly) {
    CORVALEN_REQUIRE_TOOL("python3");
    std::mt19937 random(106);
    TestSupport::Sandbox files;
    std::ofstream out(files.File("grids.txt"));
    for (int grid = 0; grid < 150; ++grid) {
        const bool byColumns = random() % 2 == 0;
        const int32_t num = 1 + static_cast<int32_t>(random() % 5);
        const int32_t count = 1 + static_cast<int32_t>(random() % 16);
        const int32_t pad = static_cast<int32_t>(random() % 4);
        const int32_t hs = static_cast<int32_t>(random() % 4);
        const int32_t vs = static_cast<int32_t>(random() % 4);
        FXMatrix matrix(shell, num, byColumns ? MATRIX_BY_COLUMNS : MATRIX_BY_ROWS, 0, 0, 0, 0, pad,
                        pad + 1, pad, pad + 2, hs, vs);
        std::vector<Cell*> cells;
        for (int32_t i = 0; i < count; ++i) {
            uint32_t hints = LAYOUT_FILL_X | LAYOUT_FILL_Y;
            if (random() % 3 != 0) {
                hints |= LAYOUT_FILL_COLUMN;
            }
            if (random() % 3 != 0) {
                hints |= LAYOUT_FILL_ROW;
            }
            Cell* cell = new Cell(&matrix, hints, 1 + static_cast<int32_t>(random() % 40),
                                  1 + static_cast<int32_t>(random() % 20));
            if (random() % 6 == 0) {
                cell->hide();
            }
            cells.push_back(cell);
        }
        const int32_t width = matrix.getDefaultWidth() + static_cast<int32_t>(random() % 300);
        const int32_t height =
            matrix.getDefaultHeight(width) + static_cast<int32_t>(random() % 200);
        matrix.position(0, 0, width, height);
        matrix.layout();
        const int32_t columns = byColumns ? num : (count + num - 1) / num;
        const int32_t rows = byColumns ? (count + num - 1) / num : num;
        // For each track: its natural size, whether it stretches, whether it is used; and the
        // cell the layout gave it (start, size) from any shown child in it.
        for (const bool horizontal : {true, false}) {
            const int32_t tracks = horizontal ? columns : rows;
            out << (horizontal ? "C" : "R") << ' '
                << (horizontal ? width - pad - (pad + 1) : height - pad - (pad + 2)) << ' '
                << (horizontal ? hs : vs) << ' ' << (horizontal ? pad : pad) << ' ' << tracks;
            for (int32_t t = 0; t < tracks; ++t) {
                int32_t natural = 0;
                bool stretch = true;
                bool used = false;
                int32_t start = -1;
                int32_t size = -1;
                for (int32_t i = 0; i < count; ++i) {
                    const int32_t row = byColumns ? i / num : i % num;
                    const int32_t column = byColumns ? i % num : i / num;
                    if ((horizontal ? column : row) != t || !cells[i]->shown()) {
                        continue;
                    }
                    used = true;
                    natural = std::max(natural, horizontal ? cells[i]->dw : cells[i]->dh);
                    stretch = stretch && (cells[i]->getLayoutHints() &
                                          (horizontal ? LAYOUT_FILL_COLUMN : LAYOUT_FILL_ROW)) != 0;
                    start = horizontal ? cells[i]->getX() : cells[i]->getY();
                    size = horizontal ? cells[i]->getWidth() : cells[i]->getHeight();
                }
                out << ' ' << natural << ' ' << stretch << ' ' << used << ' ' << start << ' '
                    << size;
            }
            out << '\n';
        }
    }
    out.close();
    std::ofstream(files.File("check.py")) << R"(import sys
from fractions import Fraction
from math import floor
bad = 0
checked = 0
for line in open(sys.argv[1]):
    f = line.split()
    kind, inner, spacing, start, n = f[0], *map(int, f[1:5])
    tracks = [tuple(map(int, f[5 + 5 * i:10 + 5 * i])) for i in range(n)]
    used = [t for t in tracks if t[2]]
    space = inner - sum(t[0] for t in used if not t[1]) - spacing * max(len(used) - 1, 0)
    space = max(space, 0)
    total = sum(t[0] for t in used if t[1])
    stretching = [t for t in used if t[1]]
    sizes, running, previous = [], 0, 0
    for t in tracks:
        if not t[2]:
            sizes.append(None)
            continue
        if t[1]:
            running += t[0] if total else 1
            share = floor(Fraction(space * running, total if total else len(stretching)))
            sizes.append(share - previous)
            previous = share
        else:
            sizes.append(t[0])
    x = start
    for t, s in zip(tracks, sizes):
        if s is None:
            continue
        checked += 1
        if (t[3], t[4]) != (x, s):
            bad += 1
            print(kind, 'track', t, 'expected', x, s)
        x += s + spacing
    if stretching and sum(s for s in sizes if s is not None) + spacing * max(len(used) - 1, 0) != inner:
        bad += 1
        print(kind, 'does not fill', inner, sizes)
print('checked', checked, 'mismatches', bad)
)";
    std::string output;
    ASSERT_EQ(
        TestSupport::Shell(
            "python3 '" + files.File("check.py") + "' '" + files.File("grids.txt") + "'", &output),
        0)
        << output;
    EXPECT_NE(output.find("mismatches 0\n"), std::string::npos) << output;
}

TEST_F(Matrices, FocusMovesBetweenNeighbouringCells) {
    shell->create();
    auto* matrix = new FXMatrix(shell, 2, MATRIX_BY_COLUMNS);
    // 0 1
    // 2 3   (3 cannot take the focus)
    // 4
    std::vector<Cell*> cells;
    for (int32_t i = 0; i < 5; ++i) {
        cells.push_back(new Cell(matrix, 0, 10, 10, i != 3));
    }
    matrix->create();
    shell->show();
    screen.Settle();
    const auto send = [&](uint32_t type) {
        return matrix->handle(nullptr, FXSEL(type, 0), nullptr);
    };
    // No focus child: down and right from the first child, up and left from the last.
    EXPECT_EQ(send(SEL_FOCUS_DOWN), 1);
    EXPECT_EQ(matrix->getFocusChild(), cells[0]);
    // Up in the top row and left in the first column: 0, for the packer's own move.
    EXPECT_EQ(send(SEL_FOCUS_UP), 0);
    EXPECT_EQ(send(SEL_FOCUS_LEFT), 0);
    EXPECT_EQ(send(SEL_FOCUS_RIGHT), 1);
    EXPECT_EQ(matrix->getFocusChild(), cells[1]);
    // Down from 1 skips 3, which refuses, and finds nothing below it.
    EXPECT_EQ(send(SEL_FOCUS_DOWN), 0);
    EXPECT_EQ(matrix->getFocusChild(), cells[1]);
    EXPECT_EQ(send(SEL_FOCUS_LEFT), 1);
    EXPECT_EQ(send(SEL_FOCUS_DOWN), 1);
    EXPECT_EQ(matrix->getFocusChild(), cells[2]);
    // A hidden child is stepped over.
    cells[4]->hide();
    EXPECT_EQ(send(SEL_FOCUS_DOWN), 0);
    cells[4]->show();
    EXPECT_EQ(send(SEL_FOCUS_DOWN), 1);
    EXPECT_EQ(matrix->getFocusChild(), cells[4]);
    EXPECT_EQ(send(SEL_FOCUS_UP), 1);
    EXPECT_EQ(matrix->getFocusChild(), cells[2]);
}

}  // namespace CORVALEN_UNIT
}  // namespace
