// The toolkit's built-in pictures besides the button strips: the 34 skins of the skinned theme,
// the picture cursors (RGBA, blended through their alpha), the two-plane bitmap cursors and the
// logo of the MDI desktop. The sizes, frame counts and hot spots are the contract with the
// toolkit; the looks are ours.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/button_art.h"

namespace toolkit_art {

using button_art::Strip;

inline constexpr int kSkinCount = 34;
// Skin 17 is the logo, which travels as an archive member instead.
inline constexpr int kLogoSkin = 17;

struct SkinSpec {
    int width;
    int height;
    int frames;
};
// The size and frame count of each skin (the logo's entry is its picture's).
[[nodiscard]] const SkinSpec& SkinSpecOf(int index);
[[nodiscard]] Strip Skin(int index);
[[nodiscard]] Strip Logo();
// The picture of the wait window before the main loop runs: a plain banner, one frame.
[[nodiscard]] Strip Splash();
// The small restore button (13 x 104, 8 frames), drawn like the small skins 23 to 25.
[[nodiscard]] Strip SmallRestore();
// The menu marks: check mark, radio mark and cascade arrow, 16 x 48, three frames (normal,
// active, disabled).
[[nodiscard]] Strip CheckMark();
[[nodiscard]] Strip RadioMark();
[[nodiscard]] Strip CascadeArrow();
// The window menu's pictures, 15 x 14: black strokes within columns 3 to 11 and rows 2 to 10 on
// a transparent ground.
[[nodiscard]] Strip MdiClosePicture();
[[nodiscard]] Strip MdiMaximizePicture();
[[nodiscard]] Strip MdiMinimizePicture();
[[nodiscard]] Strip MdiRestorePicture();
// The arrow buttons' pictures, each a strip of four states (normal, under the pointer, pressed,
// disabled) stacked top to bottom: 0 and 1 the down button's background (15 x 16 a frame) and
// glyph (7 x 6), 2 and 3 the up button's, 4 and 5 the left button's (glyph 6 x 7), 6 and 7 the
// right button's, 8 and 9 the tool-bar backgrounds (14 x 26) for left and right, 10 the tool-bar
// glyphs (10 x 10, up, down, left, right in four states each).
inline constexpr int kArrowPictureCount = 11;
// The status bar's background, 68 x 15 with alpha: a light band on top shading down to the base,
// a darker line at the bottom; its corners are kept and its edges and middle stretched.
[[nodiscard]] Strip StatusBarPicture();
[[nodiscard]] Strip ArrowButtonPicture(int slot);

// The tree list's expander boxes, 9 x 27: three 9 x 9 frames (collapsed "+", expanded "-", and
// loading, three dots), opaque.
[[nodiscard]] Strip TreeBoxes();
// The tree list's check boxes, twelve square frames of `size` (13 or 16) stacked top to bottom,
// opaque: for each check value (unchecked, checked, indeterminate) four looks (normal, focused,
// a spare normal, and disabled or read-only).
[[nodiscard]] Strip TreeChecks(int size);

// The tool-bar tab's looks: expanded 9 x 92 (four 9 x 23 frames) and collapsed 23 x 36 (four
// 23 x 9 frames), each frame a state (normal, under the pointer, pressed, disabled), opaque; and
// the 3 x 3 dot repeated along the tab, a dark centre with softer edges and clear corners.
[[nodiscard]] Strip ToolbarTabExpanded();
[[nodiscard]] Strip ToolbarTabCollapsed();
[[nodiscard]] Strip ToolbarTabDot();

// A picture cursor: its stock slot name, the fallback stock shape, the hot spot, the picture.
struct PictureCursor {
    std::string name;
    int shape;
    int hotX;
    int hotY;
    Strip picture;
};
[[nodiscard]] std::vector<PictureCursor> PictureCursors();

// A bitmap cursor: source and mask rows of (width + 7) / 8 bytes, least significant bit first.
struct BitmapCursor {
    std::string name;
    int width;
    int height;
    int hotX;
    int hotY;
    std::vector<uint8_t> source;
    std::vector<uint8_t> mask;
};
[[nodiscard]] std::vector<BitmapCursor> BitmapCursors();

// The colour selector's icons, 16 x 16 with alpha: 0 the picker (a dropper), 1 the wheel tab (a
// disc of hues), 2 the RGB tab (red, green and blue bars), 3 the HSV tab (hues over a value
// ramp), 4 the CMY tab (cyan, magenta and yellow bars), 5 the names tab (lines of a list).
inline constexpr int kColorSelectorIconCount = 6;
[[nodiscard]] Strip ColorSelectorIcon(int which);

}  // namespace toolkit_art

// ---- Tab items and tab frames ----
namespace toolkit_art {

// The tab item's skin, 18 x 72 with alpha: four 18 x 18 frames stacked top to bottom (0 normal,
// 1 under the pointer, 2 current, 3 disabled); the top corners are rounded off (see-through and
// half-covered pixels), the foot is open toward the page.
[[nodiscard]] Strip TabItemSkin();
// The tab frame's skin, 48 x 48, opaque: a one-pixel border around a face that shades from white
// to the page colour, with a darker line inside the right and bottom edges.
[[nodiscard]] Strip TabFrameSkin();
// The combo buttons' two skins, shared by every combo button: the body (24 x 138) and the
// drop-down part (11 x 138), each a column of six state rows of 23 pixels, opaque.
[[nodiscard]] Strip ComboBodySkin();
[[nodiscard]] Strip ComboDropSkin();

}  // namespace toolkit_art

