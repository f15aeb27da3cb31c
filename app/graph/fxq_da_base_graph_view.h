// FXQDaBaseGraphView: what the disk graph and the graphical resizer share. The nine pictures of
// the blocks live once for the whole process and are made when the first owner (a graph view or
// a resizer) is created, and given back when the last one is destroyed. createItem makes the
// block of a browser item (a disk or a disk space), and drawHolder draws a disk-space block: the
// space background, the colour bar of its kind, the flag of a file system with a recorded error,
// the used part of a partition and its texts.
//
// Sizes are 64-bit sector counts: a line's weights, a partition's length and its free sectors
// keep their width, so disks beyond 2 TiB are drawn to scale.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/paint/fx_color.h"
#include "toolkit/paint/fx_rectangle.h"

class FXApp;
class FXDC;
class FXFont;
class FXImage;
class FXQBrowser;
class FXQBrowserItem;
class FXQBrowserViewGroup;
class FXQBrowserViewItem;

class FXQDaBaseGraphView {
public:
    // The picture table.
    enum Picture {
        PICTURE_SPACE = 0,      // 60 x 116, frames of 58: enabled, disabled
        PICTURE_USED = 1,       // 9 x 30, frames of 15: enabled, disabled
        PICTURE_BAR_SHAPE = 2,  // 9 x 9
        PICTURE_BAR_GLOSS = 3,  // 9 x 18, frames of 9: enabled, disabled
        PICTURE_DISK = 4,       // 60 x 174, frames of 58: enabled, spare, disabled
        PICTURE_FLAG = 5,       // 12 x 12
        PICTURE_CROSS = 6,      // 14 x 12
        PICTURE_CHECK = 7,      // 13 x 13
        PICTURE_SELECTION = 8,  // 60 x 4, the owners' own image
        PICTURE_COUNT = 9,
    };
    static constexpr uint32_t RESOURCE_SHARE = 0x1;
    // The text colour of every block.
    static constexpr FXColor TEXT_COLOR = 0xFF560000;

    explicit FXQDaBaseGraphView(FXImage* mark = nullptr) : markPicture(mark) {}
    virtual ~FXQDaBaseGraphView();
    FXQDaBaseGraphView(const FXQDaBaseGraphView&) = delete;
    FXQDaBaseGraphView& operator=(const FXQDaBaseGraphView&) = delete;

    // The block of the item in the group: a holder block for a disk space, a disk block for
    // anything else, with its details loaded, its icon and its colour from the browser.
    virtual FXQBrowserViewItem* createItem(FXQBrowser* browser, FXQBrowserViewGroup* group,
                                           FXQBrowserItem* item);

    // Takes a share of the shared pictures (making them for the first share); nothing when this
    // owner holds one already.
    void acquirePictures(FXApp* app);
    // Gives the share back (the last one frees the pictures); nothing without a share.
    void releasePictures(FXApp* app);
    bool holdsPictures() const { return (resources & RESOURCE_SHARE) != 0; }

    // Draws the block of a disk space at the rectangle. The cached picture (made when null, of
    // the rectangle's size) keeps everything but the selection, focus and tick marks.
    static void drawHolder(const FXQBrowserItem* holder, FXDC* dc, FXImage*& cached, FXFont* font,
                           FXImage* mark, bool enabled, bool selected, bool ticked, bool focused,
                           FXColor color, const FXRectangle& rectangle);

    // Destroys and deletes a cached picture; null stays null.
    static void dropPicture(FXImage*& cached);

    // A shared picture, or null while no owner holds a share.
    static FXImage* picture(int32_t which);

    FXImage* getMarkPicture() const { return markPicture; }
    void setMarkPicture(FXImage* mark) { markPicture = mark; }

protected:
    FXImage* markPicture = nullptr;
    uint32_t resources = 0;
};

namespace FXQDaGraphLayout {

// Placement of one line's space blocks: the widths of the blocks that follow the disk block
// (or of all blocks of a line without one), given the width they share, their weights and the
// number of blocks in the line (the disk block counted). Each block gets 24 pixels and its share
// of what is left by its weight, truncated; the last one takes the rest of the width. A line
// whose weights are all 0 has no scale: its blocks share the width equally.
std::vector<int32_t> SpaceWidths(int32_t remaining, const std::vector<uint64_t>& weights,
                                 int32_t blocks);

// The used part of a partition block of width w: (w - 6) / length x (length - free), kept
// between 0 and w - 6, 0 for a partition of length 0 and when free exceeds the length.
int32_t UsedWidth(int32_t w, uint64_t length, uint64_t freeSectors);

// The toolkit rectangle of a block, its size kept within the 16-bit range.
FXRectangle Rect(int32_t x, int32_t y, int32_t w, int32_t h);

// The partition label of a block: the volume label, with " (C:)" when the partition has a
// letter; only "C:" without a label; empty without both.
std::u16string PartitionLabel(const std::u16string& label, char16_t letter);

}  // namespace FXQDaGraphLayout
