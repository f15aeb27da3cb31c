/*
 * Paints interface pictures in memory, pixel by pixel, into `Strip`s of RGBA bytes that start
 * fully transparent. Simple painters go through `Put`, which replaces a pixel, alpha included;
 * curved shapes go through `Paint`, which samples a point test 4 x 4 times per pixel and blends
 * over what is there. Layers are therefore drawn back to front. Frames are stacked downwards,
 * except in `WaitAnimation`, which puts them side by side. Many icons are drawn once and then
 * handed to `ThreeFrames` for their other looks. `BitmapCursors` instead fills one-bit source and
 * mask planes through `SetBit`.
 */
#include "tools/toolkit_art.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace toolkit_art {

namespace {

// Channels are ints, not bytes, so `Lighter` and the gradients may leave 0 to 255 for a while;
// `Put` clamps them when the pixel is stored.
struct Rgb {
    int r, g, b;
};

// `h` is the height of the whole strip, so a caller with 8 frames of 21 rows passes 168. The zero
// fill makes the pixels transparent black, and painters rely on that: a pixel they skip stays
// see-through.
Strip Blank(int w, int h, int frames) {
    Strip s;
    s.width = w;
    s.height = h;
    s.frames = frames;
    s.rgba.assign(static_cast<size_t>(w) * h * 4, 0);
    return s;
}

// Stores the colour and alpha without blending, so a later call wins and an alpha of 0 erases what
// was painted. Clipping is against the strip, not the frame: a glyph that runs below its frame
// would land in the next one, and only coordinates outside the whole strip are dropped.
void Put(Strip& s, int x, int y, Rgb c, int alpha) {
    if (x < 0 || y < 0 || x >= s.width || y >= s.height) {
        return;
    }
    // Rows are packed without padding, four bytes a pixel. In a strip 10 wide, pixel (3, 2) starts
    // at byte (2 * 10 + 3) * 4 = 92.
    uint8_t* p = s.rgba.data() + (static_cast<size_t>(y) * s.width + x) * 4;
    p[0] = static_cast<uint8_t>(std::clamp(c.r, 0, 255));
    p[1] = static_cast<uint8_t>(std::clamp(c.g, 0, 255));
    p[2] = static_cast<uint8_t>(std::clamp(c.b, 0, 255));
    p[3] = static_cast<uint8_t>(std::clamp(alpha, 0, 255));
}

// Goes k/n of the way from `a` to `b` in whole numbers: k = 0 gives `a`, k = n gives `b`. The
// product comes before the division, as k / n alone would be 0 for k below n. From 196 towards 40
// with k = 1 and n = 6, -156 / 6 = -26 gives 170. The n <= 0 case lets one-row gradients through
// without dividing by zero.
Rgb Mix(Rgb a, Rgb b, int k, int n) {
    if (n <= 0) {
        return a;
    }
    return {a.r + (b.r - a.r) * k / n, a.g + (b.g - a.g) * k / n, a.b + (b.b - a.b) * k / n};
}

// May return channels above 255. A gradient that starts from such a colour uses the unclamped
// number, so its first rows can all come out as full white in that channel.
Rgb Lighter(Rgb c, int by) {
    return {c.r + by, c.g + by, c.b + by};
}

// The tint of a widget state: 0 normal, 1 under the pointer, 2 pressed, 3 disabled; states 4 to
// 7 are the same, paler (an inactive window's, or a checked box's).
Rgb StateColour(int state) {
    // One tint for each remainder of the state divided by 4, in the order normal, pointer,
    // pressed, disabled. The order has to stay in step with the `f % 4 == 3` tests that pick the
    // disabled colours elsewhere.
    static const Rgb kStates[] = {
        {196, 214, 244}, {226, 236, 255}, {140, 170, 222}, {214, 214, 206}};
    // States 1 and 5 get the same tint here; the paler look of the upper frames comes from the
    // larger `Lighter` step in `StateBoxes`. The state must not be negative, since the remainder
    // would then be negative too.
    return kStates[state % 4];
}

// A rounded, bordered box shaded from top to bottom over (x, y, w, h) of the strip.
void Box(Strip& s, int x0, int y0, int w, int h, Rgb top, Rgb bottom, Rgb border, bool round) {
    // The order of the tests decides the look: corners first, then the border, then a highlight
    // along the second row and column, and last the gradient. With `round`, the four corner pixels
    // are stored with alpha 0, which clears them even if something was painted there before.
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool edgeX = x == 0 || x == w - 1;
            const bool edgeY = y == 0 || y == h - 1;
            if (round && edgeX && edgeY) {
                Put(s, x0 + x, y0 + y, border, 0);
            } else if (edgeX || edgeY) {
                Put(s, x0 + x, y0 + y, border, 255);
            } else if (x == 1 || y == 1) {
                Put(s, x0 + x, y0 + y, Lighter(top, 30), 255);
            } else {
                // Only rows 2 to h - 2 get here, so neither end of the gradient is shown pure. In
                // a box 21 rows high, the first shaded row is 2/20 of the way to `bottom` and the
                // last one 19/20.
                Put(s, x0 + x, y0 + y, Mix(top, bottom, y, h - 1), 255);
            }
        }
    }
}

// A filled triangle pointing in a direction (0 up, 1 down, 2 left, 3 right) centred in the box.
void Triangle(Strip& s, int x0, int y0, int w, int h, int direction, Rgb c) {
    // Line k is 2k + 1 pixels long and k counts away from the tip. In a 10 x 10 box `size` is 5,
    // so the lines are 1, 3, 5, 7 and 9 pixels and fit between columns 1 and 9 for an upward
    // triangle.
    const int size = std::min(w, h) / 2;
    const int cx = x0 + w / 2;
    const int cy = y0 + h / 2;
    for (int k = 0; k < size; ++k) {
        for (int t = -k; t <= k; ++t) {
            // Shifts the triangle so that its middle line falls on the centre. With `size` 5 this
            // runs from -2 to 2; for direction 0 and cy = 5 the tip is in row 3 and the base in
            // row 7. Subtracting instead of adding it, as directions 1 and 3 do, mirrors the
            // shape.
            const int along = k - size / 2;
            switch (direction) {
                case 0:
                    Put(s, cx + t, cy + along, c, 255);
                    break;
                case 1:
                    Put(s, cx + t, cy - along, c, 255);
                    break;
                case 2:
                    Put(s, cx + along, cy + t, c, 255);
                    break;
                default:
                    Put(s, cx - along, cy + t, c, 255);
                    break;
            }
        }
    }
}

const Rgb kBorder{0, 60, 116};
// The dark end towards which `StateBoxes` and `ComboSkin` pull a tint to shade the foot of a box.
const Rgb kDark{40, 40, 60};

// Frames of boxes in the state tints, one per frame.
Strip StateBoxes(int w, int h, int frames, bool round) {
    // `h` covers the `frames` boxes together and should be a multiple of `frames`; rows left over
    // by the division stay transparent at the foot. `frames` must not be 0.
    Strip s = Blank(w, h, frames);
    const int fh = h / frames;
    for (int f = 0; f < frames; ++f) {
        const Rgb c = StateColour(f);
        // From frame 4 on the top is lightened by 20 instead of 10, which is the whole difference
        // between a state and its paler twin: the foot colour, one sixth of the way to `kDark`, is
        // the same. The normal tint (196, 214, 244) ends at (170, 185, 214).
        const Rgb top = f >= 4 ? Lighter(c, 20) : Lighter(c, 10);
        Box(s, 0, f * fh, w, fh, top, Mix(c, kDark, 1, 6),
            f % 4 == 3 ? Rgb{160, 160, 150} : kBorder, round);
    }
    return s;
}

// Title bars: a blue band (active) and a pale one (inactive), rounded at the top.
Strip TitleBars(int w, int h, Rgb active) {
    // Two frames of equal height, active above inactive. `Box` with `round` clears the four corner
    // pixels of each frame. The bar runs from the colour lightened by 40 down towards the colour
    // itself, so only the active frame depends on the `active` argument.
    Strip s = Blank(w, h, 2);
    const int fh = h / 2;
    for (int f = 0; f < 2; ++f) {
        const Rgb c = f == 0 ? active : Rgb{150, 170, 210};
        Box(s, 0, f * fh, w, fh, Lighter(c, 40), c, kBorder, true);
    }
    return s;
}

// The MDI buttons: a box per state with the kind's glyph.
Strip MdiButton(int size, int height, int kind) {
    // The state boxes come first and the glyph is put over them, so the glyph pixels replace the
    // face. The glyph is laid out in a square of `size`, so height / 8 must be at least `size`;
    // the callers use 21 x 168 and 13 x 104, which makes the frames exactly square.
    Strip s = StateBoxes(size, height, 8, true);
    const int fh = height / 8;
    const Rgb glyph = kind == 0 ? Rgb{200, 40, 20} : Rgb{255, 255, 255};
    for (int f = 0; f < 8; ++f) {
        const int y0 = f * fh;
        // A quarter of the size is left free around the glyph. Size 21 gives m = 5 and glyph
        // columns 5 to 15; size 13 gives m = 3 and columns 3 to 9.
        const int m = size / 4;
        for (int i = m; i < size - m; ++i) {
            switch (kind) {
                case 0:  // close: a cross
                    Put(s, i, y0 + i, glyph, 255);
                    // The second stroke is the mirror image of the first: columns i and size - 1 -
                    // i add up to size - 1, so the cross stays centred for odd and even sizes.
                    Put(s, size - 1 - i, y0 + i, glyph, 255);
                    break;
                case 1:  // maximise: a box
                    Put(s, i, y0 + m, glyph, 255);
                    // A second row under the top edge makes that side two pixels thick, like a
                    // window's title bar.
                    Put(s, i, y0 + m + 1, glyph, 255);
                    Put(s, i, y0 + size - m - 1, glyph, 255);
                    Put(s, m, y0 + i, glyph, 255);
                    Put(s, size - m - 1, y0 + i, glyph, 255);
                    break;
                case 2:  // minimise: a bar at the bottom
                    Put(s, i, y0 + size - m - 1, glyph, 255);
                    Put(s, i, y0 + size - m - 2, glyph, 255);
                    break;
                default:  // restore: two boxes
                    Put(s, i, y0 + m + 2, glyph, 255);
                    // The shift by 2 offsets the two windows from each other, and the minimum
                    // stops it at the margin. At size 13, i runs from 3 to 9, and i = 7, 8 and 9
                    // all give 9, so the last steps repaint one pixel instead of leaving the glyph
                    // area.
                    Put(s, m, y0 + std::min(i + 2, size - m - 1), glyph, 255);
                    Put(s, std::min(i + 2, size - m - 1), y0 + m, glyph, 255);
                    break;
            }
        }
    }
    return s;
}

// Check boxes and radio buttons: states 0-3 unchecked, 4-7 checked (a tick or a dot).
Strip Checks(int size, int height, int frames, bool radio) {
    // The frames must be square, because the same centre `c` serves both directions. The callers
    // pass 16 x 128 in 8 frames and 16 x 192 in 12, both 16 rows a frame. Colours follow f % 4,
    // while the mark follows the bit of value 4.
    Strip s = Blank(size, height, frames);
    const int fh = height / frames;
    for (int f = 0; f < frames; ++f) {
        const int y0 = f * fh;
        const Rgb face = f % 4 == 3 ? Rgb{236, 236, 230} : Rgb{255, 255, 255};
        const Rgb edge = f % 4 == 3 ? Rgb{190, 190, 180} : Rgb{28, 81, 128};
        // Centre in whole pixel numbers: 7.5 for a size of 16, between pixels 7 and 8, so the
        // circle is symmetrical.
        const double c = (size - 1) / 2.0;
        for (int y = 0; y < fh; ++y) {
            for (int x = 0; x < size; ++x) {
                if (radio) {
                    // The box is copied opaquely: outside the circle the widgets' usual back
                    // colour, white.
                    const double d = std::hypot(x - c, y - c);
                    Put(s, x, y0 + y, {255, 255, 255}, 255);
                    // At size 16 the disc reaches to a distance of 7.8 and its edge ring starts
                    // above 6.5. The 0.3 extra takes in the outermost pixels whose centres lie
                    // just beyond the radius. There is no antialiasing here.
                    if (d <= c + 0.3) {
                        // Dividing by three frame heights keeps the tint weak: the face goes less
                        // than a third of the way to the state's colour. In a normal 16-row frame
                        // red falls from 255 to only 237 in the last row.
                        Put(s, x, y0 + y, d > c - 1 ? edge : Mix(face, StateColour(f), y, fh * 3),
                            255);
                    }
                    // Put after the face so that it replaces it. The bit test is true for frames 4
                    // to 7; in a 12-frame strip frames 8 to 11 have that bit clear and stay
                    // without a mark.
                    if ((f & 4) != 0 && d <= c / 2.5) {
                        Put(s, x, y0 + y, {33, 161, 33}, 255);
                    }
                } else {
                    const bool border = x == 0 || y == 0 || x == size - 1 || y == fh - 1;
                    Put(s, x, y0 + y, border ? edge : Mix(face, StateColour(f), y, fh * 3), 255);
                }
            }
        }
        if (!radio && (f & 4) != 0) {
            for (int i = 0; i < size / 2; ++i) {
                const int x = 3 + i;
                // The tick goes down for three columns and then climbs: for i = 0 to 7 the row is
                // 7, 8, 9, 8, 7, 6, 5, 4, and the pixel below is painted too for thickness. The
                // fixed 3, 7 and 9 are made for a 16-pixel box, while only the length follows
                // `size`.
                const int y = i < 3 ? 7 + i : 9 - (i - 2);
                Put(s, x, y0 + y, {33, 161, 33}, 255);
                Put(s, x, y0 + y + 1, {33, 161, 33}, 255);
            }
        }
    }
    return s;
}

// The 16 arrow glyphs: up (frames 0-3), down (4-7), left (8-11), right (12-15) in the states.
Strip Glyphs() {
    // f / 4 is the direction that `Triangle` takes and f % 4 the state: frame 13 is a right arrow
    // (3) in state 1. States 0 and 1 share a colour. The order of the directions must match the
    // switch in `Triangle`.
    Strip s = Blank(10, 160, 16);
    for (int f = 0; f < 16; ++f) {
        const Rgb c = f % 4 == 3   ? Rgb{170, 170, 170}
                      : f % 4 == 2 ? Rgb{0, 0, 80}
                                   : Rgb{77, 97, 133};
        Triangle(s, 0, f * 10, 10, 10, f / 4, c);
    }
    return s;
}

// The thumb grips: a few short ridges across the middle of each state's frame.
Strip Grip(bool vertical) {
    // Four frames of 8 rows. Light ridges six pixels long start two rows apart, and the darker
    // line of each is one pixel further right and down, which gives the raised look.
    Strip s = Blank(8, 32, 4);
    for (int f = 0; f < 4; ++f) {
        for (int k = 0; k < 4; ++k) {
            for (int t = 0; t < 6; ++t) {
                const int a = 1 + t;
                const int b = f * 8 + 1 + 2 * k - (vertical ? 0 : 0);
                Put(s, vertical ? a : a, vertical ? b : b, {238, 244, 254}, 255);
                Put(s, vertical ? a + 1 : a + 1, vertical ? b + 1 : b + 1, {140, 176, 248}, 255);
            }
        }
    }
    return s;
}

// Width, height of the whole strip, and frame count for each skin, in the order of the numbers
// that `Skin` switches on, so entries must not be moved. Several painters there repeat their size
// as literals (7, 8, 9 and 15 to 17, and the 31, 18 and 21-row frames), so a change of size has to
// be made in both places.
const SkinSpec kSpecs[kSkinCount] = {
    {11, 62, 2},  {66, 58, 2},  {66, 58, 2},   {21, 168, 8},  {21, 168, 8},  {21, 168, 8},
    {21, 168, 8}, {16, 128, 8}, {16, 192, 12}, {10, 160, 16}, {17, 272, 16}, {17, 68, 4},
    {17, 68, 4},  {15, 88, 4},  {22, 60, 4},   {8, 32, 4},    {8, 32, 4},    {96, 48, 1},
    {10, 12, 1},  {12, 18, 1},  {18, 90, 5},   {4, 17, 1},    {66, 38, 2},   {13, 104, 8},
    {13, 104, 8}, {13, 104, 8}, {32, 17, 1},   {15, 64, 4},   {22, 20, 1},   {7, 7, 1},
    {21, 55, 1},  {21, 55, 1},  {11, 105, 5},  {11, 105, 5},
};

}  // namespace

// The reference points into a constant table that lives as long as the program, so it can be kept.
// `index` must be from 0 to kSkinCount - 1.
const SkinSpec& SkinSpecOf(int index) {
    return kSpecs[index];
}

