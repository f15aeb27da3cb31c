/*
 * Draws the blocks of a graph of disks and their spaces. drawHolder composes a block into an image
 * that the caller keeps, and later calls copy that image and lay the selection, focus and tick
 * marks over it. The skin pictures live in one file-level array shared through a use count, so
 * acquirePictures has to come before composing; a picture that is not loaded is left out of the
 * block. The FXQDaGraphLayout functions do the arithmetic of widths and labels and touch none of
 * that shared state.
 */
#include "app/graph/fxq_da_base_graph_view.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "app/browser/fxq_da_browser.h"
#include "app/graph/fxq_da_graph_art.h"
#include "app/graph/fxq_da_graph_items.h"
#include "processor/interface/interface_item.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/app/fx_png.h"
#include "toolkit/paint/fx_dc.h"
#include "toolkit/window/fx_paint_device.h"
#include "toolkit/window/fx_skin_paint.h"

namespace {

// The load options of each picture.
constexpr uint32_t kPictureOptions[FXQDaBaseGraphView::PICTURE_COUNT] = {
    0x1C, 0x1C, 0x2C, 0x0C, 0x1C, 0x0C, 0x0C, 0x0C, 0x14};
// Frame heights of the pictures with more than one frame.
constexpr int32_t kSpaceFrame = 58;
constexpr int32_t kUsedFrame = 15;
constexpr int32_t kGlossFrame = 9;
// Skin flags: every part; every edge blended; every part blended.
constexpr uint32_t kWhole = SKIN_ALL;
constexpr uint32_t kEdgesBlended = SKIN_LEFT | SKIN_TOP | SKIN_RIGHT | SKIN_BOTTOM | SKIN_BLEND;
constexpr uint32_t kWholeBlended = SKIN_ALL | SKIN_BLEND;
// The least block width the texts are clipped to.
constexpr int32_t kEllipsis = 3;

// Indexed by picture number. A slot is null before the first acquire, after the last release and
// when its picture gave no image.
std::array<FXImage*, FXQDaBaseGraphView::PICTURE_COUNT> pictures{};
int32_t users = 0;

using FXQDaGraphLayout::Rect;

// The frame of a picture stretched into the rectangle.
void DrawFrame(FXDC* dc, int32_t which, int32_t frame, int32_t frameHeight, const FXRectangle& to,
               uint32_t flags) {
    FXImage* image = pictures[static_cast<size_t>(which)];
    if (image == nullptr || to.w <= 0 || to.h <= 0) {
        return;
    }
    // Frames lie one below the other, so frame 1 of a picture with 58-pixel frames starts at row
    // 58. A frame height of 0 takes the whole picture as its single frame.
    const int32_t h = frameHeight > 0 ? frameHeight : image->getHeight();
    fxdrawSkinImage(dc, to, image, Rect(0, frame * h, image->getWidth(), h), flags);
}

bool IsEllipsis(const FXString& text) {
    return text.length() == kEllipsis && text.text()[0] == u'.' && text.text()[1] == u'.' &&
           text.text()[2] == u'.';
}

bool EndsInEllipsis(const FXString& text) {
    const int32_t n = text.length();
    return n >= kEllipsis && text.text()[n - 1] == u'.' && text.text()[n - 2] == u'.' &&
           text.text()[n - 3] == u'.';
}

// The text shortened to the width with "...".
FXString Fit(const FXString& text, const FXFont* font, int32_t width) {
    // Callers pass the block width less 16, which is negative for a very narrow block.
    int32_t w = std::max(width, 0);
    return fxtruncateText(text, font, w, true);
}

void DrawLine(FXDC* dc, const FXString& text, int32_t x, int32_t y, bool image) {
    // A text cut down to bare dots tells the reader nothing, so its line stays blank.
    if (text.empty() || IsEllipsis(text)) {
        return;
    }
    if (image) {
        dc->drawImageText(x, y, text.text(), static_cast<uint32_t>(text.length()));
    } else {
        dc->drawText(x, y, text.text(), static_cast<uint32_t>(text.length()));
    }
}

}  // namespace

// Gives no pictures back: a share that was taken lasts until releasePictures is called.
FXQDaBaseGraphView::~FXQDaBaseGraphView() = default;