// ---- The explorer packer ----
namespace toolkit_art {

// The explorer packer's skin, 320 x 13 with alpha: a band shading from a light top line down to
// a deeper blue at the foot, its colour drifting along the width so that a packer shows which
// part it took; the two top corners rounded off (see-through and half-covered pixels) and the
// outer columns darker. A packer's corners keep the skin's 160-pixel halves.
[[nodiscard]] Strip ExplorerPackerSkin();

}  // namespace toolkit_art

// ---- The icon list's pictures ----
namespace toolkit_art {

// The icon list's check boxes, 13 x 156, opaque: twelve 13 x 13 frames stacked top to bottom,
// for each value (unchecked, checked, partly checked) four looks (normal, selected or focused, a
// spare normal, disabled); drawn as the tree list's.
[[nodiscard]] Strip IconListChecks();
// The icon list's group expander, 13 x 39, opaque: three frames (collapsed, expanded, a spare).
[[nodiscard]] Strip IconListExpander();

}  // namespace toolkit_art

// ---- The shell window's pictures ----
namespace toolkit_art {

// The category view's background, 192 x 160 with alpha, drawn in the view's bottom-right
// corner: a pale disk platter with its hub and a read arm, fading out towards the top left so
// that the items over it stay readable; clear where it draws nothing.
[[nodiscard]] Strip ShellBackground();
// The menu bar's link button, 16 x 48 with alpha (it is loaded with three frames): three 16 x 16
// frames stacked top to bottom, normal, shaded and sunken, each two chain links crossing on the
// diagonal, antialiased on a clear ground.
[[nodiscard]] Strip LinkIcon();

// The start page's pictures, with alpha: the task icons of cloning a disk and of adding one
// (size wide, 16 or 32, three stacked size x size frames: normal, shaded, sunken), the commit
// icon of the context menu (16 x 48, the same three frames), the help picture (16 x 16), the
// header's picture (48 x 48), the shadow stripes below the header and above the footer (8 wide,
// darkest next to the band), and the hover picture of a task (64 x 48, stretched over the task's
// cell).
[[nodiscard]] Strip CloneDiskIcon(int size);
[[nodiscard]] Strip AddDiskIcon(int size);
[[nodiscard]] Strip HelpIcon();
[[nodiscard]] Strip CommitIcon();
[[nodiscard]] Strip PageHeaderPicture();
[[nodiscard]] Strip ShadowStripe(int height, bool upper);
[[nodiscard]] Strip ItemSelection();
// The computer icon of the header and the disk views, 16 x 48 with alpha: three stacked 16 x 16
// frames, normal, shaded and sunken, a monitor on its stand.
[[nodiscard]] Strip ComputerIcon();

// The wizard's pictures: the Help button's icon (24 x 72 with alpha: three stacked 24 x 24
// frames, normal, shaded and sunken, a question mark in a blue disc), and the banner column
// (96 x 200) and logo (64 x 64) of the About box and the pending-operation dialog.
[[nodiscard]] Strip WizardHelpIcon();
[[nodiscard]] Strip WizardBanner();
[[nodiscard]] Strip QuelmarPicture();

}  // namespace toolkit_art

// ---- The disk views' icons ----
namespace toolkit_art {

// The disk-administration browser's icons, with alpha: for the icon codes 0 to 11 (0 a monitor,
// 1 a disk drive, 2 two linked drives, 3 a drive with a green flag, 4 with a red flag, 5 a
// hatched drive with a green flag, 6 a plain drive, 7 a hatched plain drive, 8 an empty outlined
// box, 9 a table of rows and columns, 10 a drive with a red cross, 11 the error overlay: a red
// disc with a white cross) and the sizes 0 to 2: 16 x 48, 32 x 96 or 48 x 144 pixels, three
// stacked square frames (normal, highlighted, greyed).
inline constexpr int kDiskViewIconCodes = 12;
[[nodiscard]] Strip DiskViewIcon(int code, int size);

}  // namespace toolkit_art

// ---- The message boxes' and the disk lock dialog's pictures ----
namespace toolkit_art {

// The message boxes' icons, 60 x 60 with alpha, by kind: 0 error, 1 information, 2 confirmation,
// 3 warning.
inline constexpr int kMessageBoxIconCount = 4;
[[nodiscard]] Strip MessageBoxIcon(int kind);
// The disk lock dialog's button pictures, 24 x 72 with alpha (three stacked 24 x 24 frames:
// normal, shaded, sunken): 0 retry, 1 dismount, 2 reboot, 3 choose another disk.
inline constexpr int kLockDialogPictureCount = 4;
[[nodiscard]] Strip LockDialogPicture(int which);

}  // namespace toolkit_art