// The table is read before the switch, so the index must already be in range: the default branch
// is for valid numbers without a painter of their own (10 to 14, 27, 28, 30 and 31), not for bad
// ones.
Strip Skin(int index) {
    const SkinSpec& spec = kSpecs[index];
    switch (index) {
        case 0: {  // the border: a frame of blue with a lighter inner line
            Strip s = Blank(spec.width, spec.height, 2);
            for (int f = 0; f < 2; ++f) {
                const Rgb c = f == 0 ? Rgb{0, 84, 227} : Rgb{122, 150, 223};
                // The literal 31 is half of the 62 rows in the table, one for each of the two
                // frames. The corners stay square, as `round` is false.
                Box(s, 0, f * 31, spec.width, 31, Lighter(c, 30), c, kBorder, false);
            }
            return s;
        }
        case 1:
            return TitleBars(spec.width, spec.height, {0, 84, 227});
        case 2:
            return TitleBars(spec.width, spec.height, {30, 110, 200});
        case 3:
        case 4:
        case 5:
        case 6:
            // Skins 3 to 6 become kinds 0 to 3: close, maximise, minimise, restore. Their order in
            // `kSpecs` is therefore tied to the switch in `MdiButton`.
            return MdiButton(spec.width, spec.height, index - 3);
        case 7:
            return Checks(16, 128, 8, true);
        case 8:
            return Checks(16, 192, 12, false);
        case 9:
            return Glyphs();
        case 15:
            return Grip(true);
        case 16:
            return Grip(false);
        case 17:
            return Logo();
        case 18: {  // a progress chunk: a green bar with a see-through gap on its right
            Strip s = Blank(spec.width, spec.height, 1);
            for (int y = 0; y < spec.height; ++y) {
                // The last two columns are left untouched and thus transparent, so chunks laid
                // side by side show a gap: 8 green pixels, then 2 clear ones.
                for (int x = 0; x < spec.width - 2; ++x) {
                    Put(s, x, y, Mix({120, 230, 120}, {20, 160, 20}, y, spec.height), 255);
                }
            }
            return s;
        }
        case 19: {  // the trough: white with a rounded grey border
            Strip s = Blank(spec.width, spec.height, 1);
            Box(s, 0, 0, spec.width, spec.height, {255, 255, 255}, {240, 240, 240}, {104, 104, 104},
                true);
            return s;
        }
        case 20: {  // header items: a pale face with a shaded bottom line
            Strip s = Blank(spec.width, spec.height, 5);
            for (int f = 0; f < 5; ++f) {
                // Five frames, of which only 2 and 4 have a face of their own; 0, 1 and 3 are
                // alike.
                const Rgb c = f == 2   ? Rgb{222, 223, 216}
                              : f == 4 ? Rgb{236, 233, 216}
                                       : Rgb{250, 250, 248};
                for (int y = 0; y < 18; ++y) {
                    for (int x = 0; x < spec.width; ++x) {
                        // The last three of the 18 rows and the rightmost column form the line, so
                        // neighbouring items are parted without a border on the left.
                        const bool line = y >= 15 || x == spec.width - 1;
                        Put(s, x, f * 18 + y, line ? Rgb{210, 208, 196} : c, 255);
                    }
                }
            }
            return s;
        }
        case 21: {
            Strip s = Blank(spec.width, spec.height, 1);
            for (int y = 0; y < spec.height; ++y) {
                for (int x = 0; x < spec.width; ++x) {
                    // Same face and line colours as the plain frame of skin 20, with the line
                    // again three rows thick: rows 14 to 16 of 17. There is no column line, so the
                    // picture can be widened evenly.
                    Put(s, x, y, y >= 14 ? Rgb{210, 208, 196} : Rgb{250, 250, 248}, 255);
                }
            }
            return s;
        }
        case 22:
            return TitleBars(spec.width, spec.height, {60, 100, 170});
        case 23:
        case 24:
        case 25:
            // Kinds 0 to 2 at 13 pixels. The matching restore button has no number in this switch
            // and comes from `SmallRestore`.
            return MdiButton(spec.width, spec.height, index - 23);
        case 26: {  // the drag corner: dots in a triangle in the left half, the right half clear
            Strip s = Blank(spec.width, spec.height, 1);
            for (int k = 0; k < 4; ++k) {
                for (int j = 0; j <= k; ++j) {
                    // Row k holds k + 1 dots, counted from the right, three pixels apart. For k =
                    // 3 they stand at columns 13, 10, 7 and 4 in row 13. The grey pixel up and
                    // left of each white one cannot hit another dot because of that spacing, and
                    // nothing reaches column 16, where the clear half begins.
                    const int x = 13 - 3 * j;
                    const int y = 4 + 3 * k;
                    Put(s, x, y, {255, 255, 255}, 255);
                    Put(s, x - 1, y - 1, {184, 180, 164}, 255);
                }
            }
            return s;
        }
        case 29: {  // the slider groove
            Strip s = Blank(spec.width, spec.height, 1);
            Box(s, 0, 0, 7, 7, {236, 236, 228}, {214, 214, 206}, {157, 156, 153}, true);
            return s;
        }
        case 32:
        case 33: {  // slider thumbs: a box with a point (32 up, 33 down)
            // The boxes come first; the coloured line then replaces the highlight row near the top
            // (row 1 of 21) for skin 32, or row 19 near the bottom for skin 33. Frame 1, the one
            // under the pointer, gets orange instead of green. Frame 4 uses the normal tint again,
            // paler.
            Strip s = StateBoxes(spec.width, spec.height, 5, true);
            for (int f = 0; f < 5; ++f) {
                const Rgb c = f == 1 ? Rgb{248, 179, 48} : Rgb{33, 161, 33};
                for (int x = 1; x < spec.width - 1; ++x) {
                    Put(s, x, f * 21 + (index == 32 ? 1 : 19), c, 255);
                }
            }
            return s;
        }
        // Only skins 11 and 12 keep square corners among the ones painted here. Size and frame
        // count come straight from the table, so a new plain skin needs an entry there and no
        // case.
        default:
            // Arrow buttons, tracks, thumbs, the menu-button face and the unused ones: boxes in
            // the state tints, one per frame.
            return StateBoxes(spec.width, spec.height, spec.frames, index != 11 && index != 12);
    }
}

// Eight square frames of 13 rows with the restore glyph, the same size as skins 23 to 25.
Strip SmallRestore() {
    return MdiButton(13, 104, 3);
}

Strip Logo() {
    // A blue disc with a white band, fading out at its rim.
    Strip s = Blank(96, 48, 1);
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 96; ++x) {
            // Distance from (24, 24) in units of the radius 22, so 1.0 is the rim of the disc and
            // the tests below need no pixel sizes.
            const double d = std::hypot((x - 24) / 22.0, (y - 24) / 22.0);
            if (d <= 1.0) {
                // The fade starts without a step: at d = 0.9 the formula gives 255, at 0.95 about
                // 127 and at the rim 0.
                const int alpha = d > 0.9 ? static_cast<int>((1.0 - d) * 2550) : 255;
                Put(s, x, y, std::abs(y - 24) < 4 ? Rgb{255, 255, 255} : Rgb{0, 84, 227}, alpha);
            } else if (x > 50 && x < 92 && y > 18 && y < 30) {
                // A dark block right of the disc, columns 51 to 91 and rows 19 to 29. Where x + y
                // is a multiple of 3 the alpha drops to 120, which makes thin diagonal stripes.
                // The disc ends at column 46, so the two do not meet.
                Put(s, x, y, {0, 60, 116}, (x + y) % 3 == 0 ? 120 : 255);
            }
        }
    }
    return s;
}

Strip Splash() {
    // A blue banner darkening downwards, with a white band across its upper third.
    Strip s = Blank(240, 120, 1);
    for (int y = 0; y < 120; ++y) {
        for (int x = 0; x < 240; ++x) {
            // The blue channel loses one step per row, from 227 at the top to 108 in row 119, so
            // it stays within a byte for this height.
            const int shade = 227 - y;
            Put(s, x, y, y >= 36 && y < 44 ? Rgb{255, 255, 255} : Rgb{0, 84, shade}, 255);
        }
    }
    return s;
}

namespace {

// Coverage of a pixel by the polygon, 4 x 4 samples.
bool Inside(const std::vector<std::pair<double, double>>& p, double x, double y) {
    // Even-odd test: a ray goes from the point to the right, and each polygon edge it crosses
    // flips the answer. `j` trails `i` by one and starts at the last point, which closes the
    // polygon without repeating its first point. An empty polygon gives false, since the loop does
    // not run.
    bool c = false;
    for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
        // Comparing both ends with the same strict test counts a corner shared by two edges once,
        // and skips horizontal edges. That also keeps the division below from having a zero
        // divisor, as the two y values must differ to get that far.
        if ((p[i].second > y) != (p[j].second > y) &&
            x < p[j].first +
                    (y - p[j].second) * (p[i].first - p[j].first) / (p[i].second - p[j].second)) {
            c = !c;
        }
    }
    return c;
}

// A cursor picture from polygons: white inside a black outline, with a soft shadow.
Strip PictureOf(int w, int h, const std::vector<std::vector<std::pair<double, double>>>& polygons) {
    Strip s = Blank(w, h, 1);
    // A point counts once it lies in any polygon, so overlapping shapes merge into one outline
    // instead of cancelling each other.
    auto covered = [&](double x, double y) {
        for (const auto& p : polygons) {
            if (Inside(p, x, y)) {
                return true;
            }
        }
        return false;
    };
    // Number of the pixel's 16 samples that are covered. With `grow`, a sample also counts when a
    // point that far left, right, above or below is covered, which widens the shape by that
    // distance without building a larger polygon.
    auto coverage = [&](int x, int y, double grow) {
        int n = 0;
        for (int j = 0; j < 4; ++j) {
            for (int i = 0; i < 4; ++i) {
                const double sx = x + (i + 0.5) / 4;
                const double sy = y + (j + 0.5) / 4;
                n += covered(sx, sy) ||
                     (grow > 0 && (covered(sx - grow, sy) || covered(sx + grow, sy) ||
                                   covered(sx, sy - grow) || covered(sx, sy + grow)));
            }
        }
        return n;
    };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int inner = coverage(x, y, 0);
            const int outer = coverage(x, y, 1.0);
            // The widened shape seen from the pixel one up and left, which moves the shadow one
            // pixel down and right. The first row and column have no such neighbour and get none.
            const int shadow = x > 0 && y > 0 ? coverage(x - 1, y - 1, 1.0) : 0;
            // White wins from half coverage (8 of 16 samples) on. The checks run from the front
            // layer to the back one, so a pixel gets one colour: fill, outline or shadow.
            if (inner >= 8) {
                Put(s, x, y, {255, 255, 255}, 255);
            } else if (outer > 0) {
                // One covered sample already gives alpha 56, and from 14 samples on the sum passes
                // 255 and is capped, so the outline stays strong with a slightly soft rim.
                Put(s, x, y, {0, 0, 0}, std::min(255, outer * 16 + 40));
            } else if (shadow > 0) {
                // At most 16 * 4 = 64, about a quarter opaque.
                Put(s, x, y, {0, 0, 0}, shadow * 4);
            }
        }
    }
    return s;
}

using Polygon = std::vector<std::pair<double, double>>;

Polygon DoubleArrow(double length, double half, double stem, bool vertical, double ox, double oy) {
    Polygon p = {{0, half},
                 {half, 0},
                 {half, half - stem},
                 {length - half, half - stem},
                 {length - half, 0},
                 {length, half},
                 {length - half, 2 * half},
                 {length - half, half + stem},
                 {half, half + stem},
                 {half, 2 * half}};
    // Turning an arrow upright only needs its coordinates swapped. This has to precede the offset,
    // so that `ox` and `oy` mean the final left and top in both cases.
    for (auto& [x, y] : p) {
        if (vertical) {
            std::swap(x, y);
        }
        x += ox;
        y += oy;
    }
    return p;
}

// Works on its own copy of the polygon, so the caller's shape is unchanged. As y grows downwards,
// positive degrees turn clockwise on the screen: at 45, a point straight right of the centre moves
// down and right.
Polygon Rotated(Polygon p, double degrees, double cx, double cy) {
    const double a = degrees * 3.14159265358979 / 180;
    for (auto& [x, y] : p) {
        // Both differences are taken before x is overwritten, because the new y needs the old x.
        const double dx = x - cx;
        const double dy = y - cy;
        x = cx + dx * std::cos(a) - dy * std::sin(a);
        y = cy + dx * std::sin(a) + dy * std::cos(a);
    }
    return p;
}

// Rows are padded to whole bytes and the lowest bit is the leftmost pixel. With w = 32, pixel (10,
// 2) is bit 2 of byte 2 * 4 + 1 = 9. Pixels outside the bitmap are ignored, so callers may draw
// over the edge. Bits are only ever set here.
void SetBit(std::vector<uint8_t>& bits, int w, int x, int y) {
    if (x >= 0 && y >= 0 && x < w && y * ((w + 7) / 8) + x / 8 < static_cast<int>(bits.size())) {
        bits[static_cast<size_t>(y) * ((w + 7) / 8) + x / 8] |= static_cast<uint8_t>(1u << (x % 8));
    }
}

// A bitmap cursor from a picture function: 1 black (source and mask), 2 white (mask only).
BitmapCursor Bitmap(const std::string& name, int size, int hotX, int hotY, int (*pixel)(int, int)) {
    // `pixel` is a plain function pointer, so the lambdas passed in must not capture anything. It
    // is asked once per pixel, and its answer 0 leaves both planes clear, which is transparent.
    BitmapCursor c{name, size, size, hotX, hotY, {}, {}};
    c.source.assign(static_cast<size_t>((size + 7) / 8) * size, 0);
    // Copies the zeroed plane to get a mask of equal size. Afterwards each source bit also has its
    // mask bit, since both are set from the same nonzero value.
    c.mask = c.source;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const int v = pixel(x, y);
            if (v != 0) {
                SetBit(c.mask, size, x, y);
            }
            if (v == 1) {
                SetBit(c.source, size, x, y);
            }
        }
    }
    return c;
}

// An arrow with its tip at (ox, oy), 1 inside, 2 its outline.
int Arrow(int x, int y, int ox, int oy) {
    // Gives 0 outside the arrow. The shape is a right triangle: row dy covers the columns 0 to dy,
    // down to row 11. This overload shares its name with the one that paints an arrow into a
    // `Strip`; the parameters tell them apart.
    const int dx = x - ox;
    const int dy = y - oy;
    if (dx < 0 || dy < 0 || dy > 14) {
        return 0;
    }
    // Strictly inside: in row 5 these are columns 1 to 4, while 0 and 5 fall through to the
    // outline below. Row 11 is excluded, so the whole last row becomes outline.
    if (dx <= dy - 1 && dy < 11 && dx >= 1) {
        return 1;
    }
    if (dx <= dy && dy < 12) {
        return 2;
    }
    return 0;
}

// A small box below the arrow's tail, with a glyph: 0 none (move), 1 plus (copy), 2 link.
int DragBox(int x, int y, int glyph) {
    // A frame from (12, 16) to (24, 26). The codes here already are the bitmap's: 1 black and 2
    // white, unlike those of `Arrow`.
    if (x >= 12 && x <= 24 && y >= 16 && y <= 26) {
        const bool edge = x == 12 || x == 24 || y == 16 || y == 26;
        if (edge) {
            return 1;
        }
        // The limits shorten the plus so that it keeps a white margin: its strokes cross at (18,
        // 21) and span columns 14 to 22 and rows 18 to 24.
        if (glyph == 1 && (x == 18 || y == 21) && x > 13 && x < 23 && y > 17 && y < 25) {
            return 1;
        }
        // Points with x + y = 38, a slanted line from (13, 25) up to (21, 17).
        if (glyph == 2 && x - 14 == 24 - y) {
            return 1;
        }
        return 2;
    }
    return 0;
}

}  // namespace

std::vector<PictureCursor> PictureCursors() {
    // The polygons end about a pixel short of the picture's right and bottom edges (12 x 19.5 in a
    // 13 x 21 picture), which leaves room for the outline and shadow that `PictureOf` adds. Shapes
    // that touch 0 lose the outer part of their outline there.
    const Polygon arrow = {{0, 0}, {0, 17}, {4.5, 13}, {7.5, 19.5}, {10, 18.5}, {7, 12}, {12, 12}};
    const Polygon hand = {{5, 0},   {8, 0},  {8, 7},  {15, 8}, {16, 16},
                          {13, 21}, {6, 21}, {1, 13}, {2, 10}, {5, 12}};
    const Polygon ibeam = {{0, 0},  {8, 0},  {8, 2},  {5, 2},  {5, 18}, {8, 18},
                           {8, 20}, {0, 20}, {0, 18}, {3, 18}, {3, 2},  {0, 2}};
    std::vector<PictureCursor> out;
    out.push_back({"arrow", 1, 0, 0, PictureOf(13, 21, {arrow})});
    out.push_back({"hand", 2, 6, 2, PictureOf(18, 23, {hand})});
    out.push_back({"text", 3, 3, 10, PictureOf(9, 22, {ibeam})});
    // The arrow and the upright bar overlap; `PictureOf` merges them, so no outline is drawn where
    // they cross.
    out.push_back({"split", 7, 13, 12,
                   PictureOf(27, 25,
                             {DoubleArrow(26, 6, 1.5, false, 0.5, 6),
                              Polygon{{12, 0}, {14, 0}, {14, 25}, {12, 25}}})});
    out.push_back({"move", 8, 10, 10,
                   PictureOf(21, 21,
                             {DoubleArrow(20, 5, 1.5, false, 0.5, 5),
                              DoubleArrow(20, 5, 1.5, true, 5, 0.5)})});
    out.push_back(
        {"updown", 6, 6, 11, PictureOf(13, 23, {DoubleArrow(22, 6, 1.5, true, 0.5, 0.5)})});
    out.push_back(
        {"leftright", 7, 12, 8, PictureOf(25, 17, {DoubleArrow(24, 7, 1.5, false, 0.5, 1.5)})});
    // The arrow starts at x = -3, outside the picture, because turning pulls it in. Its centre is
    // (9, 9.5), also the pivot, and each half is 12 long, so after 45 degrees the tips are about
    // 8.5 away in both directions, near (0.5, 1) and (17.5, 18).
    out.push_back(
        {"diagonal", 11, 9, 9,
         PictureOf(19, 19, {Rotated(DoubleArrow(24, 5, 1.5, false, -3, 4.5), 45, 9, 9.5)})});
    // One closed polygon makes the ring: around the outer circle of radius 7.5, then back along
    // the inner one of radius 5. Steps of 9 degrees from k = 0 to 40 come back to the start.
    Polygon ring;
    for (int k = 0; k <= 40; ++k) {
        ring.push_back(
            {8.5 + 7.5 * std::cos(k * 3.14159265 / 20), 8.5 + 7.5 * std::sin(k * 3.14159265 / 20)});
    }
    // Runs backwards so that the path joins at angle 0. The way in and the way out then lie on top
    // of each other and enclose no area, leaving only the band between the circles.
    for (int k = 40; k >= 0; --k) {
        ring.push_back(
            {8.5 + 5 * std::cos(k * 3.14159265 / 20), 8.5 + 5 * std::sin(k * 3.14159265 / 20)});
    }
    out.push_back({"noentry", 9, 8, 8,
                   PictureOf(18, 18,
                             {ring, Rotated(Polygon{{3, 7.5}, {14, 7.5}, {14, 9.5}, {3, 9.5}}, 45,
                                            8.5, 8.5)})});
    out.push_back(
        {"tree", 12, 0, 0, PictureOf(13, 21, {arrow, Polygon{{7, 1}, {12, 1}, {12, 6}, {7, 6}}})});
    out.push_back({"wait", 4, 6, 12,
                   PictureOf(14, 25,
                             {Polygon{{0, 0},
                                      {13, 0},
                                      {13, 3},
                                      {11, 3},
                                      {11, 7},
                                      {8, 12},
                                      {11, 17},
                                      {11, 21},
                                      {13, 21},
                                      {13, 24},
                                      {0, 24},
                                      {0, 21},
                                      {2, 21},
                                      {2, 17},
                                      {5, 12},
                                      {2, 7},
                                      {2, 3},
                                      {0, 3}}})});
    return out;
}