FXQBrowserViewItem* FXQDaBaseGraphView::createItem(FXQBrowser* browser, FXQBrowserViewGroup* group,
                                                   FXQBrowserItem* item) {
    const bool space = FXQDaBrowser::isDiskSpaceItem(item);
    FXQDaGraphViewItem* block =
        space ? static_cast<FXQDaGraphViewItem*>(new FXQDaGraphHolderItem(group, item))
              : new FXQDaGraphDiskItem(group, item);
    // Without a browser the block is returned with neither icon nor colour set. The result of
    // loading the details is ignored, so a failed load still yields a block.
    if (browser != nullptr) {
        (void)browser->loadItemDetails(item);
        block->setIcon(browser->getItemIcon(item, space ? 0 : 1));
        if (auto* da = dynamic_cast<FXQDaBrowser*>(browser)) {
            block->setColor(da->getItemColor(item));
        }
    }
    return block;
}

// An object counts once however often it calls this: holdsPictures turns the repeat away, and
// RESOURCE_SHARE records the share for releasePictures to clear.
void FXQDaBaseGraphView::acquirePictures(FXApp* app) {
    if (holdsPictures() || app == nullptr) {
        return;
    }
    if (users++ == 0) {
        for (int32_t i = 0; i < PICTURE_COUNT; ++i) {
            const FXQDaGraphArt& art = fxqDaGraphArt[i];
            // The selection picture is an object made here, while the others come from the
            // application. releasePictures has to keep the same split when it frees them.
            FXImage* image = i == PICTURE_SELECTION
                                 ? new FXPNGImage(app, art.data, kPictureOptions[i])
                                 : app->getImageByData(art.data, art.size, kPictureOptions[i]);
            if (image != nullptr) {
                image->create();
            }
            pictures[static_cast<size_t>(i)] = image;
        }
    }
    resources |= RESOURCE_SHARE;
}

void FXQDaBaseGraphView::releasePictures(FXApp* app) {
    if (!holdsPictures()) {
        return;
    }
    resources &= ~RESOURCE_SHARE;
    // With two holders the first release lowers the count to 1 and leaves the pictures for the
    // other; the second reaches 0 and frees them.
    if (--users > 0) {
        return;
    }
    for (int32_t i = 0; i < PICTURE_COUNT; ++i) {
        FXImage*& image = pictures[static_cast<size_t>(i)];
        if (image == nullptr) {
            continue;
        }
        // With no application to hand the images back to, they are all destroyed and deleted
        // directly.
        if (i == PICTURE_SELECTION || app == nullptr) {
            image->destroy();
            delete image;
        } else {
            app->deleteResource(image);
        }
        // The reference clears the array slot itself, so later drawing finds null instead of a
        // deleted image.
        image = nullptr;
    }
}

// drawHolder composes only when the cached image is null, so this is how a block gets redrawn
// after its size, colour, font, texts or enabled state changes. A null image is accepted.
void FXQDaBaseGraphView::dropPicture(FXImage*& cached) {
    if (cached != nullptr) {
        cached->destroy();
        delete cached;
        cached = nullptr;
    }
}

FXImage* FXQDaBaseGraphView::picture(int32_t which) {
    return which >= 0 && which < PICTURE_COUNT ? pictures[static_cast<size_t>(which)] : nullptr;
}

