// The toolkit's built-in pictures, written by the art generator (tools/) as a source of this
// library: the skins of the skinned theme as PNG data, and the stock cursors of the application.
#pragma once

#include <cstdint>

struct FXArtData {
    const uint8_t* data;
    uint32_t size;
};

// How a stock cursor is made.
enum class FXStockCursorKind : uint8_t {
    kPicture,  // a PNG cursor: its picture, the fallback shape, the hot spot
    kBitmap,   // a custom cursor of two bitmaps
    kShape,    // a stock shape
};

struct FXStockCursorArt {
    FXStockCursorKind kind;
    uint8_t shape;
    int32_t width;
    int32_t height;
    int32_t hotX;
    int32_t hotY;
    FXArtData png;
    const uint8_t* source;
    const uint8_t* mask;
};

inline constexpr int kSkinCount = 34;
// Skin 17, the desktop logo, comes from the resource archive instead (its entry is empty).
extern const FXArtData fxSkinArt[kSkinCount];
// The small restore button: the small skins have close, maximise and minimise only.
extern const FXArtData fxSmallRestoreArt;
// The wizard's Help button icon, 24 x 72 with alpha: three frames (normal, shaded, sunken).
extern const FXArtData fxWizardHelpIconArt;
// The menu marks, 16 x 48 with alpha, three frames (normal, active, disabled): the check mark
// and radio mark of menu commands and the arrow of cascades.
extern const FXArtData fxMenuCheckArt;
extern const FXArtData fxMenuRadioArt;
extern const FXArtData fxMenuArrowArt;
// The window menu's pictures, 15 x 14 with alpha: close, maximize, minimize, restore.
extern const FXArtData fxMdiCloseArt;
extern const FXArtData fxMdiMaximizeArt;
extern const FXArtData fxMdiMinimizeArt;
extern const FXArtData fxMdiRestoreArt;
// The status bar's themed background, 68 x 15 with alpha.
extern const FXArtData fxStatusBarArt;
// The arrow buttons' backgrounds and glyphs, strips of four states: down, up, left and right
// (background then glyph), the tool-bar backgrounds for left and right, the tool-bar glyphs.
inline constexpr int kArrowButtonArtCount = 11;
extern const FXArtData fxArrowButtonArt[kArrowButtonArtCount];
// The tree list's pictures, opaque: the expander boxes (9 x 27, three frames: collapsed,
// expanded, loading) and the check boxes for fonts up to 16 pixels high (13 x 156) and for
// taller ones (16 x 192), twelve frames each.
extern const FXArtData fxTreeBoxArt;
extern const FXArtData fxTreeCheckSmallArt;
extern const FXArtData fxTreeCheckLargeArt;
// The tool-bar tab's looks, opaque, four frames each (normal, under the pointer, pressed,
// disabled): expanded 9 x 92, collapsed 23 x 36; and its 3 x 3 dot with alpha.
extern const FXArtData fxToolbarTabExpandedArt;
extern const FXArtData fxToolbarTabCollapsedArt;
extern const FXArtData fxToolbarTabDotArt;
// The 23 stock cursor slots, then the wait cursor.
inline constexpr int kStockCursorCount = 23;
extern const FXStockCursorArt fxStockCursorArt[kStockCursorCount + 1];
// The tab items' skin (18 x 72 with alpha, four 18 x 18 frames: normal, under the pointer,
// current, disabled) and the tab frames' skin (48 x 48).
extern const FXArtData fxTabItemArt;
extern const FXArtData fxTabFrameArt;
// The colour selector's icons, 16 x 16 with alpha: the picker, then the tabs of the wheel, RGB,
// HSV, CMY and the colour names.
inline constexpr int kColorSelectorArtCount = 6;
extern const FXArtData fxColorSelectorArt[kColorSelectorArtCount];
// The combo buttons' skins, opaque: the body (24 x 138) and the drop-down part (11 x 138), six
// state rows of 23 pixels each.
extern const FXArtData fxComboBodyArt;
extern const FXArtData fxComboDropArt;
// The explorer packer's background, 320 x 13 with alpha: stretched with its 160-pixel halves
// kept as corners.
extern const FXArtData fxExplorerPackerArt;
// The icon list's pictures, opaque: the check boxes (13 x 156, twelve frames: unchecked, checked,
// partly checked, each normal, selected or focused, a spare, and disabled) and the group
// expander (13 x 39, three frames: collapsed, expanded, a spare).
extern const FXArtData fxIconListCheckArt;
extern const FXArtData fxIconListExpanderArt;
// The computer icon (16 x 48 with alpha, three 16 x 16 frames: normal, shaded, sunken).
extern const FXArtData fxComputerIconArt;
// The message boxes' icons (60 x 60 with alpha): error, information, confirmation, warning.
extern const FXArtData fxMessageBoxIconArt[4];
// The disk lock dialog's button pictures (24 x 72 with alpha, three 24 x 24 frames: normal,
// shaded, sunken): retry, dismount, reboot, choose another disk.
extern const FXArtData fxLockDialogPictureArt[4];
// The group box's pictures: the header strip (111 x 21 with alpha), the collapse and expand
// buttons (19 x 57 with alpha, three 19 x 19 frames: normal, under the pointer, pressed) and the
// body background (4 x 5, opaque).
extern const FXArtData fxGroupBoxHeaderArt;
extern const FXArtData fxGroupBoxCollapseArt;
extern const FXArtData fxGroupBoxExpandArt;
extern const FXArtData fxGroupBoxBodyArt;
// The error dialog's copy button (16 x 48 with alpha, three 16 x 16 frames: normal, shaded,
// sunken), the wait windows' default animation (384 x 32 with alpha, twelve 32 x 32 frames side
// by side) and the password dialog's banner (320 x 60, opaque).
extern const FXArtData fxErrorCopyIconArt;
extern const FXArtData fxWaitAnimationArt;
extern const FXArtData fxPasswordBannerArt;