std::vector<BitmapCursor> BitmapCursors() {
    std::vector<BitmapCursor> out;
    // The grid is 32 x 32 but the drawing keeps to columns and rows up to 21, mirrored around the
    // hot spot (11, 11).
    out.push_back(Bitmap("rowsplit", 32, 11, 11, [](int x, int y) {
        const bool bar = (y == 10 || y == 12) && x >= 2 && x <= 20;
        const bool stem = x >= 10 && x <= 12 && y >= 3 && y <= 19;
        // The left side counts rows from the nearer tip, at row 1 or 21, and so gives the half
        // width: row 1 is one pixel, row 5 spans columns 7 to 15. Rows beyond the tips give a
        // negative number and drop out.
        const bool head = (y < 11 ? y - 1 : 21 - y) >= std::abs(x - 11) && (y <= 5 || y >= 17);
        // Black is tested first, so it wins where shapes overlap. What remains of the three-wide
        // stem and the row between the two bars turns white, which keeps the cursor visible on
        // dark ground.
        return bar || head || (stem && x == 11)           ? 1
               : (stem || (y == 11 && x >= 2 && x <= 20)) ? 2
                                                          : 0;
    }));
    out.push_back(Bitmap("colsplit", 32, 11, 11, [](int x, int y) {
        const bool bar = (x == 10 || x == 12) && y >= 2 && y <= 20;
        // The same head formula as in "rowsplit" with x and y exchanged, giving tips at columns 1
        // and 21.
        const bool head = (x < 11 ? x - 1 : 21 - x) >= std::abs(y - 11) && (x <= 5 || x >= 17);
        return bar || head || (y == 11 && x >= 3 && x <= 19) ? 1 : 0;
    }));
    out.push_back(Bitmap("target", 32, 5, 5, [](int x, int y) {
        // The sum of both distances makes rings shaped like diamonds: 0 and 1 black, 2 and 3
        // white, 4 and 5 black, farther out nothing.
        const int d = std::abs(x - 5) + std::abs(y - 5);
        return d <= 1 ? 1 : (d == 4 || d == 5) ? 1 : d < 4 ? 2 : 0;
    }));
    out.push_back(Bitmap("dragmove", 32, 3, 2, [](int x, int y) {
        const int a = Arrow(x, y, 3, 2);
        // `Arrow` says 1 for inside and 2 for outline, while the bitmap wants 1 for black and 2
        // for white, so the codes are exchanged: a white arrow with a black edge. The box is asked
        // only where the arrow has no pixel. The other two drag cursors differ only in the glyph
        // number.
        return a != 0 ? (a == 1 ? 2 : 1) : DragBox(x, y, 0);
    }));
    out.push_back(Bitmap("dragcopy", 32, 3, 2, [](int x, int y) {
        const int a = Arrow(x, y, 3, 2);
        return a != 0 ? (a == 1 ? 2 : 1) : DragBox(x, y, 1);
    }));
    out.push_back(Bitmap("draglink", 32, 3, 2, [](int x, int y) {
        const int a = Arrow(x, y, 3, 2);
        return a != 0 ? (a == 1 ? 2 : 1) : DragBox(x, y, 2);
    }));
    out.push_back(Bitmap("crosshair", 32, 15, 15, [](int x, int y) {
        // The arms run from 3 to 13 pixels off the centre, so the point under the hot spot is not
        // hidden.
        const bool line = (x == 15 && std::abs(y - 15) > 2 && std::abs(y - 15) < 14) ||
                          (y == 15 && std::abs(x - 15) > 2 && std::abs(x - 15) < 14);
        // Three wide and from 2 to 14 pixels off the centre, one more than the line at both ends,
        // so white surrounds each arm. The 3 x 3 pixels in the middle stay transparent.
        const bool halo =
            (std::abs(x - 15) <= 1 && std::abs(y - 15) > 1 && std::abs(y - 15) < 15) ||
            (std::abs(y - 15) <= 1 && std::abs(x - 15) > 1 && std::abs(x - 15) < 15);
        return line ? 1 : halo ? 2 : 0;
    }));
    // The corner cursors: an L around the corner's hot spot.
    const struct {
        const char* name;
        int hx, hy, sx, sy;
    } kCorners[] = {{"cornertr", 12, 3, -1, 1},
                    {"cornertl", 3, 3, 1, 1},
                    {"cornerbr", 12, 12, -1, -1},
                    {"cornerbl", 3, 12, 1, -1}};
    for (const auto& k : kCorners) {
        // Built directly instead of through `Bitmap`, as the drawing depends on the table row and
        // a captureless function could not see it. A 16 x 16 plane takes 2 bytes a row, hence the
        // 32.
        BitmapCursor c{
            k.name, 16, 16, k.hx, k.hy, std::vector<uint8_t>(32, 0), std::vector<uint8_t>(32, 0)};
        for (int t = 0; t < 10; ++t) {
            // The mask is three pixels wide around the one-pixel black line, which leaves a white
            // stripe on both sides of each arm.
            for (int w = -1; w <= 1; ++w) {
                SetBit(c.mask, 16, k.hx + k.sx * t, k.hy + w);
                SetBit(c.mask, 16, k.hx + w, k.hy + k.sy * t);
            }
            SetBit(c.source, 16, k.hx + k.sx * t, k.hy);
            SetBit(c.source, 16, k.hx, k.hy + k.sy * t);
        }
        out.push_back(c);
    }
    out.push_back(Bitmap("box", 32, 9, 9, [](int x, int y) {
        const bool edge = (x == 2 || x == 16) && y >= 2 && y <= 16;
        const bool edge2 = (y == 2 || y == 16) && x >= 2 && x <= 16;
        // The black square outline runs at 2 and 16; white lies on either side of it at 1 and 3.
        // From 4 to 14 the inside is transparent, so what is under the hot spot (9, 9) stays
        // visible.
        return edge || edge2 ? 1
               : (x >= 1 && x <= 17 && y >= 1 && y <= 17 &&
                  (x <= 3 || x >= 15 || y <= 3 || y >= 15))
                   ? 2
                   : 0;
    }));
    return out;
}

namespace {

// A 16 x 48 strip of three frames (normal, active, disabled) of one black shape whose edges are
// softened by 4 x 4 sampling; the disabled frame has a third of the opacity.
template <typename Shape>
Strip MarkStrip(Shape inside) {
    // `inside` is asked in frame coordinates from 0 to 16, so one shape test serves the three
    // frames and only the row offset changes.
    Strip s = Blank(16, 48, 3);
    for (int frame = 0; frame < 3; ++frame) {
        const int full = frame == 2 ? 85 : 255;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                int hits = 0;
                for (int sy = 0; sy < 4; ++sy) {
                    for (int sx = 0; sx < 4; ++sx) {
                        // The samples sit at 0.125, 0.375, 0.625 and 0.875 of the pixel in both
                        // directions, never on its border.
                        hits += inside(x + (sx + 0.5) / 4.0, y + (sy + 0.5) / 4.0) ? 1 : 0;
                    }
                }
                if (hits > 0) {
                    // Coverage goes into the alpha and the colour stays black, so edges blend with
                    // whatever is behind. Half covered, a normal pixel gets 255 * 8 / 16 = 127 and
                    // a disabled one 85 * 8 / 16 = 42.
                    Put(s, x, y + frame * 16, {0, 0, 0}, full * hits / 16);
                }
            }
        }
    }
    return s;
}

// Distance from (x, y) to the segment (ax, ay)-(bx, by).
double SegmentDistance(double x, double y, double ax, double ay, double bx, double by) {
    // The two ends must differ, because the squared length is a divisor. Comparing the result with
    // a radius gives a stroke with round ends, which is how most lines in the pictures are drawn.
    const double dx = bx - ax;
    const double dy = by - ay;
    double t = ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy);
    // Limits the foot of the perpendicular to the segment. For (0, 0)-(10, 0) and the point (12,
    // 0), t is 1.2 and becomes 1, so the distance is 2 to the end point rather than 0 to the
    // endless line.
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    return std::hypot(x - ax - t * dx, y - ay - t * dy);
}

}  // namespace

Strip CheckMark() {
    // A tick: the short stroke down to the right, the long one rising to the upper right, kept
    // within columns and rows 5 to 11.
    return MarkStrip([](double x, double y) {
        // Cuts off the round stroke ends that would otherwise stick out of the 7 x 7 field; the
        // strokes themselves are two pixels thick.
        if (x < 5 || x >= 12 || y < 5 || y >= 12) {
            return false;
        }
        return SegmentDistance(x, y, 6.0, 8.0, 8.0, 10.5) <= 1.0 ||
               SegmentDistance(x, y, 8.0, 10.5, 11.0, 6.0) <= 1.0;
    });
}

Strip RadioMark() {
    // A dot 8 pixels wide and 9 high, columns 4 to 11 and rows 4 to 12.
    return MarkStrip([](double x, double y) {
        // Scaling both distances by the half axes 4 and 4.5 turns the ellipse into a unit circle
        // around (8, 8.5).
        const double dx = (x - 8.0) / 4.0;
        const double dy = (y - 8.5) / 4.5;
        return dx * dx + dy * dy <= 1.0;
    });
}

Strip CascadeArrow() {
    // A triangle pointing right, columns 6 to 10 and rows 4 to 12.
    return MarkStrip([](double x, double y) {
        if (x < 6 || x >= 11 || y < 4 || y >= 13) {
            return false;
        }
        // The half height shrinks in a straight line from 4.5 at the left side, x = 6, to 0 at the
        // tip, x = 11.
        return std::abs(y - 8.5) <= (11.0 - x) * 4.5 / 5.0;
    });
}

namespace {

// A 15 x 14 window-menu picture: black where `ink` says, transparent elsewhere.
template <class Ink>
Strip MenuPicture(Ink ink) {
    // The buffer is set up by hand with the layout that `Blank` gives. This template shares its
    // name with a later `MenuPicture(int)`; an int argument picks that one, but another integer
    // type would match the template better.
    Strip strip;
    strip.width = 15;
    strip.height = 14;
    strip.frames = 1;
    strip.rgba.assign(static_cast<size_t>(strip.width) * strip.height * 4, 0);
    for (int y = 0; y < strip.height; ++y) {
        for (int x = 0; x < strip.width; ++x) {
            if (ink(x, y)) {
                // Only the alpha byte is written: the zero fill already made the colour black. The
                // edges are hard, without sampling.
                strip.rgba[(static_cast<size_t>(y) * strip.width + x) * 4 + 3] = 255;
            }
        }
    }
    return strip;
}

// The outline of the box (x0, y0)-(x1, y1) with its top two rows filled as a title bar.
bool WindowOutline(int x, int y, int x0, int y0, int x1, int y1) {
    // Both corners belong to the box. The last test, y <= y0 + 1, fills the title bar over the
    // whole width.
    if (x < x0 || x > x1 || y < y0 || y > y1) {
        return false;
    }
    return x == x0 || x == x1 || y == y1 || y <= y0 + 1;
}

}  // namespace

Strip MdiClosePicture() {
    // Both diagonals of columns and rows 3 to 11, three pixels wide (two at the corners).
    return MenuPicture([](int x, int y) {
        if (x < 3 || x > 11 || y < 2 || y > 10) {
            return false;
        }
        // Moves the field to 0 to 8 in both directions. One diagonal then has dx = dy and the
        // other dx + dy = 8; allowing a difference of 1 makes them three pixels wide, and the
        // limits above trim them at the corners.
        const int dx = x - 3;
        const int dy = y - 2;
        return std::abs(dx - dy) <= 1 || std::abs(dx + dy - 8) <= 1;
    });
}

Strip MdiMaximizePicture() {
    return MenuPicture([](int x, int y) { return WindowOutline(x, y, 3, 2, 11, 10); });
}

Strip MdiMinimizePicture() {
    // The two lowest rows and the same columns that the maximise picture uses, so the two pictures
    // line up.
    return MenuPicture([](int x, int y) { return x >= 3 && x <= 11 && (y == 9 || y == 10); });
}

Strip MdiRestorePicture() {
    // The front window covers the back one where they overlap.
    return MenuPicture([](int x, int y) {
        // The inside of the front window below its two title rows: columns 4 to 8, rows 7 to 9.
        // Without this exception the lower edge of the back window, in row 7, would show through
        // the front one.
        const bool insideFront = x > 3 && x < 9 && y > 6 && y < 10;
        return WindowOutline(x, y, 3, 5, 9, 10) ||
               (!insideFront && WindowOutline(x, y, 5, 2, 11, 7));
    });
}

namespace {

// A solid triangle filling a w x h frame at row y0, pointing 0 up, 1 down, 2 left, 3 right; the
// disabled state is grey, the pressed one darker.
Strip ArrowGlyphs(int w, int h, int direction) {
    // `w` and `h` are the size of one frame; the strip is four of them high.
    Strip s = Blank(w, h * 4, 4);
    for (int f = 0; f < 4; ++f) {
        const Rgb c = f == 3 ? Rgb{170, 170, 170} : f == 2 ? Rgb{0, 0, 80} : Rgb{77, 97, 133};
        const bool vertical = direction < 2;
        // One loop serves the four directions: k walks from the tip to the base and t across it,
        // and the switch turns the pair into x and y.
        const int across = vertical ? w : h;  // the base, odd
        const int along = vertical ? h : w;
        for (int k = 0; k < along; ++k) {
            // Distance from the tip; the last row of the frame is left clear.
            const int depth = k;
            const int half = depth;
            // Stops when a line would be wider than the frame. With 7 across and 6 along, k = 0 to
            // 3 give lines of 1, 3, 5 and 7, and k = 4 would need 9. `across` must be odd for the
            // tip to sit in the middle.
            if (2 * half + 1 > across || k >= along - 1) {
                continue;
            }
            for (int t = across / 2 - half; t <= across / 2 + half; ++t) {
                int x = 0;
                int y = 0;
                switch (direction) {
                    case 0:
                        x = t;
                        y = k;
                        break;
                    case 1:
                        x = t;
                        // Counts from the second last row, so the tip of a downward arrow in a
                        // 6-row frame is in row 4 and its base in row 1.
                        y = along - 2 - k;
                        break;
                    case 2:
                        x = k;
                        y = t;
                        break;
                    default:
                        x = along - 2 - k;
                        y = t;
                        break;
                }
                Put(s, x, f * h + y, c, 255);
            }
        }
    }
    return s;
}

}  // namespace

// Even slots up to 6 are the boxes and the odd ones after them the arrows down, up, left and
// right. Slots 8 and 9 are boxes of 26 rows, and any other number gives the complete 16-frame
// glyph strip.
Strip ArrowButtonPicture(int slot) {
    switch (slot) {
        case 0:
        case 2:
        case 4:
        case 6:
            return StateBoxes(15, 64, 4, true);
        case 1:
            return ArrowGlyphs(7, 6, 1);
        case 3:
            return ArrowGlyphs(7, 6, 0);
        case 5:
            return ArrowGlyphs(6, 7, 2);
        case 7:
            return ArrowGlyphs(6, 7, 3);
        case 8:
        case 9:
            return StateBoxes(14, 104, 4, true);
        default:
            return Glyphs();
    }
}

Strip TreeBoxes() {
    Strip s = Blank(9, 27, 3);
    const Rgb back{248, 252, 248};
    const Rgb border{128, 128, 128};
    const Rgb mark{0, 0, 0};
    for (int f = 0; f < 3; ++f) {
        const int y0 = f * 9;
        for (int y = 0; y < 9; ++y) {
            for (int x = 0; x < 9; ++x) {
                const bool edge = x == 0 || y == 0 || x == 8 || y == 8;
                Put(s, x, y0 + y, edge ? border : back, 255);
            }
        }
        if (f == 2) {
            // Frame 2 shows three separate dots in the middle row and skips the strokes below.
            // Frame 1 gets the horizontal stroke only, a minus, and frame 0 the vertical one as
            // well, a plus.
            for (const int x : {2, 4, 6}) {
                Put(s, x, y0 + 4, mark, 255);
            }
            continue;
        }
        for (int x = 2; x <= 6; ++x) {
            Put(s, x, y0 + 4, mark, 255);
        }
        if (f == 0) {
            for (int y = 2; y <= 6; ++y) {
                Put(s, 4, y0 + y, mark, 255);
            }
        }
    }
    return s;
}