// Colour, texts, used space and the enabled look are fixed in the cached image; selected, ticked
// and focused are drawn afresh over the copy. The image is allocated here but stays with the
// caller, who can free it through dropPicture.
void FXQDaBaseGraphView::drawHolder(const FXQBrowserItem* holder, FXDC* dc, FXImage*& cached,
                                    FXFont* font, FXImage* mark, bool enabled, bool selected,
                                    bool ticked, bool focused, FXColor color,
                                    const FXRectangle& rectangle) {
    const int32_t W = rectangle.w;
    const int32_t H = rectangle.h;
    if (W <= 0 || H <= 0 || dc == nullptr) {
        return;
    }
    FXApp* app = dc->getApp();
    if (cached == nullptr && app != nullptr) {
        // The holder is asked only when the picture is composed: a re-exposure copies it.
        const auto* item = dynamic_cast<const FXQDaBrowserItem*>(holder);
        // Stays null when the item is of another class, has no object or its object is no
        // partition; the used bar is then skipped and the texts take their other layout.
        Processor::Ref<DaProcessor::Partition> partition;
        if (item != nullptr && item->getObject()) {
            partition = item->getObject().Query<DaProcessor::Partition>();
        }
        cached = new FXImage(app, nullptr, 0, W, H);
        cached->create();
        FXPaintDevice* pd = FXPaintDevice::beginDrawable(cached);
        // What the pictures leave see-through shows the base colour.
        pd->setForeground(app->getBaseColor());
        pd->fillRectangle(0, 0, W, H);
        pd->setBackground(app->getBaseColor());
        DrawFrame(pd, PICTURE_SPACE, enabled ? 0 : 1, kSpaceFrame, Rect(0, 0, W, H), kWholeBlended);
        // The colour bar of the kind, with rounded, glossy ends.
        const FXRectangle bar = Rect(2, 1, W - 6, 14);
        // The bar leaves 6 pixels of the width free: a block 100 wide gets a bar of 94. In a block
        // of 6 pixels or less, Rect makes it empty.
        pd->setForeground(color);
        pd->fillRectangle(bar.x, bar.y, bar.w, bar.h);
        // Only the edges are drawn here, so the middle of the bar keeps the plain colour filled in
        // above.
        DrawFrame(pd, PICTURE_BAR_SHAPE, 0, 0, bar, kEdgesBlended);
        DrawFrame(pd, PICTURE_BAR_GLOSS, enabled ? 0 : 1, kGlossFrame, bar, kWholeBlended);
        // A recorded file-system error: the same answer the partition's error overlay reads.
        Processor::Ref<Processor::IconInterface> icons =
            partition ? item->getObject().Query<Processor::IconInterface>()
                      : Processor::Ref<Processor::IconInterface>();
        // The flag is centred in the 14-pixel bar: one 10 pixels high starts at (14 - 10) / 2 + 1
        // = 3.
        if (icons && icons->GetIconState() != 0) {
            if (FXImage* flag = pictures[PICTURE_FLAG]) {
                DrawFrame(
                    pd, PICTURE_FLAG, 0, 0,
                    Rect(2, (14 - flag->getHeight()) / 2 + 1, flag->getWidth(), flag->getHeight()),
                    kWholeBlended);
            }
        }
        if (partition) {
            const int32_t used =
                FXQDaGraphLayout::UsedWidth(W, partition->GetLength(), partition->GetFreeSectors());
            if (used >= 1) {
                DrawFrame(pd, PICTURE_USED, enabled ? 0 : 1, kUsedFrame, Rect(3, 16, used, H - 22),
                          kWholeBlended);
            }
        }
        // The texts, clipped to the panel.
        if (font != nullptr && item != nullptr) {
            // The clip stays on the device until it is ended, so the frames have to be drawn
            // before this point.
            pd->setClipRectangle(6, 19, std::max(W - 12, 0), std::max(H - 22, 0));
            pd->setTextFont(font);
            pd->setForeground(TEXT_COLOR);
            // Matters for the line drawn with drawImageText, which fills the background behind its
            // letters; drawText does not.
            pd->setBackground(0xFFFFFFFF);
            const int32_t ascent = font->getFontAscent();
            const int32_t f = font->getFontHeight();
            FXString kind8;
            FXString kind5;
            const bool has8 = item->getText(8, kind8);
            const bool has5 = item->getText(5, kind5);
            if (partition) {
                const Processor::String& label = partition->GetLabel();
                const char letter = partition->GetLetter();
                const std::u16string text = FXQDaGraphLayout::PartitionLabel(
                    std::u16string(label.getBuffer(), static_cast<size_t>(label.length())),
                    static_cast<char16_t>(letter));
                FXString first = Fit(FXString(text.c_str()), font, W - 16);
                // An uncut label with a letter ends in ")", so dots at the end mean the letter was
                // cut off. The letter matters more than part of the label, so "D:" replaces the
                // whole line.
                if (EndsInEllipsis(first) && letter != 0) {
                    first = FXString(static_cast<char16_t>(letter));
                    first.append(u':');
                }
                DrawLine(pd, first, 6, ascent + 19, false);
                FXString second;
                if (has8) {
                    second.append(kind8);
                    second.append(u"  ");
                }
                if (has5) {
                    second.append(kind5);
                }
                DrawLine(pd, Fit(second, font, W - 16), 6, ascent + f + 19, false);
            } else {
                // Without a partition the two texts have a row each, text 5 above text 8. A
                // missing one leaves its row empty and the other does not move.
                if (has5) {
                    DrawLine(pd, Fit(kind5, font, W - 16), 6, ascent + 19, false);
                }
                if (has8) {
                    DrawLine(pd, Fit(kind8, font, W - 16), 6, ascent + f + 19, true);
                }
            }
        }
        // Drawing into the image has to be finished before the image is copied to dc below.
        FXPaintDevice::endAndDelete(pd);
    }
    const int32_t x = rectangle.x;
    const int32_t y = rectangle.y;
    if (cached != nullptr) {
        dc->drawImage(cached, x, y);
    }
    // The strip is 4 pixels high and leaves one row free below it: in a block 60 high it covers
    // rows 55 to 58.
    if (selected) {
        DrawFrame(dc, PICTURE_SELECTION, 0, 0, Rect(x, y + H - 4 - 1, W, 4), kWhole);
    }
    if (focused) {
        dc->setForeground(0xFF000000);
        dc->drawFocusRectangle(x + 3, y + 2, W - 7, H - 7);
    }
    if (ticked && mark != nullptr) {
        fxdrawSkinImage(
            dc, Rect(x + W - mark->getWidth() - 2, y + 2, mark->getWidth(), mark->getHeight()),
            mark, Rect(0, 0, mark->getWidth(), mark->getHeight()), kWholeBlended);
    }
}