// ---- The graph view's pictures ----
namespace toolkit_art {

// The nine pictures of the disk graph and the resizer, with alpha, frames stacked top to bottom:
// 0 the space block's background (60 x 116: enabled and disabled frames of 58, a light cream
// block holding a white rounded panel, grey when disabled), 1 the used-space bar (9 x 30: two
// frames of 15, a grey gradient), 2 the colour bar's shape (9 x 9, a dark ring), 3 the colour
// bar's gloss (9 x 18: two frames of 9, a glossy rounded outline, grey when disabled), 4 the
// disk block's background (60 x 174: enabled, spare and disabled frames of 58, a cream block,
// light grey when disabled), 5 the error flag (12 x 12, a red disc with a white cross), 6 the
// cross mark (14 x 12, a red cross), 7 the check mark (13 x 13, a green disc with a white tick),
// 8 the selection strip (60 x 4, a red bar).
inline constexpr int kGraphPictureCount = 9;
[[nodiscard]] Strip GraphPicture(int which);

// The file browser's icon table: 27 icons of 16 x 48 (three 16 x 16 frames: normal, shaded,
// sunken) in the order of the table (0 computer, 1 globe, 2 linked computers, 3 network
// computer, 4 and 9 to 13 documents, 5 program, 6 and 7 closed and open folder, 8 shared folder,
// 14 and 15 floppy, 16, 17 and 22 to 25 hard disk, 18 and 19 network drive, 20 and 21 CD drive,
// 26 network container); and its seven menu pictures, 16 x 16 (new folder, delete file,
// delete, edit, rename, new text file, copy and paste).
inline constexpr int kFileBrowserIconCount = 27;
inline constexpr int kFileBrowserMenuIconCount = 7;
[[nodiscard]] Strip FileBrowserIcon(int index);
[[nodiscard]] Strip FileBrowserMenuIcon(int index);

}  // namespace toolkit_art

// ---- The group box's pictures ----
namespace toolkit_art {

// The header strip, 111 x 21 with alpha: a gradient from white at the left to light blue at the
// right, its top-left corner rounded (the pixels outside the arc clear).
[[nodiscard]] Strip GroupBoxHeader();
// The toggle button, 19 x 57 with alpha: three stacked 19 x 19 frames (normal, under the
// pointer, pressed) of a round button with a double chevron, pointing up for collapse (shown
// while the box is expanded) and down for expand.
[[nodiscard]] Strip GroupBoxButton(bool collapse);
// The body background, 4 x 5 opaque: a pale blue shading down to a slightly deeper one.
[[nodiscard]] Strip GroupBoxBody();

// The task wizards' attention picture, 32 x 32 with alpha: a yellow warning triangle with a
// dark edge and an exclamation mark.
[[nodiscard]] Strip AttentionPicture();

}  // namespace toolkit_art

// ---- The error, wait and password dialogs' pictures ----
namespace toolkit_art {

// The error dialog's copy button (16 x 48 with alpha, three 16 x 16 frames: normal, shaded,
// sunken): two overlapping sheets.
[[nodiscard]] Strip ErrorCopyIcon();
// The wait windows' default animation (384 x 32 with alpha, twelve 32 x 32 frames side by side):
// a ring of twelve dots whose bright dot moves on by one each frame.
inline constexpr int kWaitAnimationFrames = 12;
[[nodiscard]] Strip WaitAnimation();
// The password dialog's banner (320 x 60, opaque): a blue gradient with a key.
[[nodiscard]] Strip PasswordBanner();

}  // namespace toolkit_art

// ---- The file selector's pictures ----
namespace toolkit_art {

// The file selector's five icons, each three stacked frames (normal, shaded, sunken): 0 delete
// file, 1 new folder, 2 generate name (16 x 48: the file browser's menu pictures of deleting a
// file, a new folder and a new text file), 3 the new-folder dialog's and 4 the delete dialog's
// (32 x 96: the same pictures at twice the size).
inline constexpr int kFileSelectorIconCount = 5;
[[nodiscard]] Strip FileSelectorIcon(int index);

}  // namespace toolkit_art

// ---- The Add New Disk wizard's pictures ----
namespace toolkit_art {

// The wizard's left banner (96 x 200, opaque): the wizards' blue band with two drives and a
// green plus sign.
[[nodiscard]] Strip AddDiskBanner();
// The wizard's operation picture (48 x 48 with alpha): a drive with a green plus sign.
[[nodiscard]] Strip AddDiskOperationPicture();
// The picture under the banner (96 x 32, opaque): a lighter band with a chain link.
[[nodiscard]] Strip BannerLinkPicture();

}  // namespace toolkit_art

// ---- The Disk Clone wizard's pictures ----
namespace toolkit_art {

// The wizard's left banner (96 x 200, opaque): the wizards' blue band with two drives and a
// green arrow from the upper (old) drive to the lower (new) one.
[[nodiscard]] Strip CloneDiskBanner();
// The wizard's operation picture (48 x 48 with alpha): two drives and the arrow between them.
[[nodiscard]] Strip CloneDiskOperationPicture();

}  // namespace toolkit_art