Strip TreeChecks(int size) {
    // Square frames, numbered value * 4 + look: values 0 empty, 1 ticked, 2 filled, with four
    // looks each. Frame 6 is a tick under look 2. The frame order is what callers index by, so new
    // values can only go at the end.
    Strip s = Blank(size, size * 12, 12);
    for (int f = 0; f < 12; ++f) {
        const int value = f / 4;
        const int look = f % 4;
        const int y0 = f * size;
        const Rgb back = look == 3   ? Rgb{224, 224, 216}
                         : look == 1 ? Rgb{248, 244, 200}
                                     : Rgb{248, 252, 248};
        const Rgb border = look == 3 ? Rgb{168, 168, 160} : Rgb{24, 80, 128};
        const Rgb mark = look == 3 ? Rgb{152, 152, 136} : Rgb{32, 160, 32};
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const bool edge = x == 0 || y == 0 || x == size - 1 || y == size - 1;
                Put(s, x, y0 + y, edge ? border : back, 255);
            }
        }
        if (value == 1) {
            // A tick: down from the left third, up to the right.
            const int m = size / 2;
            // The short stroke falls one row for two columns. With size 13, m is 6: columns 3 to
            // 7, rows 5, 5, 6, 6, 7, each doubled by the pixel below.
            for (int i = 0; i < m - 1; ++i) {
                Put(s, 3 + i, y0 + m - 1 + i / 2, mark, 255);
                Put(s, 3 + i, y0 + m + i / 2, mark, 255);
            }
            // The long stroke climbs one row per column from where the short one ended. With size
            // 13 it starts at column 7, row 7, and ends at column 10, row 4, so both strokes share
            // their lowest point.
            for (int i = 0; i < size - m - 3; ++i) {
                Put(s, m + 1 + i, y0 + m + m / 2 - 2 - i, mark, 255);
                Put(s, m + 1 + i, y0 + m + m / 2 - 1 - i, mark, 255);
            }
        } else if (value == 2) {
            // A solid square with a margin of three pixels; 7 x 7 for a size of 13.
            for (int y = 3; y < size - 3; ++y) {
                for (int x = 3; x < size - 3; ++x) {
                    Put(s, x, y0 + y, mark, 255);
                }
            }
        }
    }
    return s;
}

Strip StatusBarPicture() {
    Strip s = Blank(68, 15, 1);
    for (int y = 0; y < 15; ++y) {
        // A highlight line, a gradient from light to the base colour, a shadow line at the foot.
        Rgb c{255, 255, 255};
        // Row 0 keeps the white it starts with. Rows 1 to 13 are shaded from 250 down to 238: in
        // the last one 12 * 14 / 13 = 12 is taken off. Row 14 is the shadow line.
        if (y == 14) {
            c = Rgb{172, 168, 153};
        } else if (y > 0) {
            const int shade = 250 - (y - 1) * 14 / 13;
            c = Rgb{shade, shade - 3, shade - 16};
        }
        for (int x = 0; x < 68; ++x) {
            // The outer columns are a soft edge that the bar's ends keep.
            const Rgb edge{c.r - 24, c.g - 24, c.b - 24};
            Put(s, x, y, x == 0 || x == 67 ? edge : c, 255);
        }
    }
    return s;
}

// The combo buttons' skins: six rows of 23 pixels, opaque. Row 0 is the flat look (unused by
// the button, which draws nothing then), row 1 the look under the pointer, row 2 pressed, rows 3
// to 5 the same three looks paler, for the spare states.
namespace {

// The body and the drop button use this with different widths only, so their frames and shades
// agree and the two parts can stand next to each other.
Strip ComboSkin(int width) {
    constexpr int kRows = 6;
    constexpr int kRowHeight = 23;
    Strip s = Blank(width, kRows * kRowHeight, kRows);
    for (int row = 0; row < kRows; ++row) {
        const int look = row % 3;
        // Look 0 has its own neutral colour and a pale border; looks 1 and 2 are the pointer and
        // pressed tints of `StateColour`, with the usual dark border. Rows 3 to 5 differ from rows
        // 0 to 2 only in the lighter top.
        const Rgb tint = look == 0 ? Rgb{236, 233, 216} : StateColour(look);
        const Rgb top = row >= 3 ? Lighter(tint, 16) : Lighter(tint, 8);
        Box(s, 0, row * kRowHeight, width, kRowHeight, top, Mix(tint, kDark, 1, 7),
            look == 0 ? Rgb{200, 198, 186} : kBorder, true);
    }
    return s;
}

}  // namespace

Strip ComboBodySkin() {
    return ComboSkin(24);
}

Strip ComboDropSkin() {
    return ComboSkin(11);
}

}  // namespace toolkit_art

// ---- Tab items and tab frames ----
namespace toolkit_art {

Strip TabItemSkin() {
    // Four square frames of 18 pixels: normal, under the pointer, current, disabled. The steps
    // below rely on `Put` replacing pixels: frame and face first, then the corners, then the
    // coloured band.
    Strip s = Blank(18, 72, 4);
    for (int f = 0; f < 4; ++f) {
        const int y0 = f * 18;
        const bool disabled = f == 3;
        const Rgb border = disabled ? Rgb{180, 180, 172} : Rgb{145, 155, 156};
        const Rgb top = disabled ? Rgb{240, 240, 236}
                        : f == 2 ? Rgb{255, 255, 255}
                                 : Rgb{254, 254, 254};
        const Rgb bottom = disabled ? Rgb{228, 228, 222}
                           : f == 2 ? Rgb{252, 252, 254}
                                    : Rgb{236, 235, 230};
        for (int y = 0; y < 18; ++y) {
            const Rgb face{top.r + (bottom.r - top.r) * y / 17, top.g + (bottom.g - top.g) * y / 17,
                           top.b + (bottom.b - top.b) * y / 17};
            for (int x = 0; x < 18; ++x) {
                // Row 17 has no border, so the face stays open at the foot of the item.
                const bool edge = y == 0 || x == 0 || x == 17;
                Put(s, x, y0 + y, edge ? border : face, 255);
            }
        }
        // The rounded top corners: the outermost pixel see-through, its neighbours half covered.
        for (const int x : {0, 17}) {
            // Has to follow the fill, which painted these corners opaque. The four neighbours
            // listed next are put back in the border colour with half the alpha, which softens the
            // curve.
            Put(s, x, y0, border, 0);
        }
        const int half[4][2] = {{1, 0}, {0, 1}, {16, 0}, {17, 1}};
        for (const auto& p : half) {
            Put(s, p[0], y0 + p[1], border, 128);
        }
        // The current tab wears a warm band along its top; the one under the pointer a paler one.
        if (f == 1 || f == 2) {
            const Rgb band = f == 2 ? Rgb{255, 200, 60} : Rgb{248, 179, 48};
            const Rgb light = f == 2 ? Rgb{230, 139, 44} : Rgb{255, 214, 140};
            // The band takes columns 2 to 15 in three rows; columns 1 and 16 are coloured in the
            // second row only, so the half-covered corner pixels keep their alpha.
            for (int x = 2; x <= 15; ++x) {
                Put(s, x, y0, light, 255);
                Put(s, x, y0 + 1, band, 255);
                Put(s, x, y0 + 2, band, 255);
            }
            Put(s, 1, y0 + 1, band, 255);
            Put(s, 16, y0 + 1, band, 255);
        }
    }
    return s;
}

Strip TabFrameSkin() {
    Strip s = Blank(48, 48, 1);
    const Rgb border{145, 155, 156};
    const Rgb shade{208, 206, 191};
    for (int y = 0; y < 48; ++y) {
        // Falls by only 3 over the picture: 255 down to row 15, then 254, 253 from row 32, and 252
        // in the last row. The face is taken slightly below that, with less blue.
        const int tone = 255 - y * 3 / 47;
        const Rgb face{tone - 3, tone - 3, tone - 9};
        for (int x = 0; x < 48; ++x) {
            const bool edge = x == 0 || y == 0 || x == 47 || y == 47;
            // A darker line just inside the right and lower border. As `edge` is tested first, the
            // line does not reach into the border.
            const bool inner = x == 46 || y == 46;
            Put(s, x, y, edge ? border : inner ? shade : face, 255);
        }
    }
    return s;
}

}  // namespace toolkit_art

// ---- The colour selector's icons ----

namespace toolkit_art {

namespace {

// Red, green and blue of a hue (degrees) at full saturation and the given value (0 to 255).
Rgb HueColour(double hue, int value) {
    // Splits the circle into six sectors of 60 degrees; in each, one channel is full, one is 0 and
    // one rises or falls. Hue 90 with value 255 gives sector 1 and f = 0.5, so the result is (128,
    // 255, 0). An angle of 360 wraps to 0. The hue should not be negative.
    const double h = std::fmod(hue, 360.0) / 60.0;
    const int sector = static_cast<int>(h);
    const double f = h - sector;
    const int rising = static_cast<int>(value * f);
    const int falling = value - rising;
    switch (sector) {
        case 0:
            return {value, rising, 0};
        case 1:
            return {falling, value, 0};
        case 2:
            return {0, value, rising};
        case 3:
            return {0, falling, value};
        case 4:
            return {rising, 0, value};
        default:
            return {value, 0, falling};
    }
}

// Three bars, each four pixels wide with one free column between them, starting at rows 3, 6 and 9
// and all ending in row 14. The array reference accepts exactly three colours.
void Bars(Strip& s, const Rgb (&colours)[3]) {
    const Rgb edge{64, 64, 64};
    for (int k = 0; k < 3; ++k) {
        const int x0 = 1 + k * 5;
        const int top = 3 + k * 3;
        for (int y = top; y < 15; ++y) {
            for (int x = x0; x < x0 + 4; ++x) {
                const bool border = x == x0 || x == x0 + 3 || y == top || y == 14;
                Put(s, x, y, border ? edge : colours[k], 255);
            }
        }
    }
}

}  // namespace

Strip ColorSelectorIcon(int which) {
    // Each icon is a single 16 x 16 frame. Numbers without a case of their own give the sheet of
    // text.
    Strip s = Blank(16, 16, 1);
    const Rgb dark{48, 48, 48};
    switch (which) {
        case 0: {
            // A dropper: a bulb at the upper right, a glass tube down to a tip at the lower left.
            for (int y = 1; y <= 5; ++y) {
                for (int x = 10; x <= 14; ++x) {
                    const int dx = x - 12;
                    const int dy = y - 3;
                    if (dx * dx + dy * dy <= 5) {
                        Put(s, x, y, Rgb{40, 40, 40}, 255);
                    }
                }
            }
            // Draws the tube as a diagonal: apart from the ends, each row gets dark, glass, dark
            // in three neighbouring columns, one further left than in the row above. Row 7, for
            // example, has dark at 8, glass at 9 and dark at 10.
            for (int k = 0; k < 9; ++k) {
                Put(s, 9 - k, 6 + k, dark, 255);
                Put(s, 10 - k, 6 + k, Rgb{200, 220, 240}, 255);
                Put(s, 10 - k, 7 + k, dark, 255);
            }
            Put(s, 1, 15, Rgb{40, 40, 200}, 255);
            break;
        }
        case 1: {
            const double pi = std::acos(-1.0);
            for (int y = 0; y < 16; ++y) {
                for (int x = 0; x < 16; ++x) {
                    const double dx = x - 7.5;
                    const double dy = y - 7.5;
                    const double d = std::sqrt(dx * dx + dy * dy);
                    if (d > 7.5) {
                        continue;
                    }
                    // `atan2` gives -180 to 180 degrees; adding 180 makes the range 0 to 360,
                    // which `HueColour` needs.
                    const double hue = std::atan2(dy, dx) * 180.0 / pi + 180.0;
                    const Rgb full = HueColour(hue, 255);
                    // Distance from the centre in percent, used as saturation: white in the middle
                    // and the full hue towards the rim. Pixels beyond 6.8 become the dark outline,
                    // and beyond 7.5 they stay clear.
                    const int k = static_cast<int>(d * 100 / 7.5);
                    Put(s, x, y, d > 6.8 ? dark : Mix(Rgb{255, 255, 255}, full, k, 100), 255);
                }
            }
            break;
        }
        case 2: {
            const Rgb colours[3] = {{230, 0, 0}, {0, 200, 0}, {0, 0, 230}};
            Bars(s, colours);
            break;
        }
        case 3: {
            for (int y = 1; y < 15; ++y) {
                for (int x = 1; x < 15; ++x) {
                    const bool border = x == 1 || x == 14 || y == 1 || y == 14;
                    // Hue goes across and brightness down: columns 2 to 13 cover 0 to 330 degrees
                    // and rows 2 to 13 go from 255 to 57. For column 1 the hue would be -30, but
                    // that is a border pixel and the colour is not used.
                    const Rgb c = HueColour((x - 2) * 30.0, 255 - (y - 2) * 18);
                    Put(s, x, y, border ? dark : c, 255);
                }
            }
            break;
        }
        case 4: {
            const Rgb colours[3] = {{0, 220, 220}, {220, 0, 220}, {230, 230, 0}};
            Bars(s, colours);
            break;
        }
        default: {
            // A sheet with lines of text, the second line selected.
            for (int y = 1; y < 15; ++y) {
                for (int x = 1; x < 15; ++x) {
                    const bool border = x == 1 || x == 14 || y == 1 || y == 14;
                    Put(s, x, y, border ? dark : Rgb{255, 255, 255}, 255);
                }
            }
            for (int line = 0; line < 4; ++line) {
                const int y = 4 + line * 3;
                for (int x = 3; x < 13; ++x) {
                    // The dark bar is three rows high and is painted one column ahead of the text
                    // going right, each column before its own text pixel, so the white text ends
                    // up on top.
                    if (line == 1) {
                        Put(s, x, y - 1, Rgb{10, 36, 106}, 255);
                        Put(s, x, y, Rgb{10, 36, 106}, 255);
                        Put(s, x, y + 1, Rgb{10, 36, 106}, 255);
                    }
                    // Makes the lines unequal in length: they end at columns 11, 10, 9 and 8.
                    if (x < 12 - line) {
                        Put(s, x, y, line == 1 ? Rgb{255, 255, 255} : Rgb{0, 0, 0}, 255);
                    }
                }
            }
            break;
        }
    }
    return s;
}

Strip ToolbarTabExpanded() {
    // Frames of 9 x 23 pixels; the collapsed form below is 23 x 9, the same box lying down.
    return StateBoxes(9, 92, 4, false);
}

Strip ToolbarTabCollapsed() {
    return StateBoxes(23, 36, 4, false);
}

Strip ToolbarTabDot() {
    Strip s = Blank(3, 3, 1);
    const Rgb dot{60, 76, 110};
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            // Counts in how many directions the pixel is off the centre: 0 for the middle, 1 for
            // the four sides, 2 for the corners. Opaque, 160 and clear make a round dot out of
            // nine pixels.
            const int edges = (x != 1 ? 1 : 0) + (y != 1 ? 1 : 0);
            Put(s, x, y, dot, edges == 0 ? 255 : edges == 1 ? 160 : 0);
        }
    }
    return s;
}

// ---- The icon list's check boxes and group expander ----

// The same looks and frame order as the tree list's smaller check strip (value x 4 + look).
Strip IconListChecks() {
    // At 13 pixels the tick and the filled square are scaled by `TreeChecks` itself, so a change
    // there shows in both lists.
    return TreeChecks(13);
}

Strip IconListExpander() {
    constexpr int kSize = 13;
    Strip s = Blank(kSize, kSize * 3, 3);
    const Rgb back{244, 246, 250};
    const Rgb border{136, 148, 172};
    const Rgb mark{40, 64, 120};
    for (int f = 0; f < 3; ++f) {
        const int y0 = f * kSize;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                const bool edge = x == 0 || y == 0 || x == kSize - 1 || y == kSize - 1;
                Put(s, x, y0 + y, edge ? border : back, 255);
            }
        }
        // Frame 2 is the bare box without a chevron.
        if (f == 2) {
            continue;
        }
        // A chevron: pointing down while collapsed (there is more below), up while expanded.
        for (int i = 0; i < 4; ++i) {
            // The two arms start at columns 3 and 9 and meet at column 6 when i = 3. Collapsed,
            // the rows are 5 to 8 and the tip is lowest; expanded, they are 7 to 4 and the tip is
            // highest.
            const int row = f == 0 ? 5 + i : 7 - i;
            Put(s, 3 + i, y0 + row, mark, 255);
            Put(s, 9 - i, y0 + row, mark, 255);
        }
    }
    return s;
}

}  // namespace toolkit_art

namespace toolkit_art {

Strip ExplorerPackerSkin() {
    constexpr int kWidth = 320;
    constexpr int kHeight = 13;
    Strip s = Blank(kWidth, kHeight, 1);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // A white line on top, then a shade from pale to the band's base; the blue gets
            // deeper towards the right end. The two middle rows (6 and 7) are alike, so that
            // the band stretched to its own height (its middle row the average of those two)
            // looks as it is.
            const int drift = x * 40 / (kWidth - 1);
            // The white start value stays only in row 0. `drift` grows from 0 at the left end to
            // 40 at the right one.
            Rgb c{255, 255, 255};
            if (y == kHeight - 1) {
                c = Rgb{92, 120 - drift / 2, 176};
            } else if (y > 0) {
                // Row 7 repeats the step of row 6: both give 5 and a shade of 236 - 33 = 203. Step
                // 9 in row 11 ends the slope at 176.
                const int step = y <= 6 ? y - 1 : y - 2;
                const int shade = 236 - step * 60 / 9;
                // Red and green fall with `drift`, red twice as fast, while blue stays at 250, so
                // the colour becomes more saturated instead of just darker.
                c = Rgb{shade - drift, shade - drift / 2, 250};
            }
            if (x == 0 || x == kWidth - 1) {
                c = Rgb{c.r * 3 / 4, c.g * 3 / 4, c.b * 3 / 4};
            }
            // Rounded top corners: the corner pixel clear, its two neighbours half covered.
            const int fromEdge = std::min(x, kWidth - 1 - x);
            int alpha = 255;
            if (y == 0 && fromEdge == 0) {
                alpha = 0;
            } else if ((y == 0 && fromEdge == 1) || (y == 1 && fromEdge == 0)) {
                alpha = 128;
            }
            Put(s, x, y, c, alpha);
        }
    }
    return s;
}

}  // namespace toolkit_art

namespace toolkit_art {

namespace {

// The share of 4 x 4 samples of the pixel at (x, y) for which `inside` holds, 0 to 16.
template <typename Shape>
int Samples(int x, int y, Shape inside) {
    // The template for coverage that `Paint` and the pictures below share. `inside` is called 16
    // times per pixel, with sample points at odd eighths, so it should be cheap and must not
    // depend on the order of calls.
    int n = 0;
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
            n += inside(x + (i + 0.5) / 4, y + (j + 0.5) / 4) ? 1 : 0;
        }
    }
    return n;
}

}  // namespace