namespace FXQDaGraphLayout {

// With 200 pixels, weights 1 and 3 and two blocks, spare is 200 - 48 + 24 = 176. The first block
// gets 176 / 4 + 24 = 68 and the last takes the remaining 132, so the widths add up to the line.
std::vector<int32_t> SpaceWidths(int32_t remaining, const std::vector<uint64_t>& weights,
                                 int32_t blocks) {
    std::vector<int32_t> widths(weights.size(), 0);
    if (weights.empty()) {
        return widths;
    }
    uint64_t total = 0;
    for (const uint64_t weight : weights) {
        // The sum stops at the maximum instead of wrapping; a wrapped, small total would make the
        // scale far too large.
        total = weight > UINT64_MAX - total ? UINT64_MAX : total + weight;
    }
    // What is left after 24 pixels a block; a line narrower than its default width has nothing
    // to share out (never a wrapped huge difference).
    const int64_t spare =
        std::max<int64_t>(int64_t{remaining} - 24 * int64_t{blocks} + 24, int64_t{0});
    const size_t count = weights.size();
    int64_t x = 0;
    for (size_t i = 0; i + 1 < count; ++i) {
        int64_t width = 24;
        if (total != 0) {
            const double scale = static_cast<double>(spare) / static_cast<double>(total);
            width = static_cast<int64_t>(std::trunc(static_cast<double>(weights[i]) * scale + 24));
        } else {
            // No scale: equal shares.
            width = 24 + spare / static_cast<int64_t>(count);
        }
        widths[i] = static_cast<int32_t>(std::min<int64_t>(width, INT32_MAX));
        x += widths[i];
    }
    // The last block also absorbs the fractions cut off the others. Its width can be negative on a
    // line too short for the rest: 30 pixels for three blocks give 24, 24 and -18.
    widths[count - 1] =
        static_cast<int32_t>(std::clamp<int64_t>(remaining - x, INT32_MIN, INT32_MAX));
    return widths;
}

int32_t UsedWidth(int32_t w, uint64_t length, uint64_t freeSectors) {
    const int32_t inner = std::max(w - 6, 0);
    // Guards the division by the length and the unsigned subtraction below, which would wrap if
    // more sectors were free than exist.
    if (length == 0 || freeSectors >= length) {
        return 0;
    }
    const double used = static_cast<double>(inner) / static_cast<double>(length) *
                        static_cast<double>(length - freeSectors);
    // Less than a pixel counts as nothing. For a width of 106 and 250 of 1000 sectors free, the
    // result is 100 / 1000 * 750 = 75.
    if (!(used >= 1.0)) {
        return 0;
    }
    return std::min(static_cast<int32_t>(std::trunc(used)), inner);
}

// Sizes are clamped, so -5 becomes 0 and 40000 becomes 32767. Positions are only cast, so callers
// must keep them within 16 bits.
FXRectangle Rect(int32_t x, int32_t y, int32_t w, int32_t h) {
    return FXRectangle{static_cast<int16_t>(x), static_cast<int16_t>(y),
                       static_cast<int16_t>(std::clamp(w, 0, 32767)),
                       static_cast<int16_t>(std::clamp(h, 0, 32767))};
}

// "DATA" with letter D gives "DATA (D:)", an empty label gives "D:", and no letter gives "DATA".
// With neither, the result is empty and DrawLine skips it.
std::u16string PartitionLabel(const std::u16string& label, char16_t letter) {
    if (label.empty()) {
        return letter != 0 ? std::u16string{letter, u':'} : std::u16string();
    }
    if (letter == 0) {
        return label;
    }
    return label + u" (" + letter + u":)";
}

}  // namespace FXQDaGraphLayout