Strip ShellBackground() {
    constexpr int kWidth = 192;
    constexpr int kHeight = 160;
    constexpr double kCx = 124.0;
    constexpr double kCy = 100.0;
    constexpr double kPlatter = 76.0;
    constexpr double kHub = 14.0;
    const Rgb platter{150, 176, 222};
    const Rgb rim{104, 136, 196};
    // The disc is larger than the space to the right and below its centre: 124 + 76 = 200 exceeds
    // the width 192, and 100 + 76 = 176 the height 160. The picture cuts it off there on purpose
    // of its constants alone; no clipping code is needed.
    Strip s = Blank(kWidth, kHeight, 1);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const auto distance = [&](double px, double py) {
                return std::hypot(px - kCx, py - kCy);
            };
            const int disc =
                Samples(x, y, [&](double px, double py) { return distance(px, py) <= kPlatter; });
            // Two rings three pixels wide, at the outer edge and around the hub. They only choose
            // the colour; the alpha comes from `cover`.
            const int edge = Samples(x, y, [&](double px, double py) {
                const double d = distance(px, py);
                return (d <= kPlatter && d > kPlatter - 3.0) || (d <= kHub && d > kHub - 3.0);
            });
            // The read arm, from the lower right corner towards the hub.
            const int arm = Samples(x, y, [&](double px, double py) {
                return SegmentDistance(px, py, 184.0, 152.0, kCx + 20.0, kCy + 34.0) <= 3.0;
            });
            const int hole =
                Samples(x, y, [&](double px, double py) { return distance(px, py) <= kHub - 3.0; });
            // The layers are combined as sample counts and stored with one `Put`. The hole lies
            // within the disc, so the difference cannot be negative, and the arm adds nothing
            // where the disc is already full, so overlaps do not get darker.
            const int cover = std::max(disc - hole, arm);
            if (cover <= 0) {
                continue;
            }
            // Fainter towards the top left: at most 96 in the bottom-right corner.
            const int fade = 24 + 72 * (x + y) / (kWidth + kHeight - 2);
            // One covered sample is enough to give the whole pixel the rim colour. The fade
            // reaches its full 24 + 72 = 96 at x + y = 350, the last pixel.
            const Rgb c = edge > 0 || arm > 0 ? rim : platter;
            Put(s, x, y, c, fade * cover / 16);
        }
    }
    return s;
}

Strip LinkIcon() {
    constexpr int kSize = 16;
    Strip s = Blank(kSize, kSize * 3, 3);
    // Each link is the outline of a capsule around a short diagonal segment.
    const auto link = [](double px, double py) {
        const auto ring = [&](double ax, double ay, double bx, double by) {
            const double d = SegmentDistance(px, py, ax, ay, bx, by);
            return d <= 3.6 && d >= 1.9;
        };
        return ring(3.5, 12.5, 6.0, 10.0) || ring(10.0, 6.0, 12.5, 3.5);
    };
    // Frame 0 normal, 1 shaded (deeper), 2 sunken (grey, with a light copy one pixel down and
    // to the right).
    const Rgb inks[] = {{28, 78, 168}, {14, 44, 110}, {128, 128, 128}};
    for (int frame = 0; frame < 3; ++frame) {
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                const int n = Samples(x, y, link);
                if (n > 0) {
                    Put(s, x, y + frame * kSize, inks[frame], 255 * n / 16);
                } else if (frame == 2) {
                    // Asks for the link one pixel up and left, and only where the link itself has
                    // no sample, so the light copy shows beside the grey one and not on it.
                    const int light = Samples(x - 1, y - 1, link);
                    if (light > 0) {
                        Put(s, x, y + frame * kSize, {255, 255, 255}, 255 * light / 16);
                    }
                }
            }
        }
    }
    return s;
}

}  // namespace toolkit_art

// ---- The start page's pictures and the computer icon

namespace toolkit_art {

namespace {

// Paints the shape (a test of a point in picture coordinates, offset by the frame's top) with
// the colour, antialiased, over what is there.
template <typename Shape>
void Paint(Strip& s, int top, int size, Shape inside, Rgb c, int alpha = 255) {
    // `top` is the first row of the frame in the strip and `size` the number of rows, while the
    // columns always span the strip's width; pictures need not be square. The shape sees frame
    // coordinates starting at 0. Rows top to top + size - 1 must exist, since the pixel is read
    // here without the clipping that `Put` does.
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < s.width; ++x) {
            const int n = Samples(x, y, inside);
            if (n == 0) {
                continue;
            }
            uint8_t* p = s.rgba.data() + (static_cast<size_t>(y + top) * s.width + x) * 4;
            // Coverage scales the opacity: with alpha 255 and 8 of 16 samples this is 127.
            const int a = alpha * n / 16;
            const int under = p[3];
            // Opacity after laying `a` over what was there: on an opaque pixel it stays 255 (127 +
            // 128), on a clear one it is `a` itself. A result of 0 is skipped because the blend
            // divides by it.
            const int out = a + under * (255 - a) / 255;
            if (out == 0) {
                continue;
            }
            // Weighs both colours by their share of the result, so the stored colour is not
            // premultiplied. Black at a = 127 over opaque white gives 128; over a clear pixel the
            // new colour stays pure and only its alpha is partial. The three results are computed
            // before `Put` overwrites the bytes that `p` points to.
            const auto blend = [&](int mine, int theirs) {
                return (mine * a + theirs * under * (255 - a) / 255) / out;
            };
            Put(s, x, y + top, {blend(c.r, p[0]), blend(c.g, p[1]), blend(c.b, p[2])}, out);
        }
    }
}

// A rounded rectangle over (x0, y0) to (x1, y1) with corner radius r.
bool InRoundRect(double x, double y, double x0, double y0, double x1, double y1, double r) {
    if (x < x0 || x > x1 || y < y0 || y > y1) {
        return false;
    }
    // Nearest point of the rectangle shrunk by r. Beside the straight edges the distance is at
    // most r anyway, so only the corners are rounded: with a 10 x 10 box and r = 2, the point
    // (0.5, 0.5) is about 2.12 from (2, 2) and falls outside. The radius must not exceed half of
    // either side, as `clamp` needs its limits in order.
    const double cx = std::clamp(x, x0 + r, x1 - r);
    const double cy = std::clamp(y, y0 + r, y1 - r);
    return std::hypot(x - cx, y - cy) <= r;
}

// A hard disk drive seen from the front, at (x, y) with width w and height h, scaled to the
// picture: a steel case, a darker front band and a green light.
void Drive(Strip& s, int top, int size, double x, double y, double w, double h) {
    // Four layers from back to front: dark case, light face, darker band and lamp. Position and
    // size are in picture coordinates, and the lower limits keep the parts visible on small icons.
    // A drive of 34 x 18 has corner radius 3, a rim of 2.125 and a lamp of radius about 1.8.
    const double r = std::max(1.0, h / 6);
    Paint(s, top, size,
          [&](double px, double py) { return InRoundRect(px, py, x, y, x + w, y + h, r); },
          {70, 78, 96});
    const double b = std::max(1.0, w / 16);
    Paint(s, top, size,
          [&](double px, double py) {
              // The inner radius shrinks with the rim so that both curves run parallel; the
              // minimum of 0.5 matters for small drives, where r and b are both 1.
              return InRoundRect(px, py, x + b, y + b, x + w - b, y + h - b, std::max(0.5, r - b));
          },
          {196, 204, 218});
    Paint(s, top, size,
          [&](double px, double py) {
              return px >= x + b && px <= x + w - b && py >= y + h * 0.55 && py <= y + h - b;
          },
          {150, 160, 180});
    // The lamp is placed from the right rim inwards, at 77 percent of the height, which is inside
    // the band that begins at 55 percent.
    const double led = std::max(1.0, h / 7);
    Paint(s, top, size,
          [&](double px, double py) {
              return std::hypot(px - (x + w - b - led * 1.5), py - (y + h * 0.77)) <= led / 1.4;
          },
          {40, 200, 60});
}

// The plus of "add", green, centred on (cx, cy) with arm length a and thickness t.
void Plus(Strip& s, int top, int size, double cx, double cy, double a, double t) {
    // The white cross is drawn first and at full size; the smaller green one over it leaves it as
    // a rim that sets the sign off from the drive.
    Paint(s, top, size,
          [&](double px, double py) {
              return (std::abs(px - cx) <= a && std::abs(py - cy) <= t / 2) ||
                     (std::abs(py - cy) <= a && std::abs(px - cx) <= t / 2);
          },
          {255, 255, 255});
    // Half the green thickness: for t = 2.8 this is 1.4 - 0.6 = 0.8. It must stay positive for any
    // green to appear, so t has to be above 1.2.
    const double inner = t / 2 - std::max(0.6, t / 5);
    Paint(s, top, size,
          [&](double px, double py) {
              return (std::abs(px - cx) <= a - 0.8 && std::abs(py - cy) <= inner) ||
                     (std::abs(py - cy) <= a - 0.8 && std::abs(px - cx) <= inner);
          },
          {30, 150, 40});
}

// An arrow from (ax, ay) to (bx, by) with a head, thickness t, in the colour.
void Arrow(Strip& s, int top, int size, double ax, double ay, double bx, double by, double t,
           Rgb c) {
    // The two ends must differ, as the direction is divided by this length. (ux, uy) is the unit
    // vector towards the tip, and the head takes up the last 2.2 thicknesses.
    const double len = std::hypot(bx - ax, by - ay);
    const double ux = (bx - ax) / len;
    const double uy = (by - ay) / len;
    const double head = t * 2.2;
    const double hx = bx - ux * head;
    const double hy = by - uy * head;
    Paint(
        s, top, size,
        [&](double px, double py) {
            if (SegmentDistance(px, py, ax, ay, hx, hy) <= t / 2) {
                return true;
            }
            // The head: a triangle from the tip back to the base across the shaft.
            const double along = (px - hx) * ux + (py - hy) * uy;
            // Distance from the arrow's axis, from the component at right angles to the direction.
            // Together with `along` it puts the point into the arrow's own axes, so the head test
            // works for any angle. The head is 0.9 of its length wide to either side at the base
            // and 0 at the tip.
            const double across = std::abs(-(px - hx) * uy + (py - hy) * ux);
            return along >= 0 && along <= head && across <= (head - along) * 0.9;
        },
        c);
}

// The three stacked frames of an icon from its normal picture: the picture, the picture
// darkened (shaded), and the picture in grey with a light copy one pixel down and to the right
// (sunken).
Strip ThreeFrames(const Strip& one) {
    // Takes the whole height of `one` as a frame, so it must hold a single picture. Call it last:
    // it copies finished pixels, and anything painted later would be in only one of the looks.
    const int w = one.width;
    const int h = one.height;
    Strip s = Blank(w, h * 3, 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = one.rgba.data() + (static_cast<size_t>(y) * w + x) * 4;
            Put(s, x, y, {p[0], p[1], p[2]}, p[3]);
            // Two thirds of the colour with unchanged alpha, so the outline stays the same and
            // only the tone gets deeper.
            Put(s, x, y + h, {p[0] * 2 / 3, p[1] * 2 / 3, p[2] * 2 / 3}, p[3]);
        }
    }
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = one.rgba.data() + (static_cast<size_t>(y) * w + x) * 4;
            const uint8_t* light =
                x > 0 && y > 0 ? one.rgba.data() + (static_cast<size_t>(y - 1) * w + x - 1) * 4
                               : nullptr;
            if (p[3] > 0) {
                // Brightness with weights 30, 59 and 11, then halved and raised by 64: black
                // becomes 64 and white 191. The narrow range makes the picture look flat while
                // keeping its parts apart.
                const int grey = (p[0] * 30 + p[1] * 59 + p[2] * 11) / 100 / 2 + 64;
                // The light copy fills only pixels the picture leaves fully clear, taking the
                // alpha of the pixel up and left. It appears as a bright edge on the lower right.
                Put(s, x, y + 2 * h, {grey, grey, grey}, p[3]);
            } else if (light != nullptr && light[3] > 0) {
                Put(s, x, y + 2 * h, {255, 255, 255}, light[3]);
            }
        }
    }
    return s;
}

}  // namespace

Strip CloneDiskIcon(int size) {
    Strip s = Blank(size, size, 1);
    // Coordinates are given for a 16-pixel icon and multiplied by k, so 32 pixels use k = 2. The
    // arrow comes after the drives and lies over both; its thickness has a minimum so that it does
    // not vanish on small icons.
    const double k = size / 16.0;
    Drive(s, 0, size, 0.5 * k, 1.0 * k, 10 * k, 6 * k);
    Drive(s, 0, size, 5.5 * k, 9.0 * k, 10 * k, 6 * k);
    Arrow(s, 0, size, 3.5 * k, 8 * k, 5.2 * k, 12.2 * k, std::max(1.2, 1.6 * k), {28, 78, 168});
    return ThreeFrames(s);
}

Strip AddDiskIcon(int size) {
    Strip s = Blank(size, size, 1);
    const double k = size / 16.0;
    Drive(s, 0, size, 0.5 * k, 5.0 * k, 13 * k, 8 * k);
    // The lower limit of 2.6 leaves `Plus` a green core of 0.7 to each side of the axis after its
    // white rim.
    Plus(s, 0, size, 11.5 * k, 4.5 * k, 3.8 * k, std::max(2.6, 2.8 * k));
    return ThreeFrames(s);
}

Strip HelpIcon() {
    // A single frame, unlike most of the icons here. The badge is a dark disc of radius 7.5 under
    // a lighter one of 6.3, leaving a rim of 1.2.
    Strip s = Blank(16, 16, 1);
    Paint(s, 0, 16, [](double px, double py) { return std::hypot(px - 8, py - 8) <= 7.5; },
          {28, 78, 168});
    Paint(s, 0, 16, [](double px, double py) { return std::hypot(px - 8, py - 8) <= 6.3; },
          {70, 130, 220});
    // The question mark: an open arc above a short stem and a dot.
    Paint(s, 0, 16,
          [](double px, double py) {
              const double d = std::hypot(px - 8, py - 6);
              // A ring without its lower left quarter. The stem starts at the open lower end and
              // slants back to the middle, above the dot.
              const bool arc = d >= 1.6 && d <= 3.0 && !(px < 8 && py > 6);
              const bool stem = SegmentDistance(px, py, 8.6, 8.2, 8.0, 9.8) <= 0.75;
              const bool dot = std::hypot(px - 8, py - 12) <= 1.0;
              return arc || stem || dot;
          },
          {255, 255, 255});
    return s;
}

Strip CommitIcon() {
    Strip s = Blank(16, 16, 1);
    // The same two strokes twice: 1.7 to each side in dark green, then 0.9 in light green, which
    // leaves a rim of 0.8.
    Paint(s, 0, 16,
          [](double px, double py) {
              return SegmentDistance(px, py, 2.5, 8.5, 6.0, 12.5) <= 1.7 ||
                     SegmentDistance(px, py, 6.0, 12.5, 13.5, 3.0) <= 1.7;
          },
          {20, 110, 30});
    Paint(s, 0, 16,
          [](double px, double py) {
              return SegmentDistance(px, py, 2.5, 8.5, 6.0, 12.5) <= 0.9 ||
                     SegmentDistance(px, py, 6.0, 12.5, 13.5, 3.0) <= 0.9;
          },
          {60, 190, 70});
    return ThreeFrames(s);
}

Strip PageHeaderPicture() {
    constexpr int kSize = 48;
    Strip s = Blank(kSize, kSize, 1);
    Drive(s, 0, kSize, 2, 8, 34, 18);
    Drive(s, 0, kSize, 12, 26, 34, 18);
    Arrow(s, 0, kSize, 9, 24, 13, 35, 3.4, {255, 255, 255});
    return s;
}

Strip ShadowStripe(int height, bool upper) {
    // The width of 8 has no pattern across it, so the stripe can be tiled or stretched sideways.
    Strip s = Blank(8, height, 1);
    for (int y = 0; y < height; ++y) {
        // Darkest next to the band it shades: the top for the stripe below the header, the
        // bottom for the one above the footer.
        const int k = upper ? y + 1 : height - y;
        for (int x = 0; x < 8; ++x) {
            // k runs from 1 to `height`, so the row next to the band has the full 110 and the
            // farthest still a little. For the stripe above the footer, with a height of 4, the
            // alphas are 27, 55, 82 and 110 downwards.
            Put(s, x, y, {0, 0, 40}, 110 * k / height);
        }
    }
    return s;
}

Strip ItemSelection() {
    constexpr int kWidth = 64;
    constexpr int kHeight = 48;
    Strip s = Blank(kWidth, kHeight, 1);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const bool edge = x == 0 || y == 0 || x == kWidth - 1 || y == kHeight - 1;
            // White throughout; only the opacity varies. Inside the stronger rim of 150 it falls
            // from 95 in row 1 to 57 in row 46, so the background shows through more towards the
            // foot.
            Put(s, x, y, {255, 255, 255}, edge ? 150 : 56 + 40 * (kHeight - y) / kHeight);
        }
    }
    return s;
}

Strip ComputerIcon() {
    constexpr int kSize = 16;
    // The frames are painted one by one from two palettes instead of going through `ThreeFrames`,
    // so the shaded and grey tones are chosen by hand and there is no light copy.
    Strip s = Blank(kSize, kSize * 3, 3);
    // Frame 0 normal, 1 shaded, 2 sunken (grey): a monitor on its stand.
    const Rgb cases[] = {{90, 98, 116}, {60, 66, 80}, {128, 128, 128}};
    const Rgb screens[] = {{60, 120, 220}, {36, 80, 160}, {176, 176, 176}};
    for (int frame = 0; frame < 3; ++frame) {
        const int top = frame * kSize;
        Paint(
            s, top, kSize,
            [](double px, double py) { return InRoundRect(px, py, 1, 1.5, 15, 11.5, 1.2); },
            cases[frame]);
        Paint(
            s, top, kSize,
            [](double px, double py) { return px >= 2.5 && px <= 13.5 && py >= 3 && py <= 10; },
            screens[frame]);
        Paint(
            s, top, kSize,
            [](double px, double py) {
                return (px >= 7 && px <= 9 && py >= 11.5 && py <= 13.5) ||
                       InRoundRect(px, py, 4, 13.2, 12, 15, 0.8);
            },
            cases[frame]);
    }
    return s;
}

// ---- The message boxes' and the disk lock dialog's pictures ----

namespace {

// A round badge filling a 60 x 60 picture: a dark rim around a lighter disc.
void Badge(Strip& s, Rgb rim, Rgb face) {
    // The fixed centre 30 and radii 28 and 25 fit a 60-pixel picture only. What is left of the
    // first disc after the second is a rim three pixels wide.
    Paint(
        s, 0, s.height, [](double px, double py) { return std::hypot(px - 30, py - 30) <= 28; },
        rim);
    Paint(
        s, 0, s.height, [](double px, double py) { return std::hypot(px - 30, py - 30) <= 25; },
        face);
}

// The circular arrow of "try again": three quarters of a ring with a head at its open end.
void RingArrow(Strip& s, Rgb c) {
    // Written for a 24-pixel picture. The quarter cut out is the upper right one, and the head's
    // base, 4.5 to each side, sits at x = 12 where the cut begins.
    Paint(
        s, 0, 24,
        [](double px, double py) {
            const double d = std::hypot(px - 12, py - 12.5);
            return d >= 5.5 && d <= 8.5 && !(px > 12 && py < 12.5);
        },
        c);
    Paint(
        s, 0, 24,
        [](double px, double py) {
            // The head points right at the top of the ring.
            return px >= 12 && px <= 18 && std::abs(py - 7) <= (18 - px) * 0.75;
        },
        c);
}

}  // namespace

Strip MessageBoxIcon(int kind) {
    constexpr int kSize = 60;
    // One frame, opaque symbol on a badge. The first three kinds paint the badge before the sign;
    // the others get a triangle instead of a disc.
    Strip s = Blank(kSize, kSize, 1);
    const Rgb white{255, 255, 255};
    switch (kind) {
        case 0:  // error: a white cross on red
            Badge(s, {150, 20, 20}, {220, 50, 40});
            Paint(
                s, 0, kSize,
                [](double px, double py) {
                    return SegmentDistance(px, py, 19, 19, 41, 41) <= 4 ||
                           SegmentDistance(px, py, 41, 19, 19, 41) <= 4;
                },
                white);
            break;
        case 1:  // information: a white "i" on blue
            Badge(s, {24, 70, 160}, {60, 120, 215});
            Paint(
                s, 0, kSize,
                [](double px, double py) {
                    return std::hypot(px - 30, py - 17) <= 4 ||
                           (px >= 26 && px <= 34 && py >= 25 && py <= 45);
                },
                white);
            break;
        case 2:  // confirmation: a white question mark on blue
            Badge(s, {24, 70, 160}, {60, 120, 215});
            Paint(
                s, 0, kSize,
                [](double px, double py) {
                    const double d = std::hypot(px - 30, py - 23);
                    // The same construction as in the help icons, a ring without its lower left
                    // quarter, at a larger scale around (30, 23).
                    const bool arc = d >= 5.5 && d <= 10.5 && !(px < 30 && py > 23);
                    const bool stem = SegmentDistance(px, py, 32, 32, 30, 37) <= 3;
                    const bool dot = std::hypot(px - 30, py - 45) <= 3.5;
                    return arc || stem || dot;
                },
                white);
            break;
        default:  // warning: a black "!" on a yellow triangle
            // The dark triangle is 1.5 wider on both sides from its tip on, and starts five rows
            // above the yellow one, so a brown rim shows all round.
            Paint(s, 0, kSize,
                  [](double px, double py) {
                      return py >= 4 && py <= 56 && std::abs(px - 30) <= (py - 4) * 0.6 + 1.5;
                  },
                  {150, 110, 0});
            Paint(s, 0, kSize,
                  [](double px, double py) {
                      return py >= 9 && py <= 53 && std::abs(px - 30) <= (py - 9) * 0.6;
                  },
                  {250, 200, 30});
            Paint(s, 0, kSize,
                  [](double px, double py) {
                      return SegmentDistance(px, py, 30, 22, 30, 39) <= 3.2 ||
                             std::hypot(px - 30, py - 46) <= 3.2;
                  },
                  {20, 20, 20});
            break;
    }
    return s;
}

Strip LockDialogPicture(int which) {
    constexpr int kSize = 24;
    Strip s = Blank(kSize, kSize, 1);
    switch (which) {
        case 0:  // retry: a green circular arrow
            RingArrow(s, {30, 140, 50});
            break;
        case 1:  // dismount: a drive with an eject mark above it
            Drive(s, 0, kSize, 2, 13, 20, 9);
            Paint(s, 0, kSize,
                  [](double px, double py) {
                      // The half width grows by 1.1 per row from the tip at row 2, reaching 6.6 at
                      // row 8, just above the bar of half width 6.5: together the eject sign.
                      return (py >= 2 && py <= 8 && std::abs(px - 12) <= (py - 2) * 1.1) ||
                             (py >= 9.5 && py <= 11 && px >= 5.5 && px <= 18.5);
                  },
                  {40, 60, 140});
            break;
        case 2:  // reboot: the power sign, an open ring and a bar
            Paint(s, 0, kSize,
                  [](double px, double py) {
                      const double d = std::hypot(px - 12, py - 13);
                      // Opens the ring at the top, 4.5 to each side of the middle, so that the bar
                      // stands in the gap without touching it.
                      const bool ring = d >= 6.5 && d <= 9 && !(py < 10 && std::abs(px - 12) < 4.5);
                      return ring || (px >= 10.8 && px <= 13.2 && py >= 2 && py <= 12);
                  },
                  {200, 60, 30});
            break;
        default:  // choose another disk: two drives and an arrow from one to the other
            Drive(s, 0, kSize, 1, 2, 13, 7);
            Drive(s, 0, kSize, 10, 15, 13, 7);
            Arrow(s, 0, kSize, 5, 11, 11, 17, 2.2, {40, 60, 140});
            break;
    }
    // The cases paint the normal look only; the shaded and sunken frames are derived here for
    // whichever was chosen.
    return ThreeFrames(s);
}

}  // namespace toolkit_art

// ---- The disk views' icons

namespace toolkit_art {

namespace {

// A plain drive (a partition): a case with a darker front band, no light.
void PlainDrive(Strip& s, int size, double x, double y, double w, double h) {
    // The same proportions as `Drive`, without the lamp and the `top` offset: it draws in the
    // first frame only.
    const double r = std::max(1.0, h / 6);
    Paint(s, 0, size,
          [&](double px, double py) { return InRoundRect(px, py, x, y, x + w, y + h, r); },
          {70, 78, 96});
    const double b = std::max(1.0, w / 16);
    Paint(s, 0, size,
          [&](double px, double py) {
              return InRoundRect(px, py, x + b, y + b, x + w - b, y + h - b, std::max(0.5, r - b));
          },
          {176, 188, 206});
    Paint(s, 0, size,
          [&](double px, double py) {
              return px >= x + b && px <= x + w - b && py >= y + h * 0.6 && py <= y + h - b;
          },
          {136, 148, 170});
}

// Diagonal grey hatching over the rectangle: a hidden partition.
void Hatch(Strip& s, int size, double x, double y, double w, double h) {
    const double k = size / 16.0;
    Paint(
        s, 0, size,
        [&](double px, double py) {
            if (px < x || px > x + w || py < y || py > y + h) {
                return false;
            }
            // px + py is constant along lines rising to the right, so the remainder gives slanted
            // stripes one unit wide with two units between them. Both scale with k. The alpha of
            // 200 lets some of the drive show through.
            return std::fmod(px + py, 3.0 * k) < 1.0 * k;
        },
        {60, 60, 60}, 200);
}

// A flag on a pole whose foot stands at (fx, fy), in the colour.
void Flag(Strip& s, int size, double fx, double fy, Rgb c) {
    // The pole is 8 units high and at least one pixel wide; the cloth begins at its right side, at
    // the top. `fy` must be 8 units or more for the whole flag to be in the picture.
    const double k = size / 16.0;
    Paint(s, 0, size,
          [&](double px, double py) {
              return px >= fx && px <= fx + std::max(1.0, 1.0 * k) && py >= fy - 8 * k && py <= fy;
          },
          {40, 40, 40});
    Paint(
        s, 0, size,
        [&](double px, double py) {
            const double left = fx + std::max(1.0, 1.0 * k);
            const double top = fy - 8 * k;
            // The lower edge of the cloth rises by 0.15 for each pixel away from the pole, which
            // tapers it slightly.
            return px >= left && px <= left + 5 * k && py >= top &&
                   py <= top + 4 * k - (px - left) * 0.15;
        },
        c);
}

// A diagonal cross centred on (cx, cy), half length a, thickness t.
void Cross(Strip& s, int size, double cx, double cy, double a, double t, Rgb c) {
    // Two strokes with round ends, so the arms reach t / 2 beyond the half length a.
    Paint(
        s, 0, size,
        [&](double px, double py) {
            return SegmentDistance(px, py, cx - a, cy - a, cx + a, cy + a) <= t / 2 ||
                   SegmentDistance(px, py, cx - a, cy + a, cx + a, cy - a) <= t / 2;
        },
        c);
}

// The normal picture of an icon code at a pixel size.
Strip DiskViewPicture(int code, int size) {
    Strip s = Blank(size, size, 1);
    // The drawing unit: a sixteenth of the size. The icon sizes 16, 32 and 48 give k = 1, 2 and 3,
    // and the shapes are sampled anew at each size instead of being enlarged.
    const double k = size / 16.0;
    switch (code) {
        case 0:  // a monitor on its stand
            Paint(s, 0, size,
                  [&](double px, double py) {
                      return InRoundRect(px, py, 1 * k, 1.5 * k, 15 * k, 11.5 * k, 1.2 * k);
                  },
                  {90, 98, 116});
            Paint(s, 0, size,
                  [&](double px, double py) {
                      return px >= 2.5 * k && px <= 13.5 * k && py >= 3 * k && py <= 10 * k;
                  },
                  {60, 120, 220});
            Paint(s, 0, size,
                  [&](double px, double py) {
                      return (px >= 7 * k && px <= 9 * k && py >= 11.5 * k && py <= 13.5 * k) ||
                             InRoundRect(px, py, 4 * k, 13.2 * k, 12 * k, 15 * k, 0.8 * k);
                  },
                  {90, 98, 116});
            break;
        case 1:
            Drive(s, 0, size, 0.5 * k, 4 * k, 15 * k, 8 * k);
            break;
        case 2:  // two drives joined by a link
            Drive(s, 0, size, 0.5 * k, 0.5 * k, 11 * k, 6 * k);
            Drive(s, 0, size, 4.5 * k, 9.5 * k, 11 * k, 6 * k);
            Paint(s, 0, size,
                  [&](double px, double py) {
                      return SegmentDistance(px, py, 3 * k, 6.5 * k, 7 * k, 9.5 * k) <=
                             std::max(0.8, 0.9 * k);
                  },
                  {28, 78, 168});
            break;
        case 3:
        case 4:
        case 5:
            // Drives with a flag stand two units lower than those of codes 6 and 7, to make room
            // for the pole, whose top is at 1 * k. The hatching goes on before the flag so that it
            // does not cover it. Code 4 alone has a red flag.
            PlainDrive(s, size, 0.5 * k, 7 * k, 15 * k, 8 * k);
            if (code == 5) {
                Hatch(s, size, 0.5 * k, 7 * k, 15 * k, 8 * k);
            }
            Flag(s, size, 2.5 * k, 9 * k, code == 4 ? Rgb{210, 30, 30} : Rgb{30, 170, 50});
            break;
        case 6:
        case 7:
            PlainDrive(s, size, 0.5 * k, 5 * k, 15 * k, 8 * k);
            if (code == 7) {
                Hatch(s, size, 0.5 * k, 5 * k, 15 * k, 8 * k);
            }
            break;
        case 8:  // an empty outlined box
            Paint(s, 0, size,
                  [&](double px, double py) {
                      // The outer box includes its border and the inner one does not, so the ring
                      // between them is painted and the middle stays transparent.
                      const bool outer = px >= 1 * k && px <= 15 * k && py >= 4 * k && py <= 12 * k;
                      const bool inner = px > 2 * k && px < 14 * k && py > 5 * k && py < 11 * k;
                      return outer && !inner;
                  },
                  {90, 98, 116});
            break;
        case 9:  // a table: a header row and ruled rows and columns
            Paint(s, 0, size,
                  [&](double px, double py) {
                      return px >= 1 * k && px <= 15 * k && py >= 2 * k && py <= 14 * k;
                  },
                  {250, 250, 250});
            Paint(s, 0, size,
                  [&](double px, double py) {
                      return px >= 1 * k && px <= 15 * k && py >= 2 * k && py <= 5 * k;
                  },
                  {60, 110, 200});
            Paint(s, 0, size,
                  [&](double px, double py) {
                      if (px < 1 * k || px > 15 * k || py < 2 * k || py > 14 * k) {
                          return false;
                      }
                      const double line = std::max(0.8, 0.7 * k);
                      const bool edge = px < 1 * k + line || px > 15 * k - line ||
                                        py < 2 * k + line || py > 14 * k - line;
                      // A rule every three units below the header. `fmod` keeps the sign of its
                      // first argument, so above 5 * k it is negative and would count as a line
                      // everywhere; the py >= 5 * k test in the result keeps the header free of
                      // rules.
                      const bool row = std::fmod(py - 5 * k, 3 * k) < line;
                      const bool column =
                          std::abs(px - 6 * k) < line / 2 || std::abs(px - 11 * k) < line / 2;
                      return edge || (py >= 5 * k && (row || column));
                  },
                  {70, 78, 96});
            break;
        case 10:
            Drive(s, 0, size, 0.5 * k, 5 * k, 15 * k, 8 * k);
            Cross(s, size, 8 * k, 9 * k, 3.5 * k, std::max(1.6, 2.0 * k), {210, 30, 30});
            break;
        default:  // 11: the error overlay
            // A badge in the lower right corner and nothing else; the rest is clear so that it can
            // be laid over another icon.
            Paint(s, 0, size,
                  [&](double px, double py) {
                      return std::hypot(px - 11.5 * k, py - 11.5 * k) <= 4.3 * k;
                  },
                  {200, 20, 20});
            Cross(s, size, 11.5 * k, 11.5 * k, 2.0 * k, std::max(1.0, 1.2 * k), {255, 255, 255});
            break;
    }
    return s;
}

}  // namespace

Strip DiskViewIcon(int code, int size) {
    // Out-of-range arguments are moved to the nearest valid one instead of failing: sizes 0, 1 and
    // 2 give 16, 32 and 48 pixels, and a size of 5 also gives 48.
    const int pixels = 16 * (std::clamp(size, 0, 2) + 1);
    const Strip one = DiskViewPicture(std::clamp(code, 0, kDiskViewIconCodes - 1), pixels);
    Strip s = Blank(pixels, pixels * 3, 3);
    // Frame 0 the picture, 1 highlighted (a third of the way to a light blue), 2 greyed.
    for (int y = 0; y < pixels; ++y) {
        for (int x = 0; x < pixels; ++x) {
            const uint8_t* p = one.rgba.data() + (static_cast<size_t>(y) * pixels + x) * 4;
            const Rgb c{p[0], p[1], p[2]};
            Put(s, x, y, c, p[3]);
            // Red 60 becomes 60 + 140 / 3 = 106. The alpha is copied, so clear pixels remain clear
            // although their stored colour changes. These frames differ from those of
            // `ThreeFrames`: the second is lighter here, not darker.
            Put(s, x, y + pixels, Mix(c, {200, 224, 255}, 1, 3), p[3]);
            // Like the grey in `ThreeFrames` but raised by 96, so it lies between 96 and 223, and
            // the opacity is cut to three quarters.
            const int grey = (p[0] * 30 + p[1] * 59 + p[2] * 11) / 100 / 2 + 96;
            Put(s, x, y + 2 * pixels, {grey, grey, grey}, p[3] * 3 / 4);
        }
    }
    return s;
}

}  // namespace toolkit_art

// ---- The wizard's pictures

namespace toolkit_art {

Strip WizardHelpIcon() {
    constexpr int kSize = 24;
    // The help badge of `HelpIcon` redrawn for 24 pixels with the same colours, but this one is
    // passed on to `ThreeFrames`.
    Strip s = Blank(kSize, kSize, 1);
    Paint(s, 0, kSize, [](double px, double py) { return std::hypot(px - 12, py - 12) <= 11.0; },
          {28, 78, 168});
    Paint(s, 0, kSize, [](double px, double py) { return std::hypot(px - 12, py - 12) <= 9.4; },
          {70, 130, 220});
    // The question mark: an open arc above a short stem and a dot.
    Paint(s, 0, kSize,
          [](double px, double py) {
              const double d = std::hypot(px - 12, py - 9);
              const bool arc = d >= 2.4 && d <= 4.4 && !(px < 12 && py > 9);
              const bool stem = SegmentDistance(px, py, 12.8, 12.4, 12.0, 14.8) <= 1.1;
              const bool dot = std::hypot(px - 12, py - 18) <= 1.5;
              return arc || stem || dot;
          },
          {255, 255, 255});
    return ThreeFrames(s);
}

Strip WizardBanner() {
    constexpr int kWidth = 96;
    constexpr int kHeight = 200;
    Strip s = Blank(kWidth, kHeight, 1);
    // A band from deep blue at the top to a lighter blue at the bottom.
    for (int y = 0; y < kHeight; ++y) {
        const Rgb c = Mix({24, 52, 120}, {92, 140, 210}, y, kHeight - 1);
        for (int x = 0; x < kWidth; ++x) {
            Put(s, x, y, c, 255);
        }
    }
    // `Paint` counts `size` in rows, so the height of 200 is passed although the picture is only
    // 96 wide. The arrow from row 74 to 100 fits between the drives, which end at 70 and begin at
    // 104.
    Drive(s, 0, kHeight, 14, 40, 68, 30);
    Drive(s, 0, kHeight, 14, 104, 68, 30);
    Arrow(s, 0, kHeight, 48, 74, 48, 100, 5.0, {255, 255, 255});
    return s;
}

Strip QuelmarPicture() {
    constexpr int kSize = 64;
    Strip s = Blank(kSize, kSize, 1);
    Paint(s, 0, kSize, [](double px, double py) { return InRoundRect(px, py, 2, 2, 62, 62, 10); },
          {30, 60, 130});
    // The ring and the slanted stroke at its lower right have the same colour, so they join into
    // one sign on the dark square.
    Paint(s, 0, kSize,
          [](double px, double py) {
              const double d = std::hypot(px - 32, py - 30);
              return d >= 13 && d <= 19;
          },
          {240, 240, 250});
    Paint(s, 0, kSize,
          [](double px, double py) { return SegmentDistance(px, py, 38, 36, 50, 52) <= 3.2; },
          {240, 240, 250});
    return s;
}

}  // namespace toolkit_art

// ---- The graph view's pictures

namespace toolkit_art {

namespace {

// A frame of a rounded block: a border, a face shaded from top to bottom and, with an inset, a
// panel of its own inside it.
void RoundedBlock(Strip& s, int top, int w, int h, Rgb border, Rgb upper, Rgb lower, int inset,
                  Rgb panel) {
    // Rounds the corners without `InRoundRect`: the distance beyond a core that is 4 smaller on
    // each side may be at most 3.5. This goes first because the face is then put over it with
    // plain replacement.
    Paint(
        s, top, h,
        [&](double px, double py) {
            return px >= 0.5 && px <= w - 0.5 && py >= 0.5 && py <= h - 0.5 &&
                   !(std::hypot(std::max(0.0, std::abs(px - w / 2.0) - (w / 2.0 - 4)),
                                std::max(0.0, std::abs(py - h / 2.0) - (h / 2.0 - 4))) > 3.5);
        },
        border);
    // Leaves one row at the top and bottom and two columns at the sides to the border. `Put` makes
    // these pixels fully opaque whatever the antialiased border left there.
    for (int y = 1; y < h - 1; ++y) {
        for (int x = 2; x < w - 2; ++x) {
            Put(s, x, top + y, Mix(upper, lower, y, h), 255);
        }
    }
    if (inset > 0) {
        // The panel lies `inset` pixels inside the frame with corners of radius 3. With an inset
        // of 0 this step is skipped and the panel colour is not looked at, which is why callers
        // may pass an empty one.
        Paint(
            s, top, h,
            [&](double px, double py) {
                const double half = w / 2.0 - inset;
                const double halfY = h / 2.0 - inset;
                return std::hypot(std::max(0.0, std::abs(px - w / 2.0) - (half - 3)),
                                  std::max(0.0, std::abs(py - h / 2.0) - (halfY - 3))) <= 3.0;
            },
            panel);
    }
}

// Brightness only, with the weights used in `ThreeFrames` but without its halving, so white stays
// 255.
Rgb Grey(Rgb c) {
    const int g = (c.r * 30 + c.g * 59 + c.b * 11) / 100;
    return {g, g, g};
}

}  // namespace

Strip GraphPicture(int which) {
    switch (which) {
        case 0: {
            Strip s = Blank(60, 116, 2);
            RoundedBlock(s, 0, 60, 58, {196, 184, 150}, {252, 246, 226}, {240, 230, 200}, 3,
                         {255, 255, 255});
            // The second frame starts at row 58 and has the same shape in greys; `Grey` turns the
            // warm face colours of the first frame into equally bright neutral ones.
            RoundedBlock(s, 58, 60, 58, {160, 160, 160}, Grey({252, 246, 226}),
                         Grey({240, 230, 200}), 3, {236, 236, 236});
            return s;
        }
        case 1: {
            Strip s = Blank(9, 30, 2);
            for (int y = 0; y < 15; ++y) {
                for (int x = 0; x < 9; ++x) {
                    const Rgb c = Mix({208, 208, 208}, {132, 132, 132}, y, 14);
                    // Dividing by 14, the last row number, makes the gradient end exactly on the
                    // darker grey. The paler second frame, 15 rows below, is halfway to 230.
                    Put(s, x, y, c, 255);
                    Put(s, x, y + 15, Mix(c, {230, 230, 230}, 1, 2), 255);
                }
            }
            return s;
        }
        case 2: {
            Strip s = Blank(9, 9, 1);
            // A ring: the bar's ends and edges darken, its middle keeps the kind's colour.
            Paint(
                s, 0, 9,
                [](double px, double py) {
                    const double d = std::hypot(px - 4.5, py - 4.5);
                    return d <= 4.4 && d >= 3.3;
                },
                {24, 24, 24}, 220);
            return s;
        }
        case 3: {
            // Two 9 x 9 frames: a ring and a reflection in its upper part. The second frame has a
            // grey ring and a weaker reflection, alpha 90 instead of 150. The middle stays mostly
            // clear, so a colour behind it shows.
            Strip s = Blank(9, 18, 2);
            for (int frame = 0; frame < 2; ++frame) {
                const Rgb edge = frame == 0 ? Rgb{40, 40, 60} : Rgb{150, 150, 150};
                Paint(
                    s, frame * 9, 9,
                    [](double px, double py) {
                        const double d = std::hypot(px - 4.5, py - 4.5);
                        return d <= 4.4 && d >= 3.4;
                    },
                    edge, 200);
                Paint(
                    s, frame * 9, 9,
                    [](double px, double py) {
                        return std::hypot(px - 4.5, py - 3.0) <= 2.2 && py < 4.0;
                    },
                    {255, 255, 255}, frame == 0 ? 150 : 90);
            }
            return s;
        }
        case 4: {
            // Three frames of 58 rows, without an inner panel. The first two are alike and the
            // third is grey.
            Strip s = Blank(60, 174, 3);
            RoundedBlock(s, 0, 60, 58, {190, 176, 138}, {250, 240, 210}, {232, 216, 176}, 0, {});
            RoundedBlock(s, 58, 60, 58, {190, 176, 138}, {250, 240, 210}, {232, 216, 176}, 0, {});
            RoundedBlock(s, 116, 60, 58, {170, 170, 170}, {232, 232, 232}, {214, 214, 214}, 0, {});
            return s;
        }
        case 5: {
            Strip s = Blank(12, 12, 1);
            Paint(s, 0, 12, [](double px, double py) { return std::hypot(px - 6, py - 6) <= 5.8; },
                  {204, 30, 30});
            Paint(s, 0, 12,
                  [](double px, double py) {
                      return SegmentDistance(px, py, 3.5, 3.5, 8.5, 8.5) <= 0.9 ||
                             SegmentDistance(px, py, 8.5, 3.5, 3.5, 8.5) <= 0.9;
                  },
                  {255, 255, 255});
            return s;
        }
        case 6: {
            // Wider than high: `Paint` takes the 14 columns from the strip and the 12 rows from
            // its `size` argument.
            Strip s = Blank(14, 12, 1);
            Paint(s, 0, 12,
                  [](double px, double py) {
                      return SegmentDistance(px, py, 2, 1.5, 12, 10.5) <= 1.5 ||
                             SegmentDistance(px, py, 12, 1.5, 2, 10.5) <= 1.5;
                  },
                  {214, 24, 24});
            return s;
        }
        case 7: {
            Strip s = Blank(13, 13, 1);
            Paint(s, 0, 13,
                  [](double px, double py) { return std::hypot(px - 6.5, py - 6.5) <= 6.3; },
                  {40, 160, 60});
            Paint(s, 0, 13,
                  [](double px, double py) {
                      return SegmentDistance(px, py, 3.2, 6.8, 5.6, 9.2) <= 0.9 ||
                             SegmentDistance(px, py, 5.6, 9.2, 9.8, 3.8) <= 0.9;
                  },
                  {255, 255, 255});
            return s;
        }
        default: {
            Strip s = Blank(60, 4, 1);
            for (int y = 0; y < 4; ++y) {
                for (int x = 0; x < 60; ++x) {
                    Put(s, x, y, Mix({236, 40, 40}, {170, 16, 16}, y, 3), 255);
                }
            }
            return s;
        }
    }
}

}  // namespace toolkit_art

// ---- The group box's pictures ----
namespace toolkit_art {

Strip GroupBoxHeader() {
    constexpr int kWidth = 111;
    constexpr int kHeight = 21;
    constexpr int kRadius = 5;
    Strip s = Blank(kWidth, kHeight, 1);
    const Rgb white{255, 255, 255};
    const Rgb blue{198, 211, 247};
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // The gradient runs across, from white at the left end to blue in the last column.
            const Rgb c = Mix(white, blue, x, kWidth - 1);
            int alpha = 255;
            if (x < kRadius && y < kRadius) {
                // Coverage of the pixel by the quarter disc around (kRadius, kRadius), sampled
                // on a 4 x 4 grid.
                int inside = 0;
                // Only the upper left corner is rounded. Pixel (0, 0) has no sample within the
                // quarter disc and becomes clear, pixel (0, 4) has all 16 and is opaque, and those
                // between get a share, such as 8 samples for 127.
                for (int sy = 0; sy < 4; ++sy) {
                    for (int sx = 0; sx < 4; ++sx) {
                        const double dx = kRadius - (x + (sx + 0.5) / 4.0);
                        const double dy = kRadius - (y + (sy + 0.5) / 4.0);
                        inside += dx * dx + dy * dy <= kRadius * kRadius ? 1 : 0;
                    }
                }
                alpha = inside * 255 / 16;
            }
            Put(s, x, y, c, alpha);
        }
    }
    return s;
}

Strip GroupBoxButton(bool collapse) {
    constexpr int kSize = 19;
    Strip s = Blank(kSize, 3 * kSize, 3);
    // Normal, under the pointer, pressed: the disc brightens, then darkens; the chevrons stay.
    const Rgb faces[3] = {{255, 255, 255}, {255, 250, 238}, {222, 230, 250}};
    const Rgb ring{170, 185, 230};
    const Rgb ink{33, 93, 198};
    // Measured between pixel numbers, not sample points: the centre is 9 and the radius 9, so
    // pixel 9 is exactly in the middle of the 19.
    const double centre = (kSize - 1) / 2.0;
    const double radius = kSize / 2.0 - 0.5;
    for (int f = 0; f < 3; ++f) {
        const int top = f * kSize;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                const double d = std::hypot(x - centre, y - centre);
                if (d > radius + 0.5) {
                    continue;
                }
                // Fades over the one pixel around the radius instead of sampling: distance 8.5 is
                // opaque, 9 gives 127 and 9.5 gives 0. The ring colour begins at 7.5, so it lies
                // under this soft edge.
                const int alpha =
                    d > radius - 0.5 ? static_cast<int>((radius + 0.5 - d) * 255) : 255;
                const Rgb c = d > radius - 1.5 ? ring : faces[f];
                Put(s, x, top + y, c, alpha);
            }
        }
        // Two chevrons of three rows each, 7 pixels wide, 4 rows apart.
        for (int k = 0; k < 2; ++k) {
            const int tipRow = 5 + k * 4;
            for (int r = 0; r < 3; ++r) {
                // For collapsing, the chevrons point up and fill rows 5 to 7 and 9 to 11.
                // Otherwise each row is mirrored to 18 - row, so they point down, in rows 13 to 11
                // and 9 to 7.
                const int row = collapse ? tipRow + r : kSize - 1 - (tipRow + r);
                // The arms spread by one pixel per row, and a second pixel on the inner side
                // thickens them. In the first row the inner pixels of both arms meet at column 9
                // and form the tip.
                const int half = r + 1;
                Put(s, 9 - half, top + row, ink, 255);
                Put(s, 9 - half + 1, top + row, ink, 255);
                Put(s, 9 + half, top + row, ink, 255);
                Put(s, 9 + half - 1, top + row, ink, 255);
            }
            Put(s, 9, top + (collapse ? tipRow : kSize - 1 - tipRow), ink, 255);
        }
    }
    return s;
}

Strip GroupBoxBody() {
    constexpr int kWidth = 4;
    constexpr int kHeight = 5;
    Strip s = Blank(kWidth, kHeight, 1);
    // Tiny because it has no detail across and only a weak gradient down, so little is lost when
    // it is stretched.
    for (int y = 0; y < kHeight; ++y) {
        const Rgb c = Mix(Rgb{214, 223, 247}, Rgb{200, 211, 243}, y, kHeight - 1);
        for (int x = 0; x < kWidth; ++x) {
            Put(s, x, y, c, 255);
        }
    }
    return s;
}

}  // namespace toolkit_art

// ---- The file browser's pictures

namespace toolkit_art {

namespace {

// A sheet of paper with a folded corner.
void Paper(Strip& s, Rgb ink) {
    // The sheet, its outline and the lines of text as three layers. The same corner test appears
    // in the first two, cutting off the triangle where px - 10 is greater than py - 1; changing
    // one without the other would leave a stray edge.
    Paint(s, 0, 16,
          [](double px, double py) {
              return px >= 3 && px <= 13 && py >= 1 && py <= 15 &&
                     !(px > 10 && py < 4 && px - 10 > py - 1);
          },
          {250, 250, 250});
    Paint(s, 0, 16,
          [](double px, double py) {
              const bool edge = (px >= 3 && px <= 13 && py >= 1 && py <= 15) &&
                                !(px > 3.8 && px < 12.2 && py > 1.8 && py < 14.2);
              return edge && !(px > 10 && py < 4 && px - 10 > py - 1);
          },
          {110, 110, 120});
    Paint(
        s, 0, 16,
        [&](double px, double py) {
            // Remainders below 1 give one-pixel lines at rows 6, 9 and 12, within the limits of 5
            // and 13.
            return px >= 5 && px <= 11 && (std::fmod(py, 3.0) < 1.0) && py > 5 && py < 13;
        },
        ink);
}

void Folder(Strip& s, bool open, Rgb body) {
    // The tab comes first; the body is painted over its lower part and hides the join.
    Paint(s, 0, 16, [](double px, double py) { return InRoundRect(px, py, 1, 3, 7, 6, 0.8); },
          {200, 160, 60});
    Paint(
        s, 0, 16,
        [&](double px, double py) {
            if (open) {
                // The open front narrows upwards: at row 14 it spans 1 to 15, at row 6 only 2.6 to
                // 14.2.
                return py >= 6 && py <= 14 && px >= 1 + (14 - py) * 0.2 &&
                       px <= 15 - (14 - py) * 0.1;
            }
            return InRoundRect(px, py, 1, 5, 15, 14, 0.8);
        },
        body);
}

void Screen(Strip& s, double x, double y, double w, double h) {
    // A case with the lit area 1.2 inside it, in units of the 16-pixel picture, so very small
    // screens still have a visible frame.
    Paint(s, 0, 16,
          [&](double px, double py) { return InRoundRect(px, py, x, y, x + w, y + h, 0.8); },
          {90, 98, 116});
    Paint(s, 0, 16,
          [&](double px, double py) {
              return px >= x + 1.2 && px <= x + w - 1.2 && py >= y + 1.2 && py <= y + h - 1.2;
          },
          {60, 120, 220});
}

void Globe(Strip& s, double cx, double cy, double r) {
    Paint(s, 0, 16, [&](double px, double py) { return std::hypot(px - cx, py - cy) <= r; },
          {40, 110, 200});
    Paint(s, 0, 16,
          [&](double px, double py) {
              const double d = std::hypot(px - cx, py - cy);
              // Three line tests within the disc: the middle meridian, the equator, and an ellipse
              // from doubling the horizontal distance, which is half as wide as the globe.
              return d <= r && (std::fabs(px - cx) < 0.6 || std::fabs(py - cy) < 0.6 ||
                                std::fabs(std::hypot((px - cx) * 2, py - cy) - r) < 0.7);
          },
          {120, 200, 120});
}

void Connector(Strip& s) {
    // A T upside down in the last four rows, the sign for something on a network. It is painted
    // after the drive, folder or screen above it, so those must leave that space or accept being
    // covered.
    Paint(s, 0, 16,
          [](double px, double py) {
              return (px >= 7 && px <= 9 && py >= 12 && py <= 15) ||
                     (px >= 4 && px <= 12 && py >= 14);
          },
          {40, 40, 40});
}

void Disc(Strip& s) {
    Paint(s, 0, 16, [](double px, double py) { return std::hypot(px - 8, py - 8) <= 7; },
          {200, 200, 215});
    // Only the half of the ring above the diagonal, where px > py, is coloured, which gives the
    // disc its gleam. The white hub goes on last.
    Paint(s, 0, 16,
          [](double px, double py) {
              const double d = std::hypot(px - 8, py - 8);
              return d <= 6 && d >= 3 && px > py;
          },
          {160, 120, 220});
    Paint(s, 0, 16, [](double px, double py) { return std::hypot(px - 8, py - 8) <= 1.5; },
          {255, 255, 255});
}

void Floppy(Strip& s) {
    Paint(s, 0, 16, [](double px, double py) { return InRoundRect(px, py, 2, 2, 14, 14, 0.6); },
          {50, 60, 90});
    Paint(s, 0, 16, [](double px, double py) { return px >= 5 && px <= 11 && py >= 2 && py <= 6; },
          {200, 200, 210});
    Paint(s, 0, 16, [](double px, double py) { return px >= 4 && px <= 12 && py >= 9 && py <= 14; },
          {240, 240, 240});
}

Strip FilePicture(int index) {
    // Many numbers share a drawing, and any number without a case falls to the hard disk. The
    // pictures are 16 pixels only and have no scale factor.
    Strip s = Blank(16, 16, 1);
    switch (index) {
        case 0:  // the computer
            Screen(s, 1, 1.5, 14, 10);
            Paint(s, 0, 16,
                  [](double px, double py) { return InRoundRect(px, py, 4, 12.5, 12, 15, 0.8); },
                  {90, 98, 116});
            break;
        case 1:
            Globe(s, 8, 8, 7);
            break;
        case 2:  // three linked computers
            Screen(s, 0.5, 0.5, 7, 5);
            Screen(s, 8.5, 0.5, 7, 5);
            Screen(s, 4.5, 9.5, 7, 5);
            Paint(s, 0, 16,
                  [](double px, double py) {
                      return SegmentDistance(px, py, 4, 6, 8, 9.5) <= 0.6 ||
                             SegmentDistance(px, py, 12, 6, 8, 9.5) <= 0.6;
                  },
                  {28, 78, 168});
            break;
        case 3:
            Screen(s, 1, 0.5, 14, 10);
            Connector(s);
            break;
        case 5:  // a program window
            Paint(s, 0, 16,
                  [](double px, double py) { return InRoundRect(px, py, 1, 2, 15, 14, 0.8); },
                  {60, 90, 170});
            Paint(s, 0, 16,
                  [](double px, double py) { return px >= 2 && px <= 14 && py >= 5 && py <= 13; },
                  {245, 245, 245});
            break;
        case 6:
            Folder(s, false, {240, 200, 90});
            break;
        case 7:
            Folder(s, true, {250, 215, 110});
            break;
        case 8:
            Folder(s, false, {240, 200, 90});
            Connector(s);
            break;
        case 9:
        case 10:
        case 11:
        case 12:
        case 13:
        case 4: {
            // Documents: the ink tells the kinds apart.
            static const Rgb kInk[] = {{70, 70, 80},  {170, 60, 60}, {60, 140, 60},
                                       {60, 90, 170}, {150, 90, 30}, {120, 60, 160}};
            // Number 4 takes the first ink and 9 to 13 take entries 1 to 5, so 11 gives 11 - 8 =
            // 3. Numbers added to this group need an entry in `kInk`.
            Paper(s, kInk[index == 4 ? 0 : index - 8]);
            break;
        }
        case 14:
        case 15:
            Floppy(s);
            break;
        case 18:
        case 19:
            Drive(s, 0, 16, 0.5, 2, 15, 8);
            Connector(s);
            break;
        case 20:
        case 21:
            Disc(s);
            break;
        case 26:
            Globe(s, 6, 6, 5.5);
            Screen(s, 8, 8, 7.5, 6);
            break;
        default:  // 16, 17, 22 to 25: hard disks
            Drive(s, 0, 16, 0.5, 4, 15, 8);
            break;
    }
    return s;
}

Strip MenuPicture(int index) {
    // One 16 x 16 frame. The numbers are also used by the table in `FileSelectorIcon`, so the
    // order of the cases matters there too.
    Strip s = Blank(16, 16, 1);
    switch (index) {
        case 0:  // new folder: a folder with a star
            Folder(s, false, {240, 200, 90});
            Paint(s, 0, 16,
                  [](double px, double py) {
                      return SegmentDistance(px, py, 12, 1, 12, 7) <= 0.7 ||
                             SegmentDistance(px, py, 9, 4, 15, 4) <= 0.7;
                  },
                  {230, 120, 20});
            break;
        case 1:  // delete file: a sheet with a red cross
        case 2:
            // Cases 1 and 2 share the red cross; only 1 has a sheet behind it.
            if (index == 1) {
                Paper(s, {70, 70, 80});
            }
            Paint(s, 0, 16,
                  [](double px, double py) {
                      return SegmentDistance(px, py, 4, 4, 12, 12) <= 1.1 ||
                             SegmentDistance(px, py, 12, 4, 4, 12) <= 1.1;
                  },
                  {210, 40, 40});
            break;
        case 3:  // edit: a pencil over a sheet
            Paper(s, {70, 70, 80});
            Paint(s, 0, 16,
                  [](double px, double py) { return SegmentDistance(px, py, 14, 2, 5, 11) <= 1.3; },
                  {230, 170, 40});
            break;
        case 4:  // rename: a text cursor in a field
            Paint(s, 0, 16,
                  [](double px, double py) { return InRoundRect(px, py, 1, 5, 15, 11, 0.6); },
                  {60, 90, 170});
            Paint(s, 0, 16,
                  [](double px, double py) { return px >= 2 && px <= 14 && py >= 6 && py <= 10; },
                  {250, 250, 250});
            Paint(s, 0, 16,
                  [](double px, double py) { return px >= 9 && px <= 10 && py >= 3 && py <= 13; },
                  {20, 20, 20});
            break;
        case 5:  // new text file: a sheet with a star
            Paper(s, {60, 90, 170});
            Paint(s, 0, 16,
                  [](double px, double py) {
                      return SegmentDistance(px, py, 3, 0.5, 3, 5.5) <= 0.7 ||
                             SegmentDistance(px, py, 0.5, 3, 5.5, 3) <= 0.7;
                  },
                  {230, 120, 20});
            break;
        default:  // copy and paste: two sheets
            // Each sheet is a dark rectangle with a white one a pixel smaller inside. The front
            // sheet comes second and covers the lower right of the back one.
            Paint(s, 0, 16,
                  [](double px, double py) { return InRoundRect(px, py, 1, 1, 10, 12, 0.5); },
                  {110, 110, 120});
            Paint(s, 0, 16,
                  [](double px, double py) { return InRoundRect(px, py, 2, 2, 9, 11, 0.3); },
                  {250, 250, 250});
            Paint(s, 0, 16,
                  [](double px, double py) { return InRoundRect(px, py, 6, 4, 15, 15, 0.5); },
                  {110, 110, 120});
            Paint(s, 0, 16,
                  [](double px, double py) { return InRoundRect(px, py, 7, 5, 14, 14, 0.3); },
                  {250, 250, 250});
            break;
    }
    return s;
}

}  // namespace

Strip FileBrowserIcon(int index) {
    // Out-of-range numbers are moved to the first or last icon. The result has three looks in a 16
    // x 48 strip, while `FileBrowserMenuIcon` returns just the one picture.
    return ThreeFrames(FilePicture(std::clamp(index, 0, kFileBrowserIconCount - 1)));
}

Strip FileBrowserMenuIcon(int index) {
    return MenuPicture(std::clamp(index, 0, kFileBrowserMenuIconCount - 1));
}

Strip AttentionPicture() {
    constexpr int kSize = 32;
    Strip s = Blank(kSize, kSize, 1);
    // Inside the triangle with its apex at the top middle, widened by `grow` pixels.
    const auto triangle = [](double px, double py, double grow) {
        const double top = 2.5 - grow;
        const double bottom = 29.5 + grow;
        if (py < top || py > bottom) {
            return false;
        }
        const double half = (py - top) * (15.0 + grow) / (bottom - top);
        return std::abs(px - 16.0) <= half;
    };
    Paint(s, 0, kSize, [&](double px, double py) { return triangle(px, py, 0.0); }, {120, 80, 0});
    // The yellow triangle is shrunk by 2.2 and also moved down by 1.6. Its apex is then at 6.3
    // under the dark one at 2.5, and its base at 28.9 just above 29.5.
    Paint(s, 0, kSize, [&](double px, double py) { return triangle(px, py - 1.6, -2.2); },
          {250, 205, 30});
    Paint(s, 0, kSize,
          [](double px, double py) {
              return SegmentDistance(px, py, 16.0, 11.0, 16.0, 20.5) <= 1.6 ||
                     std::hypot(px - 16.0, py - 25.0) <= 1.7;
          },
          {30, 20, 0});
    return s;
}

}  // namespace toolkit_art

// ---- The error, wait and password dialogs' pictures

namespace toolkit_art {

Strip ErrorCopyIcon() {
    constexpr int kSize = 16;
    Strip s = Blank(kSize, kSize, 1);
    // The sheet behind, then the one in front, each a white page in a dark outline.
    for (const double d : {0.0, 5.0}) {
        Paint(s, 0, kSize,
              [d](double px, double py) {
                  return px >= 1 + d && px <= 10 + d && py >= 1 + d && py <= 10 + d;
              },
              {50, 60, 90});
        Paint(s, 0, kSize,
              [d](double px, double py) {
                  return px >= 2 + d && px <= 9 + d && py >= 2 + d && py <= 9 + d;
              },
              {255, 255, 255});
    }
    // Lines of text on the front sheet.
    Paint(s, 0, kSize,
          [](double px, double py) {
              return px >= 8.5 && px <= 12.5 &&
                     (std::fabs(py - 9) < 0.5 || std::fabs(py - 11.5) < 0.5);
          },
          {90, 110, 170});
    return ThreeFrames(s);
}

Strip WaitAnimation() {
    constexpr int kSize = 32;
    // The frames lie side by side, so the strip is one frame high and its width grows with the
    // frame count. Code that cuts frames out of the other strips by rows does not fit this one.
    Strip s = Blank(kSize * kWaitAnimationFrames, kSize, kWaitAnimationFrames);
    constexpr double kPi = 3.14159265358979323846;
    for (int frame = 0; frame < kWaitAnimationFrames; ++frame) {
        for (int dot = 0; dot < kWaitAnimationFrames; ++dot) {
            // Dot 0 is at the top and the following ones go clockwise, because x uses the sine and
            // y the negative cosine. At 11 from the centre with a radius of at most 3.2, a dot
            // stays within its own 32-pixel cell.
            const double angle = 2 * kPi * dot / kWaitAnimationFrames;
            const double cx = kSize / 2.0 + 11 * std::sin(angle);
            const double cy = kSize / 2.0 - 11 * std::cos(angle);
            // The bright dot of the frame and a fading tail behind it.
            const int behind = (frame - dot + kWaitAnimationFrames) % kWaitAnimationFrames;
            // `behind` says how many steps ago the moving dot was here; adding the frame count
            // before the remainder avoids negative values. The shade goes 60, 105, 150, 195 for
            // the newest four and is 200 for the rest, so the leading dot is the deepest in tone
            // and also the largest.
            const int shade = behind < 4 ? 60 + 45 * behind : 200;
            const double radius = behind == 0 ? 3.2 : 2.6;
            for (int y = 0; y < kSize; ++y) {
                for (int x = 0; x < kSize; ++x) {
                    int n = 0;
                    for (int j = 0; j < 4; ++j) {
                        for (int i = 0; i < 4; ++i) {
                            n +=
                                std::hypot(x + (i + 0.5) / 4 - cx, y + (j + 0.5) / 4 - cy) <= radius
                                    ? 1
                                    : 0;
                        }
                    }
                    // Stored with `Put`, so dots do not blend with each other, and the rim's
                    // coverage is kept as alpha.
                    if (n != 0) {
                        Put(s, frame * kSize + x, y, {shade / 3, shade / 2 + 20, shade},
                            255 * n / 16);
                    }
                }
            }
        }
    }
    return s;
}

Strip PasswordBanner() {
    constexpr int kWidth = 320;
    constexpr int kHeight = 60;
    Strip s = Blank(kWidth, kHeight, 1);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // The gradient goes from left to right, dark under the golden key and pale towards the
            // other end.
            Put(s, x, y, Mix({40, 80, 160}, {200, 220, 250}, x, kWidth - 1), 255);
        }
    }
    // A golden key: a ring on the left, the shaft with two teeth to the right.
    Paint(s, 0, kHeight,
          [](double px, double py) {
              const double d = std::hypot(px - 30, py - 30);
              return (d >= 6 && d <= 13) || (px >= 42 && px <= 82 && std::fabs(py - 30) <= 3) ||
                     (px >= 66 && px <= 71 && py >= 30 && py <= 41) ||
                     (px >= 76 && px <= 81 && py >= 30 && py <= 38);
          },
          {230, 180, 40});
    return s;
}

}  // namespace toolkit_art

// ---- The file selector's pictures
namespace toolkit_art {

namespace {

// Each pixel of the picture as a square of two by two.
Strip Doubled(const Strip& one) {
    // Halving the target coordinates picks the source pixel: columns 6 and 7 both read column 3.
    // The edges stay as coarse as the original, with no new sampling. It expects a single frame.
    Strip s = Blank(one.width * 2, one.height * 2, 1);
    for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
            const uint8_t* p =
                one.rgba.data() + (static_cast<size_t>(y / 2) * one.width + x / 2) * 4;
            Put(s, x, y, {p[0], p[1], p[2]}, p[3]);
        }
    }
    return s;
}

}  // namespace

Strip FileSelectorIcon(int index) {
    // The menu pictures: 1 delete file, 0 new folder, 5 new text file.
    constexpr int kMenuPicture[kFileSelectorIconCount] = {1, 0, 5, 0, 1};
    const int which = std::clamp(index, 0, kFileSelectorIconCount - 1);
    const Strip picture = MenuPicture(kMenuPicture[which]);
    // From 3 on the icons are 32 pixels. Doubling comes before `ThreeFrames`, so the light edge of
    // the sunken look stays one pixel wide instead of two.
    return ThreeFrames(which >= 3 ? Doubled(picture) : picture);
}

}  // namespace toolkit_art

// ---- The Add New Disk wizard's pictures

namespace toolkit_art {

namespace {

// The task wizards' banner band: opaque, dark blue at the top to a lighter blue at the bottom.
Strip WizardBand(int width, int height) {
    // Uses the same two colours as `WizardBanner` and reaches both exactly, as it divides by the
    // last row number. A band of one row gets just the first colour.
    Strip s = Blank(width, height, 1);
    for (int y = 0; y < height; ++y) {
        const Rgb c = Mix({24, 52, 120}, {92, 140, 210}, y, height - 1);
        for (int x = 0; x < width; ++x) {
            Put(s, x, y, c, 255);
        }
    }
    return s;
}

// A green plus sign centred at (cx, cy), arms of half-length r and thickness t, with a dark rim.
void PlusSign(Strip& s, int size, double cx, double cy, double r, double t) {
    // One test for both passes: `grow` widens the arms on all sides. The dark pass uses 1.2 and
    // the green one 0, so the difference is the rim.
    const auto plus = [=](double px, double py, double grow) {
        const double h = t / 2 + grow;
        return (std::abs(px - cx) <= r + grow && std::abs(py - cy) <= h) ||
               (std::abs(py - cy) <= r + grow && std::abs(px - cx) <= h);
    };
    Paint(s, 0, size, [&](double px, double py) { return plus(px, py, 1.2); }, {20, 80, 20});
    Paint(s, 0, size, [&](double px, double py) { return plus(px, py, 0.0); }, {70, 190, 60});
}

}  // namespace

Strip AddDiskBanner() {
    constexpr int kWidth = 96;
    constexpr int kHeight = 200;
    Strip s = WizardBand(kWidth, kHeight);
    Drive(s, 0, kHeight, 14, 60, 68, 30);
    Drive(s, 0, kHeight, 14, 100, 68, 30);
    // Centred on row 140, below the second drive, which ends at 130: its arms reach up to 128 and
    // so just overlap the drive. It is painted last for that reason.
    PlusSign(s, kHeight, 70, 140, 12, 7);
    return s;
}

Strip AddDiskOperationPicture() {
    constexpr int kSize = 48;
    Strip s = Blank(kSize, kSize, 1);
    Drive(s, 0, kSize, 3, 14, 36, 18);
    PlusSign(s, kSize, 37, 35, 8, 5);
    return s;
}

Strip BannerLinkPicture() {
    constexpr int kWidth = 96;
    constexpr int kHeight = 32;
    Strip s = Blank(kWidth, kHeight, 1);
    for (int y = 0; y < kHeight; ++y) {
        // Starts with the colour in which `WizardBand` ends, so the gradient runs on when this
        // picture is placed directly under such a banner.
        const Rgb c = Mix({92, 140, 210}, {150, 185, 235}, y, kHeight - 1);
        for (int x = 0; x < kWidth; ++x) {
            Put(s, x, y, c, 255);
        }
    }
    // A chain of two rings: the link to the vendor's pages.
    Paint(s, 0, kHeight,
          [](double px, double py) {
              // Dividing the horizontal distance by 1.6 stretches the rings: the outer edge
              // reaches 11.2 to each side but only 7 up and down. The centres are 16 apart, so the
              // rings overlap and look linked.
              const double a = std::hypot((px - 40) / 1.6, py - 16);
              const double b = std::hypot((px - 56) / 1.6, py - 16);
              return (a >= 4.5 && a <= 7) || (b >= 4.5 && b <= 7);
          },
          {250, 250, 255});
    return s;
}

}  // namespace toolkit_art

// ---- The Disk Clone wizard's pictures

namespace toolkit_art {

namespace {

// A green arrow pointing down, its shaft centred on x from y0 to the tip at y1, with a dark rim.
void DownArrow(Strip& s, int size, double x, double y0, double y1, double half) {
    // The head is as long as it is wide to one side. With half = 5 it is 11, so an arrow with its
    // tip at 112 has its shaft down to 101 and the head below.
    const double head = half * 2.2;
    const auto arrow = [=](double px, double py, double grow) {
        const double headTop = y1 - head;
        if (py >= y0 - grow && py <= headTop && std::abs(px - x) <= half + grow)
            return true;
        // The head: a triangle from headTop (full width) to the tip.
        if (py >= headTop - grow && py <= y1 + grow) {
            // The half width equals the distance left to the tip, giving sides at 45 degrees.
            // Below y1 it turns negative, and `grow` then brings the dark rim to a point at y1 +
            // grow.
            const double w = (y1 - py) / head * head;
            return std::abs(px - x) <= w + grow;
        }
        return false;
    };
    // The dark shape is 1.2 larger and goes first; the green one over it leaves the rim.
    Paint(s, 0, size, [&](double px, double py) { return arrow(px, py, 1.2); }, {20, 80, 20});
    Paint(s, 0, size, [&](double px, double py) { return arrow(px, py, 0.0); }, {70, 190, 60});
}

}  // namespace

Strip CloneDiskBanner() {
    constexpr int kWidth = 96;
    constexpr int kHeight = 200;
    Strip s = WizardBand(kWidth, kHeight);
    // The arrow fits between the drives: the first ends at row 70, the arrow runs from 76 to 112
    // and the second drive starts at 120, so these three could be painted in any order.
    Drive(s, 0, kHeight, 14, 40, 68, 30);
    DownArrow(s, kHeight, 48, 76, 112, 5);
    Drive(s, 0, kHeight, 14, 120, 68, 30);
    return s;
}

Strip CloneDiskOperationPicture() {
    constexpr int kSize = 48;
    Strip s = Blank(kSize, kSize, 1);
    Drive(s, 0, kSize, 2, 2, 28, 14);
    // Here the arrow stands to the right of the upper drive, which ends at column 30, and its tip
    // at row 30 stops just above the lower drive at 31. As its dark rim reaches 31.2, the lower
    // drive is painted after it.
    DownArrow(s, kSize, 36, 8, 30, 3);
    Drive(s, 0, kSize, 16, 31, 28, 14);
    return s;
}

}  // namespace toolkit_art
